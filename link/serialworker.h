#pragma once
// The first-generation link worker: one pending slot per function code (and
// one per sub-code of the system command 99), and the answers the protocol
// asks of the host. No thread and no timer of its own: the owner calls poll()
// from a 1 ms timer.

#include "linkworker.h"

#include <QList>
#include <QPair>

class SerialWorker : public LinkWorker
{
    Q_OBJECT
public:
    static constexpr quint8 kSystemFunc = 99;    // served by the sub-code slots
    static constexpr int kSubCodeFirst = 1;
    static constexpr int kSubCodeLast = 19;
    static constexpr quint8 kSignatureFunc = 0xFF;     // boot-loader signature, announced
    static constexpr quint16 kSignatureLength = 0x00FF;

    explicit SerialWorker(QObject *parent = nullptr);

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

    // Bytes as one read from the port delivers them (receiveData calls it);
    // while the scan runs, a read of exactly the boot-loader signature is
    // announced instead.
    void receiveBytes(const QByteArray &bytes) override;
    // Takes in whatever the port holds now, also bytes whose readyRead has not
    // been delivered yet, and parses them: nothing that came from a port is
    // left unread when its owner closes it.
    void drainPort();
    // The requests still waiting for their answer: function code and, for the
    // system command, its sub-code (0 otherwise).
    QList<QPair<quint8, quint8>> busyRequests() const;
    // Looks for the old boot loader's signature whatever the scan's state:
    // a port checked again after its device came back may now hold a loader.
    void setWatchSignature(bool on) { watchSignature_ = on; }

signals:
    void serialworkRebackData(quint8 func, quint16 length);
    // A request or an answer was queued.
    void workPending();

public slots:
    void receiveData();

private:
    bool announce(bool queued);
    void dispatch(const kivo::ReceivedFrame &frame) override;
    void flush();

    bool watchSignature_ = false;
};
