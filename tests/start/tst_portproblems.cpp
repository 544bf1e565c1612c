// A port the scan cannot open is explained in the start window while the scan
// goes on: a port another program holds, a device that vanishes and returns,
// a port the user may not open.

#include "connectserial.h"
#include "devicesim.h"
#include "linkstate.h"
#include "ptypair.h"
#include "startwindow.h"

#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
QString listText(StartWindow &w) { return w.findChild<QLabel *>(QStringLiteral("label_serial"))->text(); }
} // namespace

class TestPortProblems : public QObject
{
    Q_OBJECT
private slots:
    void init() { kivo::portScanning = true; }

    void classification_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("problem");
        QTest::newRow("node gone") << false << int(QSerialPort::DeviceNotFoundError) << int(ConnectSerial::Vanished);
        QTest::newRow("node gone, other error") << false << int(QSerialPort::OpenError) << int(ConnectSerial::Vanished);
        QTest::newRow("not found though present") << true << int(QSerialPort::DeviceNotFoundError)
                                                  << int(ConnectSerial::Vanished);
        QTest::newRow("refused though the user may open it") << true << int(QSerialPort::PermissionError)
                                                             << int(ConnectSerial::Busy);
        QTest::newRow("anything else") << true << int(QSerialPort::OpenError) << int(ConnectSerial::OtherProblem);
    }
    void classification()
    {
        QFETCH(bool, exists);
        QFETCH(int, error);
        QFETCH(int, problem);
        PtyPair pty;
        const QString name = exists ? pty.slavePath() : QStringLiteral("/dev/kivo-gone");
        QCOMPARE(int(ConnectSerial::classifyOpenFailure(name, error)), problem);
    }

    // Another program holds the port: the list says so under the port, the
    // scan goes on, and once the port is free again the note goes and the
    // device is found.
    void portHeldByAnotherProgram()
    {
        sim::SimConfig cfg;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        QProcess holder;
        holder.start(QStringLiteral(KIVO_PORT_HOLDER), {device.portPath()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

        StartWindow w;
        w.scanner()->setEnumerator([&] { return QList<PortCandidate>{{device.portPath(), QStringLiteral("CP2102")}}; });
        QSignalSpy found(w.scanner(), SIGNAL(hw_connected(QString,quint8)));
        QTRY_VERIFY_WITH_TIMEOUT(listText(w).contains(QLatin1String("busy: another program holds it")), 5000);
        QTest::qWait(1200);  // the scan keeps trying
        QVERIFY(w.scanner()->scanCount() >= 2);
        QCOMPARE(found.count(), 0);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(found.wait(5000));
        QVERIFY(!listText(w).contains(QLatin1String("busy")));
    }

    // The device vanishes (its node is gone when the scan opens it) and comes
    // back on the same name.
    void deviceVanishesAndReturns()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyKIVO"));
        StartWindow w;
        w.scanner()->setEnumerator([&] { return QList<PortCandidate>{{link, QStringLiteral("CP2102")}}; });
        QSignalSpy found(w.scanner(), SIGNAL(hw_connected(QString,quint8)));
        QTRY_VERIFY_WITH_TIMEOUT(listText(w).contains(QLatin1String("unplugged while it was being opened")), 5000);
        QCOMPARE(found.count(), 0);

        sim::DeviceSim device;
        QVERIFY(device.start());
        QVERIFY(device.makeLink(link));
        QVERIFY(found.wait(5000));
        QCOMPARE(found.at(0).at(1).value<quint8>(), quint8(0x12));
        QVERIFY(!listText(w).contains(QLatin1String("unplugged")));
    }

    // A port the user may not open: the program run as an unprivileged user
    // says why in its log. (Root may open any port, so the program runs as
    // "nobody" here.)
    void portWithoutPermission()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the program as another user");
        const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups")};
        // The build may lie where another user cannot reach it (a home folder).
        if (QProcess::execute(QStringLiteral("setpriv"), asNobody + QStringList{QStringLiteral("test"), QStringLiteral("-x"),
                                                                                QStringLiteral(KIVO_ASSISTANT_PROGRAM)})
            != 0)
            QSKIP("the program cannot be run as another user from this folder");
        PtyPair pty;
        QFile::setPermissions(pty.slavePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString log = dir.filePath(QStringLiteral("scan.log"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral("setpriv"), asNobody + QStringList{QStringLiteral(KIVO_ASSISTANT_PROGRAM),
                                                                        QStringLiteral("--log"), log,
                                                                        QStringLiteral("--port"), pty.slavePath()});
        QVERIFY(program.waitForStarted(10000));
        const auto logText = [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QLatin1String("cannot open (PermissionDenied)")), 10000);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // The texts under a port, one per problem.
    void problemTexts_data()
    {
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("text");
        QTest::newRow("permission") << int(ConnectSerial::PermissionDenied)
                                    << "no permission: join the dialout group, or install the udev rule";
        QTest::newRow("busy") << int(ConnectSerial::Busy) << "busy: another program holds it (ModemManager?)";
        QTest::newRow("vanished") << int(ConnectSerial::Vanished) << "unplugged while it was being opened";
        QTest::newRow("other") << int(ConnectSerial::OtherProblem) << "cannot be opened: Input/output error";
    }
    void problemTexts()
    {
        QFETCH(int, problem);
        QFETCH(QString, text);
        StartWindow w;
        w.scanner()->setEnumerator([] { return QList<PortCandidate>{}; });
        w.serial_list_slot(2, {QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")},
                           {QStringLiteral("CP2102"), QStringLiteral("CP2104")});
        w.port_problem_slot(QStringLiteral("ttyUSB1"), problem, QStringLiteral("Input/output error"));
        QCOMPARE(listText(w), QStringLiteral("Devices found as below: \r\n\nttyUSB0(CP2102)\r\nttyUSB1(CP2104)\r\n   \u21B3 ")
                                  + text + QStringLiteral("\r\n"));
        w.port_problem_slot(QStringLiteral("ttyUSB1"), ConnectSerial::NoProblem, QString());
        QCOMPARE(listText(w), QStringLiteral("Devices found as below: \r\n\nttyUSB0(CP2102)\r\nttyUSB1(CP2104)\r\n"));
    }
};

QTEST_MAIN(TestPortProblems)
#include "tst_portproblems.moc"
