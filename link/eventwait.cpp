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

} // namespace kivo
