// The port scan: exact probe bytes and timer sequence with hand-fired timers,
// identification of every kind of device played by the simulator, and a
// real-time run with generous tolerances.

#include "connectserial.h"
#include "devicesim.h"
#include "faketimers.h"
#include "linkstate.h"
#include "ptypair.h"
#include "testclock.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

QStringList states(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.at(0).toString() + QLatin1Char(':') + args.at(1).toString();
    return out;
}

QString portNameOf(const QString &path)
{
    QSerialPort p;
    p.setPortName(path);
    return p.portName();
}

// The answer of a first-generation Zen to the probe.
QByteArray zenAnswer() { return buildFrame(kivo::FrameKind::Answer, 0, QByteArray::fromHex("21")); }

// Fires the scanner's timers as the event loop would until it opens a port
// or has tried every candidate; returns the number of ticks served.
int probeTicks(ConnectSerial &scanner, FakeTimers &timers, QSignalSpy &state, int maxTicks = 20)
{
    int ticks = 0;
    for (; ticks < maxTicks; ++ticks) {
        if (int probe = timers.live(400))
            scanner.onTimer(probe);
        else if (int scan = timers.live(500) ? timers.live(500) : timers.live(5))
            scanner.onTimer(scan);
        else
            break;
        if (states(state).filter(QStringLiteral("Start_Scan")).size() > 1)
            break;
    }
    return ticks;
}
} // namespace

class TestConnectSerial : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        kivo::portScanning = true;
        ConnectSerial::setExtraPorts({});
    }

    void descriptionFilter_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ST") << "STMicroelectronics Virtual COM Port" << true;
        QTest::newRow("CP") << "CP2102 USB to UART Bridge Controller" << true;
        QTest::newRow("Si") << "Silicon Labs CP210x" << true;
        QTest::newRow("USB") << "USB-SERIAL CH340" << false;
        QTest::newRow("st lower case") << "stm32 port" << false;
        QTest::newRow("cp lower case") << "cp2102" << false;
        QTest::newRow("S alone") << "S" << false;
        QTest::newRow("empty") << "" << false;
    }
    void descriptionFilter()
    {
        QFETCH(QString, description);
        QFETCH(bool, kept);
        QCOMPARE(ConnectSerial::isCandidateDescription(description), kept);
    }

    // The whole sequence with hand-fired timers: 5 ms first tick and 1 ms poll,
    // the probe sent once, the port closed after the 400 ms wait, the next
    // candidate on a 500 ms tick, an unopenable port skipped within the same
    // tick, an unknown answer ignored, and nothing after identification.
    void exactSequence()
    {
        PtyPair silent, device;
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] {
            return QList<PortCandidate>{{silent.slavePath(), QStringLiteral("CP2102 USB to UART")},
                                        {QStringLiteral("/dev/kivo-no-such-port"), QStringLiteral("STM32 Virtual")},
                                        {device.slavePath(), QStringLiteral("Silicon Labs")},
                                        {QStringLiteral("/dev/kivo-other"), QStringLiteral("USB Serial")}};
        });
        QSignalSpy state(&scanner, SIGNAL(connect_state_singale(QString,QString)));
        QSignalSpy list(&scanner, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)));
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        QCOMPARE(timers.liveIntervals(), QList<int>{5});  // polling only while a port is open

        scanner.onTimer(timers.live(5));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(0).at(0).value<quint32>(), 3u);
        QCOMPARE(list.at(0).at(1).value<QList<QString>>(),
                 (QList<QString>{silent.slavePath(), "/dev/kivo-no-such-port", device.slavePath()}));
        QCOMPARE(states(state), (QStringList{"Start_Scan:1", "Connect_Port:" + silent.slavePath()}));
        QCOMPARE(timers.liveIntervals(), (QList<int>{400, 1}));
        QVERIFY(scanner.worker()->serialPort()->isOpen());
        int poll = timers.live(1);

        for (int i = 0; i < 5; ++i)
            scanner.onTimer(poll);
        QCOMPARE(silent.read(100), hex("AA55000001F151"));
        QTest::qWait(150);
        for (int i = 0; i < 5; ++i)
            scanner.onTimer(poll);
        QCOMPARE(silent.read(50), QByteArray());  // sent once only

        scanner.onTimer(timers.live(400));
        QVERIFY(!scanner.worker()->serialPort()->isOpen());
        QCOMPARE(timers.liveIntervals(), QList<int>{500});

        state.clear();
        scanner.onTimer(timers.live(500));
        QCOMPARE(states(state), (QStringList{"Connect_Port:/dev/kivo-no-such-port", "Open_Failed:/dev/kivo-no-such-port",
                                             "Connect_Port:" + device.slavePath()}));
        QCOMPARE(list.count(), 1);  // no new enumeration while candidates remain
        poll = timers.live(1);
        scanner.onTimer(poll);
        QCOMPARE(device.read(100), hex("AA55000001F151"));

        // An answer with an unknown byte is ignored; the wait runs out.
        device.write(buildFrame(kivo::FrameKind::Answer, 0, hex("13")));
        QTest::qWait(30);
        scanner.onTimer(poll);
        QCOMPARE(hw.count(), 0);
        QVERIFY(timers.live(400));
        scanner.onTimer(timers.live(400));

        // Candidates used up: the next tick enumerates again.
        state.clear();
        scanner.onTimer(timers.live(500));
        QCOMPARE(states(state), (QStringList{"Start_Scan:2", "Connect_Port:" + silent.slavePath()}));
        scanner.onTimer(timers.live(400));
        scanner.onTimer(timers.live(500));  // skips the missing port, opens the device
        poll = timers.live(1);
        scanner.onTimer(poll);
        QCOMPARE(device.read(100), hex("AA55000001F151"));

        bool closedAtSignal = false;
        connect(&scanner, &ConnectSerial::hw_connected, this,
                [&] { closedAtSignal = !scanner.worker()->serialPort()->isOpen(); });
        device.write(buildFrame(kivo::FrameKind::Answer, 0, hex("21")));
        QTest::qWait(30);
        scanner.onTimer(poll);
        QCOMPARE(hw.count(), 1);
        QCOMPARE(hw.at(0).at(0).toString(), portNameOf(device.slavePath()));
        QCOMPARE(hw.at(0).at(1).value<quint8>(), quint8(0x21));
        QVERIFY(closedAtSignal);
        QVERIFY(!kivo::portScanning);
        QVERIFY(timers.liveIntervals().isEmpty());

        // Identified for good: stray timer events change nothing.
        state.clear();
        for (const auto &t : timers.timers)
            scanner.onTimer(t.id);
        QCOMPARE(state.count(), 0);
        QCOMPARE(list.count(), 2);
        QCOMPARE(hw.count(), 1);
    }

    // A port that does not open is tried again at the scan's 500 ms pace,
    // not on every 5 ms tick: the first tick's failure moves the scan to the
    // 500 ms timer, which keeps running (not restarted on every failure);
    // the problem is reported once, with its class, and once the port is
    // there it is opened and probed.
    void failedOpenRetriesAtTheRescanPace_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("problem");
        QTest::newRow("named on the command line, never existed") << false << int(ConnectSerial::NotFound);
        QTest::newRow("listed by the system, gone when opened") << true << int(ConnectSerial::Vanished);
    }
    void failedOpenRetriesAtTheRescanPace()
    {
        QFETCH(bool, listed);
        QFETCH(int, problem);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("ttyUSB9"));
        if (!listed)
            ConnectSerial::setExtraPorts({name});
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] {
            return listed ? QList<PortCandidate>{{name, QStringLiteral("CP2102")}} : QList<PortCandidate>{};
        });
        QSignalSpy state(&scanner, SIGNAL(connect_state_singale(QString,QString)));
        QSignalSpy problems(&scanner, SIGNAL(port_problem_signal(QString,int,QString)));

        scanner.onTimer(timers.live(ConnectSerial::kFirstScanMs));
        QCOMPARE(states(state), (QStringList{"Start_Scan:1", "Connect_Port:" + name, "Open_Failed:" + name}));
        QCOMPARE(timers.liveIntervals(), QList<int>{ConnectSerial::kRescanMs});
        const int rescan = timers.live(ConnectSerial::kRescanMs);
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.at(0).at(0).toString(), name);
        QCOMPARE(problems.at(0).at(1).toInt(), problem);

        for (int tick = 2; tick <= 4; ++tick) {
            state.clear();
            scanner.onTimer(rescan);
            QCOMPARE(states(state), (QStringList{QStringLiteral("Start_Scan:%1").arg(tick), "Connect_Port:" + name,
                                                 "Open_Failed:" + name}));
            QCOMPARE(timers.liveIntervals(), QList<int>{ConnectSerial::kRescanMs});
            QCOMPARE(timers.live(ConnectSerial::kRescanMs), rescan);
        }
        QCOMPARE(problems.count(), 1);  // told once, not on every attempt

        PtyPair device;
        QVERIFY(QFile::link(device.slavePath(), name));
        state.clear();
        scanner.onTimer(rescan);
        QCOMPARE(states(state), (QStringList{"Start_Scan:5", "Connect_Port:" + name}));
        QCOMPARE(problems.count(), 2);
        QCOMPARE(problems.at(1).at(1).toInt(), int(ConnectSerial::NoProblem));
        scanner.onTimer(timers.live(ConnectSerial::kPollMs));
        QCOMPARE(device.read(100), hex("AA55000001F151"));
        ConnectSerial::setExtraPorts({});
    }

    // The scan log tells of each attempt to open a port, and of an
    // enumeration only when its outcome changed: a scan that finds nothing
    // on its 5 ms ticks, or a port that does not open, does not fill the log.
    void scanLogTellsOfChangesOnly()
    {
        static QStringList messages;
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kivo.scan.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                    const QString &text) {
            if (QLatin1String(context.category) == QLatin1String("kivo.scan"))
                messages << text;
        });
        QTemporaryDir dir;
        const QString typo = dir.filePath(QStringLiteral("ttyUSB9"));
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        QList<PortCandidate> system{{QStringLiteral("ttyS0"), QStringLiteral("n/a")}};
        scanner.setEnumerator([&] { return system; });
        for (int tick = 0; tick < 20; ++tick)
            scanner.onTimer(timers.live(ConnectSerial::kFirstScanMs));
        const int idle = messages.size();
        ConnectSerial::setExtraPorts({typo});
        for (int tick = 0; tick < 20; ++tick)
            scanner.onTimer(timers.live(ConnectSerial::kFirstScanMs) ? timers.live(ConnectSerial::kFirstScanMs)
                                                                      : timers.live(ConnectSerial::kRescanMs));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        ConnectSerial::setExtraPorts({});

        QCOMPARE(idle, 1);
        QCOMPARE(messages.filter(QStringLiteral("ports are candidates")).size(), 2);  // none, then the typo
        const QStringList attempts = messages.filter(QStringLiteral("cannot open (NotFound)"));
        QCOMPARE(attempts.size(), 20);  // one line per attempt, 500 ms apart
        QCOMPARE(messages.size(), 22);
    }

    void noCandidateStillReportsTheList()
    {
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([] {
            return QList<PortCandidate>{{QStringLiteral("ttyS0"), QString()},
                                        {QStringLiteral("ttyUSB0"), QStringLiteral("USB2.0-Serial")}};
        });
        QSignalSpy list(&scanner, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)));
        scanner.onTimer(timers.live(5));
        scanner.onTimer(timers.live(5));
        QCOMPARE(list.count(), 2);  // enumerates on every tick
        QCOMPARE(list.at(0).at(0).value<quint32>(), 0u);
        QVERIFY(list.at(0).at(1).value<QList<QString>>().isEmpty());
        QCOMPARE(scanner.scanCount(), 2);
    }

    void commandLinePortsJoinAfterFilteredOnes()
    {
        FakeTimers timers;
        ConnectSerial::setExtraPorts({QStringLiteral("/tmp/kivo-sim"), QStringLiteral("ttyACM0")});
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([] {
            return QList<PortCandidate>{{QStringLiteral("ttyACM0"), QStringLiteral("Gimbal USB")},
                                        {QStringLiteral("ttyUSB1"), QStringLiteral("CP2104")}};
        });
        QSignalSpy list(&scanner, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)));
        scanner.onTimer(timers.live(5));
        QCOMPARE(list.at(0).at(0).value<quint32>(), 3u);
        QCOMPARE(list.at(0).at(1).value<QList<QString>>(), (QList<QString>{"ttyUSB1", "/tmp/kivo-sim", "ttyACM0"}));
        QCOMPARE(list.at(0).at(2).value<QList<QString>>(),
                 (QList<QString>{"CP2104", "command line", "Gimbal USB"}));
        ConnectSerial::setExtraPorts({});
    }

    // An answer that came in shortly before the probe wait ran out belongs to
    // the port it came from, whether its readyRead was delivered before the
    // timeout fired or not; it is never credited to the next candidate.
    void lateAnswerIsCreditedToItsOwnPort_data()
    {
        QTest::addColumn<bool>("readyReadDelivered");
        QTest::newRow("read, not yet parsed") << true;
        QTest::newRow("not yet read") << false;
    }
    void lateAnswerIsCreditedToItsOwnPort()
    {
        QFETCH(bool, readyReadDelivered);
        PtyPair first, second;
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] {
            return QList<PortCandidate>{{first.slavePath(), QStringLiteral("CP2102")},
                                        {second.slavePath(), QStringLiteral("CP2102")}};
        });
        QSignalSpy state(&scanner, SIGNAL(connect_state_singale(QString,QString)));
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        scanner.onTimer(timers.live(5));
        scanner.onTimer(timers.live(1));
        QCOMPARE(first.read(100), hex("AA55000001F151"));

        first.write(zenAnswer());
        if (readyReadDelivered)
            QTest::qWait(30);       // receiveData ran, the 1 ms poll did not
        else
            QThread::msleep(30);    // still in the system's buffer
        scanner.onTimer(timers.live(400));
        // Had the answer been left unparsed, the next tick would open the
        // second port and credit the answer to it at its first poll.
        scanner.onTimer(timers.live(500));
        scanner.onTimer(timers.live(1));

        QCOMPARE(hw.count(), 1);
        QCOMPARE(hw.at(0).at(0).toString(), portNameOf(first.slavePath()));
        QCOMPARE(hw.at(0).at(1).value<quint8>(), quint8(0x21));
        QVERIFY(!states(state).contains("Connect_Port:" + second.slavePath()));
        QVERIFY(!scanner.worker()->serialPort()->isOpen());
    }

    // Nothing of one candidate carries over to the next: half a frame from the
    // first port, and an unanswered request, leave the second port's answer
    // and its probe intact.
    void nothingCarriesOverToTheNextCandidate()
    {
        PtyPair first, second;
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] {
            return QList<PortCandidate>{{first.slavePath(), QStringLiteral("ST")},
                                        {second.slavePath(), QStringLiteral("ST")}};
        });
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        scanner.onTimer(timers.live(5));
        scanner.onTimer(timers.live(1));
        QCOMPARE(first.read(100), hex("AA55000001F151"));
        scanner.worker()->sendRequest(0x61, 0, nullptr);  // left pending on the first port
        first.write(zenAnswer().left(4));                // AA 5F 00 00 ...: cut off
        QTest::qWait(30);
        scanner.onTimer(timers.live(1));
        first.drain();
        scanner.onTimer(timers.live(400));
        QVERIFY(!scanner.worker()->hasWork());

        scanner.onTimer(timers.live(500));
        const int poll = timers.live(1);
        scanner.onTimer(poll);
        QCOMPARE(second.read(100), hex("AA55000001F151"));  // the probe alone
        second.write(zenAnswer());
        QTest::qWait(30);
        scanner.onTimer(poll);
        QCOMPARE(hw.count(), 1);
        QCOMPARE(hw.at(0).at(0).toString(), portNameOf(second.slavePath()));
    }

    // A port named on the command line that the system lists too, however it
    // is written and wherever it stands in the system's list, is listed and
    // probed once, with the system's description.
    void commandLinePortListedByTheSystemIsProbedOnce_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("systemDescription");
        QTest::addColumn<int>("spelling");  // 0 full path, 1 bare name, 2 symbolic link
        const char *spellings[] = {"path", "bare name", "link"};
        for (int spelling = 0; spelling < 3; ++spelling) {
            for (int position = 0; position < 3; ++position) {
                QTest::addRow("%s, candidate, position %d", spellings[spelling], position)
                    << position << QStringLiteral("CP2104 Bridge") << spelling;
                QTest::addRow("%s, filtered out, position %d", spellings[spelling], position)
                    << position << QStringLiteral("Gimbal USB") << spelling;
            }
        }
    }
    void commandLinePortListedByTheSystemIsProbedOnce()
    {
        QFETCH(int, position);
        QFETCH(QString, systemDescription);
        QFETCH(int, spelling);
        PtyPair port;
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("kivo-link"));
        QVERIFY(QFile::link(port.slavePath(), link));
        const QString systemName = portNameOf(port.slavePath());  // as the system lists it
        const QString named[] = {port.slavePath(), systemName, link};
        ConnectSerial::setExtraPorts({named[spelling], named[spelling]});

        QList<PortCandidate> system{{QStringLiteral("kivo-none-a"), QStringLiteral("CP2102")},
                                    {QStringLiteral("kivo-none-b"), QStringLiteral("USB Serial")}};
        system.insert(position, {systemName, systemDescription});
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] { return system; });
        QSignalSpy list(&scanner, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)));
        QSignalSpy state(&scanner, SIGNAL(connect_state_singale(QString,QString)));
        probeTicks(scanner, timers, state);

        QVERIFY(list.count() >= 1);
        const QList<QString> names = list.at(0).at(1).value<QList<QString>>();
        const QList<QString> descriptions = list.at(0).at(2).value<QList<QString>>();
        QCOMPARE(list.at(0).at(0).value<quint32>(), 2u);  // kivo-none-a and the port
        int index = -1;
        for (int i = 0; i < names.size(); ++i)
            if (ConnectSerial::canonicalPortPath(names.at(i)) == port.slavePath())
                index = i;
        QVERIFY(index >= 0);
        QCOMPARE(descriptions.at(index), systemDescription);
        int probes = 0;
        int scans = 0;
        for (const QString &s : states(state))
            if (s.startsWith(QLatin1String("Start_Scan:")) && ++scans > 1)
                break;
            else if (s.startsWith(QLatin1String("Connect_Port:"))
                && ConnectSerial::canonicalPortPath(s.mid(13)) == port.slavePath())
                ++probes;
        QCOMPARE(probes, 1);
        ConnectSerial::setExtraPorts({});
    }

    void canonicalPortPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("bare name") << "ttyUSB7" << "/dev/ttyUSB7";
        QTest::newRow("full path") << "/dev/ttyUSB7" << "/dev/ttyUSB7";
        QTest::newRow("dotted path") << "/dev/../dev/ttyUSB7" << "/dev/ttyUSB7";
    }
    void canonicalPortPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, canonical);
        QCOMPARE(ConnectSerial::canonicalPortPath(name), canonical);
    }

    // The system's list is asked for again once it is 200 ms old, never sooner.
    void portListIsReadAtMostEvery200ms()
    {
        TestClock clock;
        int reads = 0;
        PortListCache cache([&] { ++reads; return QList<PortCandidate>{}; }, clock.fn(), 200);
        const struct { qint64 step; int reads; } steps[] = {
            {0, 1}, {0, 1}, {199, 1}, {1, 2}, {100, 2}, {99, 2}, {1, 3}, {1000, 4},
        };
        for (const auto &s : steps) {
            clock.advance(s.step);
            cache.ports();
            QCOMPARE(reads, s.reads);
        }
    }

    // A device plugged in while the scan waits out its 500 ms rescans after a
    // failed probe is found at the next enumeration.
    void deviceAppearingDuringRescansIsFound()
    {
        PtyPair silent, device;
        TestClock clock;
        bool plugged = false;
        PortListCache cache([&] {
            QList<PortCandidate> ports{{silent.slavePath(), QStringLiteral("CP2102")}};
            if (plugged)
                ports.append({device.slavePath(), QStringLiteral("CP2102")});
            return ports;
        }, clock.fn(), ConnectSerial::kEnumerationReuseMs);
        FakeTimers timers;
        ConnectSerial scanner(nullptr, &timers);
        scanner.setEnumerator([&] { return cache.ports(); });
        QSignalSpy list(&scanner, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)));
        scanner.onTimer(timers.live(5));
        QCOMPARE(list.at(0).at(0).value<quint32>(), 1u);
        plugged = true;
        clock.advance(400);
        scanner.onTimer(timers.live(400));  // the silent port gave no answer
        clock.advance(500);
        scanner.onTimer(timers.live(500));  // enumerates again
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.at(1).at(1).value<QList<QString>>(), (QList<QString>{silent.slavePath(), device.slavePath()}));
    }

    void identifiesEachKindOfDevice_data()
    {
        QTest::addColumn<int>("personality");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<bool>("secondGeneration");
        QTest::addColumn<int>("response");
        using P = sim::Personality;
        for (int code : {0x12, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71})
            QTest::addRow("first generation 0x%02x", code) << int(P::Gen1Gimbal) << code << false << code;
        for (int code : {0x12, 0x21, 0x51})
            QTest::addRow("second generation 0x%02x", code) << int(P::Gen2Gimbal) << code << true << code;
        QTest::newRow("gimbal boot loader") << int(P::LoaderCurrent) << 0 << false << 0xB1;
        QTest::newRow("hand-controller boot loader") << int(P::LoaderDovad) << 0 << false << 0xC1;
        QTest::newRow("old boot loader signature") << int(P::LoaderOld) << 0 << false << 0x11;
    }
    void identifiesEachKindOfDevice()
    {
        QFETCH(int, personality);
        QFETCH(int, typeCode);
        QFETCH(bool, secondGeneration);
        QFETCH(int, response);
        sim::SimConfig cfg;
        cfg.personality = sim::Personality(personality);
        cfg.typeCode = quint8(typeCode);
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        ConnectSerial scanner;
        scanner.setEnumerator([&] { return QList<PortCandidate>{{device.portPath(), QStringLiteral("CP2102")}}; });
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        QSignalSpy gen2(&scanner, SIGNAL(Fern2017_connected(QString,quint8)));
        QSignalSpy &expected = secondGeneration ? gen2 : hw;
        QVERIFY(expected.wait(3000));
        QCOMPARE(expected.at(0).at(0).toString(), portNameOf(device.portPath()));
        QCOMPARE(expected.at(0).at(1).value<quint8>(), quint8(response));
        QTest::qWait(100);
        QCOMPARE(hw.count() + gen2.count(), 1);
        QVERIFY(!scanner.worker()->serialPort()->isOpen());
        // The probe went out exactly once.
        int probes = 0;
        for (const auto &f : device.received())
            probes += f.func == 0 ? 1 : 0;
        QCOMPARE(probes, 1);
    }

    void garbageBeforeTheAnswerIsSkipped()
    {
        sim::SimConfig cfg;
        cfg.garbageBefore = hex("00FF13AA0155");  // noise, with a sync byte that leads nowhere
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        ConnectSerial scanner;
        scanner.setEnumerator([&] { return QList<PortCandidate>{{device.portPath(), QStringLiteral("ST")}}; });
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        QVERIFY(hw.wait(3000));
        QCOMPARE(hw.at(0).at(1).value<quint8>(), quint8(0x12));
    }

    // Real timers: a device answering with an unknown byte is closed after
    // about 400 ms and tried again about 500 ms later.
    void realTimeRetryAfterUnknownAnswer()
    {
        sim::SimConfig cfg;
        cfg.wrongResponse = 0x13;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        ConnectSerial scanner;
        scanner.setEnumerator([&] { return QList<PortCandidate>{{device.portPath(), QStringLiteral("CP210x")}}; });
        QSignalSpy hw(&scanner, SIGNAL(hw_connected(QString,quint8)));
        QElapsedTimer clock;
        clock.start();
        QList<qint64> opens;
        connect(&scanner, &ConnectSerial::connect_state_singale, this, [&](const QString &s, const QString &) {
            if (s == QLatin1String("Connect_Port"))
                opens.append(clock.elapsed());
        });
        QTRY_VERIFY_WITH_TIMEOUT(opens.size() >= 3, 5000);
        QCOMPARE(hw.count(), 0);
        for (int i = 1; i < opens.size(); ++i) {
            const qint64 gap = opens[i] - opens[i - 1];
            QVERIFY2(gap >= 800 && gap <= 2000, qPrintable(QString::number(gap)));
        }
    }
};

QTEST_MAIN(TestConnectSerial)
#include "tst_connectserial.moc"
