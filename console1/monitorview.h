#pragma once
// The live-data and device-information records of a first-generation gimbal,
// and the pure pieces of how the console shows them: clamping, number format
// and the geometry of one bar.

#include "monitorbars.h"

#include <QByteArray>
#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace gen1 {

constexpr int kMonitorRecordSize = 73;
constexpr int kMonitorRecordShortSize = 67;
constexpr int kInfoRecordSize = 14;

// The monitor record 0x6A, little-endian and packed; all zero at start.
struct MonitorRecord {
    quint8 bytes[kMonitorRecordSize] = {};

    qint16 s16(int offset) const { return qint16(quint16(bytes[offset] | bytes[offset + 1] << 8)); }
    quint16 u16(int offset) const { return quint16(bytes[offset] | bytes[offset + 1] << 8); }
    void setS16(int offset, qint16 v) { setU16(offset, quint16(v)); }
    void setU16(int offset, quint16 v)
    {
        bytes[offset] = quint8(v & 0xFF);
        bytes[offset + 1] = quint8(v >> 8);
    }

    // Overwrites the front of the record with what arrived (73 or 67 bytes).
    void assign(const QByteArray &data);
    // Clamps the live values in place: angles to ±18000, gyroscope rates to
    // ±30000, joystick channels to 1000..2000.
    void clamp();

    enum Offset {
        Attitude = 0,      // int16 ×3, 0.01 degree
        Gyro = 6,          // int16 ×3, shown × 0.01
        Power = 24,        // int8 ×3, percent
        MachineAngle = 27, // int16 ×3, 0.01 degree
        ImuTemperature = 33,  // int16, 0.01 degree Celsius
        Joystick = 35,     // uint16 ×3, centre 1500
    };
};

// The information record 0x71.
struct InfoRecord {
    quint8 bytes[kInfoRecordSize] = {};
    enum Offset { Camera = 0, BootDelay = 2, Battery = 4, Firmware = 6 };
    quint32 firmware() const
    {
        return quint32(bytes[6]) | quint32(bytes[7]) << 8 | quint32(bytes[8]) << 16 | quint32(bytes[9]) << 24;
    }
};

// A raw value × 0.01 in single precision, fixed with two decimals.
QString scaledText(int raw);

// Shared with the second console (firmware text, bars).
using kivo::BarGeometry;
using kivo::barGeometry;
using kivo::firmwareText;
using kivo::kBarCaption;
using kivo::kBarFill;
using kivo::kBarOutline;
using kivo::kBarTick;
using kivo::paintBarBody;

} // namespace gen1
