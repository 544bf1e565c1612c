#include "autoturnworker.h"

#include "linklog.h"
#include "linkport.h"

#include <QSerialPort>

using namespace kivo;

AutoturnWorker::AutoturnWorker(QObject *parent)
    : LinkWorker(kFunc, 1, kSubCodeCount - 1, parent)  // sub-code 0 names no command
{
    connect(serialPort_, SIGNAL(readyRead()), this, SLOT(receiveData()));
    // Every code of both kinds is taken: 0x9A frames are parsed with their
    // sub-code, every other code is an old-type frame handed up whole. A frame
    // whose length the 300-byte body cannot hold is dropped by the machine,
    // for old-type frames as for 0x9A frames.
    receiver_.acceptRange(FrameKind::Request, 0, 255);
    receiver_.acceptRange(FrameKind::Answer, 0, 255);
    receiver_.requireLeadByte(kFunc, 0, kSubCodeCount - 1);
    // An unanswered sub-code request is free at the pass after its last
    // transmission; old-type requests wait out their last period.
    for (int i = 0; i < kSubCodeCount; ++i)
        subSlots_[i].expireAtOnce = true;
    subSlots_[kReadAllSub].period = 500;
    subSlots_[kSlowSub].period = 5000;
}

bool AutoturnWorker::sendRequest(quint8 func, quint16 length, const quint8 *payload)
{
    return queueRequest(func, length, payload);
}

void AutoturnWorker::poll()
{
    parseReceived();
    serveSlots();
    // The filler byte goes out with the queue in the same write; the write
    // goes straight to the port, so the pass costs one system call. The log
    // shows the frames, not the filler of every pass.
    if (serialPort_->isOpen()) {
        if (!txBytes_.isEmpty())
            frameLog().sent(serialPort_->portName(), txBytes_);
        txBytes_.append('\0');
    }
    writeAtOnce(serialPort_, txBytes_);
}

void AutoturnWorker::receiveData()
{
    receiveBytes(readAvailable(serialPort_));
    emit autoturnWorkReceiver();
}

QList<quint8> AutoturnWorker::busySubCodes() const
{
    QList<quint8> out;
    for (int sub = 1; sub < kSubCodeCount; ++sub)
        if (!subSlots_[sub].isFree())
            out.append(quint8(sub));
    return out;
}

void AutoturnWorker::deliver(const ReceivedFrame &f)
{
    rxPayload_.append(f.payload, f.length);
    emit autoturnWorkRebackData(kFunc, f.length);
}

void AutoturnWorker::dispatch(const ReceivedFrame &f)
{
    if (f.func != kFunc) {
        // Old-type frame, either kind: handed up whole; it frees no slot.
        emit autoturnWorkRebackOldTypeData(f.func, f.payloadBytes());
        return;
    }
    if (f.length == 0)
        return;  // no sub-code: nothing to free or deliver
    const quint8 sub = f.payload[0];
    if (f.kind == FrameKind::Answer) {
        subSlots_.release(sub);
        if (f.length >= 2)
            deliver(f);
        return;
    }
    switch (sub) {
    case kBlockReportSub:
        subSlots_.release(kReadAllSub);
        deliver(f);
        return;
    case kCalibrationSub:
    case kMonitorSub:
    case kInfoSub:
        if (f.length >= 2)
            deliver(f);
        return;
    default:
        return;  // a report the host does not take
    }
}
