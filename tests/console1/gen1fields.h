/*
 * Gives the tests their own hand-written map of the first-generation parameter block. Each Field
 * row names a console control by its object name, gives where its value sits in the block and how
 * it is encoded, and gives the write code that sends it. Radio rows do the same for the two
 * speed-preset groups, whose buttons share one byte. Tests look up a row, then use sizeOf and
 * bytesOf to build the bytes they expect in the block or in a write frame.
 */
#pragma once
// The first-generation parameter table as the device's protocol gives it,
// written out row by row for the tests: control, offset in the 274-byte block,
// type, write code. Kept apart from the console's own table on purpose, so a
// wrong offset or code there is caught.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace gen1test {

// S8, U8 and Switch each take one byte; only F32 takes four, little-endian, as sizeOf and bytesOf
// encode them.
enum class Kind { S8, U8, F32, Switch };

struct Field {
    const char *control;
    int offset;
    Kind kind;
    int code;
};

inline const QList<Field> &fields()
{
    // Built once, on the first call, and shared by every later caller. Offsets are not contiguous.
    // The end-point rows interleave minimum and maximum per axis (157 pit min, 158 pit max), while
    // their codes run all minimums 0x37 to 0x39 first, then maximums 0x3A to 0x3C.
    static const QList<Field> rows = {
        {"spinBox_power_pit", 73, Kind::S8, 0x13},
        {"spinBox_power_rol", 74, Kind::S8, 0x14},
        {"spinBox_power_yaw", 75, Kind::S8, 0x15},
        {"doubleSpinBox_follow_accel_pit", 88, Kind::F32, 0x16},
        {"doubleSpinBox_follow_dead_angle_pit", 96, Kind::F32, 0x1C},
        {"doubleSpinBox_follow_smoothing_pit", 100, Kind::F32, 0x1F},
        {"checkBox_pit_enable", 104, Kind::Switch, 0x22},
        {"doubleSpinBox_follow_accel_yaw", 122, Kind::F32, 0x18},
        {"doubleSpinBox_follow_dead_angle_yaw", 130, Kind::F32, 0x1E},
        {"doubleSpinBox_follow_smoothing_yaw", 134, Kind::F32, 0x21},
        {"checkBox_yaw_enable", 138, Kind::Switch, 0x24},
        {"spinBox_deadband_thumb_pit", 139, Kind::U8, 0x25},
        {"spinBox_deadband_thumb_rol", 140, Kind::U8, 0x26},
        {"spinBox_deadband_thumb_yaw", 141, Kind::U8, 0x27},
        {"spinBox_max_speed_thumb_pit", 145, Kind::U8, 0x2B},
        {"spinBox_max_speed_thumb_rol", 146, Kind::U8, 0x2C},
        {"spinBox_max_speed_thumb_yaw", 147, Kind::U8, 0x2D},
        {"spinBox_smoothing_thumb_pit", 151, Kind::U8, 0x31},
        {"spinBox_smoothing_thumb_rol", 152, Kind::U8, 0x32},
        {"spinBox_smoothing_thumb_yaw", 153, Kind::U8, 0x33},
        {"spinBox_end_point_pit_min", 157, Kind::U8, 0x37},
        {"spinBox_end_point_pit_max", 158, Kind::U8, 0x3A},
        {"spinBox_end_point_rol_min", 159, Kind::U8, 0x38},
        {"spinBox_end_point_rol_max", 160, Kind::U8, 0x3B},
        {"spinBox_end_point_yaw_min", 161, Kind::U8, 0x39},
        {"spinBox_end_point_yaw_max", 162, Kind::U8, 0x3C},
        {"spinBox_follow_speed_toggle_presets_fast_pit", 165, Kind::U8, 0x3F},
        {"spinBox_follow_speed_toggle_presets_fast_rol", 166, Kind::U8, 0x40},
        {"spinBox_follow_speed_toggle_presets_fast_yaw", 167, Kind::U8, 0x41},
        {"spinBox_follow_speed_toggle_presets_normal_pit", 168, Kind::U8, 0x42},
        {"spinBox_follow_speed_toggle_presets_normal_rol", 169, Kind::U8, 0x43},
        {"spinBox_follow_speed_toggle_presets_normal_yaw", 170, Kind::U8, 0x44},
        {"spinBox_follow_speed_toggle_presets_slow_pit", 171, Kind::U8, 0x45},
        {"spinBox_follow_speed_toggle_presets_slow_rol", 172, Kind::U8, 0x46},
        {"spinBox_follow_speed_toggle_presets_slow_yaw", 173, Kind::U8, 0x47},
        {"spinBox_ctrl_speed_toggle_presets_fast_pit", 175, Kind::U8, 0x49},
        {"spinBox_ctrl_speed_toggle_presets_fast_rol", 176, Kind::U8, 0x4A},
        {"spinBox_ctrl_speed_toggle_presets_fast_yaw", 177, Kind::U8, 0x4B},
        {"spinBox_ctrl_speed_toggle_presets_normal_pit", 178, Kind::U8, 0x4C},
        {"spinBox_ctrl_speed_toggle_presets_normal_rol", 179, Kind::U8, 0x4D},
        {"spinBox_ctrl_speed_toggle_presets_normal_yaw", 180, Kind::U8, 0x4E},
        {"spinBox_ctrl_speed_toggle_presets_slow_pit", 181, Kind::U8, 0x4F},
        {"spinBox_ctrl_speed_toggle_presets_slow_rol", 182, Kind::U8, 0x50},
        {"spinBox_ctrl_speed_toggle_presets_slow_yaw", 183, Kind::U8, 0x51},
        {"doubleSpinBox_angle_offset_pit", 200, Kind::F32, 0x56},
        {"doubleSpinBox_angle_offset_rol", 204, Kind::F32, 0x57},
        {"doubleSpinBox_angle_offset_yaw", 208, Kind::F32, 0x58},
    };
    return rows;
}

// The speed-preset radio buttons: selection offset, code, number.
struct Radio {
    const char *control;
    int offset;
    int code;
    int number;
};

inline const QList<Radio> &radios()
{
    // The three buttons of a group share one offset and one code and differ only in number: 2 for
    // fast, 1 for normal, 0 for slow. Offsets 164 and 174 fall in the gaps left in the field
    // table.
    static const QList<Radio> rows = {
        {"radioButton_follow_speed_fast", 164, 0x3E, 2},
        {"radioButton_follow_speed_normal", 164, 0x3E, 1},
        {"radioButton_follow_speed_slow", 164, 0x3E, 0},
        {"radioButton_ctrl_speed_fast", 174, 0x48, 2},
        {"radioButton_ctrl_speed_normal", 174, 0x48, 1},
        {"radioButton_ctrl_speed_slow", 174, 0x48, 0},
    };
    return rows;
}

inline int sizeOf(Kind k) { return k == Kind::F32 ? 4 : 1; }

// The bytes a field holds for a value, as the device stores and receives them.
inline QByteArray bytesOf(Kind k, double value)
{
    if (k == Kind::F32) {
        QByteArray out(4, Qt::Uninitialized);
        qToLittleEndian(float(value), out.data());
        return out;
    }
    // One-byte kinds truncate the value to an int and keep its low eight bits, so the same call
    // serves signed and unsigned fields: -5 gives 0xFB, 200 gives 0xC8, and a switch value of 1
    // gives 0x01.
    return QByteArray(1, char(qint8(int(value)) & 0xFF));
}

} // namespace gen1test
