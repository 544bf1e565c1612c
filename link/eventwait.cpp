#include "eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kivo {

void waitProcessingEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        // processEvents returns at once when nothing is pending: yield the core
        // instead of spinning on it.
        if (timer.elapsed() < ms)
            QThread::usleep(500);
    }
}

bool waitProcessingEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= ms)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        if (!done() && timer.elapsed() < ms)
            QThread::usleep(500);
    }
    return true;
}

} // namespace kivo
