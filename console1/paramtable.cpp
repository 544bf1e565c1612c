/*
 * Turns the first-generation field rows into byte-level reads and writes of the 274-byte parameter
 * block, and into the generic model table used for backups. Each ParamField row names a control,
 * its byte offset, its type and its write code. encodeField makes the payload for an edit,
 * storeField copies that payload into the local block, and decodeField reads a control's value
 * back out of it. modelTable builds one description per regular row, then folds the six
 * speed-preset radio buttons into two choice fields. loadProfile fills a block from a file and
 * stamps the active profile slot into it.
 */
#include "paramtable.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace gen1 {

namespace {
using T = FieldType;
// Group titles as the form shows them (translated in the console's context).
constexpr const char *kPower = QT_TRANSLATE_NOOP("ParamWindow", "Power");
constexpr const char *kFollow = QT_TRANSLATE_NOOP("ParamWindow", "Follow");
constexpr const char *kEndPoint = QT_TRANSLATE_NOOP("ParamWindow", "End Point");
constexpr const char *kDeadband = QT_TRANSLATE_NOOP("ParamWindow", "Deadband");
constexpr const char *kMaxSpeed = QT_TRANSLATE_NOOP("ParamWindow", "Max speed");
constexpr const char *kSmoothing = QT_TRANSLATE_NOOP("ParamWindow", "Smoothing");
constexpr const char *kFollowPresets = QT_TRANSLATE_NOOP("ParamWindow", "Follow Speed Toggle Presets");
constexpr const char *kCtrlPresets = QT_TRANSLATE_NOOP("ParamWindow", "Ctrl Speed Toggle Presets");
constexpr const char *kAngleOffset = QT_TRANSLATE_NOOP("ParamWindow", "Angle Offset");
} // namespace

// Float rows take four bytes from their offset (88–91, 96–99, …), so offsets of neighbouring
// floats differ by at least 4; one-byte rows take just their offset. A new row must not overlap
// another row or the selection, slot and motor bytes declared in the header.
const ParamField kParamFields[] = {
    // control, offset, type, write code; group, row, column; minimum, maximum, decimals
    {"spinBox_power_pit", 73, T::Int8, 0x13, kPower, "Pit", "", -100, 100, 0},
    {"spinBox_power_rol", 74, T::Int8, 0x14, kPower, "Rol", "", -100, 100, 0},
    {"spinBox_power_yaw", 75, T::Int8, 0x15, kPower, "Yaw", "", -100, 100, 0},
    {"doubleSpinBox_follow_accel_pit", 88, T::Float, 0x16, kFollow, "Pit", "Accel", -1000, 1000, 3},
    {"doubleSpinBox_follow_dead_angle_pit", 96, T::Float, 0x1C, kFollow, "Pit", "Dead Angle", -1000, 1000, 3},
    {"doubleSpinBox_follow_smoothing_pit", 100, T::Float, 0x1F, kFollow, "Pit", "Smoothing", -1000, 1000, 3},
    {"checkBox_pit_enable", 104, T::Switch, 0x22, kFollow, "Pit", "", 0, 1, 0},
    {"doubleSpinBox_follow_accel_yaw", 122, T::Float, 0x18, kFollow, "Yaw", "Accel", -1000, 1000, 3},
    {"doubleSpinBox_follow_dead_angle_yaw", 130, T::Float, 0x1E, kFollow, "Yaw", "Dead Angle", -1000, 1000, 3},
    {"doubleSpinBox_follow_smoothing_yaw", 134, T::Float, 0x21, kFollow, "Yaw", "Smoothing", -1000, 1000, 3},
    {"checkBox_yaw_enable", 138, T::Switch, 0x24, kFollow, "Yaw", "", 0, 1, 0},
    {"spinBox_deadband_thumb_pit", 139, T::UInt8, 0x25, kDeadband, "Dovad", "Pit", 0, 100, 0},
    {"spinBox_deadband_thumb_rol", 140, T::UInt8, 0x26, kDeadband, "Dovad", "Rol", 0, 100, 0},
    {"spinBox_deadband_thumb_yaw", 141, T::UInt8, 0x27, kDeadband, "Dovad", "Yaw", 0, 100, 0},
    {"spinBox_max_speed_thumb_pit", 145, T::UInt8, 0x2B, kMaxSpeed, "Dovad", "Pit", 0, 100, 0},
    {"spinBox_max_speed_thumb_rol", 146, T::UInt8, 0x2C, kMaxSpeed, "Dovad", "Rol", 0, 100, 0},
    {"spinBox_max_speed_thumb_yaw", 147, T::UInt8, 0x2D, kMaxSpeed, "Dovad", "Yaw", 0, 100, 0},
    {"spinBox_smoothing_thumb_pit", 151, T::UInt8, 0x31, kSmoothing, "Dovad", "Pit", 0, 100, 0},
    {"spinBox_smoothing_thumb_rol", 152, T::UInt8, 0x32, kSmoothing, "Dovad", "Rol", 0, 100, 0},
    {"spinBox_smoothing_thumb_yaw", 153, T::UInt8, 0x33, kSmoothing, "Dovad", "Yaw", 0, 100, 0},
    {"spinBox_end_point_pit_min", 157, T::UInt8, 0x37, kEndPoint, "Pit", "Min", 0, 180, 0},
    {"spinBox_end_point_pit_max", 158, T::UInt8, 0x3A, kEndPoint, "Pit", "Max", 0, 180, 0},
    {"spinBox_end_point_rol_min", 159, T::UInt8, 0x38, kEndPoint, "Rol", "Min", 0, 180, 0},
    {"spinBox_end_point_rol_max", 160, T::UInt8, 0x3B, kEndPoint, "Rol", "Max", 0, 180, 0},
    {"spinBox_end_point_yaw_min", 161, T::UInt8, 0x39, kEndPoint, "Yaw", "Min", 0, 180, 0},
    {"spinBox_end_point_yaw_max", 162, T::UInt8, 0x3C, kEndPoint, "Yaw", "Max", 0, 180, 0},
    {"spinBox_follow_speed_toggle_presets_fast_pit", 165, T::UInt8, 0x3F, kFollowPresets, "Fast", "Pit", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_fast_rol", 166, T::UInt8, 0x40, kFollowPresets, "Fast", "Rol", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_fast_yaw", 167, T::UInt8, 0x41, kFollowPresets, "Fast", "Yaw", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_normal_pit", 168, T::UInt8, 0x42, kFollowPresets, "Normal", "Pit", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_normal_rol", 169, T::UInt8, 0x43, kFollowPresets, "Normal", "Rol", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_normal_yaw", 170, T::UInt8, 0x44, kFollowPresets, "Normal", "Yaw", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_slow_pit", 171, T::UInt8, 0x45, kFollowPresets, "Slow", "Pit", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_slow_rol", 172, T::UInt8, 0x46, kFollowPresets, "Slow", "Rol", 0, 100, 0},
    {"spinBox_follow_speed_toggle_presets_slow_yaw", 173, T::UInt8, 0x47, kFollowPresets, "Slow", "Yaw", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_fast_pit", 175, T::UInt8, 0x49, kCtrlPresets, "Fast", "Pit", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_fast_rol", 176, T::UInt8, 0x4A, kCtrlPresets, "Fast", "Rol", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_fast_yaw", 177, T::UInt8, 0x4B, kCtrlPresets, "Fast", "Yaw", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_normal_pit", 178, T::UInt8, 0x4C, kCtrlPresets, "Normal", "Pit", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_normal_rol", 179, T::UInt8, 0x4D, kCtrlPresets, "Normal", "Rol", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_normal_yaw", 180, T::UInt8, 0x4E, kCtrlPresets, "Normal", "Yaw", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_slow_pit", 181, T::UInt8, 0x4F, kCtrlPresets, "Slow", "Pit", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_slow_rol", 182, T::UInt8, 0x50, kCtrlPresets, "Slow", "Rol", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_slow_yaw", 183, T::UInt8, 0x51, kCtrlPresets, "Slow", "Yaw", 0, 100, 0},
    {"doubleSpinBox_angle_offset_pit", 200, T::Float, 0x56, kAngleOffset, "Pit", "", 0, 99.99, 2},
    {"doubleSpinBox_angle_offset_rol", 204, T::Float, 0x57, kAngleOffset, "Rol", "", 0, 99.99, 2},
    {"doubleSpinBox_angle_offset_yaw", 208, T::Float, 0x58, kAngleOffset, "Yaw", "", 0, 99.99, 2},
};
// Derived from the array itself, so adding or removing a row needs no other change.
const int kParamFieldCount = int(sizeof(kParamFields) / sizeof(kParamFields[0]));

// The selection bytes 164 and 174 sit just before each group's preset rows (165–173 and 175–183).
// number is both the byte value written and the index of the button's caption in its group's
// choices.
const RadioChoice kRadioChoices[6] = {
    {"radioButton_follow_speed_fast", kFollowSpeedSelectOffset, FollowSpeedSelect, 2, "Fast", kFollowPresets},
    {"radioButton_follow_speed_normal", kFollowSpeedSelectOffset, FollowSpeedSelect, 1, "Normal", kFollowPresets},
    {"radioButton_follow_speed_slow", kFollowSpeedSelectOffset, FollowSpeedSelect, 0, "Slow", kFollowPresets},
    {"radioButton_ctrl_speed_fast", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 2, "Fast", kCtrlPresets},
    {"radioButton_ctrl_speed_normal", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 1, "Normal", kCtrlPresets},
    {"radioButton_ctrl_speed_slow", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 0, "Slow", kCtrlPresets},
};

namespace {
// The device type codes the first console is opened for, with the caption it
// shows. The last two have none of their own (the form keeps its placeholder).
struct ModelCaption {
    quint8 code;
    const char *caption;
};
// Every code here ends up in each field's models list, including 0x61 and 0x71, whose empty
// captions give the table an empty caption string.
constexpr ModelCaption kModelCaptions[] = {
    {0x12, "KIVO Fern2"}, {0x21, "KIVO Zen"}, {0x31, "KIVO DuoA"}, {0x41, "KIVO DuoB"},
    {0x51, "KIVO Orb"},   {0x61, ""},         {0x71, ""},
};

// A value outside the four enumerators skips every case and falls back to UInt8.
params::Encoding encodingOf(FieldType type)
{
    switch (type) {
    case FieldType::Int8: return params::Encoding::Int8;
    case FieldType::UInt8: return params::Encoding::UInt8;
    case FieldType::Float: return params::Encoding::Float32;
    case FieldType::Switch: return params::Encoding::Switch;
    }
    return params::Encoding::UInt8;
}
} // namespace

// For a code missing from kModelCaptions, the table comes back with only generation and model set:
// no caption, zero block size, no fields.
params::ModelTable modelTable(quint8 deviceType)
{
    params::ModelTable table;
    table.generation = params::Generation::First;
    table.model = deviceType;
    const ModelCaption *model = nullptr;
    QVector<quint8> codes;
    // The loop collects all codes even after a match is found, because every field is tagged with
    // the full list, not just the opened model.
    for (const ModelCaption &m : kModelCaptions) {
        codes.append(m.code);
        if (m.code == deviceType)
            model = &m;
    }
    if (!model)
        return table;
    table.caption = QString::fromLatin1(model->caption);
    table.blockSize = kParamBlockSize;
    for (int i = 0; i < kParamFieldCount; ++i) {
        const ParamField &f = kParamFields[i];
        params::FieldDescription d =
            params::describeControl(f.control, "ParamWindow", f.look, f.offset, encodingOf(f.type), f.code);
        d.models = codes;
        table.fields.append(d);
    }
    // A radio group is one field: named by its buttons' common prefix, its
    // items by their numbers.
    for (const RadioChoice &c : kRadioChoices) {
        const QString control = QString::fromLatin1(c.control);
        // The group name is the control name up to its last underscore:
        // "radioButton_follow_speed_fast" gives "radioButton_follow_speed". The three follow
        // buttons share one field, and the three ctrl buttons share another.
        const QString name = control.left(control.lastIndexOf(QLatin1Char('_')));
        params::FieldDescription *d = nullptr;
        // The search runs over all fields, regular rows included, and keeps the last match. The
        // pointer is looked up again for each button, so it is never held across a later append
        // that could move the vector's storage.
        for (params::FieldDescription &existing : table.fields)
            if (existing.name == name)
                d = &existing;
        if (!d) {
            table.fields.append(params::FieldDescription());
            // Taken only after the append, since the append may reallocate and would leave an
            // earlier pointer dangling.
            d = &table.fields.last();
            d->name = name;
            d->context = "ParamWindow";
            d->group = c.group;
            d->offset = c.offset;
            d->encoding = params::Encoding::Choice;
            d->code = c.code;
            d->models = codes;
        }
        // Choices are indexed by button number, so the first button seen (fast, 2) grows the list
        // to three entries; normal (1) and slow (0) fill the rest. maximum ends at 2 for each
        // group.
        if (d->choices.size() <= c.number)
            d->choices.resize(c.number + 1);
        d->choices[c.number] = c.caption;
        d->maximum = d->choices.size() - 1;
    }
    return table;
}

int ParamBlock::assign(const QByteArray &data)
{
    // Data longer than the block is cut to 274 bytes. Shorter data overwrites only the front, and
    // the remaining bytes keep their previous values.
    const int n = qMin(int(data.size()), kParamBlockSize);
    std::memcpy(bytes, data.constData(), size_t(n));
    return n;
}

int fieldSize(FieldType type)
{
    // Float is four bytes; Int8, UInt8 and Switch are one byte each.
    return type == FieldType::Float ? 4 : 1;
}

QByteArray encodeField(FieldType type, double value)
{
    switch (type) {
    case FieldType::Float: {
        QByteArray out(4, Qt::Uninitialized);
        qToLittleEndian(float(value), out.data());
        return out;
    }
    case FieldType::Switch:
        // Any nonzero value is sent as 1.
        return QByteArray(1, value != 0.0 ? '\x01' : '\x00');
    case FieldType::Int8:
    case FieldType::UInt8:
        // Truncated to one byte; negative power goes out in two's complement.
        return QByteArray(1, char(quint8(int(value) & 0xFF)));
    }
    // Reached only for a type outside the enumerators; the empty payload then stores nothing in
    // storeField.
    return QByteArray();
}

bool loadProfile(QIODevice &file, ParamBlock &block, quint8 slot)
{
    // Reads at most one block, so bytes past 274 in a longer file are left unread.
    const QByteArray image = file.read(kParamBlockSize);
    // The block is overwritten before the length check, so a short file still replaces the front
    // bytes it supplied.
    block.assign(image);
    if (image.size() != kParamBlockSize)
        return false;
    // The slot byte is written only when a full block was read.
    block.set(kProfileSlotOffset, slot);
    return true;
}

double decodeField(const ParamBlock &block, const ParamField &field)
{
    const quint8 *p = block.bytes + field.offset;
    switch (field.type) {
    case FieldType::Int8:
        return double(qint8(p[0]));
    case FieldType::UInt8:
        return double(p[0]);
    case FieldType::Switch:
        // Only exactly 1 reads as on; any other byte, such as 2, shows as off, even though
        // encodeField writes 1 for any nonzero value.
        return p[0] == 1 ? 1.0 : 0.0;
    case FieldType::Float:
        return double(qFromLittleEndian<float>(p));
    }
    return 0.0;
}

void storeField(ParamBlock &block, const ParamField &field, const QByteArray &payload)
{
    // Copies no more than the field's width, and fewer bytes if the payload is shorter, so a short
    // payload changes only the leading bytes of the field.
    const int n = qMin(int(payload.size()), fieldSize(field.type));
    std::memcpy(block.bytes + field.offset, payload.constData(), size_t(n));
}

} // namespace gen1
