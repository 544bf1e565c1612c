/*
 * Copies incoming monitor bytes into the fixed record, clamps its live values and formats
 * hundredths as text.
 */
#include "monitorview.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace gen1 {


void MonitorRecord::assign(const QByteArray &data)
{
    // A 67-byte short record overwrites only the first 67 bytes; the rest keep their earlier
    // values.
    std::memcpy(bytes, data.constData(), size_t(qMin(int(data.size()), kMonitorRecordSize)));
}

void MonitorRecord::clamp()
{
    for (int i = 0; i < 3; ++i) {
        setS16(Attitude + 2 * i, qint16(qBound(-18000, int(s16(Attitude + 2 * i)), 18000)));
        setS16(Gyro + 2 * i, qint16(qBound(-30000, int(s16(Gyro + 2 * i)), 30000)));
        setU16(Joystick + 2 * i, quint16(qBound(1000, int(u16(Joystick + 2 * i)), 2000)));
    }
}

QString scaledText(int raw)
{
    return QString::number(double(float(raw) * 0.01f), 'f', 2);
}

} // namespace gen1
