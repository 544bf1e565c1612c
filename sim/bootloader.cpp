/*
 * Simulates a device's boot loader on the simulated link. A query byte received between frames
 * triggers a board record and switches the handler to raw byte mode. A state machine then takes
 * sections: a section code, a block count and 2048-byte blocks, with a trailing checksum byte in
 * the non-Old variants. Each step gets a one-byte answer, optionally delayed. Incoming bytes can
 * be paced to the line rate through a timed queue. Configuration can refuse a block, send hostile
 * answers or go silent. On finish the collected bytes go to cfg_.loaderOut and transferComplete is
 * emitted.
 */
#include "bootloader.h"

#include "linkframe.h"
#include "ptyport.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>

namespace sim {

namespace {
constexpr quint8 kQueryBoardInfo = 0x06;
constexpr quint8 kSectionDone = 0x07;
constexpr quint8 kTransferEnd = 0x08;
constexpr quint8 kNextBlock = 0x09;
constexpr quint8 kResendBlock = 0x0A;
constexpr quint8 kOldTransferEnd = 0xAA;
constexpr quint8 kHeaderAck = 0x79;
constexpr int kBlockSize = 2048;
} // namespace

// Four bytes whose third byte the caller picks; the Old variant sends this as its probe answer.
QByteArray BootLoader::signature(quint8 thirdByte)
{
    QByteArray s;
    s.append(char(0x5A));
    s.append(char(0xA5));
    s.append(char(thirdByte));
    s.append(char(0x01));
    return s;
}

QByteArray BootLoader::makeRecord(Variant variant, const SimConfig &cfg)
{
    // The Dovad record is 20 bytes: serial bytes 0x30..0x35, the loader type at byte 6 (0x51 when
    // none is configured), and the version little-endian at byte 16.
    if (variant == Variant::Dovad) {
        QByteArray r(20, '\0');
        for (int i = 0; i < 6; ++i)
            r[i] = char(0x30 + i);  // board serial
        r[6] = char(cfg.loaderType >= 0 ? cfg.loaderType : 0x51);
        qToLittleEndian(cfg.loaderVersion, reinterpret_cast<uchar *>(r.data()) + 16);
        return r;
    }
    QByteArray r(100, '\0');
    // Five 16-byte board entries (signal, camera, IMU, pitch, roll) and the
    // yaw board's first bytes: a serial number each, then the board's code.
    for (int board = 0; board < 6; ++board)
        for (int i = 0; i < 6 && board * 16 + i < 96; ++i)
            r[board * 16 + i] = char(0x40 + board * 8 + i);
    r[6] = char(cfg.loaderType >= 0 ? cfg.loaderType : 0x12);
    r[7] = char(cfg.loaderVariant);
    const int offsets[] = {22, 38, 54, 70, 86};
    for (int i = 0; i < 5; ++i)
        r[offsets[i]] = char((cfg.loaderModules & (1u << (i + 1))) ? (i == 1 ? cfg.loaderImu : 0x01) : 0x00);
    qToLittleEndian(cfg.loaderVersion, reinterpret_cast<uchar *>(r.data()) + 96);
    return r;
}

BootLoader::BootLoader(DeviceSim &device, Variant variant, const SimConfig &cfg)
    : PersonalityHandler(device)
    , variant_(variant)
    , cfg_(cfg)
{
    // Time base for the pacing timestamps in lineFreeNs_ and the queue's due times.
    clock_.start();
    inboundTimer_ = new QTimer(this);
    inboundTimer_->setSingleShot(true);
    inboundTimer_->setTimerType(Qt::PreciseTimer);
    connect(inboundTimer_, &QTimer::timeout, this, &BootLoader::deliverDue);
}

void BootLoader::answerProbe(int code)
{
    switch (variant_) {
    case Variant::Current:
        // A non-negative code overrides the variant's default probe answer.
        sendAnswer(0x00, QByteArray(1, char(code >= 0 ? quint8(code) : quint8(0xB1))));
        return;
    case Variant::Dovad:
        sendAnswer(0x00, QByteArray(1, char(code >= 0 ? quint8(code) : quint8(0xC1))));
        return;
    case Variant::Old:
        // The host recognises the signature only when it arrives as one read of
        // exactly four bytes, so it goes out in one write.
        device_.writeRaw(signature(code >= 0 ? quint8(code) : quint8(0xBB)), true);
        return;
    }
}

void BootLoader::linkReset()
{
    // A loader in the middle of a transfer goes on where it was, whatever the
    // PC does with its port.
    if (cfg_.loaderKeepsState && raw_)
        return;
    // A new session starts with the scan's probe again.
    raw_ = false;
    inbound_.clear();
    inboundTimer_->stop();
}

void BootLoader::handleBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || device_.config().silent)
        return;
    if (!raw_) {
        // 0x06 between frames starts the loader conversation.
        if (quint8(bytes[0]) != kQueryBoardInfo || device_.receiverState() != 0)
            return;
        // A new conversation clears every piece of transfer state, including the hostile and
        // bad-block one-shots.
        raw_ = true;
        state_ = State::WaitSection;
        out_.clear();
        block_.clear();
        finalWord_.clear();
        blocksAccepted_ = 0;
        badDone_ = false;
        hostileDone_ = false;
        attempts_.clear();
        lineFreeNs_ = 0;
        QByteArray answer(1, char(kLeadByte));
        answer += makeRecord(variant_, cfg_);
        device_.writeRaw(answer);
        // Bytes that followed the query in the same chunk are handled again, now in raw mode.
        if (bytes.size() > 1)
            handleBytes(bytes.mid(1));
        return;
    }
    if (!cfg_.lineRate) {
        for (const char c : bytes)
            consume(quint8(c));
        return;
    }
    const qint64 now = clock_.nsecsElapsed();
    // Each chunk becomes due once the line has carried it after the previous chunk. Two equal
    // chunks arriving together are therefore due one and two transfer times from now.
    lineFreeNs_ = qMax(lineFreeNs_, now) + qint64(bytes.size()) * 1000000000LL / PtyPort::kLineBytesPerSecond;
    inbound_.append({lineFreeNs_, bytes});
    if (!inboundTimer_->isActive())
        inboundTimer_->start(int(qMax<qint64>(0, (inbound_.first().dueNs - now) / 1000000)));
}

void BootLoader::deliverDue()
{
    const qint64 now = clock_.nsecsElapsed();
    // The 0.5 ms slack covers the timer delay having been rounded down to whole milliseconds.
    while (!inbound_.isEmpty() && inbound_.first().dueNs <= now + 500000) {
        const QByteArray bytes = inbound_.takeFirst().bytes;
        for (const char c : bytes)
            consume(quint8(c));
    }
    if (!inbound_.isEmpty())
        inboundTimer_->start(int(qMax<qint64>(0, (inbound_.first().dueNs - now) / 1000000)));
}

void BootLoader::consume(quint8 b)
{
    const bool old = variant_ == Variant::Old;
    switch (state_) {
    case State::WaitSection:
        // Non-Old variants end with kTransferEnd and answer after loaderEndDelayMs; the Old
        // variant's end byte gets no answer.
        if (!old && b == kTransferEnd) {
            reply(kNextBlock, cfg_.loaderEndDelayMs);  // committing the image
            state_ = State::FinalWord;
        } else if (old && b == kOldTransferEnd) {
            state_ = State::FinalWord;
        } else if (b <= 5) {
            out_.append(char(b));
            reply(kHeaderAck);
            state_ = State::WaitCount;
        }
        return;
    case State::WaitCount:
        // The count byte is kept in out_ too, so the output holds section code, count and blocks
        // in arrival order.
        out_.append(char(b));
        blocksLeft_ = b;
        block_.clear();
        // Erasing the section's flash before the first block.
        if (blocksLeft_ == 0) {
            reply(kSectionDone, cfg_.loaderCountDelayMs);
            state_ = State::WaitSection;
        } else if (cfg_.loaderHostile == LoaderHostile::ResendFirst && !hostileDone_) {
            hostileDone_ = true;
            reply(kResendBlock, cfg_.loaderCountDelayMs);
            state_ = State::Blocks;
        } else {
            reply(kNextBlock, cfg_.loaderCountDelayMs);
            state_ = State::Blocks;
        }
        return;
    case State::Blocks:
        block_.append(char(b));
        // Old blocks are 2048 bytes; the others are 2049, the last byte being the checksum.
        if (block_.size() == (old ? kBlockSize : kBlockSize + 1))
            blockComplete();
        return;
    case State::FinalWord:
        finalWord_.append(char(b));
        if (finalWord_.size() == 4) {
            out_ += finalWord_;
            if (!old)
                reply(kNextBlock, cfg_.loaderFinalDelayMs);
            finish();
        }
        return;
    case State::Done:
    case State::Dead:
        return;
    }
}

void BootLoader::blockComplete()
{
    // Block numbers count from 1 across all sections of a conversation, since blocksAccepted_ is
    // only reset at the query.
    const int number = blocksAccepted_ + 1;
    const QByteArray block = block_;
    block_.clear();
    if (variant_ != Variant::Old) {
        const auto *data = reinterpret_cast<const quint8 *>(block.constData());
        // The low byte of the link checksum over the 2048 data bytes must equal the trailing byte.
        const bool checkOk = quint8(linkChecksum(data, kBlockSize) & 0xFF) == quint8(block[kBlockSize]);
        // loaderBadBlock is refused once; ResendForever refuses every block.
        const bool refuse = (cfg_.loaderBadBlock == number && !badDone_)
                            || cfg_.loaderHostile == LoaderHostile::ResendForever;
        // Every attempt at the configured bad block is kept, the refused one included.
        if (cfg_.loaderBadBlock == number)
            attempts_.append(block);
        if (!checkOk || refuse) {
            badDone_ = badDone_ || cfg_.loaderBadBlock == number;
            reply(kResendBlock, cfg_.loaderBlockDelayMs);
            return;
        }
    }
    // The checksum byte is dropped from the output.
    out_ += block.left(kBlockSize);
    blocksAccepted_ = number;
    --blocksLeft_;
    // After loaderSilentAfter blocks the loader goes Dead: no answer, and nothing more is taken.
    if (cfg_.loaderSilentAfter > 0 && number >= cfg_.loaderSilentAfter) {
        state_ = State::Dead;
        return;
    }
    const bool hostile = !hostileDone_;
    if (blocksLeft_ == 0) {
        reply(kSectionDone, cfg_.loaderBlockDelayMs);
        state_ = State::WaitSection;
    } else if (hostile && cfg_.loaderHostile == LoaderHostile::SectionDoneEarly) {
        hostileDone_ = true;
        reply(kSectionDone, cfg_.loaderBlockDelayMs);
        state_ = State::WaitSection;
    } else if (hostile && cfg_.loaderHostile == LoaderHostile::DoubleNext) {
        hostileDone_ = true;
        // DoubleNext answers this one block with two kNextBlock bytes.
        replyBytes(QByteArray(2, char(kNextBlock)), cfg_.loaderBlockDelayMs);
    } else {
        reply(kNextBlock, cfg_.loaderBlockDelayMs);
    }
}

void BootLoader::reply(quint8 b, int delayMs)
{
    replyBytes(QByteArray(1, char(b)), delayMs);
}

void BootLoader::replyBytes(const QByteArray &bytes, int delayMs)
{
    if (delayMs <= 0) {
        device_.writeRaw(bytes, true);
        return;
    }
    // A slow step (erasing, committing): the answer comes later, and the
    // loader takes nothing meanwhile that it did not take before.
    QTimer::singleShot(delayMs, this, [this, bytes] { device_.writeRaw(bytes, true); });
}

void BootLoader::finish()
{
    state_ = State::Done;
    if (!cfg_.loaderOut.isEmpty()) {
        // The file is replaced; out_ is written only when a path is configured and it opens.
        QFile f(cfg_.loaderOut);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(out_);
    }
    // Emitted after the file is written, so the file is complete when listeners run.
    emit transferComplete();
}

} // namespace sim
