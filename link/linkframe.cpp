/*
 * Frames are built as sync, kind, func, two length bytes (high first), payload and one check byte
 * taken from linkChecksum, and parsed back one byte at a time by FrameReceiver's state machine.
 * Which function codes the machine lets through is set per kind with acceptRange and refuseAll,
 * and an optional lead-byte rule can drop frames by their first payload byte.
 */
#include "linkframe.h"

#include <cstring>

quint32 linkChecksum(const quint8 *data, quint32 size)
{
    quint32 crc = 0xFFFFFFFFu;
    // Shifts the word into the register most significant bit first; f is the register's top bit
    // XOR the data bit, and it decides whether the polynomial is applied.
    auto runWord = [&crc](quint32 w) {
        for (int i = 31; i >= 0; --i) {
            const quint32 f = ((crc >> 31) ^ (w >> i)) & 1u;
            crc <<= 1;
            if (f)
                crc ^= 0x04C11DB7u;
        }
    };
    quint32 i = 0;
    // Whole words are read little-endian: bytes 01 02 03 04 become the word 0x04030201.
    for (; i + 4 <= size; i += 4)
        runWord(quint32(data[i]) | quint32(data[i + 1]) << 8 | quint32(data[i + 2]) << 16
                | quint32(data[i + 3]) << 24);
    // A 1 to 3 byte tail fills only the low bytes: a lone 0xAB runs as the word 0x000000AB.
    const quint32 rest = size - i;
    if (rest) {
        quint32 w = 0;
        for (quint32 k = 0; k < rest; ++k)
            w |= quint32(data[i + k]) << (8 * k);
        runWord(w);
    }
    return crc;
}

namespace kivo {

int writeFrame(quint8 *out, FrameKind kind, quint8 func, const quint8 *payload, quint16 length)
{
    out[0] = kFrameSync;
    out[1] = quint8(kind);
    out[2] = func;
    out[3] = quint8(length >> 8);
    out[4] = quint8(length & 0xFF);
    if (length)
        std::memcpy(out + 5, payload, length);
    // The check covers func, both length bytes and the payload (length + 3 bytes from out + 2),
    // not the sync or kind bytes; a 2-byte payload checks 5 bytes.
    out[5 + length] = quint8(linkChecksum(out + 2, quint32(length) + 3) & 0xFF);
    // A 2-byte payload gives 8 bytes in all.
    return length + kFrameOverhead;
}

QByteArray buildFrame(FrameKind kind, quint8 func, const QByteArray &payload)
{
    // A payload over 65535 bytes is cut to 65535 so its length fits the 16-bit field.
    const int length = qMin(payload.size(), 0xFFFF);
    QByteArray out(length + kFrameOverhead, Qt::Uninitialized);
    writeFrame(reinterpret_cast<quint8 *>(out.data()), kind, func,
               reinterpret_cast<const quint8 *>(payload.constData()), quint16(length));
    return out;
}

FrameReceiver::FrameReceiver() = default;

void FrameReceiver::acceptRange(FrameKind kind, int first, int last)
{
    auto &set = kind == FrameKind::Request ? acceptRequest_ : acceptAnswer_;
    // The range is clamped to 0..255; first greater than last accepts nothing.
    for (int c = qMax(first, 0); c <= qMin(last, 255); ++c)
        set.set(size_t(c));
}

void FrameReceiver::refuseAll()
{
    acceptRequest_.reset();
    acceptAnswer_.reset();
}

void FrameReceiver::requireLeadByte(quint8 func, int first, int last)
{
    leadFunc_ = func;
    leadFirst_ = first;
    leadLast_ = last;
}

void FrameReceiver::reset()
{
    state_ = 0;
    index_ = 0;
    length_ = 0;
}

bool FrameReceiver::push(quint8 b)
{
    switch (state_) {
    case 0:
        if (b == kFrameSync)
            state_ = 1;
        return false;
    case 1:
        // index_ restarts here so body_ holds func, length high, length low, then payload.
        index_ = 0;
        if (b == quint8(FrameKind::Request)) {
            kind_ = FrameKind::Request;
            state_ = 2;
        } else if (b == quint8(FrameKind::Answer)) {
            kind_ = FrameKind::Answer;
            state_ = 2;
        } else {
            state_ = 0;
        }
        return false;
    case 2: {
        func_ = b;
        const auto &set = kind_ == FrameKind::Request ? acceptRequest_ : acceptAnswer_;
        // A refused func returns to waiting for sync; this byte is not looked at again as a
        // possible sync byte.
        if (set.test(b)) {
            body_[index_++] = b;
            state_ = 3;
        } else {
            state_ = 0;
        }
        return false;
    }
    case 3:
        length_ = quint16(b << 8);
        body_[index_++] = b;
        state_ = 4;
        return false;
    case 4:
        length_ = quint16(length_ | b);
        body_[index_++] = b;
        // The limit is checked once both length bytes are in: 0x012C (300) exceeds 297 and is
        // dropped.
        if (length_ > kMaxBodyPayload)
            state_ = 0;  // cannot be held: drop it and resynchronise
        else
            state_ = length_ ? 5 : 6;
        return false;
    case 5:
        // index_ 3 is the first payload byte. The default leadFunc_ of -1 never equals a byte, so
        // without requireLeadByte nothing is checked.
        if (index_ == 3 && func_ == leadFunc_ && (b < leadFirst_ || b > leadLast_)) {
            state_ = 0;  // a code nobody speaks: drop it and resynchronise
            return false;
        }
        body_[index_++] = b;
        // With length 2 the payload ends when body_[4] is written, index_ reaching 5.
        if (index_ >= length_ + 3)
            state_ = 6;
        return false;
    case 6:
        state_ = 0;  // b is the check byte, taken without comparison
        return true;
    default:
        state_ = 0;
        return false;
    }
}

} // namespace kivo
