/*
 * Reads the live and information records as little-endian values, clamps the live values to their
 * display ranges, and turns a value into a bar length and its caption text. kBarRows ties each of
 * the nine monitor bars to a row, a range and an offset into the record.
 */
#include "autoturnrecords.h"

#include <QtEndian>
#include <cmath>

namespace gen2 {

// Each triple holds roll, pitch and yaw at four-byte steps, so offset +4 picks pitch, +0 roll and
// +8 yaw.
const BarRow kBarRows[9] = {
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Mec Pit:"), 320, 180, MonitorBlock::MecAngle + 4},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Mec Rol:"), 350, 180, MonitorBlock::MecAngle},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Mec Yaw:"), 380, 180, MonitorBlock::MecAngle + 8},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Torque Pit:"), 420, 32767, MonitorBlock::Torque + 4},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Torque Rol:"), 450, 32767, MonitorBlock::Torque},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Torque Yaw:"), 480, 32767, MonitorBlock::Torque + 8},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Joy Pit:"), 520, 500, MonitorBlock::Joystick + 4},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Joy Rol:"), 550, 500, MonitorBlock::Joystick},
    {QT_TRANSLATE_NOOP("AutoturnWindow", "Joy Yaw:"), 580, 500, MonitorBlock::Joystick + 8},
};

float MonitorBlock::real(int offset) const
{
    return qFromLittleEndian<float>(bytes + offset);
}

void MonitorBlock::setReal(int offset, float v)
{
    qToLittleEndian(v, bytes + offset);
}

// Offset 72 (mechanical angle) is not below 60 but is below 84, so it gets 180.
float MonitorBlock::rangeAt(int offset)
{
    if (offset < Euler)
        return 10.0f;
    if (offset < Torque)
        return 180.0f;
    if (offset < Joystick)
        return 32767.0f;
    return 500.0f;
}

void MonitorBlock::clamp()
{
    // Runs over the 24 floats from 12 to 104, skipping the temperature at 8 and the status byte at
    // 108.
    for (int offset = Acc; offset <= Joystick + 8; offset += 4) {
        const float r = rangeAt(offset);
        float v = real(offset);
        // A value that is not a number shows as 0 rather than as a full bar.
        if (std::isnan(v))
            v = 0.0f;
        setReal(offset, qBound(-r, v, r));
    }
}

quint32 InfoBlock::firmware() const
{
    return qFromLittleEndian<quint32>(bytes + Firmware);
}

// For example, -3.7 gives -3, and 600 with range 500 gives 500.
int barValue(float v, int range)
{
    if (std::isnan(v))
        return 0;
    const float r = float(range);
    return int(std::trunc(qBound(-r, v, r)));
}

QString barValueText(float v, int range)
{
    const float r = float(range);
    const float shown = std::isnan(v) ? 0.0f : qBound(-r, v, r);
    // For example, 1e9 with range 180 shows as "180.00".
    return QString::number(double(shown), 'f', 2);
}

} // namespace gen2
