#include "autoturntable.h"

#include "autoturnworker.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace gen2 {

namespace {
using T = FieldType;
using S = Shown;
constexpr double kNoScale = 0.0;
} // namespace

// Group titles and labels as the form shows them (translated in the
// console's context).
constexpr const char *kPower = QT_TRANSLATE_NOOP("AutoturnWindow", "Power");
constexpr const char *kDeadband = QT_TRANSLATE_NOOP("AutoturnWindow", "Deadband");
constexpr const char *kAhrs = QT_TRANSLATE_NOOP("AutoturnWindow", "Ahrs");
constexpr const char *kFollow = QT_TRANSLATE_NOOP("AutoturnWindow", "Follow");
constexpr const char *kExternCtrl = QT_TRANSLATE_NOOP("AutoturnWindow", "Extern Ctrl");
constexpr const char *kMotion = QT_TRANSLATE_NOOP("AutoturnWindow", "Motion");
constexpr const char *kFilter = QT_TRANSLATE_NOOP("AutoturnWindow", "Low-pass Filtering");
constexpr const char *kManualPos = QT_TRANSLATE_NOOP("AutoturnWindow", "Manual Pos");
constexpr const char *kInception = QT_TRANSLATE_NOOP("AutoturnWindow", "Inception");
constexpr const char *kPidSpeed = QT_TRANSLATE_NOOP("AutoturnWindow", "PID Speed");
constexpr const char *kPidAngle = QT_TRANSLATE_NOOP("AutoturnWindow", "PID Angle");
constexpr const char *kSmooth = QT_TRANSLATE_NOOP("AutoturnWindow", "Smooth");
constexpr const char *kEnable = QT_TRANSLATE_NOOP("AutoturnWindow", "Enable");
constexpr const char *kSpeed = QT_TRANSLATE_NOOP("AutoturnWindow", "Speed");

// A field without an axis in its caption, and one of a roll, pitch, yaw
// triple. Within each triple the pitch control comes first, as the block is
// shown. The columns after the sub-code: the models that fill the control
// from the block, the models whose backup holds it, the caption (group, row,
// column) and the form's range and decimals.
#define ROW(name, off, type, sub, axis, shown, held, group, row, column, lo, hi, dec) \
    {"" name, quint16(off), type, sub, axis, shown, kNoScale, held, group, row, column, lo, hi, dec}
#define TRIPLE(name, off, step, type, sub, shown, held, group, row, lo, hi, dec)                    \
    ROW(name "_pit", (off) + (step), type, sub, 1, shown, held, group, row, "Pit", lo, hi, dec),     \
        ROW(name "_rol", off, type, sub, 0, shown, held, group, row, "Rol", lo, hi, dec),           \
        ROW(name "_yaw", (off) + 2 * (step), type, sub, 2, shown, held, group, row, "Yaw", lo, hi, dec)

const ParamField kParamFields[] = {
    TRIPLE("doubleSpinBox_pid_speed_p", 4, 4, T::Real, 0x01, S::All, S::All, kPidSpeed, "P", 0, 100000, 0),
    TRIPLE("doubleSpinBox_pid_speed_i", 16, 4, T::Real, 0x02, S::All, S::All, kPidSpeed, "I", 0, 100000, 0),
    TRIPLE("doubleSpinBox_pid_speed_d", 28, 4, T::Real, 0x03, S::All, S::All, kPidSpeed, "D", 0, 100000, 0),
    TRIPLE("doubleSpinBox_pid_speed_f", 40, 4, T::Real, 0x04, S::All, S::All, kPidSpeed, "F", 0, 1, 2),
    TRIPLE("doubleSpinBox_pid_angle_p", 52, 4, T::Real, 0x06, S::All, S::All, kPidAngle, "P", 0, 10, 2),
    TRIPLE("doubleSpinBox_pid_angle_i", 64, 4, T::Real, 0x07, S::All, S::All, kPidAngle, "I", 0, 10, 2),
    TRIPLE("doubleSpinBox_pid_angle_d", 76, 4, T::Real, 0x08, S::All, S::All, kPidAngle, "D", 0, 10, 2),
    TRIPLE("doubleSpinBox_pid_angle_f", 88, 4, T::Real, 0x09, S::All, S::All, kPidAngle, "F", 0, 1, 2),
    TRIPLE("spinBox_power", 112, 1, T::Power, 0x0B, S::All, S::All, kPower, "", 0, 100, 0),
    TRIPLE("checkBox_follow_enable", 116, 1, T::Switch, 0x0C, S::All, S::All, kFollow, "Follw Enable", 0, 1, 0),
    // The speed boxes are derived from the smoothing reals and stored nowhere:
    // a backup holds the smoothing, which brings the speed back with it.
    {"spinBox_follow_speed", 140, T::Speed, 0x0D, 0, S::All, 2500.0, S::Nowhere, kFollow, kSpeed, "", 0, 100, 0},
    TRIPLE("doubleSpinBox_follow_smooth", 132, 4, T::Real, 0x2B, S::All, S::All, kFollow, kSmooth, 0, 0.001, 5),
    TRIPLE("doubleSpinBox_min_coeff", 144, 4, T::Real, 0x32, S::NotOrb, S::NotOrb, kFollow, "Min Coeff", 0, 1, 2),
    ROW("doubleSpinBox_inception_speed", 144, T::Real, 0x39, 2, S::OrbOnly, S::OrbOnly, kInception, kSpeed, "", 0, 180, 2),
    {"spinBox_ctrl_speed", 164, T::Speed, 0x0F, 0, S::All, 5000.0, S::Nowhere, kExternCtrl, kSpeed, "", 0, 100, 0},
    // The Orb layout hides the external-control smoothing and the filter:
    // their boxes are still filled, but an Orb's backup does not hold them.
    ROW("doubleSpinBox_ctrl_smooth_pit", 160, T::Real, 0x2E, 1, S::All, S::NotOrb, kExternCtrl, kSmooth, "Pit", 0, 0.001, 5),
    ROW("doubleSpinBox_ctrl_smooth_rol", 156, T::Real, 0x2E, 0, S::All, S::NotOrb, kExternCtrl, kSmooth, "Rol", 0, 180, 5),
    ROW("doubleSpinBox_ctrl_smooth_yaw", 164, T::Real, 0x2E, 2, S::All, S::NotOrb, kExternCtrl, kSmooth, "Yaw", 0, 0.001, 5),
    TRIPLE("spinBox_deadband", 120, 4, T::Deadband, 0x2A, S::All, S::All, kDeadband, "", 0, 30, 0),
    ROW("doubleSpinBox_ahrs_cp_k", 168, T::RealNoAxis, 0x12, 0, S::All, S::All, kAhrs, "Cp K", "", 0, 10, 3),
    TRIPLE("checkBox_motion_enable", 172, 1, T::Switch, 0x33, S::All, S::All, kMotion, kEnable, 0, 1, 0),
    TRIPLE("doubleSpinBox_motion_smooth", 176, 4, T::Real, 0x34, S::All, S::All, kMotion, kSmooth, 0, 1, 3),
    TRIPLE("doubleSpinBox_filter", 100, 4, T::Real, 0x31, S::All, S::NotOrb, kFilter, "", 0, 1, 2),
    TRIPLE("checkBox_manual_pos_enable", 188, 1, T::Switch, 0x37, S::All, S::All, kManualPos, kEnable, 0, 1, 0),
    TRIPLE("doubleSpinBox_manual_pos_sens", 192, 4, T::Real, 0x38, S::All, S::All, kManualPos, "Sensitivity", 1, 10, 2),
};
#undef ROW
#undef TRIPLE

const int kParamFieldCount = int(sizeof(kParamFields) / sizeof(kParamFields[0]));

float ParamBlock::real(int offset) const
{
    return qFromLittleEndian<float>(bytes + offset);
}

void ParamBlock::setReal(int offset, float v)
{
    qToLittleEndian(v, bytes + offset);
}

bool ParamBlock::accept(const QByteArray &data)
{
    if (data.size() != kBlockSize && data.size() != kShortBlockSize)
        return false;
    std::memcpy(bytes, data.constData(), size_t(data.size()));
    return true;
}

namespace {
bool shownOn(Shown shown, quint8 deviceType)
{
    switch (shown) {
    case Shown::All: return true;
    case Shown::OrbOnly: return hasOrbLayout(deviceType);
    case Shown::NotOrb: return !hasOrbLayout(deviceType);
    case Shown::Nowhere: return false;
    }
    return true;
}

struct ModelCaption {
    quint8 code;
    const char *caption;
};
constexpr ModelCaption kModelCaptions[] = {
    {Fern2, "KIVO Fern2"}, {Zen, "KIVO Zen"}, {Orb, "KIVO Orb"}, {OrbSpan, "KIVO OrbSpan"}};

params::Encoding encodingOf(FieldType type)
{
    switch (type) {
    case FieldType::Real:
    case FieldType::RealNoAxis: return params::Encoding::Float32;
    case FieldType::Deadband: return params::Encoding::WholeFloat32;
    case FieldType::Power: return params::Encoding::UInt8;
    case FieldType::Switch: return params::Encoding::Switch;
    case FieldType::Speed: break;  // held nowhere
    }
    return params::Encoding::UInt8;
}
} // namespace

bool appliesTo(const ParamField &field, quint8 deviceType)
{
    return shownOn(field.shown, deviceType);
}

params::ModelTable modelTable(quint8 deviceType)
{
    params::ModelTable table;
    table.generation = params::Generation::Second;
    table.model = deviceType;
    const ModelCaption *model = nullptr;
    for (const ModelCaption &m : kModelCaptions)
        if (m.code == deviceType)
            model = &m;
    if (!model)
        return table;
    table.caption = QString::fromLatin1(model->caption);
    table.blockSize = kBlockSize;
    for (int i = 0; i < kParamFieldCount; ++i) {
        const ParamField &f = kParamFields[i];
        if (!shownOn(f.held, deviceType))
            continue;
        params::FieldDescription d = params::describeControl(f.control, "AutoturnWindow", f.look, f.offset,
                                                             encodingOf(f.type), AutoturnWorker::kFunc);
        d.sub = f.sub;
        d.axis = f.type == FieldType::RealNoAxis ? -1 : f.axis;
        for (const ModelCaption &m : kModelCaptions)
            if (shownOn(f.held, m.code))
                d.models.append(m.code);
        table.fields.append(d);
    }
    return table;
}

namespace {
void appendReal(QByteArray &out, float v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

float realOf(const ParamField &field, double value)
{
    // Deadband boxes hold integers; the device keeps a real.
    return field.type == FieldType::Deadband ? float(int(value)) : float(value);
}
} // namespace

QByteArray encodeEdit(const ParamField &field, double value)
{
    QByteArray out;
    out.append(char(field.sub));
    switch (field.type) {
    case FieldType::Real:
    case FieldType::Deadband:
        out.append(char(field.axis));
        appendReal(out, realOf(field, value));
        break;
    case FieldType::RealNoAxis:
        appendReal(out, float(value));
        break;
    case FieldType::Power:
        out.append(char(field.axis));
        out.append(char(quint8(int(value) & 0xFF)));
        break;
    case FieldType::Switch:
        out.append(char(field.axis));
        out.append(value != 0.0 ? '\x01' : '\x00');
        break;
    case FieldType::Speed:
        out.append(char(quint8(int(value) & 0xFF)));
        break;
    }
    return out;
}

void storeEdit(ParamBlock &block, const ParamField &field, double value)
{
    switch (field.type) {
    case FieldType::Real:
    case FieldType::RealNoAxis:
    case FieldType::Deadband:
        block.setReal(field.offset, realOf(field, value));
        break;
    case FieldType::Power:
        block.bytes[field.offset] = quint8(int(value) & 0xFF);
        break;
    case FieldType::Switch:
        block.bytes[field.offset] = value != 0.0 ? 1 : 0;
        break;
    case FieldType::Speed:
        break;  // the device derives the smoothing; the next block shows it
    }
}

namespace {
// Huge reals are bounded so that no conversion overflows; garbage (not a
// number, infinite) stays what it is, and the box shows it as no value.
double integral(double v)
{
    return std::isfinite(v) ? qBound(-1.0e9, v, 1.0e9) : v;
}

// The device's value in the units of a whole-number box that shows a real:
// a deadband as it stands, a speed derived from its smoothing. Formed in
// double from the single-precision value: a stored 0.0004 gives 99.99999...
double wholeBoxSource(const ParamBlock &block, const ParamField &field)
{
    const double real = double(block.real(field.offset));
    return field.type == FieldType::Speed ? real * 100.0 * field.speedScale : real;
}
} // namespace

double controlValue(const ParamBlock &block, const ParamField &field)
{
    switch (field.type) {
    case FieldType::Real:
    case FieldType::RealNoAxis:
        return double(block.real(field.offset));
    case FieldType::Power:
        return double(block.bytes[field.offset]);
    case FieldType::Switch:
        return block.bytes[field.offset] == 1 ? 1.0 : 0.0;
    case FieldType::Deadband:
    case FieldType::Speed:
        // Shown cut to a whole number: 99.99999... as 99.
        return integral(std::trunc(wholeBoxSource(block, field)));
    }
    return 0.0;
}

bool shownExactly(const ParamBlock &block, const ParamField &field)
{
    if (field.type != FieldType::Deadband && field.type != FieldType::Speed)
        return true;
    const double held = wholeBoxSource(block, field);
    // Garbage is shown as no value at all, which is exact enough.
    return !std::isfinite(held) || controlValue(block, field) == held;
}

} // namespace gen2
