// The first-generation link worker through a real QSerialPort on a
// pseudo-terminal; the test plays the device on the master end.

#include "linkstate.h"
#include "ptypair.h"
#include "serialworker.h"
#include "testclock.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

using namespace kivo;

namespace {
// Turns hex text into raw bytes, so expected wire bytes and payloads can be written as they look
// on the line.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }
// Lets data rows hold the frame kind as a plain integer; buildFrame does the framing, so most
// checks compare the worker's output with buildFrame's rather than with fixed bytes.
QByteArray frame(quint8 kind, quint8 func, const QByteArray &payload)
{
    return buildFrame(FrameKind(kind), func, payload);
}

// A worker on an open pseudo-terminal, with a hand-stepped clock.
struct Rig {
    // Members are built in declaration order, so the pseudo-terminal exists before the worker's
    // port is pointed at its slave path.
    PtyPair pty;
    TestClock clock;
    SerialWorker worker;
    // Records every serialworkRebackData emission as a (code, length) pair; the payload bytes stay
    // on the worker's rxPayload queue.
    QSignalSpy spy{&worker, SIGNAL(serialworkRebackData(quint8,quint16))};

    // Rig(false) leaves the port closed, which queuedBytesAreDiscardedWhileClosed needs so that a
    // transmission falls due with nothing to write to.
    explicit Rig(bool open = true)
    {
        // The clock is set before any request, so every send time and resend deadline comes from
        // the test clock and moves only when advance is called.
        worker.setClock(clock.fn());
        worker.serialPort()->setPortName(pty.slavePath());
        worker.serialPort()->setBaudRate(115200);
        if (open)
            openPort();
    }
    bool openPort() { return worker.serialPort()->open(QIODevice::ReadWrite); }
    // One poll, then whatever reached the device.
    QByteArray pollAndRead(int waitMs = 60)
    {
        // Queued bytes reach the wire only at a poll; largestRequestAndReplyFit shows that
        // sendRequest alone writes nothing.
        worker.poll();
        return pty.read(waitMs);
    }
    // The device sends bytes; wait until the worker has read them, then poll.
    void deviceSends(const QByteArray &bytes)
    {
        pty.write(bytes);
        // The poll after the wait also sends any answer the report caused; deviceReports polls
        // once more to read it.
        QTest::qWait(30);
        worker.poll();
    }
};

// QVERIFY inside this void helper returns only from the helper: the failure is recorded, but the
// calling test goes on.
void send(SerialWorker &w, quint8 func, const QByteArray &payload)
{
    QVERIFY(w.sendRequest(func, quint16(payload.size()), reinterpret_cast<const quint8 *>(payload.constData())));
}
} // namespace

class TestSerialWorker : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test; bootLoaderSignatureOnlyWhileScanning sets the shared portScanning
    // flag, and a later test left in scanning mode would parse input differently.
    void init() { portScanning = false; }

    // Code 0 is sent once and its slot is free straight after the first poll; six 100 ms steps
    // (600 ms in all) bring no second copy.
    void probeGoesOutExactlyOnce()
    {
        Rig rig;
        QVERIFY(rig.pty.isValid());
        send(rig.worker, 0, hex("F1"));
        QCOMPARE(rig.pollAndRead(), hex("AA55000001F151"));
        QVERIFY(rig.worker.pendingSlot(0).isFree());
        for (int i = 0; i < 6; ++i) {
            rig.clock.advance(100);
            rig.worker.poll();
        }
        QCOMPARE(rig.pty.read(60), QByteArray());
    }

    // Each row gives a code, its payload and its resend period: 100 ms for most codes, 500 ms for
    // 0x61, 5000 ms for 0x79 and 0x7A. Code 99 rows put the sub-code in the first payload byte;
    // the rows include the highest accepted code 154 and sub-codes 1 and 19.
    void unansweredRequestIsSentFourTimesOnePeriodApart_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("period");
        QTest::newRow("power pitch") << 0x13 << hex("32") << 100;
        QTest::newRow("read all") << 0x61 << QByteArray() << 500;
        QTest::newRow("angle cal 0x79") << 0x79 << hex("01") << 5000;
        QTest::newRow("angle cal 0x7A") << 0x7A << hex("01") << 5000;
        QTest::newRow("system command sub-code 2") << 99 << hex("0200") << 100;
        QTest::newRow("highest code 154") << 154 << hex("07") << 100;
        QTest::newRow("highest sub-code 19") << 99 << hex("1301") << 100;
        QTest::newRow("lowest sub-code 1") << 99 << hex("0100") << 100;
    }
    void unansweredRequestIsSentFourTimesOnePeriodApart()
    {
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        QFETCH(int, period);
        Rig rig;
        send(rig.worker, quint8(func), payload);
        const QByteArray wire = frame(0x55, quint8(func), payload);
        // System commands are tracked in the sub-code table rather than in pendingSlot(99), so the
        // busy check looks where each kind of request is kept.
        const auto busy = [&] {
            return func == 99 ? !rig.worker.subSlot(payload.at(0)).isFree() : !rig.worker.pendingSlot(func).isFree();
        };
        QCOMPARE(rig.pollAndRead(), wire);
        // Transmissions 2 to 4: one millisecond short of the period nothing goes out, and at
        // exactly the period the same frame does. With period 100 the frame leaves at 0, 100, 200
        // and 300.
        for (int k = 2; k <= 4; ++k) {
            rig.clock.advance(period - 1);
            QCOMPARE(rig.pollAndRead(30), QByteArray());
            rig.clock.advance(1);
            QCOMPARE(rig.pollAndRead(), wire);
        }
        // The last period is waited out, then the slot is free again.
        rig.clock.advance(period - 1);
        rig.worker.poll();
        QVERIFY(busy());
        rig.clock.advance(1);
        rig.worker.poll();
        QVERIFY(!busy());
        // Three more periods bring no fifth copy, and no signal fires because the device never
        // answered.
        rig.clock.advance(period * 3);
        QCOMPARE(rig.pollAndRead(30), QByteArray());
        QCOMPARE(rig.spy.count(), 0);
    }

    // A pass that comes late (the event loop was busy) sends what is due, and
    // the next transmission is one period after that send, not after the
    // moment it had been due.
    void latePollTimesTheNextResendFromTheSend_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("late");
        // In the middle row the second copy is due at 100 but sent at 250, so the third comes at
        // 350, not at 200.
        QTest::newRow("100 ms slot, 30 ms late") << 0x13 << 100 << 30;
        QTest::newRow("100 ms slot, a period and a half late") << 0x13 << 100 << 150;
        QTest::newRow("read all, 200 ms late") << 0x61 << 500 << 200;
    }
    void latePollTimesTheNextResendFromTheSend()
    {
        QFETCH(int, func);
        QFETCH(int, period);
        QFETCH(int, late);
        Rig rig;
        const QByteArray payload = func == 0x61 ? QByteArray() : hex("0A");
        send(rig.worker, quint8(func), payload);
        const QByteArray wire = frame(0x55, quint8(func), payload);
        QCOMPARE(rig.pollAndRead(), wire);
        // The first copy left at time 0, so this pass is late by the given amount.
        rig.clock.advance(period + late);  // the second transmission, late
        QCOMPARE(rig.pollAndRead(), wire);
        // The next deadline counts from the late send, which happened at period + late.
        rig.clock.advance(period - 1);
        QCOMPARE(rig.pollAndRead(30), QByteArray());
        rig.clock.advance(1);
        QCOMPARE(rig.pollAndRead(), wire);  // the third, one period after the second
    }

    void answerFreesSlotAndDeliversPayload()
    {
        Rig rig;
        send(rig.worker, 0x61, QByteArray());
        // The expected request is built by hand: header bytes, then linkChecksum over the code
        // byte and two zero bytes, keeping only the low byte.
        QCOMPARE(rig.pollAndRead(), hex("AA55610000") + char(linkChecksum(reinterpret_cast<const quint8 *>("\x61\x00\x00"), 3) & 0xFF));
        const QByteArray block(274, '\x21');
        rig.deviceSends(frame(0x5F, 0x61, block));
        QVERIFY(rig.worker.pendingSlot(0x61).isFree());
        QCOMPARE(rig.spy.count(), 1);
        QCOMPARE(rig.spy.at(0).at(0).value<quint8>(), quint8(0x61));
        QCOMPARE(rig.spy.at(0).at(1).value<quint16>(), quint16(274));
        // The signal carries only the code and the length; the 274 bytes wait on the queue until
        // the owner takes them.
        QCOMPARE(rig.worker.rxPayload().take(274), block);
        // The answer released the slot, so 2000 ms later no resend goes out.
        rig.clock.advance(2000);
        QCOMPARE(rig.pollAndRead(30), QByteArray());
    }

    // An answer that matches no pending request is still signalled and queued.
    void answerWithoutPendingRequestStillDelivers()
    {
        Rig rig;
        rig.deviceSends(frame(0x5F, 0x20, hex("0102")));
        QCOMPARE(rig.spy.count(), 1);
        QCOMPARE(rig.worker.rxPayload().size(), 2);
    }

    // The refused second request changes nothing: the resend 100 ms later still carries the first
    // payload.
    void secondRequestOfPendingCodeIsDropped()
    {
        Rig rig;
        send(rig.worker, 0x13, hex("0A"));
        const quint8 other = 0x0B;
        QVERIFY(!rig.worker.sendRequest(0x13, 1, &other));
        QCOMPARE(rig.pollAndRead(), frame(0x55, 0x13, hex("0A")));
        rig.clock.advance(100);
        QCOMPARE(rig.pollAndRead(), frame(0x55, 0x13, hex("0A")));
    }

    // Both sub-codes share code 99 but are held separately, so both requests leave in the same
    // poll.
    void systemCommandUsesSubCodeSlots()
    {
        Rig rig;
        send(rig.worker, 99, hex("0100"));
        send(rig.worker, 99, hex("0200"));
        QCOMPARE(rig.pollAndRead(), frame(0x55, 99, hex("0100")) + frame(0x55, 99, hex("0200")));
        QVERIFY(!rig.worker.subSlot(1).isFree());
        // The answer's first payload byte names the sub-code it frees.
        rig.deviceSends(frame(0x5F, 99, hex("01")));
        QVERIFY(rig.worker.subSlot(1).isFree());
        QVERIFY(!rig.worker.subSlot(2).isFree());
        QVERIFY(rig.worker.pendingSlot(99).isFree());
        QCOMPARE(rig.spy.count(), 0);  // nothing is queued or signalled for 99
        QCOMPARE(rig.worker.rxPayload().size(), 0);
        // Drops whatever is left on the master end, so the next read holds only the resend; only
        // sub-code 2 goes out, since sub-code 1 was released.
        rig.pty.drain();
        rig.clock.advance(100);
        QCOMPARE(rig.pollAndRead(), frame(0x55, 99, hex("0200")));
    }

    // A signal length of -1 means no signal and an empty queue; the answer column holds the bytes
    // expected on the wire at the poll after the report. A 0x68 report is answered even when it is
    // empty and nothing is delivered.
    void deviceReports_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("signalLength");  // -1: no signal
        QTest::addColumn<QByteArray>("answer");
        const QByteArray ack = hex("AA5F68000054");
        QTest::newRow("calibration result answered") << frame(0x55, 0x68, hex("09")) << 1 << ack;
        QTest::newRow("empty calibration report still answered") << frame(0x55, 0x68, QByteArray()) << -1 << ack;
        QTest::newRow("monitor record not answered") << frame(0x55, 0x6A, QByteArray(73, '\x01')) << 73 << QByteArray();
        QTest::newRow("info record not answered") << frame(0x55, 0x71, QByteArray(14, '\x02')) << 14 << QByteArray();
        QTest::newRow("0x6B delivered") << frame(0x55, 0x6B, hex("0102")) << 2 << QByteArray();
        QTest::newRow("0x6C delivered") << frame(0x55, 0x6C, hex("01")) << 1 << QByteArray();
        QTest::newRow("other report ignored") << frame(0x55, 0x20, hex("0102")) << -1 << QByteArray();
    }
    void deviceReports()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, signalLength);
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.deviceSends(report);
        QCOMPARE(rig.spy.count(), signalLength < 0 ? 0 : 1);
        if (signalLength >= 0)
            QCOMPARE(rig.spy.at(0).at(1).value<quint16>(), quint16(signalLength));
        // qMax turns -1 into 0, the queue size expected when nothing is signalled.
        QCOMPARE(rig.worker.rxPayload().size(), qMax(signalLength, 0));
        // This second poll writes any answer the report queued.
        rig.worker.poll();
        QCOMPARE(rig.pty.read(60), answer);
    }

    // For 0x79 the signal announces a length of 2, but nothing is queued; the slot is still
    // released.
    void angleCalibrationAnswersAreAnnouncedWithoutBytes()
    {
        Rig rig;
        send(rig.worker, 0x79, hex("01"));
        rig.pollAndRead();
        rig.deviceSends(frame(0x5F, 0x79, hex("0201")));
        QCOMPARE(rig.spy.count(), 1);
        QCOMPARE(rig.spy.at(0).at(0).value<quint8>(), quint8(0x79));
        QCOMPARE(rig.spy.at(0).at(1).value<quint16>(), quint16(2));
        QCOMPARE(rig.worker.rxPayload().size(), 0);
        QVERIFY(rig.worker.pendingSlot(0x79).isFree());
    }

    // With portScanning set, the signature is announced as code 0xFF with length 0x00FF and
    // nothing is queued. No poll is called here: the count is awaited through the event loop
    // alone.
    void bootLoaderSignatureOnlyWhileScanning()
    {
        {
            portScanning = true;
            Rig rig;
            rig.pty.write(hex("5AA5BB01"));
            QTRY_COMPARE(rig.spy.count(), 1);
            QCOMPARE(rig.spy.at(0).at(0).value<quint8>(), quint8(0xFF));
            QCOMPARE(rig.spy.at(0).at(1).value<quint16>(), quint16(0x00FF));
            QCOMPARE(rig.worker.rxPayload().size(), 0);
        }
        {
            portScanning = false;
            Rig rig;
            // When the worker is not scanning, the same bytes raise no signal and don't stall the
            // parser: a frame sent afterwards is still signalled.
            rig.deviceSends(hex("5AA5BB01"));
            QTest::qWait(30);
            rig.worker.poll();
            QCOMPARE(rig.spy.count(), 0);
            // parsed as ordinary input: a frame right after is still found
            rig.deviceSends(frame(0x5F, 0, hex("12")));
            QCOMPARE(rig.spy.count(), 1);
        }
    }

    // The transmission that falls due while the port is closed is lost but still counts as sent,
    // so the resend comes one period later and nothing old is flushed when the port opens.
    void queuedBytesAreDiscardedWhileClosed()
    {
        Rig rig(false);
        send(rig.worker, 0x14, hex("05"));
        rig.worker.poll();  // port closed: the first transmission is discarded
        QVERIFY(rig.openPort());
        QCOMPARE(rig.pollAndRead(30), QByteArray());  // nothing stale flushed
        rig.clock.advance(100);
        QCOMPARE(rig.pollAndRead(), frame(0x55, 0x14, hex("05")));  // the resend
    }

    // Each row lies just outside what the worker accepts: codes above 154, sub-codes outside
    // 1..19, a system command with no sub-code byte, and a payload one byte longer than the
    // 294-byte request in largestRequestAndReplyFit.
    void refusesWhatTheTablesCannotHold_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("func 155") << 155 << hex("01");
        QTest::newRow("func 255") << 255 << hex("01");
        QTest::newRow("sub-code 0") << 99 << hex("0000");
        QTest::newRow("sub-code 20") << 99 << hex("1400");
        QTest::newRow("system command without sub-code") << 99 << QByteArray();
        QTest::newRow("295-byte payload") << 0x60 << QByteArray(295, '\x01');
    }
    void refusesWhatTheTablesCannotHold()
    {
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        Rig rig;
        QVERIFY(!rig.worker.sendRequest(quint8(func), quint16(payload.size()),
                                        reinterpret_cast<const quint8 *>(payload.constData())));
        // A refused request leaves no trace: no work queued, every code slot and every sub-code
        // slot free, and nothing written.
        QVERIFY(!rig.worker.hasWork());  // the tables are untouched
        for (int f = 0; f < SerialWorker::kFuncCount; ++f)
            QVERIFY(rig.worker.pendingSlot(f).isFree());
        for (int sub = SerialWorker::kSubCodeFirst; sub <= SerialWorker::kSubCodeLast; ++sub)
            QVERIFY(rig.worker.subSlot(sub).isFree());
        QCOMPARE(rig.pollAndRead(30), QByteArray());
    }

    // After the fourth unanswered transmission a new request of the same code
    // is still dropped until the last period has run out, and taken at once
    // after: it goes out at the next pass.
    void slotIsBusyUntilTheLastPeriodRunsOut_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("period");
        QTest::newRow("power roll") << 0x14 << hex("05") << 100;
        QTest::newRow("read all") << 0x61 << QByteArray() << 500;
        QTest::newRow("save") << 99 << hex("0200") << 100;
    }
    // During the last period after the fourth send the code stays refused, yet hasWork stays true
    // so the owner keeps polling. Once the period has run out the request is taken and goes out at
    // the next pass.
    void slotIsBusyUntilTheLastPeriodRunsOut()
    {
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        QFETCH(int, period);
        Rig rig;
        const auto request = [&] {
            return rig.worker.sendRequest(quint8(func), quint16(payload.size()),
                                          reinterpret_cast<const quint8 *>(payload.constData()));
        };
        QVERIFY(request());
        for (int k = 0; k < 4; ++k) {
            if (k)
                rig.clock.advance(period);
            QCOMPARE(rig.pollAndRead(), frame(0x55, quint8(func), payload));
        }
        rig.clock.advance(period - 1);
        rig.worker.poll();
        QVERIFY(!request());
        QVERIFY(rig.worker.hasWork());  // the owner keeps polling meanwhile
        rig.clock.advance(1);
        rig.worker.poll();
        QVERIFY(request());
        QCOMPARE(rig.pollAndRead(), frame(0x55, quint8(func), payload));
    }

    // A 294-byte request is accepted; for replies to 0x68, 94 bytes are accepted and 95 refused.
    void largestRequestAndReplyFit()
    {
        Rig rig;
        const QByteArray p294(294, '\x42');
        send(rig.worker, 0x60, p294);
        QCOMPARE(rig.pty.readExactly(300, 1000).size(), 0);  // not before poll
        rig.worker.poll();
        QCOMPARE(rig.pty.readExactly(300, 2000), frame(0x55, 0x60, p294));
        const QByteArray p94(94, '\x43'), p95(95, '\x44');
        QVERIFY(rig.worker.sendReply(0x68, 94, reinterpret_cast<const quint8 *>(p94.constData())));
        QVERIFY(!rig.worker.sendReply(0x68, 95, reinterpret_cast<const quint8 *>(p95.constData())));
        rig.worker.poll();
        QCOMPARE(rig.pty.readExactly(100, 2000), frame(0x5F, 0x68, p94));
    }

    // Seeded noise, truncated frames and oversized length fields through the
    // worker's receive path: nothing crashes, every announced payload is on
    // the queue, and a valid frame afterwards still arrives.
    void receivePathSurvivesGarbage()
    {
        // The port is never opened; receiveBytes feeds the parser directly, without the serial
        // port.
        SerialWorker worker;  // port closed: its answers are discarded
        int announced = 0;
        bool queueInStep = true;
        QByteArray last;
        // Takes each announced payload off the queue and checks it was all there. 0x79 and 0x7A
        // are skipped because they are announced without bytes.
        connect(&worker, &SerialWorker::serialworkRebackData, this, [&](quint8 func, quint16 length) {
            ++announced;
            if (func != 0x79 && func != 0x7A) {
                queueInStep = queueInStep && worker.rxPayload().size() >= length;
                last = worker.rxPayload().take(length);
            }
        });
        // A fixed seed makes the noise the same on every run.
        QRandomGenerator gen(424242);
        for (int c = 0; c < 3000; ++c) {
            QByteArray chunk(1000, Qt::Uninitialized);
            for (char &ch : chunk)
                ch = char(gen.bounded(256));
            // Every third chunk ends with the start of a monitor frame, cut to 0..77 bytes; the
            // next one ends with the oversized-length header and 300 filler bytes.
            if (c % 3 == 1)
                chunk += frame(0x55, 0x6A, QByteArray(73, '\x05')).left(int(gen.bounded(78)));
            if (c % 3 == 2)
                chunk += hex("AA5F61FFFF") + QByteArray(300, '\x06');
            worker.receiveBytes(chunk);
            worker.poll();
        }
        QVERIFY(queueInStep);
        QVERIFY(announced > 0);
        // The handler took every payload it was told about, so none is left over.
        QCOMPARE(worker.rxPayload().size(), 0);
        worker.receiveBytes(QByteArray(301, '\0'));  // closes whatever frame the noise left open
        worker.poll();
        const int before = announced;
        // After the noise, a valid 274-byte answer is announced exactly once, with its bytes
        // intact.
        worker.receiveBytes(frame(0x5F, 0x61, QByteArray(274, '\x07')));
        worker.poll();
        QCOMPARE(announced, before + 1);
        QCOMPARE(last, QByteArray(274, '\x07'));
    }

    // Real time, a 1 ms poll timer as the owners drive it: four transmissions
    // about 100 ms apart (generous tolerances).
    void realTimeResends()
    {
        PtyPair pty;
        SerialWorker worker;
        worker.serialPort()->setPortName(pty.slavePath());
        QVERIFY(worker.serialPort()->open(QIODevice::ReadWrite));
        QTimer poller;
        // A 1 ms timer drives poll here, so resend times come from the real clock.
        QObject::connect(&poller, &QTimer::timeout, &worker, &SerialWorker::poll);
        poller.start(1);
        const QByteArray wire = frame(0x55, 0x15, hex("10"));
        send(worker, 0x15, hex("10"));
        QElapsedTimer clock;
        clock.start();
        QList<qint64> times;
        QByteArray got;
        while (clock.elapsed() < 1500) {
            const QByteArray chunk = pty.read(5, 2);
            if (chunk.isEmpty())
                continue;
            // Every whole frame in a chunk is stamped with the time the chunk was read.
            for (int i = 0; i < chunk.size() / wire.size(); ++i)
                times.append(clock.elapsed());
            got += chunk;
        }
        // Over 1.5 s exactly four copies arrive, and each gap between them lies between 60 and 400
        // ms.
        QCOMPARE(got, wire + wire + wire + wire);
        for (int i = 1; i < times.size(); ++i) {
            const qint64 gap = times[i] - times[i - 1];
            QVERIFY2(gap >= 60 && gap <= 400, qPrintable(QString::number(gap)));
        }
    }
};

// Creates the application object and its event loop, which the serial port, QSignalSpy::wait and
// QTRY_COMPARE rely on, then runs every private slot.
QTEST_MAIN(TestSerialWorker)
#include "tst_serialworker.moc"
