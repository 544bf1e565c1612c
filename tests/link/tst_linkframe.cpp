// The frame layout, the check routine and the receive machine, without I/O.

#include "linkframe.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace kivo;

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

struct Collected {
    FrameKind kind;
    quint8 func;
    QByteArray payload;
};

QList<Collected> feedAll(FrameReceiver &rx, const QByteArray &bytes)
{
    QList<Collected> out;
    rx.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
            [&](const ReceivedFrame &f) { out.append({f.kind, f.func, f.payloadBytes()}); });
    return out;
}

FrameReceiver firstGenReceiver()
{
    FrameReceiver rx;
    rx.acceptRange(FrameKind::Request, 0, 154);
    rx.acceptRange(FrameKind::Answer, 0, 154);
    return rx;
}
} // namespace

class TestLinkFrame : public QObject
{
    Q_OBJECT
private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("empty") << QByteArray() << 0xFFFFFFFFu;
        QTest::newRow("abc, one zero-extended word") << QByteArray("abc") << 0xE1208697u;
        QTest::newRow("one full word") << hex("01020304") << 0x1DABE74Fu;
        QTest::newRow("zero word") << hex("00000000") << 0xC704DD7Bu;
    }
    void checksum()
    {
        QFETCH(QByteArray, input);
        QFETCH(quint32, crc);
        const quint32 got = linkChecksum(reinterpret_cast<const quint8 *>(input.constData()), quint32(input.size()));
        QCOMPARE(got, crc);
    }

    void checksumTailIsZeroExtendedOnTheHighSide()
    {
        // 5 bytes = one word + a 1-byte tail; the tail must equal an explicit
        // zero-padded second word, and must differ from padding on the low side.
        const QByteArray five = hex("0102030405");
        const QByteArray padded = hex("0102030405000000");
        const auto crc = [](const QByteArray &b) {
            return linkChecksum(reinterpret_cast<const quint8 *>(b.constData()), quint32(b.size()));
        };
        QCOMPARE(crc(five), crc(padded));
        QVERIFY(crc(five) != crc(hex("0102030400000005")));
    }

    void frames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("identification probe") << 0x55 << 0 << hex("F1") << hex("AA550000 01F151");
        QTest::newRow("answer to a report") << 0x5F << 0x68 << QByteArray() << hex("AA5F680000 54");
        QTest::newRow("console closing") << 0x55 << 0x63 << hex("0501") << hex("AA55630002 0501FF");
    }
    void frames()
    {
        QFETCH(int, kind);
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        QCOMPARE(buildFrame(FrameKind(kind), quint8(func), payload), wire);
    }

    void receiverFindsFrames_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("funcs");
        QTest::addColumn<QList<QByteArray>>("payloads");

        QTest::newRow("plain answer") << hex("AA5F00000112 ee") << QList<int>{0} << QList<QByteArray>{hex("12")};
        // The second AA sends the machine back to state 0 and the 55 is then
        // ignored: the frame is lost.
        QTest::newRow("AA AA 55 loses the frame") << hex("AAAA55000001F151") << QList<int>{} << QList<QByteArray>{};
        // Length 0: straight to the check byte; the next byte is taken as it.
        QTest::newRow("length zero") << hex("AA556A0000 AA 5F01000107 00") << QList<int>{0x6A}
                                     << QList<QByteArray>{QByteArray()};
        QTest::newRow("func 155 dropped") << hex("AA5F9B000101 00 AA5F00000121 00") << QList<int>{0}
                                          << QList<QByteArray>{hex("21")};
        QTest::newRow("func 154 accepted") << hex("AA5F9A00020012 00") << QList<int>{154}
                                           << QList<QByteArray>{hex("0012")};
        QTest::newRow("two frames with noise between")
            << hex("0102AA5F00000112 99 FFFE13 AA55710002 0A0B 77 00") << QList<int>{0, 0x71}
            << QList<QByteArray>{hex("12"), hex("0A0B")};
        QTest::newRow("unknown kind byte") << hex("AA56000001F151 AA5F00000131 00") << QList<int>{0}
                                           << QList<QByteArray>{hex("31")};
        QTest::newRow("bad check byte still accepted") << hex("AA5F00000141 00") << QList<int>{0}
                                                       << QList<QByteArray>{hex("41")};
    }
    void receiverFindsFrames()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, funcs);
        QFETCH(QList<QByteArray>, payloads);
        FrameReceiver rx = firstGenReceiver();
        const auto got = feedAll(rx, stream);
        QCOMPARE(got.size(), funcs.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(int(got[i].func), funcs[i]);
            QCOMPARE(got[i].payload, payloads[i]);
        }
    }

    void receiverDropsOversizeLengthAndResynchronises()
    {
        FrameReceiver rx = firstGenReceiver();
        // Length 298 cannot be held by the 300-byte body: dropped at once; the
        // bytes that follow are searched for the next sync byte.
        QByteArray stream = hex("AA5F61012A");
        stream += QByteArray(40, '\x11');
        stream += hex("AA5F00000112 00");
        const auto got = feedAll(rx, stream);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].payload, hex("12"));

        // The largest body that fits: 297 payload bytes.
        FrameReceiver rx2 = firstGenReceiver();
        const QByteArray big(297, '\x5A');
        const auto got2 = feedAll(rx2, buildFrame(FrameKind::Answer, 0x61, big));
        QCOMPARE(got2.size(), 1);
        QCOMPARE(got2[0].payload, big);
    }

    void leadByteOutOfRangeDropsTheFrameAtThatByte()
    {
        FrameReceiver rx;
        rx.acceptRange(FrameKind::Request, 0, 255);
        rx.acceptRange(FrameKind::Answer, 0, 255);
        rx.requireLeadByte(0x9A, 0, 63);
        // Sub-code 0x40 drops the frame at once: the AA inside its announced
        // length starts the next frame, which is found.
        QByteArray stream = hex("AA559A0008 40") + hex("AA5F9A00023F01 00");
        auto got = feedAll(rx, stream);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].func, quint8(0x9A));
        QCOMPARE(got[0].payload, hex("3F01"));
        // Other codes are not looked at; an empty 0x9A frame has no lead byte.
        got = feedAll(rx, hex("AA5F79000240FF 00") + hex("AA5F9A0000 00"));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].payload, hex("40FF"));
        QCOMPARE(got[1].payload, QByteArray());
    }

    void frameSplitAcrossFeedsResumes()
    {
        FrameReceiver rx = firstGenReceiver();
        const QByteArray frame = buildFrame(FrameKind::Request, 0x6A, QByteArray(73, '\x07'));
        QCOMPARE(feedAll(rx, frame.left(10)).size(), 0);
        const auto got = feedAll(rx, frame.mid(10));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].kind, FrameKind::Request);
        QCOMPARE(got[0].payload.size(), 73);
    }

    // Seeded random bytes, truncated and oversized frames: nothing crashes,
    // nothing is written past the body, and a valid frame afterwards is found.
    void robustness()
    {
        QRandomGenerator gen(20261212);
        FrameReceiver rx = firstGenReceiver();
        const int chunks = 4000;
        for (int c = 0; c < chunks; ++c) {
            QByteArray chunk(1024, Qt::Uninitialized);
            for (char &ch : chunk)
                ch = char(gen.bounded(256));
            switch (c % 4) {
            case 1:  // a truncated frame
                chunk += buildFrame(FrameKind::Answer, quint8(gen.bounded(155)), QByteArray(60, '\x33')).left(30);
                break;
            case 2: {  // an oversized length field with plenty of bytes after it
                QByteArray big = hex("AA5F61FFFF");
                big += QByteArray(400, '\x44');
                chunk += big;
                break;
            }
            default:
                break;
            }
            rx.feed(reinterpret_cast<const quint8 *>(chunk.constData()), chunk.size(),
                    [](const ReceivedFrame &f) { QVERIFY(f.length <= kMaxBodyPayload); });
        }
        // Finish whatever frame the noise left half-open: at most a body and a
        // check byte, all zeros (which contain no sync byte).
        const QByteArray zeros(kBodyCapacity + 1, '\0');
        rx.feed(reinterpret_cast<const quint8 *>(zeros.constData()), zeros.size(), [](const ReceivedFrame &) {});
        const auto got = feedAll(rx, hex("AA5F00000151 00"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].payload, hex("51"));
    }
};

QTEST_APPLESS_MAIN(TestLinkFrame)
#include "tst_linkframe.moc"
