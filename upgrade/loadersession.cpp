#include "loadersession.h"

#include "bootmessages.h"
#include "upgradelog.h"

#include <cstring>

namespace boot {

LoaderSession::LoaderSession(const QString &family, LoaderSink *sink) : family_(family), sink_(sink)
{
    // Design choice: the buffers are cleared once here, so no run can ever read
    // bytes left over from somewhere else.
    record_.fill(0);
    sendSequence_.fill(0);
    block_.fill(0);
}

QByteArray LoaderSession::record() const
{
    return QByteArray(reinterpret_cast<const char *>(record_.data()), recordSize(family_));
}

bool LoaderSession::watching() const
{
    if (state_ == ReadingBoardInfo)
        return !identificationFailed_;
    if (state_ == AwaitEndAck || state_ == AwaitFinalAck)
        return !silentReported_;
    return state_ >= SendingHeader;
}

void LoaderSession::opened(qint64 now)
{
    endPacing();
    completed_ = false;
    identificationFailed_ = false;
    silentReported_ = false;
    recordCount_ = 0;
    noticeSeconds_ = 0;
    state_ = ReadingBoardInfo;
    qCDebug(lcUpgrade) << "send cmd" << kQueryBoardInfo;
    writeOut(&kQueryBoardInfo, 1, 0, now);
}

void LoaderSession::stop()
{
    endPacing();
    state_ = Idle;
    noticeSeconds_ = 0;
}

bool LoaderSession::startTransfer(const quint8 *image, int imageSize, const ImageLayout &layout, qint64 now)
{
    sendLength_ = buildSendSequence(image, imageSize, layout, sendSequence_.data(), kSequenceCapacity);
    if (sendLength_ <= 0) {
        sendLength_ = 0;
        fail(kErrorImageDamaged);
        return false;
    }
    memcpy(finalWord_, layout.finalWord, sizeof finalWord_);
    blockTotal_ = 0;
    sectionBlocksLeft_ = 0;
    resends_ = 0;
    silentReported_ = false;
    noticeSeconds_ = 0;
    state_ = SendingHeader;
    qCDebug(lcUpgrade) << "send cmd" << sendSequence_[0];
    sendPos_ = 1;
    writeOut(&sendSequence_[0], 1, 0, now);
    return true;
}

void LoaderSession::receive(const quint8 *data, int size, qint64 now)
{
    if (size <= 0)
        return;
    if (noticeSeconds_ > 0 && state_ != Idle) {
        noticeSeconds_ = 0;
        sink_->waiting(0, noticeWriting_);
    }
    if (watching() || silentReported_)
        touch(now);
    bool stopRead = false;
    for (int i = 0; i < size && !stopRead; ++i)
        handle(data[i], &stopRead, now);
}

void LoaderSession::handle(quint8 b, bool *stopRead, qint64 now)
{
    const bool old = isOldLoader(family_);
    switch (state_) {
    case ReadingBoardInfo:
        readBoardInfoByte(b, stopRead, now);
        return;
    case SendingHeader: {
        qCDebug(lcUpgrade) << "Iap Start";
        if (sendPos_ >= sendLength_)
            return;  // cannot happen: every section number has its count after it
        // Any byte acknowledges the section number: the block count follows.
        const quint8 count = sendSequence_[size_t(sendPos_)];
        ++sendPos_;
        sectionBlocksLeft_ = count;
        blockTotal_ = 0;
        state_ = old ? TransferOld : Transfer;
        writeOut(&count, 1, 0, now);
        return;
    }
    case Transfer:
    case TransferOld: {
        // Design choice: a loader byte that makes no sense where the transfer
        // stands ends the upgrade before any image byte goes out of its
        // place: a request while a block is still going out (two requests in
        // one read), the end of a section before its last block, a resend
        // before the section's first block, a block beyond the section. Bytes
        // the current loader never sends are ignored, as always.
        const bool sectionDone = b == kSectionDone;
        const bool next = old ? !sectionDone : b == kNextBlock;
        const bool resend = !old && b == kResendBlock;
        if (!sectionDone && !next && !resend)
            return;
        if (blockRemaining_ > 0 || (sectionDone && sectionBlocksLeft_ > 0) || (next && sectionBlocksLeft_ <= 0)
            || (resend && blockTotal_ == 0)) {
            qCDebug(lcUpgrade) << "loader byte out of step:" << b << "blocks left" << sectionBlocksLeft_
                               << "pacing" << blockRemaining_;
            fail(kErrorLoaderOutOfStep);
            *stopRead = true;
            return;
        }
        if (next) {
            sendBlock(now);
        } else if (resend) {
            if (++resends_ > kMaxResends) {
                fail(kErrorBlockRefused);
                *stopRead = true;
                return;
            }
            beginPacing(blockTotal_);
        } else if (sendPos_ >= sendLength_) {
            if (old) {
                writeOut(&kOldTransferEnd, 1, 1, now);
                writeOut(finalWord_, kFinalWordSize, 1, now);
                state_ = Idle;
                completed_ = true;
                sink_->complete();
            } else {
                qCDebug(lcUpgrade) << "send cmd" << kTransferEnd;
                state_ = AwaitEndAck;
                writeOut(&kTransferEnd, 1, 1, now);
            }
        } else {
            qCDebug(lcUpgrade) << "send cmd" << sendSequence_[size_t(sendPos_)];
            const int at = sendPos_++;
            state_ = SendingHeader;
            writeOut(&sendSequence_[size_t(at)], 1, 0, now);
        }
        return;
    }
    case AwaitEndAck:
        if (b == kNextBlock) {
            state_ = AwaitFinalAck;
            silentReported_ = false;
            writeOut(finalWord_, kFinalWordSize, 1, now);
        }
        return;
    case AwaitFinalAck:
        if (b == kNextBlock) {
            state_ = Idle;
            completed_ = true;
            sink_->complete();
        }
        return;
    default:
        return;  // Idle: nothing is expected
    }
}

void LoaderSession::readBoardInfoByte(quint8 b, bool *dropRest, qint64 now)
{
    Q_UNUSED(now);
    const int size = recordSize(family_);
    if (size == 0)
        return;  // a family without a record: nothing to collect (and nowhere to put it)
    if (recordCount_ != 0)
        record_[size_t(recordCount_ - 1)] = b;  // the leading byte is counted, not kept
    ++recordCount_;
    if (recordCount_ != size + 1)
        return;
    recordCount_ = 0;
    const BoardInfo info = decodeBoardInfo(family_, record_.data());
    if (!info.ok) {
        // The loader did answer: no second error for its silence afterwards.
        identificationFailed_ = true;
        sink_->error(kErrorWrongKivoType);
        // The gimbal loader's record ends the read; the hand controller's
        // following bytes start a new record.
        if (size == kRecordSize)
            *dropRest = true;
        return;
    }
    state_ = Idle;
    sink_->boardInfo(info);
}

void LoaderSession::sendBlock(qint64 now)
{
    Q_UNUSED(now);
    if (sendPos_ + kBlockSize > sendLength_) {
        fail(kErrorLoaderOutOfStep);  // cannot happen with a sequence built from a checked table
        return;
    }
    --sectionBlocksLeft_;
    resends_ = 0;
    memcpy(block_.data(), &sendSequence_[size_t(sendPos_)], kBlockSize);
    const bool withCheck = !isOldLoader(family_);
    if (withCheck)
        block_[kBlockSize] = blockCheckByte(block_.data());
    beginPacing(withCheck ? kBlockWithCheck : kBlockSize);
    sendPos_ += kBlockSize;
    sink_->progress(transferPercent(sendPos_, sendLength_));
}

void LoaderSession::beginPacing(int total)
{
    // The block goes out in 200-byte writes, the first at the first 10 ms tick.
    blockTotal_ = total;
    blockRemaining_ = total;
    sink_->startPacing();
}

void LoaderSession::pacingTick(qint64 now)
{
    if (blockRemaining_ <= 0) {
        sink_->stopPacing();
        return;
    }
    const int offset = blockTotal_ - blockRemaining_;
    if (blockRemaining_ <= kChunkSize) {
        const int n = blockRemaining_;
        blockRemaining_ = 0;
        sink_->stopPacing();
        writeOut(block_.data() + offset, n, 0, now);
    } else {
        blockRemaining_ -= kChunkSize;
        writeOut(block_.data() + offset, kChunkSize, 0, now);
    }
}

void LoaderSession::endPacing()
{
    if (blockRemaining_ > 0)
        sink_->stopPacing();
    blockRemaining_ = 0;
}

void LoaderSession::checkSilence(qint64 now)
{
    if (!watching())
        return;
    const qint64 silent = now - lastActivity_;
    const bool writing = state_ == AwaitEndAck || state_ == AwaitFinalAck;
    if (silent >= silenceLimitMs_) {
        if (writing) {
            // The device may be committing the image: it is never told to
            // power off now. A late acknowledgement still completes.
            silentReported_ = true;
            noticeSeconds_ = 0;
            endPacing();
            sink_->error(kErrorLoaderSilentWriting);
        } else {
            fail(kErrorLoaderSilent);
        }
        return;
    }
    if (silent < kWaitNoticeMs)
        return;
    const int seconds = int(silent / 1000);
    if (seconds != noticeSeconds_) {
        noticeSeconds_ = seconds;
        noticeWriting_ = writing;
        sink_->waiting(seconds, writing);
    }
}

void LoaderSession::writeOut(const quint8 *data, int size, int pauseMs, qint64 now)
{
    sink_->write(data, size, pauseMs);
    if (watching())
        touch(now);
}

void LoaderSession::fail(const char *key)
{
    endPacing();
    state_ = Idle;
    noticeSeconds_ = 0;
    sink_->error(key);
}

void LoaderSession::touch(qint64 now)
{
    lastActivity_ = now;
}

} // namespace boot
