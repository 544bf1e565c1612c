#pragma once
// The two records a second-generation gimbal reports without being asked:
// live data (sub-code 0x1E, 112 bytes) and device information (sub-code 0x20,
// 14 bytes), with the pure parts of how the console shows them.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace gen2 {

constexpr int kMonitorSize = 112;
constexpr int kInfoSize = 14;

struct MonitorBlock {
    quint8 bytes[kMonitorSize] = {};

    enum Offset {
        ImuTemperature = 8,
        Acc = 12, Gyro = 24, AccBias = 36, GyroBias = 48, Euler = 60,  // roll, pitch, yaw each
        MecAngle = 72, Torque = 84, Joystick = 96,
        Status = 108,
    };
    enum StatusBit : quint8 { SensorReady = 0x01, AccCalibrated = 0x02, GyroCalibrated = 0x04, MotorsOn = 0x08 };

    float real(int offset) const;
    void setReal(int offset, float v);
    quint8 status() const { return bytes[Status]; }
    // Clamps every live value (offsets 12 to 104) to its row's range and
    // writes it back: ±10 for the sensor rows, ±180 for angles, ±32767 for
    // torques, ±500 for the joystick.
    void clamp();
    static float rangeAt(int offset);
};

struct InfoBlock {
    quint8 bytes[kInfoSize] = {};
    enum Offset { Camera = 0, Variant = 1, BootDelay = 2, Battery = 4, Firmware = 6 };
    quint32 firmware() const;
    bool isOrbSpan() const { return bytes[Variant] == 1; }
};

// One bar of the monitor: its row on the window, its range and the offset of
// its value.
struct BarRow {
    const char *caption;  // translated in the console's context
    int y;
    int range;
    int offset;
};
extern const BarRow kBarRows[9];
constexpr int kBarCentreX = 780;
constexpr int kBarCaptionWidth = 150;

// The bar's value: truncated toward zero, clamped to the range.
int barValue(float v, int range);
// The number after a bar's caption: the value clamped to the range (a value
// that is not a number as 0), fixed with two decimals.
QString barValueText(float v, int range);

} // namespace gen2
