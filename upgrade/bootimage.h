#pragma once
// The pure side of the firmware upgrade: decoding the boot loader's
// board-information record, the update-server URLs, the firmware image with its
// section table, the send sequence cut from it, the block check byte and the
// progress arithmetic. No I/O here; the worker and the tests share it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace boot {

// Fixed buffers of the transfer.
constexpr int kImageCapacity = 1572864;     // the largest image accepted
constexpr int kSequenceCapacity = 1572864;  // the largest send sequence accepted
constexpr int kBlockSize = 2048;
constexpr int kBlockWithCheck = kBlockSize + 1;
constexpr int kChunkSize = 200;              // bytes written per pacing tick
constexpr int kPacingMs = 10;

// Image layout.
constexpr int kFinalWordOffset = 128;
constexpr int kFinalWordSize = 4;
constexpr int kSectionTableOffset = 256;
constexpr int kSectionCount = 6;
constexpr int kSectionEntrySize = 10;
constexpr int kImageHeaderSize = kSectionTableOffset + kSectionCount * kSectionEntrySize;  // 316

// Board-information record sizes.
constexpr int kRecordSize = 100;       // "KIVO", "KIVO_Old"
constexpr int kDovadRecordSize = 20;   // "Dovad"

// Loader bytes.
constexpr quint8 kQueryBoardInfo = 0x06;
constexpr quint8 kSectionDone = 0x07;
constexpr quint8 kTransferEnd = 0x08;
constexpr quint8 kNextBlock = 0x09;
constexpr quint8 kResendBlock = 0x0A;
constexpr quint8 kOldTransferEnd = 0xAA;

// The device families the start window hands over.
extern const char *const kFamilyKivo;     // "KIVO"
extern const char *const kFamilyOld;      // "KIVO_Old"
extern const char *const kFamilyDovad;    // "Dovad"

// Record length for a family: 100, 20, or 0 for a family we do not know.
int recordSize(const QString &family);
bool isOldLoader(const QString &family);

// Hardware type names by type code; empty when the code is not known.
QString gimbalHwType(quint8 typeCode, quint8 variant, quint8 imuCode);
QString dovadHwType(quint8 typeCode);

// Module presence byte of a 100-byte record (bit 0 always set).
quint8 moduleByte(const quint8 *record);

struct BoardInfo {
    bool ok = false;
    QString hwType;
    quint32 version = 0;
    quint8 modules = 0;
};
// Decodes a complete record of recordSize(family) bytes.
BoardInfo decodeBoardInfo(const QString &family, const quint8 *record);

// The six module lines of a gimbal, bit 0 to 5 of the module byte, and the
// line of asterisks after them.
QStringList moduleLines(quint8 boards);

// "1.2.3" from major * 1000000 + minor * 1000 + patch, each part modulo 256.
QString versionText(quint32 version);

// The record as upper-case hexadecimal, two digits per byte.
QString infoHex(const QByteArray &record);

// Update-server addresses.
QString channelBaseUrl(const QString &host, quint8 channel);  // http://host:8007/ or :8008/
// A base URL given by the user, with the trailing slash the paths need.
QString normalisedBaseUrl(const QString &url);
QString requestUrl(const QString &baseUrl, const QString &requestName, const QString &hwType,
                   const QString &language, const QString &info);

// A reply body as text: UTF-8 up to the first NUL byte.
QString bodyText(const QByteArray &body);
// 32 lower-case hex digits of the body's MD5.
QByteArray md5Hex(const QByteArray &body);
// True when the body's digest equals the server's MD5 reply read as text up
// to its first NUL byte (case-sensitive: an upper-case digest never matches).
bool digestMatches(const QByteArray &body, const QByteArray &expectedMd5);
// True when the server's MD5 reply says it has no such firmware ("no...").
bool isNoFirmwareReply(const QByteArray &expectedMd5);
// The percentage text of a download step; empty when nothing is to be reported
// (no total known).
QString downloadPercent(qint64 received, qint64 total);
// Transfer progress P * 100 / L.
int transferPercent(int pos, int length);

// The low byte of the link checksum over one 2048-byte block.
quint8 blockCheckByte(const quint8 *block);

struct Section {
    bool present = false;
    quint32 offset = 0;
    quint8 blocks = 0;
    quint32 lastWord = 0;  // passed over by the transfer
};

struct ImageLayout {
    Section sections[kSectionCount];
    quint8 finalWord[kFinalWordSize] = {};
    int sequenceLength = 0;  // length of the send sequence it gives
};

// Error keys of our own for images that cannot be sent.
extern const char *const kErrorImageTooLarge;  // body or send sequence over its buffer
extern const char *const kErrorImageDamaged;   // header cut off, a section past the end, nothing to send

// Reads the section table and the final word and checks that the image can be
// sent whole: returns an empty string, or the error key that refuses it.
QString readImage(const QByteArray &body, ImageLayout *layout);

// Writes the send sequence of an image accepted by readImage into out, which
// holds capacity bytes. Returns the length, or -1 when it does not fit.
int buildSendSequence(const quint8 *image, int imageSize, const ImageLayout &layout, quint8 *out,
                      int capacity);

} // namespace boot
