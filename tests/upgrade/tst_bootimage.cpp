// The upgrade's pure logic: the board-information record, the server
// addresses, the image with its section table, the send sequence and the
// progress arithmetic. Expected values are written out here by hand.

#include "bootimage.h"
#include "bootmessages.h"
#include "lebytes.h"
#include "linkframe.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QTest>

using namespace boot;

namespace {

// A 100-byte gimbal board record with the type at byte 6, the variant at 7, the IMU code at 38 and
// the version as a little-endian word at 96; every other byte is zero.
QByteArray gimbalRecord(quint8 type, quint8 variant, quint8 imu, quint32 version = 0)
{
    QByteArray r(100, '\0');
    r[6] = char(type);
    r[7] = char(variant);
    r[38] = char(imu);
    putLittleEndian(r, 96, version);
    return r;
}

const quint8 *bytes(const QByteArray &a)
{
    return reinterpret_cast<const quint8 *>(a.constData());
}

// An image with the given table rows: {flag, offset, blocks}. Data byte i of
// the image is (i * 7 + i / 251) & 0xFF so every block differs.
struct Row {
    quint8 flag;
    quint32 offset;
    quint8 blocks;
};

// Fills the body with the data pattern, then overwrites the section table: up to six 10-byte rows
// from offset 256, each a flag, a little-endian offset, a block count and a filler word. Rows past
// the given list are zeroed, so their flag is 0.
QByteArray makeImage(int size, const QList<Row> &rows)
{
    QByteArray img(size, '\0');
    for (int i = 0; i < size; ++i)
        img[i] = char((i * 7 + i / 251) & 0xFF);
    // A row is written only if it fits wholly in the image: a 300-byte image keeps four rows, 256
    // to 295. With all six rows the table ends at 316.
    for (int k = 0; k < 6 && 256 + (k + 1) * 10 <= size; ++k) {
        const int e = 256 + k * 10;
        img.replace(e, 10, QByteArray(10, '\0'));
        if (k < rows.size()) {
            img[e] = char(rows[k].flag);
            putLittleEndian(img, e + 1, rows[k].offset);
            img[e + 5] = char(rows[k].blocks);
            putLittleEndian(img, e + 6, quint32(0xDEADBEEF));
        }
    }
    return img;
}

} // namespace

class TestBootImage : public QObject
{
    Q_OBJECT
private slots:
    void gimbalTypes_data();
    void gimbalTypes();
    void dovadTypes_data();
    void dovadTypes();
    void decodeRecords();
    void moduleByte_data();
    void moduleByte();
    void versionText_data();
    void versionText();
    void infoHex();
    void urls_data();
    void urls();
    void bodyTextAndDigest();
    void digestReplies_data();
    void digestReplies();
    void downloadPercent_data();
    void downloadPercent();
    void sectionTwoOnly();
    void sequenceOfSeveralSections();
    void refusals_data();
    void refusals();
    void sequenceOverCapacityIsRefusedByTheBuilder();
    void blockCheckByte();
    void everyKeyHasABox();
};

void TestBootImage::gimbalTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("imu");
    QTest::addColumn<QString>("name");
    QTest::newRow("0x01") << 0x01 << 0 << 0 << "KIVO_Fern2";
    QTest::newRow("0x12") << 0x12 << 5 << 9 << "KIVO_Fern2";
    QTest::newRow("0x02") << 0x02 << 0 << 0 << "KIVO_Zen";
    QTest::newRow("0x21") << 0x21 << 0 << 0x31 << "KIVO_Zen";
    QTest::newRow("0x61") << 0x61 << 0 << 0 << "KIVO_DuoR";
    QTest::newRow("0x51") << 0x51 << 0 << 0 << "KIVO_Orb";
    QTest::newRow("0x71") << 0x71 << 0 << 0 << "KIVO_OrbR";
    QTest::newRow("0x81") << 0x81 << 0 << 0 << "KIVO_OrbSpan";
    // The compact family: both type codes, the IMU model code and the variant.
    for (int type : {0x31, 0x41}) {
        const QByteArray t = QByteArray::number(type, 16);
        QTest::newRow("compact " + t + " 31/1") << type << 1 << 0x31 << "KIVO_DuoA";
        QTest::newRow("compact " + t + " 31/7") << type << 7 << 0x31 << "KIVO_DuoAX";
        QTest::newRow("compact " + t + " 41/1") << type << 1 << 0x41 << "KIVO_DuoB";
        QTest::newRow("compact " + t + " 41/7") << type << 7 << 0x41 << "KIVO_DuoBX";
        QTest::newRow("compact " + t + " 61/0") << type << 0 << 0x61 << "KIVO_DuoR";
        QTest::newRow("compact " + t + " 61/7") << type << 7 << 0x61 << "KIVO_DuoR";
        // Only variants 1 and 7 name an A or B model; other variants or IMU codes leave the name
        // empty, which the record decoder must report as not ok.
        QTest::newRow("compact " + t + " 31/2") << type << 2 << 0x31 << "";
        QTest::newRow("compact " + t + " 41/0") << type << 0 << 0x41 << "";
        QTest::newRow("compact " + t + " 51/1") << type << 1 << 0x51 << "";
        QTest::newRow("compact " + t + " 00/1") << type << 1 << 0x00 << "";
    }
    // Unknown type codes give no name even with an IMU code that would make a compact model.
    for (int unknown : {0x00, 0x03, 0x11, 0x13, 0x22, 0x52, 0x72, 0x80, 0x82, 0xB1, 0xFF})
        QTest::newRow(("unknown " + QByteArray::number(unknown, 16)).constData()) << unknown << 1 << 0x31 << "";
}

void TestBootImage::gimbalTypes()
{
    QFETCH(int, type);
    QFETCH(int, variant);
    QFETCH(int, imu);
    QFETCH(QString, name);
    QCOMPARE(gimbalHwType(quint8(type), quint8(variant), quint8(imu)), name);
    // The same through a whole record, for both gimbal families.
    const QByteArray r = gimbalRecord(quint8(type), quint8(variant), quint8(imu), 1002003);
    for (const char *family : {"KIVO", "KIVO_Old"}) {
        // Both gimbal families use the same 100-byte layout, so each must decode the same name and
        // the version 1002003.
        const BoardInfo info = decodeBoardInfo(QString::fromLatin1(family), bytes(r));
        QCOMPARE(info.ok, !name.isEmpty());
        if (info.ok) {
            QCOMPARE(info.hwType, name);
            QCOMPARE(info.version, 1002003u);
        }
    }
}

void TestBootImage::dovadTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0x12") << 0x12 << "Thumb_Fern2";
    QTest::newRow("0x21") << 0x21 << "Thumb_Zen";
    QTest::newRow("0x51") << 0x51 << "Thumb_Orb";
    // Only three Dovad type codes have names; gimbal codes such as 0x01 or 0x31 must not match
    // here.
    for (int unknown : {0x00, 0x01, 0x02, 0x31, 0x41, 0x61, 0x71, 0x81, 0xC1})
        QTest::newRow(("unknown " + QByteArray::number(unknown, 16)).constData()) << unknown << "";
}

void TestBootImage::dovadTypes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(dovadHwType(quint8(type)), name);
    // A 20-byte Dovad record: type at byte 6, version as a little-endian word at 16 to 19, so
    // bytes 78 56 34 12 read back as 0x12345678.
    QByteArray r(20, '\0');
    r[6] = char(type);
    r[16] = char(0x78);
    r[17] = char(0x56);
    r[18] = char(0x34);
    r[19] = char(0x12);
    const BoardInfo info = decodeBoardInfo(QStringLiteral("Dovad"), bytes(r));
    QCOMPARE(info.ok, !name.isEmpty());
    if (info.ok) {
        QCOMPARE(info.hwType, name);
        QCOMPARE(info.version, 0x12345678u);
    }
}

void TestBootImage::decodeRecords()
{
    QCOMPARE(recordSize(QStringLiteral("KIVO")), 100);
    QCOMPARE(recordSize(QStringLiteral("KIVO_Old")), 100);
    QCOMPARE(recordSize(QStringLiteral("Dovad")), 20);
    // Family names match exactly, case included, and an empty name has no record size.
    QCOMPARE(recordSize(QStringLiteral("kivo")), 0);
    QCOMPARE(recordSize(QString()), 0);
    // A family we do not know decodes nothing.
    const QByteArray r = gimbalRecord(0x12, 0, 0);
    QVERIFY(!decodeBoardInfo(QStringLiteral("Other"), bytes(r)).ok);
}

void TestBootImage::moduleByte_data()
{
    QTest::addColumn<QList<int>>("present");  // record offsets set non-zero
    QTest::addColumn<int>("expected");
    QTest::newRow("none") << QList<int>{} << 0x01;
    QTest::newRow("camera and roll") << QList<int>{22, 70} << 0x13;
    QTest::newRow("all") << QList<int>{22, 38, 54, 70, 86} << 0x3F;
    QTest::newRow("imu pitch yaw") << QList<int>{38, 54, 86} << 0x2D;
    // Bit 0x01 is always set; the rows above work out offsets 22, 38, 54, 70 and 86 as 0x02, 0x04,
    // 0x08, 0x10 and 0x20, so 22 and 70 give 0x01 | 0x02 | 0x10 = 0x13. Only those exact bytes
    // count.
    QTest::newRow("neighbours do not count") << QList<int>{21, 23, 37, 39, 53, 55, 69, 71, 85, 87} << 0x01;
}

void TestBootImage::moduleByte()
{
    QFETCH(QList<int>, present);
    QFETCH(int, expected);
    QByteArray r = gimbalRecord(0x12, 0, 0);
    for (int off : present)
        r[off] = char(0x80);
    // A full decode of the record must yield the same byte.
    QCOMPARE(int(boot::moduleByte(bytes(r))), expected);
    QCOMPARE(int(decodeBoardInfo(QStringLiteral("KIVO"), bytes(r)).modules), expected);
}

void TestBootImage::versionText_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.2.3") << quint32(1002003) << "1.2.3";
    QTest::newRow("1.0.0") << quint32(1000000) << "1.0.0";
    QTest::newRow("0.0.7") << quint32(7) << "0.0.7";
    QTest::newRow("12.34.56") << quint32(12034056) << "12.34.56";
    // The word splits in decimal as major * 1,000,000 + minor * 1000 + patch, and each part is
    // taken modulo 256: 300999999 gives 300, 999, 999, that is 44, 231, 231.
    QTest::newRow("parts modulo 256") << quint32(300999999) << "44.231.231";
    // 4294967295 splits into 4294, 967, 295, which modulo 256 are 198, 199, 39.
    QTest::newRow("largest word") << quint32(4294967295u) << "198.199.39";
}

void TestBootImage::versionText()
{
    QFETCH(quint32, version);
    QFETCH(QString, text);
    QCOMPARE(boot::versionText(version), text);
}

void TestBootImage::infoHex()
{
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(char(i));
    // Two upper-case hex digits per byte with no separators, so 100 bytes make 200 characters.
    QCOMPARE(boot::infoHex(twenty), QStringLiteral("000102030405060708090A0B0C0D0E0F10111213"));
    QByteArray hundred(100, char(0xAB));
    hundred[0] = char(0x0F);
    hundred[99] = char(0xF0);
    const QString h = boot::infoHex(hundred);
    QCOMPARE(h.size(), 200);
    QVERIFY(h.startsWith(QStringLiteral("0FABAB")));
    QVERIFY(h.endsWith(QStringLiteral("ABF0")));
}

void TestBootImage::urls_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("url");
    // Channel 0 uses port 8008 and any other channel 8007; the language is added only to the
    // release-note request, and the info hex only to the digest and firmware requests.
    QTest::newRow("dev version") << 0 << "get_newest_version" << "en"
                                 << "http://up.test:8008/get_newest_version?ht=Thumb_Zen";
    QTest::newRow("stable version") << 1 << "get_newest_version" << "zh"
                                    << "http://up.test:8007/get_newest_version?ht=Thumb_Zen";
    QTest::newRow("note zh") << 1 << "get_release_note" << "zh"
                             << "http://up.test:8007/get_release_note?ht=Thumb_Zen&lan=zh";
    QTest::newRow("note en") << 0 << "get_release_note" << "en"
                             << "http://up.test:8008/get_release_note?ht=Thumb_Zen&lan=en";
    QTest::newRow("md5") << 1 << "get_md5" << "en" << "http://up.test:8007/get_md5?ht=Thumb_Zen&info=00FF";
    QTest::newRow("firmware") << 0 << "download_firmware" << "zh"
                              << "http://up.test:8008/download_firmware?ht=Thumb_Zen&info=00FF";
}

void TestBootImage::urls()
{
    QFETCH(int, channel);
    QFETCH(QString, request);
    QFETCH(QString, lan);
    QFETCH(QString, url);
    const QString base = channelBaseUrl(QStringLiteral("up.test"), quint8(channel));
    QCOMPARE(requestUrl(base, request, QStringLiteral("Thumb_Zen"), lan, QStringLiteral("00FF")), url);
    // Any non-zero flag is Stable.
    QCOMPARE(channelBaseUrl(QStringLiteral("h"), 7), QStringLiteral("http://h:8007/"));
    // A missing trailing slash is added; a base that already ends with one, path included, stays
    // as it is.
    QCOMPARE(normalisedBaseUrl(QStringLiteral("http://127.0.0.1:5000")), QStringLiteral("http://127.0.0.1:5000/"));
    QCOMPARE(normalisedBaseUrl(QStringLiteral("http://m/x/")), QStringLiteral("http://m/x/"));
}

void TestBootImage::bodyTextAndDigest()
{
    // The body text stops at the first NUL and is read as UTF-8; an empty body gives a null
    // string.
    QCOMPARE(bodyText(QByteArray("1.3.0\0tail", 10)), QStringLiteral("1.3.0"));
    QCOMPARE(bodyText(QByteArray("\xe4\xb8\xad")), QStringLiteral("\u4e2d"));
    QCOMPARE(bodyText(QByteArray()), QString());
    QCOMPARE(md5Hex(QByteArray("abc")), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

void TestBootImage::digestReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("noFirmware");
    // The digest of "abc".
    QTest::newRow("lower case") << QByteArray("900150983cd24fb0d6963f7d28e17f72") << true << false;
    QTest::newRow("upper case") << QByteArray("900150983CD24FB0D6963F7D28E17F72") << false << false;
    QTest::newRow("trailing line break") << QByteArray("900150983cd24fb0d6963f7d28e17f72\n") << false << false;
    // The reply must equal the lower-case hex digest exactly, up to any NUL; upper case, a line
    // break or an empty reply do not match.
    QTest::newRow("up to a NUL") << QByteArray("900150983cd24fb0d6963f7d28e17f72\0junk", 37) << true << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    // A no-firmware reply begins with a lower-case "no"; "No" and a lone "n" do not count.
    QTest::newRow("no") << QByteArray("no") << false << true;
    QTest::newRow("no, with a reason") << QByteArray("no firmware for KIVO_Zen") << false << true;
    QTest::newRow("No, capital") << QByteArray("No firmware") << false << false;
    QTest::newRow("n alone") << QByteArray("n") << false << false;
}

void TestBootImage::digestReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, matches);
    QFETCH(bool, noFirmware);
    QCOMPARE(digestMatches(QByteArray("abc"), reply), matches);
    QCOMPARE(isNoFirmwareReply(reply), noFirmware);
}

void TestBootImage::downloadPercent_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("quarter") << qint64(512) << qint64(2048) << "25";
    // The percentage rounds down: 2047 of 2048 is 99.95 %, shown as 99.
    QTest::newRow("rounds down") << qint64(2047) << qint64(2048) << "99";
    QTest::newRow("whole") << qint64(1572864) << qint64(1572864) << "100";
    // A total of zero or less gives an empty text instead of a percentage.
    QTest::newRow("no total") << qint64(512) << qint64(0) << "";
    QTest::newRow("unknown total") << qint64(512) << qint64(-1) << "";
}

void TestBootImage::downloadPercent()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(boot::downloadPercent(received, total), text);
}

void TestBootImage::sectionTwoOnly()
{
    // Only section 2 present, 3 blocks at offset 1024; section 4 flagged 2 (absent).
    QByteArray img = makeImage(1024 + 3 * 2048 + 4096,
                               {{0, 0, 0}, {0, 5000, 9}, {1, 1024, 3}, {0, 0, 0}, {2, 1024, 1}});
    // Bytes 128 to 131 of the image are the final word, which readImage copies into the layout.
    img[128] = char(0x11);
    img[129] = char(0x22);
    img[130] = char(0x33);
    img[131] = char(0x44);
    ImageLayout layout;
    QCOMPARE(readImage(img, &layout), QString());
    // One two-byte section header plus 3 * 2048 data bytes: 2 + 6144 = 6146. The end byte and the
    // final word are not counted.
    QCOMPARE(layout.sequenceLength, 6146);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(layout.finalWord), 4), QByteArray("\x11\x22\x33\x44"));
    QVERIFY(!layout.sections[4].present);
    QByteArray seq(kSequenceCapacity, '\0');
    const int n = buildSendSequence(bytes(img), img.size(), layout, reinterpret_cast<quint8 *>(seq.data()), seq.size());
    QCOMPARE(n, 6146);
    // Each section starts with its index and its block count, here 02 03, followed by its blocks
    // copied from the section's offset.
    QCOMPARE(quint8(seq[0]), quint8(0x02));
    QCOMPARE(quint8(seq[1]), quint8(0x03));
    QCOMPARE(seq.mid(2, 6144), img.mid(1024, 6144));
    // Progress after each block.
    QCOMPARE(transferPercent(2 + 2048, n), 33);
    // 4098 of 6146 is 66.7 %, reported as 66, so progress rounds down too.
    QCOMPARE(transferPercent(2 + 2 * 2048, n), 66);
    QCOMPARE(transferPercent(2 + 3 * 2048, n), 100);
}

void TestBootImage::sequenceOfSeveralSections()
{
    // Sections 0, 3 and 5 present; data may overlap and come in any order.
    const QByteArray img = makeImage(40000, {{1, 20000, 2}, {0, 0, 0}, {0, 0, 0}, {1, 316, 1}, {0, 0, 0}, {1, 30000, 4}});
    ImageLayout layout;
    QCOMPARE(readImage(img, &layout), QString());
    QByteArray seq(kSequenceCapacity, '\0');
    const int n = buildSendSequence(bytes(img), img.size(), layout, reinterpret_cast<quint8 *>(seq.data()), seq.size());
    QByteArray expected;
    // Sections go out in table order, not offset order, each with its own header; offset 316 is
    // the first byte after the six table rows.
    expected += QByteArray("\x00\x02", 2) + img.mid(20000, 4096);
    expected += QByteArray("\x03\x01", 2) + img.mid(316, 2048);
    expected += QByteArray("\x05\x04", 2) + img.mid(30000, 8192);
    QCOMPARE(n, expected.size());
    QCOMPARE(seq.left(n), expected);
}

void TestBootImage::refusals_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("key");
    QTest::newRow("body over the buffer") << makeImage(1572865, {{1, 1024, 1}}) << "Error_ImageTooLarge";
    // The limit is on the body size: 1,572,864 bytes pass and one byte more is refused as too
    // large.
    QTest::newRow("body exactly the buffer") << makeImage(1572864, {{1, 1024, 1}}) << "";
    // Three blocks from offset 1024 need 1024 + 6144 bytes; one byte less is damaged, and exactly
    // that much passes.
    QTest::newRow("section past the end") << makeImage(1024 + 2048 * 3 - 1, {{1, 1024, 3}}) << "Error_ImageDamaged";
    QTest::newRow("section ends at the end") << makeImage(1024 + 2048 * 3, {{1, 1024, 3}}) << "";
    // 0xFFFFFF00 + 2048 wraps in 32 bits to 1792, inside the 8192-byte body, yet the section must
    // still be refused.
    QTest::newRow("offset near 4 GiB") << makeImage(8192, {{1, 0xFFFFFF00u, 1}}) << "Error_ImageDamaged";
    // A row with flag 0 is not checked, whatever its offset and block count.
    QTest::newRow("absent section may point anywhere") << makeImage(8192, {{1, 1024, 1}, {0, 0xFFFFFF00u, 255}}) << "";
    QTest::newRow("header cut off") << makeImage(300, {}) << "Error_ImageDamaged";
    QTest::newRow("empty body") << QByteArray() << "Error_ImageDamaged";
    // Flag 2 counts as absent just as 0 does, so this table has no present section.
    QTest::newRow("no section present") << makeImage(8192, {{2, 1024, 1}, {0, 1024, 1}}) << "Error_ImageDamaged";
    // Present sections, not one block: the loader would be sent 00 00, the
    // end byte and the final word, and "complete" would be reported.
    QTest::newRow("present sections without blocks")
        << makeImage(8192, {{1, 1024, 0}, {0, 0, 0}, {1, 4096, 0}}) << "Error_ImageDamaged";
    // One present section with a block is enough, even with empty present sections beside it.
    QTest::newRow("one block among empty sections") << makeImage(8192, {{1, 1024, 0}, {1, 4096, 1}}) << "";
    // Six sections of 255 blocks, overlapping in a 1 MiB body: the sequence
    // would be over 3 MB.
    QList<Row> six;
    for (int k = 0; k < 6; ++k)
        six.append({1, 1024, 255});
    // Six copies of 2 + 255 * 2048 = 522,242 bytes make 3,133,452, over the sequence buffer,
    // though the body itself is only 523,264 bytes.
    QTest::newRow("sequence over its buffer") << makeImage(1024 + 255 * 2048, six) << "Error_ImageTooLarge";
    // Three such sections: 1,566,726 bytes, just fits.
    QTest::newRow("sequence just fits") << makeImage(1024 + 255 * 2048, six.mid(0, 3)) << "";
}

void TestBootImage::refusals()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, key);
    ImageLayout layout;
    QCOMPARE(readImage(image, &layout), key);
    if (key.isEmpty()) {
        QByteArray seq(kSequenceCapacity, '\0');
        const int n = buildSendSequence(bytes(image), image.size(), layout, reinterpret_cast<quint8 *>(seq.data()),
                                        seq.size());
        // For each accepted image the builder must write exactly the length readImage computed.
        QCOMPARE(n, layout.sequenceLength);
    }
}

void TestBootImage::sequenceOverCapacityIsRefusedByTheBuilder()
{
    const QByteArray img = makeImage(1024 + 4 * 2048, {{1, 1024, 4}});
    ImageLayout layout;
    QCOMPARE(readImage(img, &layout), QString());
    // The section needs 2 + 4 * 2048 = 8194 bytes but this buffer holds 8193, so the builder must
    // return -1.
    QByteArray small(4 * 2048 + 1, '\x5A');  // one byte short
    QCOMPARE(buildSendSequence(bytes(img), img.size(), layout, reinterpret_cast<quint8 *>(small.data()), small.size()),
             -1);
}

void TestBootImage::blockCheckByte()
{
    QByteArray block(2048, '\0');
    for (int i = 0; i < 2048; ++i)
        block[i] = char(i * 13);
    // The check byte must equal the low byte of the link checksum over the 2048 data bytes.
    QCOMPARE(boot::blockCheckByte(bytes(block)), quint8(linkChecksum(bytes(block), 2048) & 0xFF));
    // A single changed byte changes it.
    const quint8 before = boot::blockCheckByte(bytes(block));
    block[1000] = char(block[1000] ^ 0x01);
    QVERIFY(boot::blockCheckByte(bytes(block)) != before);
}

void TestBootImage::everyKeyHasABox()
{
    for (const char *key : {"Error_WrongKivoType", "Error_CannotGetVersion", "Error_CannotGetRelease",
                            "Error_CannotGetMd5", "Error_NoSuchFirmware", "Error_Md5CheckFail",
                            "Error_CannotGetFirmware", "Error_ImageTooLarge", "Error_ImageDamaged",
                            "Error_LoaderSilent", "Error_LoaderSilentWriting", "Error_LoaderOutOfStep",
                            "Error_BlockRefused"}) {
        // Each listed error key must map to a message with a non-empty title and text.
        const ErrorMessage *m = errorMessage(QString::fromLatin1(key));
        QVERIFY2(m, key);
        QVERIFY(qstrlen(m->title) > 0 && qstrlen(m->text) > 0);
    }
    // An unknown key has no message, and the lookup returns a null pointer.
    QVERIFY(!errorMessage(QStringLiteral("Error_Whatever")));
}

QTEST_GUILESS_MAIN(TestBootImage)
#include "tst_bootimage.moc"
