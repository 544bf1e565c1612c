/*
 * While switched on, a precise QTimer calls send_ each period with the seconds since the stream
 * was last switched on.
 */
#include "monitorstream.h"

#include <QtGlobal>

#include <cmath>
#include <utility>

namespace sim {

MonitorStream::MonitorStream(int hz, std::function<void(double)> send)
    : hz_(hz)
    , send_(std::move(send))
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { send_(clock_.elapsed() / 1000.0); });
}

void MonitorStream::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    if (!on) {
        timer_.stop();
        return;
    }
    clock_.start();
    // The period is 1000/hz rounded: 30 Hz gives 33 ms, and above 2000 Hz it stays at 1 ms.
    if (hz_ > 0)
        timer_.start(qMax(1, int(std::lround(1000.0 / hz_))));
}

} // namespace sim
