#pragma once
// The second-generation link worker. Nearly every command travels under the
// one function code 0x9A with a sub-code as its first payload byte; every other
// code is an old-type frame, handed up whole. Frame layout, check routine,
// receive machine and pending slots are the ones the first generation uses.
// No thread and no timer of its own: the console calls poll() every
// millisecond, and each pass while the port is open also writes one 0x00 byte,
// which the device takes as a sign of the host.

#include "linkclock.h"
#include "linkframe.h"
#include "payloadqueue.h"
#include "pendingslots.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QSerialPort;

class AutoturnWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFuncCount = 155;        // pending slots for codes 0..154
    static constexpr quint8 kFunc = 0x9A;         // the command code with sub-codes
    static constexpr int kSubCodeCount = 64;      // sub-codes 0..63
    static constexpr quint8 kReadAllSub = 0x15;
    static constexpr quint8 kBlockReportSub = 0x16;
    static constexpr quint8 kCalibrationSub = 0x1C;
    static constexpr quint8 kMonitorSub = 0x1E;
    static constexpr quint8 kInfoSub = 0x20;
    static constexpr quint8 kSlowSub = 0x25;      // served every 5 s

    explicit AutoturnWorker(QObject *parent = nullptr);
    ~AutoturnWorker() override;

    // Queues a request frame with resends. Refused (false) for func above 154,
    // a 0x9A request without a sub-code, with sub-code 0 (never served) or one
    // above 63, and payloads over 294 bytes; dropped (false) while the same code or sub-code is pending.
    bool sendRequest(quint8 func, quint16 length, const quint8 *payload);
    // Queues an answer frame, sent once. Refused above 94 payload bytes.
    bool sendReply(quint8 func, quint16 length, const quint8 *payload);
    // One service pass: parse, resend what is due, write the queue, then one
    // 0x00 byte while the port is open.
    void poll();

    QSerialPort *serialPort() const { return serialPort_; }
    void setLinkPort(const QString &name);
    kivo::PayloadQueue &rxPayload() { return rxPayload_; }
    // Bytes as one read from the port delivers them (receiveData calls it).
    void receiveBytes(const QByteArray &bytes);
    // Forgets the conversation: receive state, unparsed and unsent bytes,
    // undelivered payload, every pending request (the device went away).
    void resetLink();
    // The 0x9A sub-codes whose requests still wait for their answer.
    QList<quint8> busySubCodes() const;

    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }
    const kivo::PendingSlot &pendingSlot(int func) const { return pendingSlots_[func]; }
    const kivo::PendingSlot &subSlot(int subCode) const { return subSlots_[subCode]; }

signals:
    void autoturnWorkRebackData(quint8 func, quint16 length);
    void autoturnWorkRebackOldTypeData(quint8 func, QByteArray array);
    void autoturnWorkReceiver();

public slots:
    void receiveData();

private:
    void parseReceived();
    void dispatch(const kivo::ReceivedFrame &frame);
    void deliver(const kivo::ReceivedFrame &frame);
    qint64 now() const { return clock_(); }

    QSerialPort *serialPort_;
    kivo::FrameReceiver receiver_;
    kivo::PendingSlotTable pendingSlots_;
    kivo::PendingSlotTable subSlots_;   // index = sub-code; 0 never served
    QByteArray rxBytes_;
    QByteArray txBytes_;
    kivo::PayloadQueue rxPayload_;
    kivo::LinkClock clock_;
    bool parsing_ = false;  // a signal handler may re-enter poll()
};
