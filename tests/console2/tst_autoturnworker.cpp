// The second-generation link worker through a real QSerialPort on a
// pseudo-terminal; the test plays the device on the master end. Every pass of
// an open link ends with one 0x00 byte, so what reaches the device after one
// poll is the due frames followed by 00.

#include "autoturnworker.h"
#include "ptypair.h"
#include "testclock.h"

#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

using namespace kivo;

namespace {
// Builds test bytes from hex text; QByteArray::fromHex skips characters that are not hex digits,
// so a mistyped literal gives fewer bytes rather than an error.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Members are built in declaration order, so both spies attach to a worker that already exists; on
// destruction the spies go first, then the worker, and only then the clock and the
// pseudo-terminal.
struct Rig {
    PtyPair pty;
    TestClock clock;
    AutoturnWorker worker;
    // Records one (function code, length) pair per delivery; the payload bytes stay on the
    // worker's queue until takeDeliveries removes them by these lengths.
    QSignalSpy data{&worker, SIGNAL(autoturnWorkRebackData(quint8,quint16))};
    QSignalSpy oldType{&worker, SIGNAL(autoturnWorkRebackOldTypeData(quint8,QByteArray))};

    // With open false the worker still gets the clock and port path but the port stays closed.
    explicit Rig(bool open = true)
    {
        // The test clock is installed before any poll, so resend timing in these tests moves only
        // through clock.advance.
        worker.setClock(clock.fn());
        worker.setLinkPort(pty.slavePath());
        if (open)
            worker.serialPort()->open(QIODevice::ReadWrite);
    }
    // One worker pass, then a read of the master end for up to waitMs, so the result holds the
    // frames due at the current clock value followed by that pass's 00.
    QByteArray pollAndRead(int waitMs = 60)
    {
        worker.poll();
        return pty.read(waitMs);
    }
    // Polls after time steps of ms and returns what went out, filler included.
    QByteArray stepAndRead(int ms)
    {
        // For example, after a send polled at t=0, stepAndRead(99) polls at t=99 and sees only 00,
        // while a further stepAndRead(1) polls at t=100 and sees the resend.
        clock.advance(ms);
        return pollAndRead();
    }
    // The 30 ms wait lets the bytes cross the pseudo-terminal before the poll reads them; the
    // clock is not moved, so nothing queued becomes due.
    void deviceSends(const QByteArray &bytes)
    {
        pty.write(bytes);
        QTest::qWait(30);
        worker.poll();
        pty.read(30);  // the pass's filler byte (the clock stands, nothing is due)
    }
    // Payloads of the 0x9A deliveries so far, taken off the queue by length.
    QList<QByteArray> takeDeliveries()
    {
        QList<QByteArray> out;
        for (const QList<QVariant> &args : qAsConst(data)) {
            // Any announcement for another function code makes the whole result empty, so a
            // comparison with expected payloads fails; this early return also leaves the spy and
            // the queue untouched.
            if (args.at(0).value<quint8>() != 0x9A)
                return {};
            // Takes exactly the announced length off the front of the queue, which splits the
            // payloads in the order their signals came.
            out.append(worker.rxPayload().take(args.at(1).value<quint16>()));
        }
        // Clearing the spy keeps a later call from taking the same announcements again.
        data.clear();
        return out;
    }
};

// The payload size is cast to 16 bits as the length argument.
bool send(AutoturnWorker &w, quint8 func, const QByteArray &payload)
{
    return w.sendRequest(func, quint16(payload.size()), reinterpret_cast<const quint8 *>(payload.constData()));
}
} // namespace

class TestAutoturnWorker : public QObject
{
    Q_OBJECT
private slots:
    // One request goes out on the first pass and again every 100 ms, four times in all: at t=0,
    // 100, 200 and 300.
    void requestGoesOutFourTimesAndExpires()
    {
        Rig rig;
        QVERIFY(rig.pty.isValid());
        QVERIFY(send(rig.worker, 0x9A, hex("2101")));
        const QByteArray f = hex("AA559A000221018B");
        QCOMPARE(rig.pollAndRead(), f + hex("00"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.stepAndRead(99), hex("00"));
            QCOMPARE(rig.stepAndRead(1), f + hex("00"));
        }
        // Right after the fourth transmission at t=300 the sub-code slot is still held.
        QVERIFY(!rig.worker.subSlot(0x21).isFree());
        // A sub-code slot is free at the pass after its fourth transmission.
        QCOMPARE(rig.stepAndRead(0), hex("00"));
        QVERIFY(rig.worker.subSlot(0x21).isFree());
        // Once the slot is free, a new request for the same sub-code 0x21 is accepted.
        QVERIFY(send(rig.worker, 0x9A, hex("2100")));
    }

    void answerFreesItsSubSlotOnly()
    {
        Rig rig;
        QVERIFY(send(rig.worker, 0x9A, hex("1F01")));
        QVERIFY(send(rig.worker, 0x9A, hex("1C03")));
        // Sub-slots are served in sub-code order, not in the order queued.
        QCOMPARE(rig.pollAndRead(), hex("AA559A00021C0364") + hex("AA559A00021F0154") + hex("00"));
        // A second request for a sub-code that is still pending is refused.
        QVERIFY(!send(rig.worker, 0x9A, hex("1F00")));  // still pending: dropped
        // An answer frame for 0x1F whose payload is the sub-code alone.
        rig.deviceSends(hex("AA5F9A00011F76"));
        QVERIFY(rig.worker.subSlot(0x1F).isFree());
        QVERIFY(!rig.worker.subSlot(0x1C).isFree());
        QCOMPARE(rig.data.count(), 0);  // a one-byte answer delivers nothing
        // An answer for 0x1C that carries two more bytes after the sub-code; the whole payload is
        // delivered.
        rig.deviceSends(hex("AA5F9A00031C02011E"));
        QVERIFY(rig.worker.subSlot(0x1C).isFree());
        QCOMPARE(rig.takeDeliveries(), QList<QByteArray>{hex("1C0201")});
        // Both slots are free, so a full resend period later only the filler goes out.
        QCOMPARE(rig.stepAndRead(100), hex("00"));  // nothing left to resend
    }

    // A read-all request (sub-code 0x15) is resent every 500 ms rather than every 100 ms, until a
    // block report arrives.
    void readAllEvery500msUntilTheBlockReport()
    {
        Rig rig;
        QVERIFY(send(rig.worker, 0x9A, hex("15")));
        const QByteArray f = hex("AA559A000115A5");
        QCOMPARE(rig.pollAndRead(), f + hex("00"));
        QCOMPARE(rig.stepAndRead(499), hex("00"));
        QCOMPARE(rig.stepAndRead(1), f + hex("00"));
        // The device's block report (a request frame) stops the resending.
        rig.deviceSends(buildFrame(FrameKind::Request, 0x9A, hex("16") + QByteArray(204, '\x11')));
        QVERIFY(rig.worker.subSlot(0x15).isFree());
        const auto got = rig.takeDeliveries();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).size(), 205);
        // At t=1000, when the next read-all would have been due, only the filler goes out.
        QCOMPARE(rig.stepAndRead(500), hex("00"));
    }

    // Request frames from the device are delivered only for the report sub-codes 0x1C, 0x1E with
    // data, 0x20 and 0x16; the sub-codes of the console's own requests are not delivered.
    void reportsDelivered_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("calibration result") << hex("1C0301") << true;
        QTest::newRow("live data") << (hex("1E") + QByteArray(112, '\x01')) << true;
        QTest::newRow("information") << (hex("20") + QByteArray(14, '\x02')) << true;
        QTest::newRow("block report, any length") << hex("16AB") << true;
        QTest::newRow("block report, sub-code alone") << hex("16") << true;
        QTest::newRow("live data without data") << hex("1E") << false;
        QTest::newRow("console attached is no report") << hex("2101") << false;
        QTest::newRow("read all is no report") << hex("1500") << false;
        QTest::newRow("save is no report") << hex("1900") << false;
    }
    void reportsDelivered()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, delivered);
        Rig rig;
        rig.deviceSends(buildFrame(FrameKind::Request, 0x9A, payload));
        QCOMPARE(rig.takeDeliveries(), delivered ? QList<QByteArray>{payload} : QList<QByteArray>{});
        // Whether a frame is delivered or not, nothing may be left on the payload queue.
        QVERIFY(rig.worker.rxPayload().isEmpty());
        QCOMPARE(rig.oldType.count(), 0);
    }

    void oldTypeFramesHandedUpWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("answer 0x79") << QList<QByteArray>{hex("AA5F79000202012E")} << 0x79 << hex("0201");
        QTest::newRow("request kind too") << QList<QByteArray>{hex("AA557A0002030173")} << 0x7A << hex("0301");
        QTest::newRow("empty") << QList<QByteArray>{hex("AA5F79000093")} << 0x79 << QByteArray();
        // Function code 0xC8 is above 154, and such frames still go to the old-type signal.
        QTest::newRow("code above 154") << QList<QByteArray>{hex("AA5FC800015599")} << 0xC8 << hex("55");
        QTest::newRow("split in the length") << QList<QByteArray>{hex("AA5F7900"), hex("020201"), hex("2E")} << 0x79 << hex("0201");
        QTest::newRow("split in the payload") << QList<QByteArray>{hex("AA5F79000202"), hex("012E")} << 0x79 << hex("0201");
        QTest::newRow("split before the check byte") << QList<QByteArray>{hex("AA5F7900020201"), hex("2E")} << 0x79 << hex("0201");
    }
    // Each entry of reads is a separate device write and pass; the signal may fire only after the
    // last piece, so a partial frame has to be kept across passes.
    void oldTypeFramesHandedUpWhole()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        Rig rig;
        // A pending old-type request lets the test check afterwards that the answer did not stop
        // its resending.
        QVERIFY(send(rig.worker, 0x79, hex("02")));
        rig.pollAndRead();
        for (int i = 0; i < reads.size(); ++i) {
            rig.deviceSends(reads.at(i));
            QCOMPARE(rig.oldType.count(), i + 1 == reads.size() ? 1 : 0);
        }
        QCOMPARE(rig.oldType.at(0).at(0).value<quint8>(), quint8(func));
        QCOMPARE(rig.oldType.at(0).at(1).toByteArray(), payload);
        QCOMPARE(rig.data.count(), 0);
        // An old-type answer frees nothing: the request keeps going out.
        QVERIFY(!rig.worker.pendingSlot(0x79).isFree());
        // At t=100 the 0x79 request goes out again, unchanged.
        QCOMPARE(rig.stepAndRead(100), hex("AA5579000102CD") + hex("00"));
    }

    // An old-type slot stays held for one period after its fourth transmission: sends go out at
    // t=0, 100, 200 and 300, the slot is still held at t=399, and it is free at t=400.
    void oldTypeRequestWaitsOutItsLastPeriod()
    {
        Rig rig;
        QVERIFY(send(rig.worker, 0x7A, hex("03")));
        QCOMPARE(rig.pollAndRead(), hex("AA557A000103A3") + hex("00"));
        for (int i = 0; i < 3; ++i)
            rig.stepAndRead(100);
        rig.stepAndRead(99);
        QVERIFY(!rig.worker.pendingSlot(0x7A).isFree());
        rig.stepAndRead(1);
        QVERIFY(rig.worker.pendingSlot(0x7A).isFree());
    }

    void framesTheMachineDrops_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each case is followed by a good answer frame, which must be found.
        QTest::newRow("sub-code 64") << hex("AA559A0002400100");
        QTest::newRow("sub-code 255 in an answer") << hex("AA5F9A0002FF0100");
        QTest::newRow("0x9A longer than the body") << (hex("AA559A012C1E") + QByteArray(10, '\x01'));
        QTest::newRow("old type longer than any frame") << hex("AA5F79FFFF");
        QTest::newRow("0x9A without a sub-code") << hex("AA5F9A000000");
        QTest::newRow("noise and fillers") << hex("000000AA00AAAA5512");
    }
    void framesTheMachineDrops()
    {
        QFETCH(QByteArray, bytes);
        Rig rig;
        // The good frame follows the bad bytes in the same write, so the parser has to find its
        // way back within one read.
        rig.deviceSends(bytes + hex("AA5F9A00031C02011E"));
        QCOMPARE(rig.takeDeliveries(), QList<QByteArray>{hex("1C0201")});
        QCOMPARE(rig.oldType.count(), 0);
    }

    void fillerByteOnEveryPassWhileOpen()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.worker.poll();
        // Five passes with nothing queued give exactly five 00 bytes.
        QCOMPARE(rig.pty.read(60), QByteArray(5, '\0'));
        rig.worker.serialPort()->close();
        QVERIFY(send(rig.worker, 0x9A, hex("1B")));
        rig.worker.poll();  // discarded with the port closed; the slot keeps counting
        QCOMPARE(rig.pty.read(60), QByteArray());
        // After a pass with the port closed, the countdown reads 4.
        QCOMPARE(rig.worker.subSlot(0x1B).countdown, quint8(4));
    }

    void sendRequestRefusesWhatTheTablesCannotHold_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("func 154 sub 63") << 0x9A << hex("3F") << true;
        QTest::newRow("func 154 sub 64") << 0x9A << hex("40") << false;
        QTest::newRow("func 154 without sub-code") << 0x9A << QByteArray() << false;
        QTest::newRow("func 154 sub 0, never served") << 0x9A << hex("00") << false;
        QTest::newRow("func 155") << 155 << hex("01") << false;
        QTest::newRow("func 255") << 255 << hex("01") << false;
        // The limit is 294 payload bytes: 294 is accepted and 295 is refused, for 0x9A and for
        // old-type codes alike.
        QTest::newRow("294 bytes") << 0x9A << (hex("01") + QByteArray(293, '\x00')) << true;
        QTest::newRow("295 bytes") << 0x9A << (hex("02") + QByteArray(294, '\x00')) << false;
        QTest::newRow("old type 295 bytes") << 0x79 << QByteArray(295, '\x00') << false;
    }
    void sendRequestRefusesWhatTheTablesCannotHold()
    {
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        // This worker has no port and no clock; acceptance depends only on the function code,
        // sub-code and length.
        AutoturnWorker w;
        QCOMPARE(send(w, quint8(func), payload), accepted);
    }

    void randomBytesAndTruncatedFrames()
    {
        Rig rig;
        // A fixed seed gives the same noise on every run, so a failure can be reproduced.
        QRandomGenerator rng(0x9A9A);
        QByteArray noise;
        for (int i = 0; i < 20000; ++i) {
            // Plenty of sync, kind and 0x9A bytes so frames start often.
            const quint32 r = rng.bounded(10);
            // Of ten outcomes, two give 0xAA, and one each gives 0x55, 0x5F and 0x9A; the other
            // half are uniform random bytes.
            noise.append(r < 2 ? '\xAA' : r < 3 ? '\x55' : r < 4 ? '\x5F' : r < 5 ? '\x9A' : char(rng.bounded(256)));
        }
        // Fed in 1500-byte pieces with no passes between them, so frames can span the boundaries
        // between pieces.
        for (int at = 0; at < noise.size(); at += 1500)
            rig.worker.receiveBytes(noise.mid(at, 1500));
        rig.worker.poll();
        // Every delivery announced exactly what the queue holds.
        int announced = 0;
        for (const auto &args : qAsConst(rig.data)) {
            QCOMPARE(args.at(0).value<quint8>(), quint8(0x9A));
            announced += args.at(1).value<quint16>();
        }
        // The queue must hold exactly the sum of the announced lengths: every announcement has
        // bytes behind it, and no bytes are queued unannounced.
        QCOMPARE(rig.worker.rxPayload().size(), announced);
        rig.worker.rxPayload().drop(announced);
        rig.data.clear();
        // A frame cut short followed by a whole one: the rest completes the
        // cut frame's length and the machine finds its way back.
        rig.worker.receiveBytes(hex("AA559A00201E0102"));
        rig.worker.poll();
        for (int i = 0; i < 3; ++i)
            rig.worker.receiveBytes(hex("AA5F9A00031C02011E") + QByteArray(20, '\0'));
        rig.worker.poll();
        QVERIFY(rig.takeDeliveries().contains(hex("1C0201")));
    }

};

QTEST_MAIN(TestAutoturnWorker)
#include "tst_autoturnworker.moc"
