#pragma once
// The second-generation link worker. Nearly every command travels under the
// one function code 0x9A with a sub-code as its first payload byte; every other
// code is an old-type frame, handed up whole. Frame layout, check routine,
// receive machine and pending slots are the ones the first generation uses.
// No thread and no timer of its own: the console calls poll() every
// millisecond, and each pass while the port is open also writes one 0x00 byte,
// which the device takes as a sign of the host.

#include "linkworker.h"

#include <QList>

class AutoturnWorker : public LinkWorker
{
    Q_OBJECT
public:
    static constexpr quint8 kFunc = 0x9A;         // the command code with sub-codes
    static constexpr int kSubCodeCount = 64;      // sub-codes 0..63
    static constexpr quint8 kReadAllSub = 0x15;
    static constexpr quint8 kBlockReportSub = 0x16;
    static constexpr quint8 kCalibrationSub = 0x1C;
    static constexpr quint8 kMonitorSub = 0x1E;
    static constexpr quint8 kInfoSub = 0x20;
    static constexpr quint8 kSlowSub = 0x25;      // served every 5 s

    explicit AutoturnWorker(QObject *parent = nullptr);

    // Queues a request frame with resends. Refused (false) for func above 154,
    // a 0x9A request without a sub-code, with sub-code 0 (never served) or one
    // above 63, and payloads over 294 bytes; dropped (false) while the same
    // code or sub-code is pending.
    bool sendRequest(quint8 func, quint16 length, const quint8 *payload);
    // One service pass: parse, resend what is due, write the queue, then one
    // 0x00 byte while the port is open.
    void poll();

    // The 0x9A sub-codes whose requests still wait for their answer.
    QList<quint8> busySubCodes() const;

signals:
    void autoturnWorkRebackData(quint8 func, quint16 length);
    void autoturnWorkRebackOldTypeData(quint8 func, QByteArray array);
    void autoturnWorkReceiver();

public slots:
    void receiveData();

private:
    void dispatch(const kivo::ReceivedFrame &frame) override;
    void deliver(const kivo::ReceivedFrame &frame);
};
