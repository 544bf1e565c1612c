/*
 * Each console's help entries as tables of ExpectedKey rows, built once and shared by reference.
 * The help-pane tests read them three ways: data rows pair each named control with its entry's
 * index and title, the fixture builds one widget per named control, and the first table's rows
 * without controls give the titles a sweep over the console must never show. Both tables hold 33
 * rows, 0 to 32, in index order, and row 0 is the same key with no control and no title in each.
 */
#pragma once
// The two consoles' help keys as the product defines them, written down here
// on their own: entry number, key, the controls that show it, and the English
// title line of its text. An empty control list: the key is loaded but no
// control shows it.

#include <QStringList>

// One help entry; index equals the row's position in its table, so a row can be matched to the
// entry of that number.
struct ExpectedKey {
    int index;
    const char *key;
    // Object names of widgets; the fixture picks the widget type by prefix: groupBox_ gives a
    // counting group, pushButton_ a button, anything else a label.
    QStringList controls;
    // Compared verbatim with the pane's title after the pointer reaches a control; empty only in
    // row 0.
    const char *enTitle;
};

// A function-local static, so the list is built on the first call and every caller gets a
// reference to that same list.
inline const QList<ExpectedKey> &firstGenerationKeys()
{
    // Besides row 0, rows 6, 16, 17 and 19 name no control; the sweep test counts exactly these
    // four and checks their titles never appear.
    static const QList<ExpectedKey> keys = {
        {0, "leave", {}, ""},
        {1, "gimbal_function", {"groupBox_function"}, "Function"},
        {2, "gimbal_power", {"groupBox_power"}, "Power"},
        {3, "gimbal_follow", {"groupBox_follow"}, "Follow"},
        {4, "gimbal_end_point", {"groupBox_end_point"}, "End Point"},
        {5, "gimbal_machine_angle", {"groupBox_machine_angle"}, "Machine Angle"},
        {6, "gimbal_priority", {}, "Priority"},  // ours: the product gives no text
        {7, "control_follow_speed_toggle", {"groupBox_follow_speed_toggle_presets"}, "Follow Speed Toggle Presets"},
        {8, "control_thumb_speed_toggle", {"groupBox_ctrl_speed_toggle_presets"}, "Dovad Speed Toggle Presets"},
        {9, "control_smoothing", {"groupBox_smoothing"}, "Smoothing"},
        {10, "control_deadband", {"groupBox_deadband"}, "Deadband"},
        {11, "control_max_speed", {"groupBox_max_speed"}, "Max Speed"},
        {12, "control_angle_offset", {"groupBox_angle_offset"}, "Angle Offset"},
        {13, "cal_turn_off_motor", {"groupBox_motor"}, "Turn on/off motor"},
        {14, "cal_simple_gyro_cal", {"groupBox_simple_gyro_cal"}, "Simple Gyroscope Calibration"},
        {15, "cal_simple_acc_cal", {"groupBox_simple_acc_cal"}, "The Simple Accelerometer Calibration"},
        {16, "cal_gyro_cal", {}, "The Complete Gyroscope Calibration"},
        {17, "cal_acc_cal", {}, "The Complete Accelerometer Calibration"},
        {18, "cal_cal_pic", {"label_cal_pic"}, "Calibration Notices"},
        {19, "cal_monitor", {}, "Monitor Calibration"},
        {20, "info_kivo", {"groupBox_kivo_info"}, "KIVO Information"},
        {21, "info_battery", {"groupBox_battery"}, "Battery"},
        {22, "info_imu", {"groupBox_imu"}, "IMU Information"},
        {23, "info_tarvek", {"groupBox_tarvek"}, "Tarvek"},
        {24, "btn_default", {"pushButton_default", "pushButton_default_2"}, "Restore default parameters"},
        {25, "btn_read_all", {"pushButton_read_all", "pushButton_read_all_2"}, "Read All"},
        {26, "btn_save_all", {"pushButton_save_param_2_eeprom", "pushButton_save_param_2_eeprom_2"}, "Save all"},
        {27, "camera_lens", {"groupBox_camera_lens"}, "Profile"},  // ours: the group's caption
        {28, "monitor", {"groupBox_monitor"}, "Monitor"},
        {29, "btn_backup", {"pushButton_backup"}, "Backup"},
        {30, "btn_restore", {"pushButton_restore"}, "Restore"},
        {31, "btn_compare", {"pushButton_compare"}, "Compare"},
        {32, "btn_plot", {"pushButton_plot"}, "Plot"},
    };
    return keys;
}

// Same shape and row count as the first table, but here only row 0 names no control, and each of
// rows 21 to 23 names three buttons.
inline const QList<ExpectedKey> &secondGenerationKeys()
{
    // Row numbers and keys differ from the first table after row 2, so an index is only meaningful
    // within its own table.
    static const QList<ExpectedKey> keys = {
        {0, "leave", {}, ""},
        {1, "gimbal_function", {"groupBox_function"}, "Function"},
        {2, "gimbal_power", {"groupBox_power"}, "Power"},
        {3, "gimbal_flag", {"groupBox_flag"}, "Flags"},
        {4, "gimbal_ahrs", {"groupBox_ahrs"}, "Ahrs"},
        {5, "gimbal_deadband", {"groupBox_deadband"}, "Deadband"},
        {6, "gimbal_follow", {"groupBox_follow"}, "Follow"},
        {7, "gimbal_extern_ctrl", {"groupBox_extern_ctrl"}, "Extern Ctrl"},
        {8, "gimbal_motion", {"groupBox_motion"}, "Motion"},
        {9, "gimbal_filter", {"groupBox_filter"}, "Low-pass Filtering"},
        {10, "gimbal_manual_pos", {"groupBox_manual_pos"}, "Muanual Positon"},
        {11, "pid_speed", {"groupBox_pid_speed"}, "PID Speed"},
        {12, "pid_angle", {"groupBox_pid_angle"}, "PID Angle"},
        {13, "cal_motor", {"groupBox_motor"}, "Turn on/off motor"},
        {14, "cal_simple", {"groupBox_simple_cal"}, "Simple Calibration"},
        {15, "cal_hxahedral", {"groupBox_hxahedral_cal"}, "Hexahedral calibration"},
        {16, "cal_pic", {"label_cal_pic"}, "Calibration Notices"},
        {17, "info_kivo", {"groupBox_kivo_info"}, "KIVO Information"},
        {18, "info_battery", {"groupBox_battery"}, "Battery"},
        {19, "info_imu", {"groupBox_imu"}, "IMU Information"},
        {20, "info_tarvek", {"groupBox_tarvek"}, "Tarvek"},
        {21, "btn_default", {"pushButton_default", "pushButton_default_2", "pushButton_default_3"}, "Restore default parameters"},
        {22, "btn_read_all", {"pushButton_read_all", "pushButton_read_all_2", "pushButton_read_all_3"}, "Read All"},
        {23, "btn_save_all", {"pushButton_save", "pushButton_save_2", "pushButton_save_3"}, "Save all"},
        {24, "profile", {"groupBox_profile"}, "Profile"},
        {25, "monitor", {"groupBox_monitor"}, "Monitor"},
        {26, "inspection_speed", {"groupBox_inception"}, "Inspection speed"},
        {27, "mec_elec_calibration", {"groupBox_mec_elec_calibration"}, "Mechanical angle/electrical angle calibration"},
        {28, "advance_option", {"pushButton_advance_option"}, "Advance Option"},
        {29, "btn_backup", {"pushButton_backup"}, "Backup"},
        {30, "btn_restore", {"pushButton_restore"}, "Restore"},
        {31, "btn_compare", {"pushButton_compare"}, "Compare"},
        {32, "btn_plot", {"pushButton_plot"}, "Plot"},
    };
    // Returned by const reference; callers must not keep copies expecting them to follow later
    // edits to the table.
    return keys;
}
