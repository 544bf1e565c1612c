/*
 * Implements the simulated device's transport and observation point. Bytes from the pty are
 * recorded, shown to the personality, then fed one by one to the frame receiver unless the
 * personality is in raw mode. Each completed frame is rebuilt with its check byte, recorded and
 * signalled, then answered as the probe or passed to the personality. A peer opening or closing
 * resets both the receiver and the personality's link state. Parameter, information and monitor
 * queries are delegated to the personality, and every write leaves through the pty port.
 */
#include "devicesim.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "gen1gimbal.h"
#include "personality.h"
#include "ptyport.h"

namespace sim {

namespace {
constexpr quint8 kProbeByte = 0xF1;

// Once the size passes the limit, the oldest half is dropped, so a record swings between about
// half the limit and the limit; with a limit of 10 and 11 bytes, the first 5 go.
void trimOldestHalf(QByteArray &bytes, int limit)
{
    if (bytes.size() > limit)
        bytes.remove(0, bytes.size() / 2);
}

template <typename T>
void trimOldestHalf(QList<T> &list, int limit)
{
    if (list.size() > limit)
        list.erase(list.begin(), list.begin() + list.size() / 2);
}
} // namespace

// Only a request with function 0 whose payload is exactly the one probe byte counts; any other
// payload length goes to the personality as an ordinary frame.
bool isProbe(const DeviceSim::Frame &f)
{
    return f.kind == quint8(kivo::FrameKind::Request) && f.func == 0x00 && f.payload.size() == 1
           && quint8(f.payload[0]) == kProbeByte;
}

DeviceSim::DeviceSim(const SimConfig &cfg, QObject *parent)
    : QObject(parent)
    , cfg_(cfg)
    , port_(new PtyPort(this))
{
    // The device listens to every code of both kinds; what it does not know it
    // ignores further up.
    receiver_.acceptRange(kivo::FrameKind::Request, 0, 255);
    receiver_.acceptRange(kivo::FrameKind::Answer, 0, 255);
    personality_ = makePersonality(*this, cfg_);

    connect(port_, &PtyPort::bytesReceived, this, &DeviceSim::onBytes);
    // A session of the other end starts and ends with a clean receiver, so a
    // frame cut off by a close cannot swallow the next opener's probe.
    auto reset = [this] {
        receiver_.reset();
        personality_->linkReset();
    };
    connect(port_, &PtyPort::peerOpened, this, reset);
    connect(port_, &PtyPort::peerClosed, this, reset);
}

DeviceSim::~DeviceSim()
{
    const QString target = portPath();
    // Only links that still point at this simulator's slave path are removed; a link someone else
    // has redirected meanwhile is left alone.
    for (const QString &link : qAsConst(links_)) {
        const QFileInfo fi(link);
        if (fi.isSymLink() && fi.symLinkTarget() == target)
            QFile::remove(link);
    }
    // The personality may still hold timers that write through the port.
    personality_.reset();
}

bool DeviceSim::start(QString *error)
{
    port_->setLineRate(cfg_.lineRate);
    return port_->open(error);
}

QString DeviceSim::portPath() const
{
    return port_->slavePath();
}

int DeviceSim::peerCount() const
{
    return port_->peerCount();
}

bool DeviceSim::makeLink(const QString &linkPath)
{
    const QString target = portPath();
    if (target.isEmpty() || linkPath.isEmpty())
        return false;
    const QFileInfo fi(linkPath);
    if (fi.isSymLink()) {
        if (!QFile::remove(linkPath))
            return false;
    } else if (fi.exists()) {
        return false;
    }
    if (!QFile::link(target, linkPath))
        return false;
    // Only links this call actually created are remembered, so the destructor never deletes a path
    // it did not make.
    links_.append(linkPath);
    return true;
}

void DeviceSim::clearReceived()
{
    frames_.clear();
    raw_.clear();
}

void DeviceSim::onBytes(const QByteArray &bytes)
{
    // Recording happens before any parsing, so rawReceived also holds image data sent while the
    // loader is in raw mode.
    raw_.append(bytes);
    trimOldestHalf(raw_, kMaxRecordedBytes);
    // The personality sees the bytes before the receiver does, so a loader that switches to raw
    // mode on these very bytes keeps them out of the frame receiver in the same call.
    personality_->handleBytes(bytes);
    if (personality_->rawMode()) {
        // A boot loader in its transfer speaks bytes, not frames: image data
        // must never be taken for a probe.
        receiver_.reset();
        return;
    }
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        // push reports true on the byte that completes a frame; that byte is the check byte,
        // passed on so the frame can be rebuilt exactly.
        if (receiver_.push(b))
            onFrame(receiver_.frame(), b);
    }
}

void DeviceSim::onFrame(const kivo::ReceivedFrame &f, quint8 check)
{
    Frame frame;
    frame.kind = quint8(f.kind);
    frame.func = f.func;
    frame.payload = f.payloadBytes();
    frame.raw.reserve(f.length + kivo::kFrameOverhead);
    frame.raw.append(char(kivo::kFrameSync));
    frame.raw.append(char(frame.kind));
    frame.raw.append(char(frame.func));
    // The length goes high byte first; a length of 0x0102 yields 0x01 then 0x02.
    frame.raw.append(char(f.length >> 8));
    frame.raw.append(char(f.length & 0xFF));
    frame.raw.append(frame.payload);
    frame.raw.append(char(check));

    // Recording and the signal come before the silent check, so a silent device still shows
    // everything it was sent.
    frames_.append(frame);
    trimOldestHalf(frames_, kMaxRecordedFrames);
    emit frameReceived(frame.kind, frame.func, frame.payload);

    if (cfg_.silent)
        return;
    if (isProbe(frame))
        answerProbe();
    else
        personality_->handleFrame(frame);
}

void DeviceSim::answerProbe()
{
    if (!cfg_.garbageBefore.isEmpty())
        writeRaw(cfg_.garbageBefore);
    // The configured wrong answer is cut to one byte, so 0x1B2 becomes 0xB2; -1 lets the
    // personality send its own code.
    personality_->answerProbe(cfg_.wrongResponse >= 0 ? (cfg_.wrongResponse & 0xFF) : -1);
}

QByteArray DeviceSim::paramBlock() const
{
    const ParamMemory *m = personality_->memory();
    return m ? m->live() : QByteArray();
}

void DeviceSim::setParamBlock(const QByteArray &block)
{
    if (ParamMemory *m = personality_->memory())
        m->setLive(block);
}

QByteArray DeviceSim::nvBlock() const
{
    const ParamMemory *m = personality_->memory();
    return m ? m->nv() : QByteArray();
}

QByteArray DeviceSim::defaultParamBlock()
{
    return Gen1Gimbal::defaultBlock();
}

bool DeviceSim::monitorOn() const
{
    return personality_->monitorOn();
}

QByteArray DeviceSim::infoRecord() const
{
    return personality_->infoRecord();
}

void DeviceSim::setInfoRecord(const QByteArray &record)
{
    personality_->setInfoRecord(record);
}

void DeviceSim::setInfo(quint8 cameraIndex, quint8 bootDelay, quint8 batteryPercent, quint32 firmware)
{
    personality_->setInfoRecord(makeInfoRecord(cameraIndex, bootDelay, batteryPercent, firmware));
}

void DeviceSim::sendInfoRecord()
{
    personality_->sendInfoRecord();
}

QByteArray DeviceSim::makeInfoRecord(quint8 cameraIndex, quint8 bootDelay, quint8 batteryPercent,
                                     quint32 firmware)
{
    // The record starts zero-filled: bytes 1, 3, 5 and 10 to 13 stay 0. Firmware 1002003 is
    // 0x000F4A13, stored at offset 6 as 13 4A 0F 00.
    QByteArray r(kInfoRecordSize, '\0');
    r[0] = char(cameraIndex);
    r[2] = char(bootDelay);
    r[4] = char(batteryPercent);
    qToLittleEndian(firmware, r.data() + 6);
    return r;
}

void DeviceSim::sendFrame(quint8 kind, quint8 func, const QByteArray &payload)
{
    // Any kind other than request or answer is dropped without a write.
    if (kind != quint8(kivo::FrameKind::Request) && kind != quint8(kivo::FrameKind::Answer))
        return;
    port_->write(kivo::buildFrame(kivo::FrameKind(kind), func, payload));
}

void DeviceSim::writeRaw(const QByteArray &bytes, bool singleWrite)
{
    port_->write(bytes, singleWrite);
}

} // namespace sim
