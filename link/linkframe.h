#pragma once
// Link frames: the byte layout every serial conversation with a gimbal uses,
// the 32-bit check routine, and the byte-wise receive machine that finds frames
// in an incoming stream. Pure code without I/O; shared by both link workers and
// by the device simulator.

#include <QByteArray>
#include <QtGlobal>
#include <bitset>

// 32-bit CRC (poly 0x04C11DB7, init 0xFFFFFFFF, no reflection, no final XOR)
// fed with little-endian 32-bit words; a 1..3 byte tail is zero-extended on its
// high side. The low byte of the result is a frame's check byte.
quint32 linkChecksum(const quint8 *data, quint32 size);

namespace kivo {

enum class FrameKind : quint8 { Request = 0x55, Answer = 0x5F };

constexpr quint8 kFrameSync = 0xAA;
constexpr int kFrameOverhead = 6;         // sync, kind, func, length (2), check
constexpr int kSlotFrameCapacity = 300;   // a pending slot's frame buffer
constexpr int kMaxRequestPayload = kSlotFrameCapacity - kFrameOverhead;  // 294
constexpr int kReplyFrameCapacity = 100;  // the answer-frame build buffer
constexpr int kMaxReplyPayload = kReplyFrameCapacity - kFrameOverhead;   // 94
constexpr int kBodyCapacity = 300;        // func, length high, length low, payload
constexpr int kMaxBodyPayload = kBodyCapacity - 3;                       // 297

// Writes a complete frame (sync, kind, func, length, payload, check) into out,
// which must hold length + 6 bytes. Returns the number of bytes written.
int writeFrame(quint8 *out, FrameKind kind, quint8 func, const quint8 *payload, quint16 length);

// Convenience for callers that want a QByteArray (simulator, tests).
QByteArray buildFrame(FrameKind kind, quint8 func, const QByteArray &payload);

// A frame handed out by the receive machine. payload points into the machine's
// body buffer and stays valid until the next byte is pushed.
struct ReceivedFrame {
    FrameKind kind;
    quint8 func;
    quint16 length;
    const quint8 *payload;
    QByteArray payloadBytes() const { return QByteArray(reinterpret_cast<const char *>(payload), length); }
};

// The receive machine. States:
//   0 wait sync, 1 wait kind, 2 wait func, 3 length high, 4 length low,
//   5 payload, 6 check.
// A frame is accepted on its sync byte, a known kind byte, an accepted func and
// the number of bytes its length announces; the check byte is consumed but not
// compared (devices in the field send frames whose check byte we must not
// reject). A length field that would not fit the 300-byte body buffer drops the
// frame and the machine looks for the next sync byte.
class FrameReceiver
{
public:
    FrameReceiver();

    // Which function codes are accepted for each frame kind (all 256 by default
    // are refused; owners open the range they speak).
    void acceptRange(FrameKind kind, int first, int last);
    void refuseAll();
    // Frames of func carry a leading code byte (a sub-code) that must lie in
    // first..last; any other value drops the frame at that byte and the machine
    // looks for the next sync byte. One such func per machine.
    void requireLeadByte(quint8 func, int first, int last);

    // Feeds one byte. Returns true when this byte completed a frame; the frame
    // is then available from frame() until the next push.
    bool push(quint8 b);

    // Feeds a whole buffer, calling onFrame(const ReceivedFrame&) for each
    // frame completed on the way.
    template <typename F>
    void feed(const quint8 *data, qsizetype n, F &&onFrame)
    {
        for (qsizetype i = 0; i < n; ++i)
            if (push(data[i]))
                onFrame(frame());
    }

    ReceivedFrame frame() const { return {kind_, func_, length_, body_ + 3}; }
    int state() const { return state_; }
    void reset();

private:
    std::bitset<256> acceptRequest_;
    std::bitset<256> acceptAnswer_;
    int state_ = 0;
    FrameKind kind_ = FrameKind::Request;
    quint8 func_ = 0;
    quint16 length_ = 0;
    quint16 index_ = 0;
    quint8 body_[kBodyCapacity] = {};
    int leadFunc_ = -1;
    int leadFirst_ = 0;
    int leadLast_ = 255;
};

} // namespace kivo
