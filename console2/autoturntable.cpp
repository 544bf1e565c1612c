#include "autoturntable.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace gen2 {

namespace {
using T = FieldType;
using S = Shown;
constexpr double kNoScale = 0.0;
} // namespace

// Within each triple the pitch control comes first, as the block is shown.
#define TRIPLE(name, off, step, type, sub, shown)                                          \
    {"" name "_pit", quint16((off) + (step)), type, sub, 1, shown, kNoScale},               \
        {"" name "_rol", quint16(off), type, sub, 0, shown, kNoScale},                      \
        {"" name "_yaw", quint16((off) + 2 * (step)), type, sub, 2, shown, kNoScale}

const ParamField kParamFields[] = {
    TRIPLE("doubleSpinBox_pid_speed_p", 4, 4, T::Real, 0x01, S::All),
    TRIPLE("doubleSpinBox_pid_speed_i", 16, 4, T::Real, 0x02, S::All),
    TRIPLE("doubleSpinBox_pid_speed_d", 28, 4, T::Real, 0x03, S::All),
    TRIPLE("doubleSpinBox_pid_speed_f", 40, 4, T::Real, 0x04, S::All),
    TRIPLE("doubleSpinBox_pid_angle_p", 52, 4, T::Real, 0x06, S::All),
    TRIPLE("doubleSpinBox_pid_angle_i", 64, 4, T::Real, 0x07, S::All),
    TRIPLE("doubleSpinBox_pid_angle_d", 76, 4, T::Real, 0x08, S::All),
    TRIPLE("doubleSpinBox_pid_angle_f", 88, 4, T::Real, 0x09, S::All),
    TRIPLE("spinBox_power", 112, 1, T::Power, 0x0B, S::All),
    TRIPLE("checkBox_follow_enable", 116, 1, T::Switch, 0x0C, S::All),
    {"spinBox_follow_speed", 140, T::Speed, 0x0D, 0, S::All, 2500.0},
    TRIPLE("doubleSpinBox_follow_smooth", 132, 4, T::Real, 0x2B, S::All),
    TRIPLE("doubleSpinBox_min_coeff", 144, 4, T::Real, 0x32, S::NotOrb),
    {"doubleSpinBox_inception_speed", 144, T::Real, 0x39, 2, S::OrbOnly, kNoScale},
    {"spinBox_ctrl_speed", 164, T::Speed, 0x0F, 0, S::All, 5000.0},
    TRIPLE("doubleSpinBox_ctrl_smooth", 156, 4, T::Real, 0x2E, S::All),
    TRIPLE("spinBox_deadband", 120, 4, T::Deadband, 0x2A, S::All),
    {"doubleSpinBox_ahrs_cp_k", 168, T::RealNoAxis, 0x12, 0, S::All, kNoScale},
    TRIPLE("checkBox_motion_enable", 172, 1, T::Switch, 0x33, S::All),
    TRIPLE("doubleSpinBox_motion_smooth", 176, 4, T::Real, 0x34, S::All),
    TRIPLE("doubleSpinBox_filter", 100, 4, T::Real, 0x31, S::All),
    TRIPLE("checkBox_manual_pos_enable", 188, 1, T::Switch, 0x37, S::All),
    TRIPLE("doubleSpinBox_manual_pos_sens", 192, 4, T::Real, 0x38, S::All),
};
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

bool appliesTo(const ParamField &field, quint8 deviceType)
{
    switch (field.shown) {
    case Shown::All: return true;
    case Shown::OrbOnly: return hasOrbLayout(deviceType);
    case Shown::NotOrb: return !hasOrbLayout(deviceType);
    }
    return true;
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
} // namespace

double controlValue(const ParamBlock &block, const ParamField &field)
{
    switch (field.type) {
    case FieldType::Real:
    case FieldType::RealNoAxis:
        return double(block.real(field.offset));
    case FieldType::Deadband:
        return integral(std::trunc(double(block.real(field.offset))));
    case FieldType::Power:
        return double(block.bytes[field.offset]);
    case FieldType::Switch:
        return block.bytes[field.offset] == 1 ? 1.0 : 0.0;
    case FieldType::Speed: {
        // Formed in double from the single-precision value: a stored 0.0004
        // gives 99.99999..., shown as 99.
        return integral(std::trunc(double(block.real(field.offset)) * 100.0 * field.speedScale));
    }
    }
    return 0.0;
}

} // namespace gen2
