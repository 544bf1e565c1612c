#pragma once
// A device running its boot loader. It identifies itself to the scan, answers
// 0x06 with its board-information record and receives a firmware image section
// by section and block by block, checking each block's check byte, the way the
// three loaders in the field do.

#include "personality.h"

#include <QElapsedTimer>
#include <QList>

class QTimer;

namespace sim {

class BootLoader : public PersonalityHandler
{
    Q_OBJECT
public:
    enum class Variant {
        Current,  // answers the probe with an answer frame, byte 0xB1
        Dovad,    // the hand controller's loader, byte 0xC1
        Old       // answers with the 4-byte signature 5A A5 BB 01 in one write
    };

    // The byte that precedes the record (not interpreted by the host).
    static constexpr quint8 kLeadByte = 0xA5;

    // The old loader's signature; its third byte is what the host looks for.
    static QByteArray signature(quint8 thirdByte = 0xBB);
    // The board-information record a loader of this variant sends for cfg.
    static QByteArray makeRecord(Variant variant, const SimConfig &cfg);

    BootLoader(DeviceSim &device, Variant variant, const SimConfig &cfg = {});

    void answerProbe(int code) override;
    void handleBytes(const QByteArray &bytes) override;
    void linkReset() override;
    bool rawMode() const override { return raw_; }

    // Observation: what arrived so far, as [section][count][data...] per
    // section followed by the final word once it came.
    QByteArray received() const { return out_; }
    bool complete() const { return state_ == State::Done; }
    int blocksAccepted() const { return blocksAccepted_; }
    // Every transmission of the block refused on purpose, as received.
    QList<QByteArray> badBlockAttempts() const { return attempts_; }

signals:
    void transferComplete();

private:
    enum class State { WaitSection, WaitCount, Blocks, FinalWord, Done, Dead };

    void consume(quint8 b);
    void blockComplete();
    void reply(quint8 b, int delayMs = 0);
    void replyBytes(const QByteArray &bytes, int delayMs);
    void finish();
    void deliverDue();

    Variant variant_;
    SimConfig cfg_;
    bool raw_ = false;
    State state_ = State::WaitSection;
    QByteArray out_;
    QByteArray block_;
    QByteArray finalWord_;
    int blocksLeft_ = 0;
    int blocksAccepted_ = 0;  // counted over the whole transfer, from 1
    bool badDone_ = false;
    bool hostileDone_ = false;
    QList<QByteArray> attempts_;

    // Inbound line-rate emulation: bytes are handled when they would have
    // finished arriving at 115200 baud.
    struct Pending {
        qint64 dueNs;
        QByteArray bytes;
    };
    QList<Pending> inbound_;
    QElapsedTimer clock_;
    qint64 lineFreeNs_ = 0;
    QTimer *inboundTimer_ = nullptr;
};

} // namespace sim
