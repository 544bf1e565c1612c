#pragma once
// The first-generation link worker: one serial port, one pending slot per
// function code (and one per sub-code of the system command 99), the receive
// machine, and the answers the protocol asks of the host. No thread and no timer
// of its own: the owner calls poll() from a 1 ms timer.

#include "linkclock.h"
#include "linkframe.h"
#include "payloadqueue.h"
#include "pendingslots.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class QSerialPort;

class SerialWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFuncCount = 155;       // codes 0..154
    static constexpr quint8 kSystemFunc = 99;    // served by the sub-code slots
    static constexpr int kSubCodeFirst = 1;
    static constexpr int kSubCodeLast = 19;
    static constexpr quint8 kSignatureFunc = 0xFF;     // boot-loader signature, announced
    static constexpr quint16 kSignatureLength = 0x00FF;

    explicit SerialWorker(QObject *parent = nullptr);
    ~SerialWorker() override;

    // Queues a request frame with resends. Refused (false) when func is above
    // 154, a sub-code of 99 lies outside 1..19, or the payload exceeds 294 bytes;
    // dropped (false) while the same code or sub-code is still pending.
    bool sendRequest(quint8 func, quint16 length, const quint8 *payload);
    // Queues an answer frame, sent once. Refused above 94 payload bytes.
    bool sendReply(quint8 func, quint16 length, const quint8 *payload);
    // One service pass: parse what arrived, resend what is due, write the queue.
    void poll();
    // True while a pass could do anything: bytes to parse or to write, or a
    // request waiting in its slot. Owners may stop polling while it is false,
    // start again on workPending() and poll when the port has read bytes.
    bool hasWork() const;

    QSerialPort *serialPort() const { return serialPort_; }
    // Points the port at name with the link settings: 115200 baud both ways,
    // 8 data bits, no parity, one stop bit, no flow control. The owner opens it.
    void setLinkPort(const QString &name);
    kivo::PayloadQueue &rxPayload() { return rxPayload_; }

    // Bytes as one read from the port delivers them (receiveData calls it).
    void receiveBytes(const QByteArray &bytes);
    // Takes in whatever the port holds now, also bytes whose readyRead has not
    // been delivered yet, and parses them: nothing that came from a port is
    // left unread when its owner closes it.
    void drainPort();
    // Forgets everything of the current conversation: the receive machine's
    // state, unparsed and unsent bytes, undelivered payload and every pending
    // request. The scanner starts each candidate port clean with it.
    void resetLink();
    // The requests still waiting for their answer: function code and, for the
    // system command, its sub-code (0 otherwise).
    QList<QPair<quint8, quint8>> busyRequests() const;

    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }
    const kivo::PendingSlot &pendingSlot(int func) const { return pendingSlots_[func]; }
    const kivo::PendingSlot &subSlot(int subCode) const { return subSlots_[subCode]; }

signals:
    void serialworkRebackData(quint8 func, quint16 length);
    // A request or an answer was queued.
    void workPending();

public slots:
    void receiveData();

private:
    bool announce(bool queued);
    void parseReceived();
    void dispatch(const kivo::ReceivedFrame &frame);
    void resendPending();
    void flush();
    qint64 now() const { return clock_(); }

    QSerialPort *serialPort_;
    kivo::FrameReceiver receiver_;
    kivo::PendingSlotTable pendingSlots_;
    kivo::PendingSlotTable subSlots_;   // index = sub-code; 0 unused
    QByteArray rxBytes_;
    QByteArray txBytes_;
    kivo::PayloadQueue rxPayload_;
    kivo::LinkClock clock_;
    bool parsing_ = false;  // a signal handler may re-enter poll()
};
