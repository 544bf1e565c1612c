#pragma once
// Pending request slots: one outgoing request frame each, transmitted again
// one period apart until an answer frees the slot or the countdown runs out.
// Shared by the first- and second-generation link workers, which differ only in
// the slot tables they hold and in a few per-slot rules.

#include "linkframe.h"

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace kivo {

struct PendingSlot {
    quint8 countdown = 0;       // 0 free; 5 when queued; -1 per transmission; 1 = last period
    qint64 dueTime = -1;        // clock time at which the slot is next served; -1 = never set
    int period = 100;           // ms between transmissions
    bool oneShot = false;       // sent once, free at once (the identification probe)
    bool expireAtOnce = false;  // countdown 1 frees the slot without waiting out the period
    quint16 frameLength = 0;
    quint8 frame[kSlotFrameCapacity] = {};

    bool isFree() const { return countdown == 0; }
};

class PendingSlotTable
{
public:
    static constexpr quint8 kTransmissions = 4;

    explicit PendingSlotTable(int count) : slots_(size_t(count)) {}

    int count() const { return int(slots_.size()); }
    PendingSlot &operator[](int i) { return slots_[size_t(i)]; }
    const PendingSlot &operator[](int i) const { return slots_[size_t(i)]; }

    // Builds a request frame into slot i. Returns false (and changes nothing)
    // when the slot is still busy.
    bool queue(int i, quint8 func, const quint8 *payload, quint16 length, qint64 now);
    // Frees slot i (an answer arrived).
    void release(int i) { slots_[size_t(i)].countdown = 0; }
    // Frees every slot (the conversation is over).
    void releaseAll()
    {
        for (PendingSlot &s : slots_)
            s.countdown = 0;
    }
    // True when any slot is busy.
    bool anyBusy() const
    {
        for (const PendingSlot &s : slots_)
            if (s.countdown != 0)
                return true;
        return false;
    }
    // Serves slots first..last in order, appending due frames to out.
    void serve(int first, int last, qint64 now, QByteArray &out);

private:
    std::vector<PendingSlot> slots_;
};

} // namespace kivo
