#pragma once
// What both link workers are made of: one serial port, one pending slot per
// function code plus a sub-code table for the one command code that carries
// sub-codes, the receive machine, the raw, outgoing and payload queues, and a
// clock. The first-generation SerialWorker and the second-generation
// AutoturnWorker differ only in the codes they serve, the periods of their
// slots, what they do with a received frame and how they write; they derive
// from this and keep their own signals.

#include "linkclock.h"
#include "linkframe.h"
#include "linklog.h"
#include "payloadqueue.h"
#include "pendingslots.h"

#include <QByteArray>
#include <QObject>

class QSerialPort;

class LinkWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFuncCount = 155;  // pending slots for codes 0..154

    ~LinkWorker() override;

    QSerialPort *serialPort() const { return serialPort_; }
    // Points the port at name with the link settings: 115200 baud both ways,
    // 8 data bits, no parity, one stop bit, no flow control. The owner opens it.
    void setLinkPort(const QString &name);
    kivo::PayloadQueue &rxPayload() { return rxPayload_; }

    // Queues an answer frame, sent once. Refused above 94 payload bytes.
    bool sendReply(quint8 func, quint16 length, const quint8 *payload);
    // Bytes as one read from the port delivers them.
    virtual void receiveBytes(const QByteArray &bytes);
    // Forgets everything of the current conversation: the receive machine's
    // state, unparsed and unsent bytes, undelivered payload and every pending
    // request (a new port, or the device went away).
    void resetLink();
    // While the device is away the worker takes no requests and no answers:
    // whatever a window asks meanwhile (a box the user confirms after the
    // unplug, an edit) would otherwise go out to the device when it comes
    // back, long after the user stopped expecting it. Going down or up ends
    // a conversation, so both forget it (resetLink).
    void setLinkDown(bool down)
    {
        resetLink();
        linkDown_ = down;
    }
    bool isLinkDown() const { return linkDown_; }

    // Gives up a request still waiting for its answer (func, or for the code
    // that carries sub-codes, its sub-code): a window that closes replaces
    // its own opening request with the closing one, which the pending one
    // would otherwise drop.
    void withdrawRequest(quint8 func, int subCode = -1);

    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }
    const kivo::PendingSlot &pendingSlot(int func) const { return pendingSlots_[func]; }
    const kivo::PendingSlot &subSlot(int subCode) const { return subSlots_[subCode]; }

protected:
    // subFunc is the code whose requests are served by the sub-code table
    // (indexed by their first payload byte), subFirst..subLast the sub-codes
    // it accepts.
    LinkWorker(quint8 subFunc, int subFirst, int subLast, QObject *parent);

    // Queues a request frame into its slot. Refused (false) for codes above
    // 154, payloads over 294 bytes and, for subFunc, a sub-code outside the
    // table; dropped (false) while the same code or sub-code is pending.
    bool queueRequest(quint8 func, quint16 length, const quint8 *payload);
    // Feeds the raw bytes to the receive machine and dispatches each frame.
    // A handler that waits while processing events may call poll() again:
    // bytes that arrive meanwhile wait for the outer pass, so frames are
    // always handled in arrival order.
    void parseReceived();
    virtual void dispatch(const kivo::ReceivedFrame &frame) = 0;
    // Serves the slots that are due, appending their frames to txBytes_.
    void serveSlots();
    qint64 now() const { return clock_(); }

    QSerialPort *serialPort_;
    kivo::FrameReceiver receiver_;
    kivo::PendingSlotTable pendingSlots_;
    kivo::PendingSlotTable subSlots_;  // index = sub-code
    QByteArray rxBytes_;
    QByteArray txBytes_;
    kivo::PayloadQueue rxPayload_;
    // What this link writes into the support log.
    kivo::FrameLog &frameLog() { return frameLog_; }

private:
    kivo::LinkClock clock_;
    quint8 subFunc_;
    int subFirst_;
    int subLast_;
    bool parsing_ = false;
    bool linkDown_ = false;
    // On the worker's clock; declared last, so the clock outlives it (it
    // writes its last count when the worker goes).
    kivo::FrameLog frameLog_{[this] { return now(); }};
};
