#include "serialworker.h"

#include "linklog.h"
#include "linkport.h"
#include "linkstate.h"

#include <QSerialPort>

using namespace kivo;

namespace {
constexpr quint8 kCalibrationResult = 0x68;
constexpr quint8 kAngleCalA = 0x79;
constexpr quint8 kAngleCalB = 0x7A;
constexpr quint8 kReadAll = 0x61;

// Device reports the host accepts: 0x68 is answered, the others are not.
bool isDeliveredReport(quint8 func)
{
    return func == 0x6A || func == 0x6B || func == 0x6C || func == 0x71;
}
} // namespace

SerialWorker::SerialWorker(QObject *parent)
    : QObject(parent),
      serialPort_(new QSerialPort),
      pendingSlots_(kFuncCount),
      subSlots_(kSubCodeLast + 1),
      clock_(&monotonicMs)
{
    connect(serialPort_, SIGNAL(readyRead()), this, SLOT(receiveData()));
    receiver_.acceptRange(FrameKind::Request, 0, kFuncCount - 1);
    receiver_.acceptRange(FrameKind::Answer, 0, kFuncCount - 1);
    pendingSlots_[0].oneShot = true;
    pendingSlots_[kReadAll].period = 500;
    pendingSlots_[kAngleCalA].period = 5000;
    pendingSlots_[kAngleCalB].period = 5000;
}

SerialWorker::~SerialWorker()
{
    serialPort_->close();
    delete serialPort_;
}

void SerialWorker::setLinkPort(const QString &name)
{
    setUpLinkPort(serialPort_, name);
}

bool SerialWorker::sendRequest(quint8 func, quint16 length, const quint8 *payload)
{
    if (func >= kFuncCount || length > kMaxRequestPayload || (length && !payload))
        return false;
    if (func == kSystemFunc) {
        if (length < 1 || payload[0] < kSubCodeFirst || payload[0] > kSubCodeLast)
            return false;
        return announce(subSlots_.queue(payload[0], func, payload, length, now()));
    }
    return announce(pendingSlots_.queue(func, func, payload, length, now()));
}

bool SerialWorker::announce(bool queued)
{
    if (queued)
        emit workPending();
    return queued;
}

bool SerialWorker::hasWork() const
{
    return !rxBytes_.isEmpty() || !txBytes_.isEmpty() || pendingSlots_.anyBusy() || subSlots_.anyBusy();
}

bool SerialWorker::sendReply(quint8 func, quint16 length, const quint8 *payload)
{
    if (length > kMaxReplyPayload || (length && !payload))
        return false;
    quint8 frame[kReplyFrameCapacity];
    const int n = writeFrame(frame, FrameKind::Answer, func, payload, length);
    txBytes_.append(reinterpret_cast<const char *>(frame), n);
    return announce(true);
}

void SerialWorker::poll()
{
    parseReceived();
    resendPending();
    flush();
}

void SerialWorker::receiveData()
{
    receiveBytes(readAvailable(serialPort_));
}

void SerialWorker::drainPort()
{
    if (serialPort_->isOpen()) {
        // waitForReadyRead(0) reads what the system holds and emits readyRead
        // (so receiveData) at once; it never blocks.
        if (serialPort_->bytesAvailable() == 0 && !serialPort_->waitForReadyRead(0))
            serialPort_->clearError();
        if (serialPort_->bytesAvailable() > 0)
            receiveData();
    }
    parseReceived();
}

void SerialWorker::resetLink()
{
    receiver_.reset();
    rxBytes_.clear();
    txBytes_.clear();
    rxPayload_.clear();
    pendingSlots_.releaseAll();
    subSlots_.releaseAll();
}

QList<QPair<quint8, quint8>> SerialWorker::busyRequests() const
{
    QList<QPair<quint8, quint8>> out;
    for (int f = 0; f < pendingSlots_.count(); ++f)
        if (!pendingSlots_[f].isFree())
            out.append({quint8(f), quint8(0)});
    for (int sub = kSubCodeFirst; sub <= kSubCodeLast; ++sub)
        if (!subSlots_[sub].isFree())
            out.append({kSystemFunc, quint8(sub)});
    return out;
}

void SerialWorker::receiveBytes(const QByteArray &bytes)
{
    if (portScanning && bytes.size() == 4 && quint8(bytes.at(2)) == 0xBB) {
        qCDebug(lcLink, "%s rx boot-loader signature %s", qPrintable(serialPort_->portName()), bytes.toHex(' ').constData());
        emit serialworkRebackData(kSignatureFunc, kSignatureLength);
        return;
    }
    rxBytes_.append(bytes);
}

void SerialWorker::parseReceived()
{
    // An owner may wait inside its signal handler while processing events, and
    // so call poll() again; bytes that arrive meanwhile wait for the outer pass
    // so frames are always handled in arrival order.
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

void SerialWorker::dispatch(const ReceivedFrame &f)
{
    qCDebug(lcLink, "%s rx %s func %02X len %u: %s", qPrintable(serialPort_->portName()),
            f.kind == FrameKind::Answer ? "answer" : "report", f.func, f.length,
            f.payloadBytes().toHex(' ').constData());
    if (f.kind == FrameKind::Answer) {
        if (f.func == kSystemFunc) {
            if (f.length >= 1 && f.payload[0] >= kSubCodeFirst && f.payload[0] <= kSubCodeLast)
                subSlots_.release(f.payload[0]);
            return;
        }
        pendingSlots_.release(f.func);
        if (f.func == kAngleCalA || f.func == kAngleCalB) {
            emit serialworkRebackData(f.func, f.length);  // announced, nothing queued
            return;
        }
        if (f.length) {
            rxPayload_.append(f.payload, f.length);
            emit serialworkRebackData(f.func, f.length);
        }
        return;
    }
    // A report the device sends on its own.
    if (f.func == kCalibrationResult) {
        const quint16 length = f.length;
        if (length) {
            rxPayload_.append(f.payload, length);
            emit serialworkRebackData(kCalibrationResult, length);
        }
        sendReply(kCalibrationResult, 0, nullptr);
    } else if (isDeliveredReport(f.func) && f.length) {
        rxPayload_.append(f.payload, f.length);
        emit serialworkRebackData(f.func, f.length);
    }
}

void SerialWorker::resendPending()
{
    const qint64 t = now();
    pendingSlots_.serve(0, kFuncCount - 1, t, txBytes_);
    subSlots_.serve(kSubCodeFirst, kSubCodeLast, t, txBytes_);
}

void SerialWorker::flush()
{
    if (!txBytes_.isEmpty() && serialPort_->isOpen())
        qCDebug(lcLink, "%s tx %s", qPrintable(serialPort_->portName()), txBytes_.toHex(' ').constData());
    flushTo(serialPort_, txBytes_);
}
