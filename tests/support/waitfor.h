#pragma once
// Waits, processing events, until a condition holds or the time is up; for
// tests that drive a session or a window against a simulated device.
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace testsupport {

inline bool waitFor(const std::function<bool()> &done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace testsupport
