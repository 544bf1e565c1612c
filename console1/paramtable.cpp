#include "paramtable.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace gen1 {

namespace {
using T = FieldType;
} // namespace

const ParamField kParamFields[] = {
    {"spinBox_power_pit", 73, T::Int8, 0x13},
    {"spinBox_power_rol", 74, T::Int8, 0x14},
    {"spinBox_power_yaw", 75, T::Int8, 0x15},
    {"doubleSpinBox_follow_accel_pit", 88, T::Float, 0x16},
    {"doubleSpinBox_follow_dead_angle_pit", 96, T::Float, 0x1C},
    {"doubleSpinBox_follow_smoothing_pit", 100, T::Float, 0x1F},
    {"checkBox_pit_enable", 104, T::Switch, 0x22},
    {"doubleSpinBox_follow_accel_yaw", 122, T::Float, 0x18},
    {"doubleSpinBox_follow_dead_angle_yaw", 130, T::Float, 0x1E},
    {"doubleSpinBox_follow_smoothing_yaw", 134, T::Float, 0x21},
    {"checkBox_yaw_enable", 138, T::Switch, 0x24},
    {"spinBox_deadband_thumb_pit", 139, T::UInt8, 0x25},
    {"spinBox_deadband_thumb_rol", 140, T::UInt8, 0x26},
    {"spinBox_deadband_thumb_yaw", 141, T::UInt8, 0x27},
    {"spinBox_max_speed_thumb_pit", 145, T::UInt8, 0x2B},
    {"spinBox_max_speed_thumb_rol", 146, T::UInt8, 0x2C},
    {"spinBox_max_speed_thumb_yaw", 147, T::UInt8, 0x2D},
    {"spinBox_smoothing_thumb_pit", 151, T::UInt8, 0x31},
    {"spinBox_smoothing_thumb_rol", 152, T::UInt8, 0x32},
    {"spinBox_smoothing_thumb_yaw", 153, T::UInt8, 0x33},
    {"spinBox_end_point_pit_min", 157, T::UInt8, 0x37},
    {"spinBox_end_point_pit_max", 158, T::UInt8, 0x3A},
    {"spinBox_end_point_rol_min", 159, T::UInt8, 0x38},
    {"spinBox_end_point_rol_max", 160, T::UInt8, 0x3B},
    {"spinBox_end_point_yaw_min", 161, T::UInt8, 0x39},
    {"spinBox_end_point_yaw_max", 162, T::UInt8, 0x3C},
    {"spinBox_follow_speed_toggle_presets_fast_pit", 165, T::UInt8, 0x3F},
    {"spinBox_follow_speed_toggle_presets_fast_rol", 166, T::UInt8, 0x40},
    {"spinBox_follow_speed_toggle_presets_fast_yaw", 167, T::UInt8, 0x41},
    {"spinBox_follow_speed_toggle_presets_normal_pit", 168, T::UInt8, 0x42},
    {"spinBox_follow_speed_toggle_presets_normal_rol", 169, T::UInt8, 0x43},
    {"spinBox_follow_speed_toggle_presets_normal_yaw", 170, T::UInt8, 0x44},
    {"spinBox_follow_speed_toggle_presets_slow_pit", 171, T::UInt8, 0x45},
    {"spinBox_follow_speed_toggle_presets_slow_rol", 172, T::UInt8, 0x46},
    {"spinBox_follow_speed_toggle_presets_slow_yaw", 173, T::UInt8, 0x47},
    {"spinBox_ctrl_speed_toggle_presets_fast_pit", 175, T::UInt8, 0x49},
    {"spinBox_ctrl_speed_toggle_presets_fast_rol", 176, T::UInt8, 0x4A},
    {"spinBox_ctrl_speed_toggle_presets_fast_yaw", 177, T::UInt8, 0x4B},
    {"spinBox_ctrl_speed_toggle_presets_normal_pit", 178, T::UInt8, 0x4C},
    {"spinBox_ctrl_speed_toggle_presets_normal_rol", 179, T::UInt8, 0x4D},
    {"spinBox_ctrl_speed_toggle_presets_normal_yaw", 180, T::UInt8, 0x4E},
    {"spinBox_ctrl_speed_toggle_presets_slow_pit", 181, T::UInt8, 0x4F},
    {"spinBox_ctrl_speed_toggle_presets_slow_rol", 182, T::UInt8, 0x50},
    {"spinBox_ctrl_speed_toggle_presets_slow_yaw", 183, T::UInt8, 0x51},
    {"doubleSpinBox_angle_offset_pit", 200, T::Float, 0x56},
    {"doubleSpinBox_angle_offset_rol", 204, T::Float, 0x57},
    {"doubleSpinBox_angle_offset_yaw", 208, T::Float, 0x58},
};
const int kParamFieldCount = int(sizeof(kParamFields) / sizeof(kParamFields[0]));

const RadioChoice kRadioChoices[6] = {
    {"radioButton_follow_speed_fast", kFollowSpeedSelectOffset, FollowSpeedSelect, 2},
    {"radioButton_follow_speed_normal", kFollowSpeedSelectOffset, FollowSpeedSelect, 1},
    {"radioButton_follow_speed_slow", kFollowSpeedSelectOffset, FollowSpeedSelect, 0},
    {"radioButton_ctrl_speed_fast", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 2},
    {"radioButton_ctrl_speed_normal", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 1},
    {"radioButton_ctrl_speed_slow", kCtrlSpeedSelectOffset, CtrlSpeedSelect, 0},
};

int ParamBlock::assign(const QByteArray &data)
{
    const int n = qMin(int(data.size()), kParamBlockSize);
    std::memcpy(bytes, data.constData(), size_t(n));
    return n;
}

int fieldSize(FieldType type)
{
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
        return QByteArray(1, value != 0.0 ? '\x01' : '\x00');
    case FieldType::Int8:
    case FieldType::UInt8:
        // Truncated to one byte; negative power goes out in two's complement.
        return QByteArray(1, char(quint8(int(value) & 0xFF)));
    }
    return QByteArray();
}

bool loadProfile(QIODevice &file, ParamBlock &block, quint8 slot)
{
    const QByteArray image = file.read(kParamBlockSize);
    block.assign(image);
    if (image.size() != kParamBlockSize)
        return false;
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
        return p[0] == 1 ? 1.0 : 0.0;
    case FieldType::Float:
        return double(qFromLittleEndian<float>(p));
    }
    return 0.0;
}

void storeField(ParamBlock &block, const ParamField &field, const QByteArray &payload)
{
    const int n = qMin(int(payload.size()), fieldSize(field.type));
    std::memcpy(block.bytes + field.offset, payload.constData(), size_t(n));
}

} // namespace gen1
