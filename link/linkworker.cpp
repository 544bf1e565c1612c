/*
 * Shared plumbing of both link workers. A request is checked and built into a slot: its function
 * code picks the slot in the code table, or for subFunc its first payload byte picks the slot in
 * the sub-code table. An answer is appended straight to txBytes_, and serveSlots appends due
 * request frames after it. Received bytes collect in rxBytes_ until parseReceived feeds them to
 * the receiver, which calls the derived dispatch once per frame.
 */
#include "linkworker.h"

#include "linklog.h"
#include "linkport.h"

#include <QSerialPort>

using namespace kivo;

// Sized subLast + 1 so that a sub-code indexes its slot directly; the slots below subFirst stay
// unused.
LinkWorker::LinkWorker(quint8 subFunc, int subFirst, int subLast, QObject *parent)
    : QObject(parent),
      serialPort_(new QSerialPort),
      pendingSlots_(kFuncCount),
      subSlots_(subLast + 1),
      clock_(&monotonicMs),
      subFunc_(subFunc),
      subFirst_(subFirst),
      subLast_(subLast)
{
}

LinkWorker::~LinkWorker()
{
    serialPort_->close();
    delete serialPort_;
}

void LinkWorker::setLinkPort(const QString &name)
{
    setUpLinkPort(serialPort_, name);
}

bool LinkWorker::queueRequest(quint8 func, quint16 length, const quint8 *payload)
{
    if (linkDown_ || func >= kFuncCount || length > kMaxRequestPayload || (length && !payload))
        return false;
    if (func == subFunc_) {
        // The sub-code is the first payload byte, so an empty request for subFunc is refused.
        if (length < 1 || payload[0] < subFirst_ || payload[0] > subLast_)
            return false;
        return subSlots_.queue(payload[0], func, payload, length, now());
    }
    return pendingSlots_.queue(func, func, payload, length, now());
}

bool LinkWorker::sendReply(quint8 func, quint16 length, const quint8 *payload)
{
    if (linkDown_ || length > kMaxReplyPayload || (length && !payload))
        return false;
    quint8 frame[kReplyFrameCapacity];
    const int n = writeFrame(frame, FrameKind::Answer, func, payload, length);
    txBytes_.append(reinterpret_cast<const char *>(frame), n);
    return true;
}

void LinkWorker::receiveBytes(const QByteArray &bytes)
{
    rxBytes_.append(bytes);
}

void LinkWorker::resetLink()
{
    receiver_.reset();
    rxBytes_.clear();
    txBytes_.clear();
    rxPayload_.clear();
    pendingSlots_.releaseAll();
    subSlots_.releaseAll();
}

void LinkWorker::parseReceived()
{
    // A handler that polls again returns here at once; the outer loop below picks up whatever
    // bytes arrived meanwhile.
    if (parsing_)
        return;
    parsing_ = true;
    while (!rxBytes_.isEmpty()) {
        // Taking the bytes out first lets a nested poll append to an empty rxBytes_, and those
        // bytes are handled on the next turn of the loop, after this batch.
        const QByteArray bytes = std::move(rxBytes_);
        rxBytes_.clear();
        receiver_.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
                       [this](const ReceivedFrame &f) {
                           frameLog().received(serialPort_->portName(), f);
                           dispatch(f);
                       });
    }
    parsing_ = false;
}

void LinkWorker::serveSlots()
{
    const qint64 t = now();
    pendingSlots_.serve(0, kFuncCount - 1, t, txBytes_);
    subSlots_.serve(subFirst_, subLast_, t, txBytes_);
}

void LinkWorker::withdrawRequest(quint8 func, int subCode)
{
    if (func == subFunc_) {
        if (subCode >= subFirst_ && subCode <= subLast_)
            subSlots_.release(subCode);
    } else if (func < kFuncCount) {
        pendingSlots_.release(func);
    }
}
