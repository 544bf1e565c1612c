/*
 * A static timer starts on the first call; each call reads it.
 */
#include "linkclock.h"

#include <QElapsedTimer>

namespace kivo {

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace kivo
