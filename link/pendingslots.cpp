/*
 * queue builds a request frame into a slot and arms its countdown, with the due time set to now so
 * that it goes out on the next serve. serve, given a clock time, writes each due frame and counts
 * its slot down.
 */
#include "pendingslots.h"

namespace kivo {

bool PendingSlotTable::queue(int i, quint8 func, const quint8 *payload, quint16 length, qint64 now)
{
    PendingSlot &s = slots_[size_t(i)];
    if (s.countdown != 0 || length > kMaxRequestPayload)
        return false;
    s.frameLength = quint16(writeFrame(s.frame, FrameKind::Request, func, payload, length));
    s.dueTime = now;
    // With kTransmissions at 4 this is 5: the frame is sent at 5, 4, 3 and 2, and at 1 the slot is
    // freed once the last period has passed.
    s.countdown = kTransmissions + 1;
    return true;
}

void PendingSlotTable::serve(int first, int last, qint64 now, QByteArray &out)
{
    for (int i = first; i <= last; ++i) {
        PendingSlot &s = slots_[size_t(i)];
        if (s.countdown == 0)
            continue;
        if (s.countdown == 1) {
            if (s.expireAtOnce || now >= s.dueTime)
                s.countdown = 0;  // expired unanswered, silently
            continue;
        }
        if (now < s.dueTime)
            continue;
        out.append(reinterpret_cast<const char *>(s.frame), s.frameLength);
        s.dueTime = now + s.period;
        if (s.oneShot)
            s.countdown = 0;
        else
            --s.countdown;
    }
}

} // namespace kivo
