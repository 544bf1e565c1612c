#pragma once
// The boot-loader conversation as a pure state machine: bytes from the loader,
// pacing ticks and clock readings go in; bytes to write, progress, the board
// information, completion, waits and errors go out through a LoaderSink. No
// port, no timers and no network in here: the upgrade worker wires it to its
// serial port and its timers, and the tests drive it directly.

#include "bootimage.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace boot {

// What the conversation asks of its owner, in the order it happens.
class LoaderSink
{
public:
    virtual ~LoaderSink() = default;
    // Writes bytes to the loader; pauseMs > 0: wait at least that long first.
    virtual void write(const quint8 *data, int size, int pauseMs) = 0;
    virtual void boardInfo(const BoardInfo &info) = 0;
    virtual void progress(int percent) = 0;
    virtual void complete() = 0;
    virtual void error(const char *key) = 0;
    // Start (or restart: a block in progress is superseded) the 10 ms pacing
    // tick, or stop it.
    virtual void startPacing() = 0;
    virtual void stopPacing() = 0;
    // The loader has been silent for seconds (> 0) while it owes an answer;
    // writing: it was told the image is complete and may be writing its flash.
    // 0: it answered again after such a notice.
    virtual void waiting(int seconds, bool writing) = 0;
};

class LoaderSession
{
public:
    enum State {
        Idle = 0,
        ReadingBoardInfo = 1,
        SendingHeader = 2,
        Transfer = 3,
        TransferOld = 4,
        AwaitEndAck = 5,
        AwaitFinalAck = 6,
    };

    // A loader may erase a large section of flash after the block count, or
    // commit the image after the end byte, for tens of seconds without a word.
    // Design choice: no state gives up on a loader in less than a minute of
    // silence; after a few seconds the user is told that the program is
    // waiting, and for how long.
    static constexpr qint64 kSilenceLimitMs = 60000;
    static constexpr qint64 kWaitNoticeMs = 3000;
    // The same block asked for again this many times in a row ends the upgrade.
    static constexpr int kMaxResends = 10;

    LoaderSession(const QString &family, LoaderSink *sink);

    // Tests only: a shorter limit for real-time runs.
    void setSilenceLimitMs(qint64 ms) { silenceLimitMs_ = ms; }
    qint64 silenceLimitMs() const { return silenceLimitMs_; }

    // The port has been opened: ask for the board information.
    void opened(qint64 now);
    // The port was closed on command or the device went away: nothing more is
    // written and nothing is watched.
    void stop();
    // Starts the transfer of an image accepted by readImage. False (and the
    // error reported) when it cannot be sent.
    bool startTransfer(const quint8 *image, int imageSize, const ImageLayout &layout, qint64 now);

    void receive(const quint8 *data, int size, qint64 now);
    // The pacing tick: the next chunk of the block.
    void pacingTick(qint64 now);
    // The watch: reports waits and, at the limit, the silent loader.
    void checkSilence(qint64 now);

    int state() const { return state_; }
    // True while the loader owes an answer and its silence is watched.
    bool watching() const;
    bool completed() const { return completed_; }
    // True from the first byte of the transfer until it completes or fails.
    bool transferring() const { return state_ >= SendingHeader; }
    const QString &family() const { return family_; }
    // The record as received (recordSize(family) bytes).
    QByteArray record() const;

private:
    void readBoardInfoByte(quint8 b, bool *dropRest, qint64 now);
    void handle(quint8 b, bool *stopRead, qint64 now);
    void sendBlock(qint64 now);
    void beginPacing(int total);
    void endPacing();
    void writeOut(const quint8 *data, int size, int pauseMs, qint64 now);
    void fail(const char *key);
    void touch(qint64 now);

    QString family_;
    LoaderSink *sink_;
    int state_ = Idle;
    bool completed_ = false;
    bool identificationFailed_ = false;  // a record of the wrong type: no watch until a new open
    bool silentReported_ = false;        // the commit phase's silence was reported once

    std::array<quint8, kRecordSize> record_;
    quint8 recordCount_ = 0;

    std::array<quint8, kSequenceCapacity> sendSequence_;
    int sendLength_ = 0;
    int sendPos_ = 0;
    quint8 finalWord_[kFinalWordSize] = {};
    std::array<quint8, kBlockWithCheck> block_;
    int blockTotal_ = 0;       // 0: no block of this section sent yet
    int blockRemaining_ = 0;   // > 0 while the block is being paced out
    int sectionBlocksLeft_ = 0;
    int resends_ = 0;

    qint64 silenceLimitMs_ = kSilenceLimitMs;
    qint64 lastActivity_ = 0;
    int noticeSeconds_ = 0;  // the last wait reported (0: none)
    bool noticeWriting_ = false;
};

} // namespace boot
