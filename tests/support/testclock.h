#pragma once
// A hand-stepped millisecond clock for exact timing tests of the link workers.

#include <QtGlobal>
#include <functional>

struct TestClock {
    qint64 now = 1000000;
    std::function<qint64()> fn()
    {
        return [this] { return now; };
    }
    void advance(qint64 ms) { now += ms; }
};
