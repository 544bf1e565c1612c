/*
 * Decodes the information record a loader reports into a hardware type, a module mask and a
 * version, and builds the update server's request URLs. It checks downloaded firmware against the
 * server's MD5 text. It then validates an image header and flattens the image's present sections
 * into the byte sequence sent to the loader. The family string picks the record size, and that
 * size decides whether decodeBoardInfo reads a Dovad record or a gimbal record. readImage must
 * succeed first: it fills the ImageLayout and sequenceLength that buildSendSequence consumes.
 */
#include "bootimage.h"

#include "linkframe.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace boot {

const char *const kFamilyKivo = "KIVO";
const char *const kFamilyOld = "KIVO_Old";
const char *const kFamilyDovad = "Dovad";
const char *const kErrorImageTooLarge = "Error_ImageTooLarge";
const char *const kErrorImageDamaged = "Error_ImageDamaged";

namespace {

// The gimbal table: type codes that name one hardware type whatever else the
// record says. The compact family (0x31, 0x41) is told apart by the IMU board's
// model code and the variant code (below).
struct TypeRow {
    quint8 code;
    const char *name;
};

// Lookups take the first matching code, so 0x01 and 0x12 both name KIVO_Fern2.
const TypeRow kGimbalTypes[] = {
    {0x01, "KIVO_Fern2"}, {0x12, "KIVO_Fern2"}, {0x02, "KIVO_Zen"},     {0x21, "KIVO_Zen"},
    {0x61, "KIVO_DuoR"},  {0x51, "KIVO_Orb"},   {0x71, "KIVO_OrbR"},    {0x81, "KIVO_OrbSpan"},
};

struct CompactRow {
    quint8 imuCode;
    int variant;  // -1: any
    const char *name;
};

// The first row matches when its IMU code equals the record's and its variant is -1 or equal. For
// example, IMU 0x31 with variant 7 gives KIVO_DuoAX, while variant 3 gives no name.
const CompactRow kCompactTypes[] = {
    {0x31, 1, "KIVO_DuoA"}, {0x31, 7, "KIVO_DuoAX"}, {0x41, 1, "KIVO_DuoB"},
    {0x41, 7, "KIVO_DuoBX"}, {0x61, -1, "KIVO_DuoR"},
};

const TypeRow kDovadTypes[] = {
    {0x12, "Thumb_Fern2"},
    {0x21, "Thumb_Zen"},
    {0x51, "Thumb_Orb"},
};

constexpr int kTypeOffset = 6;
constexpr int kVariantOffset = 7;
constexpr int kDovadVersionOffset = 16;
constexpr int kVersionOffset = 96;
// Position i in this list sets bit i+1 of moduleByte. That is the same bit order moduleLines
// prints: Signal, Camera, IMU, Pitch, Roll, Yaw.
constexpr int kModuleOffsets[] = {22, 38, 54, 70, 86};  // camera, IMU, pitch, roll, yaw
constexpr int kImuOffset = 38;

} // namespace

// An unknown family yields 0, which matches neither record size, so decodeBoardInfo returns
// without setting ok.
int recordSize(const QString &family)
{
    if (family == QLatin1String(kFamilyKivo) || family == QLatin1String(kFamilyOld))
        return kRecordSize;
    if (family == QLatin1String(kFamilyDovad))
        return kDovadRecordSize;
    return 0;
}

bool isOldLoader(const QString &family)
{
    return family == QLatin1String(kFamilyOld);
}

QString gimbalHwType(quint8 typeCode, quint8 variant, quint8 imuCode)
{
    // Type codes 0x31 and 0x41 never consult the gimbal table. If no compact row fits, the result
    // is an empty name.
    if (typeCode == 0x31 || typeCode == 0x41) {
        for (const CompactRow &r : kCompactTypes)
            if (r.imuCode == imuCode && (r.variant < 0 || r.variant == variant))
                return QString::fromLatin1(r.name);
        return QString();
    }
    for (const TypeRow &r : kGimbalTypes)
        if (r.code == typeCode)
            return QString::fromLatin1(r.name);
    return QString();
}

QString dovadHwType(quint8 typeCode)
{
    for (const TypeRow &r : kDovadTypes)
        if (r.code == typeCode)
            return QString::fromLatin1(r.name);
    return QString();
}

quint8 moduleByte(const quint8 *record)
{
    // Example: nonzero camera and pitch bytes with the others zero give 0x01 | 0x02 | 0x08 = 0x0B.
    quint8 m = 0x01;  // the signal board answers: it is the one talking
    for (int i = 0; i < 5; ++i)
        if (record[kModuleOffsets[i]] != 0)
            m |= quint8(1u << (i + 1));
    return m;
}

// ok is set only after a name is found. Dovad records carry no module field, so modules is filled
// for gimbal records only.
BoardInfo decodeBoardInfo(const QString &family, const quint8 *record)
{
    BoardInfo info;
    const int size = recordSize(family);
    if (size == kDovadRecordSize) {
        info.hwType = dovadHwType(record[kTypeOffset]);
        if (info.hwType.isEmpty())
            return info;
        info.version = qFromLittleEndian<quint32>(record + kDovadVersionOffset);
        info.ok = true;
    } else if (size == kRecordSize) {
        info.hwType = gimbalHwType(record[kTypeOffset], record[kVariantOffset], record[kImuOffset]);
        if (info.hwType.isEmpty())
            return info;
        info.modules = moduleByte(record);
        info.version = qFromLittleEndian<quint32>(record + kVersionOffset);
        info.ok = true;
    }
    return info;
}

QStringList moduleLines(quint8 boards)
{
    static const char *const kNames[] = {
        "Signal Module : ", "Camera Module : ", "Imu    Module : ",
        "Pitch  Module : ", "Rol    Module : ", "Yaw    Module : ",
    };
    QStringList lines;
    // Example: boards 0x0B prints Online for Signal, Camera and Pitch and Offline* for the other
    // three, followed by a row of stars.
    for (int bit = 0; bit < 6; ++bit)
        lines << QString::fromLatin1(kNames[bit])
                     + ((boards & (1u << bit)) ? QStringLiteral("Online") : QStringLiteral("Offline*"));
    lines << QStringLiteral("***********************");
    return lines;
}

QString versionText(quint32 version)
{
    // The version is packed in decimal. For example, 1002003 gives major 1, minor 2, patch 3,
    // shown as "1.2.3". Each part is then taken modulo 256.
    const quint32 major = version / 1000000;
    const quint32 minor = (version - major * 1000000) / 1000;
    const quint32 patch = version % 1000;
    return QStringLiteral("%1.%2.%3").arg(major % 256).arg(minor % 256).arg(patch % 256);
}

QString infoHex(const QByteArray &record)
{
    return QString::fromLatin1(record.toHex().toUpper());
}

QString channelBaseUrl(const QString &host, quint8 channel)
{
    return QStringLiteral("http://") + host + (channel != 0 ? QStringLiteral(":8007/") : QStringLiteral(":8008/"));
}

QString normalisedBaseUrl(const QString &url)
{
    // Design choice: the paths are appended by plain concatenation, so a base
    // typed without its trailing slash gets one.
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

QString requestUrl(const QString &baseUrl, const QString &requestName, const QString &hwType,
                   const QString &language, const QString &info)
{
    // Values are appended without URL encoding. For example, get_md5 gives base +
    // "get_md5?ht=KIVO_Zen&info=" + the record hex. Any other request name gets only ht.
    QString url = baseUrl + requestName + QStringLiteral("?ht=") + hwType;
    if (requestName == QLatin1String("get_release_note"))
        url += QStringLiteral("&lan=") + language;
    else if (requestName == QLatin1String("get_md5") || requestName == QLatin1String("download_firmware"))
        url += QStringLiteral("&info=") + info;
    return url;
}

QString bodyText(const QByteArray &body)
{
    // Everything from the first NUL byte on is dropped, so a zero-padded reply compares by its
    // text alone.
    const int nul = body.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? body : body.left(nul));
}

QByteArray md5Hex(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
}

bool digestMatches(const QByteArray &body, const QByteArray &expectedMd5)
{
    // toHex yields lower-case digits, and the comparison is exact, so the reply text must be
    // exactly those 32 lower-case characters.
    return QString::fromLatin1(md5Hex(body)) == bodyText(expectedMd5);
}

bool isNoFirmwareReply(const QByteArray &expectedMd5)
{
    // Any reply whose first two bytes are "no" counts as no firmware being available.
    return expectedMd5.size() >= 2 && expectedMd5[0] == 'n' && expectedMd5[1] == 'o';
}

QString downloadPercent(qint64 received, qint64 total)
{
    // Design choice: without a known total (0, or -1 while the server sends no
    // length) there is no percentage, and nothing is reported.
    if (total <= 0)
        return QString();
    // Integer division truncates: 512 of 2048 gives "25".
    return QString::number(received * 100 / total);
}

int transferPercent(int pos, int length)
{
    if (length <= 0)
        return 0;
    // The product is formed in 64 bits so pos * 100 cannot overflow. For example, 700 of 2800
    // gives 25.
    return int(quint64(quint32(pos)) * 100u / quint32(length));
}

quint8 blockCheckByte(const quint8 *block)
{
    return quint8(linkChecksum(block, kBlockSize) & 0xFF);
}

QString readImage(const QByteArray &body, ImageLayout *layout)
{
    *layout = ImageLayout();
    if (body.size() > kImageCapacity)
        return QString::fromLatin1(kErrorImageTooLarge);
    if (body.size() < kImageHeaderSize)
        return QString::fromLatin1(kErrorImageDamaged);
    const auto *p = reinterpret_cast<const quint8 *>(body.constData());
    for (int i = 0; i < kFinalWordSize; ++i)
        layout->finalWord[i] = p[kFinalWordOffset + i];
    qint64 length = 0;
    int blocks = 0;
    // Each entry holds a presence byte (1 means present), a little-endian 32-bit offset at +1, a
    // block count at +5 and a little-endian 32-bit last word at +6. Absent entries are still
    // decoded but skip the checks.
    for (int k = 0; k < kSectionCount; ++k) {
        const quint8 *e = p + kSectionTableOffset + k * kSectionEntrySize;
        Section &s = layout->sections[k];
        s.present = e[0] == 1;
        s.offset = qFromLittleEndian<quint32>(e + 1);
        s.blocks = e[5];
        s.lastWord = qFromLittleEndian<quint32>(e + 6);
        if (!s.present)
            continue;
        const qint64 end = qint64(s.offset) + qint64(s.blocks) * kBlockSize;
        if (end > body.size())
            return QString::fromLatin1(kErrorImageDamaged);
        // Each present section adds 2 header bytes plus its data, matching buildSendSequence. For
        // example, sections of 4, 24 and 6 blocks give 6 + 34 × kBlockSize.
        length += 2 + qint64(s.blocks) * kBlockSize;
        blocks += s.blocks;
    }
    // Only real work is reported as done: an image without a single block
    // would end in "complete" with no firmware byte sent.
    if (blocks == 0)
        return QString::fromLatin1(kErrorImageDamaged);
    // sequenceLength is the output capacity a caller must provide to buildSendSequence.
    if (length > kSequenceCapacity)
        return QString::fromLatin1(kErrorImageTooLarge);
    layout->sequenceLength = int(length);
    return QString();
}

int buildSendSequence(const quint8 *image, int imageSize, const ImageLayout &layout, quint8 *out, int capacity)
{
    int length = 0;
    for (int k = 0; k < kSectionCount; ++k) {
        const Section &s = layout.sections[k];
        if (!s.present)
            continue;
        const int data = int(s.blocks) * kBlockSize;
        // Bounds are checked again against the actual image size and output capacity, and -1 is
        // returned before anything is written past either.
        if (qint64(s.offset) + data > imageSize || length + 2 + data > capacity)
            return -1;
        // Each section is prefixed by its table index k, not its position in the sequence,
        // followed by its block count.
        out[length++] = quint8(k);
        out[length++] = s.blocks;
        memcpy(out + length, image + s.offset, size_t(data));
        length += data;
    }
    return length;
}

} // namespace boot
