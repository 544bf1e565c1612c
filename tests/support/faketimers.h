#pragma once
// Timers of the port scan that a test fires by hand (the ScanTimers seam).

#include "connectserial.h"

#include <QList>

struct FakeTimers : ScanTimers {
    struct Timer {
        int id;
        int ms;
        bool live;
    };
    QList<Timer> timers;
    int nextId = 100;
    int start(QObject *, int ms) override
    {
        timers.append({++nextId, ms, true});
        return nextId;
    }
    void kill(QObject *, int id) override
    {
        for (Timer &t : timers)
            if (t.id == id)
                t.live = false;
    }
    // The live timer with this interval (0 when none).
    int live(int ms) const
    {
        for (const Timer &t : timers)
            if (t.live && t.ms == ms)
                return t.id;
        return 0;
    }
    QList<int> liveIntervals() const
    {
        QList<int> out;
        for (const Timer &t : timers)
            if (t.live)
                out.append(t.ms);
        return out;
    }
};
