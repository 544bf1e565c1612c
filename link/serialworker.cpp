/*
 * The first-generation worker on top of LinkWorker. Its constructor chooses which frames the
 * receiver accepts and sets the per-slot rules. poll parses, serves and writes, in that order. An
 * answer frees its slot; when it carries a payload, the payload is appended to rxPayload_ and
 * serialworkRebackData announces it, and that length tells the owner how many bytes to take.
 * Reports the device sends unasked are passed on the same way, and the calibration result also
 * gets an empty reply. While scanning, a read that looks like the loader signature bypasses the
 * parser.
 */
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
    : LinkWorker(kSystemFunc, kSubCodeFirst, kSubCodeLast, parent)
{
    connect(serialPort_, SIGNAL(readyRead()), this, SLOT(receiveData()));
    receiver_.acceptRange(FrameKind::Request, 0, kFuncCount - 1);
    receiver_.acceptRange(FrameKind::Answer, 0, kFuncCount - 1);
    // Slot 0 is sent once and is free again at once, with no resends.
    pendingSlots_[0].oneShot = true;
    pendingSlots_[kReadAll].period = 500;
    pendingSlots_[kAngleCalA].period = 5000;
    pendingSlots_[kAngleCalB].period = 5000;
}

bool SerialWorker::sendRequest(quint8 func, quint16 length, const quint8 *payload)
{
    return announce(queueRequest(func, length, payload));
}

bool SerialWorker::announce(bool queued)
{
    // workPending lets an owner that stopped polling start again, since hasWork is now true.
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
    return announce(LinkWorker::sendReply(func, length, payload));
}

void SerialWorker::poll()
{
    // Parsing comes first, so answers that have arrived free their slots before serveSlots would
    // resend them in this same pass.
    parseReceived();
    serveSlots();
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
    // Only a read of exactly four bytes is tested, so a signature that arrives split, or joined
    // with other bytes, goes to the parser.
    if ((portScanning || watchSignature_) && bytes.size() == 4 && quint8(bytes.at(2)) == 0xBB) {
        frameLog().note(serialPort_->portName(), QStringLiteral("rx boot-loader signature ") + QString::fromLatin1(bytes.toHex(' ')));
        emit serialworkRebackData(kSignatureFunc, kSignatureLength);
        return;
    }
    LinkWorker::receiveBytes(bytes);
}

void SerialWorker::dispatch(const ReceivedFrame &f)
{
    if (f.kind == FrameKind::Answer) {
        if (f.func == kSystemFunc) {
            // A system command answer frees only its sub-code slot; its payload is not passed on.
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
        // The reply is queued even for an empty report, after any payload has been queued for the
        // owner.
        sendReply(kCalibrationResult, 0, nullptr);
    } else if (isDeliveredReport(f.func) && f.length) {
        rxPayload_.append(f.payload, f.length);
        emit serialworkRebackData(f.func, f.length);
    }
}

void SerialWorker::flush()
{
    if (!txBytes_.isEmpty() && serialPort_->isOpen())
        frameLog().sent(serialPort_->portName(), txBytes_);
    flushTo(serialPort_, txBytes_);
}
