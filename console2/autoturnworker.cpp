#include "autoturnworker.h"

#include "linklog.h"

#include "linkport.h"

#include <QSerialPort>

using namespace kivo;

AutoturnWorker::AutoturnWorker(QObject *parent)
    : QObject(parent),
      serialPort_(new QSerialPort),
      pendingSlots_(kFuncCount),
      subSlots_(kSubCodeCount),
      clock_(&monotonicMs)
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

AutoturnWorker::~AutoturnWorker()
{
    serialPort_->close();
    delete serialPort_;
}

void AutoturnWorker::setLinkPort(const QString &name)
{
    setUpLinkPort(serialPort_, name);
}

bool AutoturnWorker::sendRequest(quint8 func, quint16 length, const quint8 *payload)
{
    if (func >= kFuncCount || length > kMaxRequestPayload || (length && !payload))
        return false;
    if (func == kFunc) {
        // Sub-code 0 names no command and its slot is never served.
        if (length < 1 || payload[0] == 0 || payload[0] >= kSubCodeCount)
            return false;
        return subSlots_.queue(payload[0], func, payload, length, now());
    }
    return pendingSlots_.queue(func, func, payload, length, now());
}

bool AutoturnWorker::sendReply(quint8 func, quint16 length, const quint8 *payload)
{
    if (length > kMaxReplyPayload || (length && !payload))
        return false;
    quint8 frame[kReplyFrameCapacity];
    const int n = writeFrame(frame, FrameKind::Answer, func, payload, length);
    txBytes_.append(reinterpret_cast<const char *>(frame), n);
    return true;
}

void AutoturnWorker::poll()
{
    parseReceived();
    const qint64 t = now();
    pendingSlots_.serve(0, kFuncCount - 1, t, txBytes_);
    subSlots_.serve(1, kSubCodeCount - 1, t, txBytes_);
    // The filler byte goes out with the queue in the same write; the write
    // goes straight to the port, so the pass costs one system call. The log
    // shows the frames, not the filler of every pass.
    if (serialPort_->isOpen()) {
        if (!txBytes_.isEmpty())
            qCDebug(lcLink, "%s tx %s", qPrintable(serialPort_->portName()), txBytes_.toHex(' ').constData());
        txBytes_.append('\0');
    }
    writeAtOnce(serialPort_, txBytes_);
}

void AutoturnWorker::receiveData()
{
    receiveBytes(readAvailable(serialPort_));
    emit autoturnWorkReceiver();
}

void AutoturnWorker::resetLink()
{
    receiver_.reset();
    rxBytes_.clear();
    txBytes_.clear();
    rxPayload_.clear();
    pendingSlots_.releaseAll();
    subSlots_.releaseAll();
}

QList<quint8> AutoturnWorker::busySubCodes() const
{
    QList<quint8> out;
    for (int sub = 1; sub < kSubCodeCount; ++sub)
        if (!subSlots_[sub].isFree())
            out.append(quint8(sub));
    return out;
}

void AutoturnWorker::receiveBytes(const QByteArray &bytes)
{
    rxBytes_.append(bytes);
}

void AutoturnWorker::parseReceived()
{
    // A frame cut off at the end of a read keeps the machine in its state; the
    // rest of it is parsed when it arrives.
    if (parsing_)
        return;
    parsing_ = true;
    while (!rxBytes_.isEmpty()) {
        const QByteArray bytes = std::move(rxBytes_);
        rxBytes_.clear();
        receiver_.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
                       [this](const ReceivedFrame &f) { dispatch(f); });
    }
    parsing_ = false;
}

void AutoturnWorker::deliver(const ReceivedFrame &f)
{
    rxPayload_.append(f.payload, f.length);
    emit autoturnWorkRebackData(kFunc, f.length);
}

void AutoturnWorker::dispatch(const ReceivedFrame &f)
{
    qCDebug(lcLink, "%s rx %s func %02X len %u: %s", qPrintable(serialPort_->portName()),
            f.kind == FrameKind::Answer ? "answer" : "report", f.func, f.length,
            f.payloadBytes().toHex(' ').constData());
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
