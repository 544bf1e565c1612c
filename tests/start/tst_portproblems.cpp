// A port the scan cannot open is explained in the start window while the scan
// goes on: a port another program holds, a device that vanishes and returns,
// a port the user may not open, a port that does not exist. The list stays
// readable however many ports it holds, in both languages, and says what
// helps on Linux when nothing is found for a while.

#include "connectserial.h"
#include "devicesim.h"
#include "faketimers.h"
#include "linkstate.h"
#include "ptypair.h"
#include "startup.h"
#include "startwindow.h"
#include "testclock.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

namespace {
QString listText(StartWindow &w) { return w.findChild<QLabel *>(QStringLiteral("label_serial"))->text(); }
QString infoText(StartWindow &w) { return w.findChild<QLabel *>(QStringLiteral("label_info"))->text(); }

// The program's language and look for as long as it lives: "en" or "zh".
class Language
{
public:
    explicit Language(const QString &code)
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        kivo::applyLook(*app, kivo::installLanguage(*app, translator_, code == QLatin1String("zh")
                                                                           ? QStringLiteral("zh_CN")
                                                                           : QStringLiteral("en_US")));
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&translator_);
        qApp->setStyleSheet(QString());
    }

private:
    QTranslator translator_;
};

// Lays the label's text out as the label does (its font, its width, words
// wrapped) and returns a complaint for each line that does not fit its width,
// or "" when every line fits.
QString linesCutHorizontally(const QLabel *label)
{
    const int width = label->contentsRect().width();
    QString complaints;
    for (const QString &paragraph : label->text().split(QRegularExpression(QStringLiteral("\r?\n")))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.naturalTextWidth() > width)
                complaints += QStringLiteral("\"%1\" is %2 px wide, the list %3 px; ")
                                  .arg(paragraph.mid(line.textStart(), line.textLength()))
                                  .arg(line.naturalTextWidth())
                                  .arg(width);
        }
        layout.endLayout();
    }
    return complaints;
}
} // namespace

class TestPortProblems : public QObject
{
    Q_OBJECT
private slots:
    void init() { kivo::portScanning = true; }

    void classification_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("problem");
        QTest::newRow("listed, node gone") << false << true << int(QSerialPort::DeviceNotFoundError)
                                           << int(ConnectSerial::Vanished);
        QTest::newRow("listed, node gone, other error") << false << true << int(QSerialPort::OpenError)
                                                        << int(ConnectSerial::Vanished);
        QTest::newRow("listed, not found though present") << true << true << int(QSerialPort::DeviceNotFoundError)
                                                           << int(ConnectSerial::Vanished);
        QTest::newRow("never listed, no such node") << false << false << int(QSerialPort::DeviceNotFoundError)
                                                    << int(ConnectSerial::NotFound);
        QTest::newRow("never listed, no such node, other error") << false << false << int(QSerialPort::OpenError)
                                                                 << int(ConnectSerial::NotFound);
        QTest::newRow("refused though the user may open it") << true << true << int(QSerialPort::PermissionError)
                                                             << int(ConnectSerial::Busy);
        QTest::newRow("never listed, refused") << true << false << int(QSerialPort::PermissionError)
                                               << int(ConnectSerial::Busy);
        QTest::newRow("anything else") << true << true << int(QSerialPort::OpenError) << int(ConnectSerial::OtherProblem);
        QTest::newRow("never listed, no serial port") << true << false << int(QSerialPort::UnsupportedOperationError)
                                                      << int(ConnectSerial::OtherProblem);
    }
    void classification()
    {
        QFETCH(bool, exists);
        QFETCH(bool, listed);
        QFETCH(int, error);
        QFETCH(int, problem);
        PtyPair pty;
        const QString name = exists ? pty.slavePath() : QStringLiteral("/dev/kivo-gone");
        QCOMPARE(int(ConnectSerial::classifyOpenFailure(name, error, listed)), problem);
    }

    // A port named on the command line that does not exist (a typo): the
    // list says "not found" under it, the bottom bar goes back to the scan
    // instead of staying on "Connecting", and the scan tries again at its
    // 500 ms pace.
    void portThatNeverExisted()
    {
        QTemporaryDir dir;
        const QString typo = dir.filePath(QStringLiteral("ttyUSB9"));
        ConnectSerial::setExtraPorts({typo});
        FakeTimers timers;
        StartWindow w(WindowRoutes(), nullptr, &timers);
        w.scanner()->setEnumerator([] { return QList<PortCandidate>{}; });
        for (int tick = 1; tick <= 3; ++tick) {
            const int scan = timers.live(tick == 1 ? ConnectSerial::kFirstScanMs : ConnectSerial::kRescanMs);
            QVERIFY(scan);
            w.scanner()->onTimer(scan);
            QCOMPARE(listText(w), QStringLiteral("Devices found as below: \r\n\n") + typo
                                      + QStringLiteral("(command line)\r\n   \u21B3 not found\r\n"));
            QCOMPARE(infoText(w), QStringLiteral("Scanning: 1"));
            QCOMPARE(timers.liveIntervals(), QList<int>{ConnectSerial::kRescanMs});
        }
        ConnectSerial::setExtraPorts({});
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

    // The texts under a port, one per problem, in the interface's language;
    // the system's own words (here "Inappropriate ioctl for device") are not
    // shown.
    void problemTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("text");
        QTest::newRow("permission") << "en" << int(ConnectSerial::PermissionDenied)
                                    << "no permission: join the dialout group, or install the udev rule";
        QTest::newRow("busy") << "en" << int(ConnectSerial::Busy) << "busy: another program holds it (ModemManager?)";
        QTest::newRow("vanished") << "en" << int(ConnectSerial::Vanished) << "unplugged while it was being opened";
        QTest::newRow("not found") << "en" << int(ConnectSerial::NotFound) << "not found";
        QTest::newRow("other") << "en" << int(ConnectSerial::OtherProblem) << "cannot be opened as a serial port";
        QTest::newRow("permission, Chinese") << "zh" << int(ConnectSerial::PermissionDenied)
                                             << QString::fromUtf8("无权限：请加入 dialout 组，或安装 udev 规则");
        QTest::newRow("busy, Chinese") << "zh" << int(ConnectSerial::Busy)
                                       << QString::fromUtf8("被占用：另一个程序正在使用该端口（ModemManager？）");
        QTest::newRow("vanished, Chinese") << "zh" << int(ConnectSerial::Vanished)
                                           << QString::fromUtf8("打开时设备已被拔出");
        QTest::newRow("not found, Chinese") << "zh" << int(ConnectSerial::NotFound)
                                            << QString::fromUtf8("找不到该端口");
        QTest::newRow("other, Chinese") << "zh" << int(ConnectSerial::OtherProblem)
                                        << QString::fromUtf8("无法作为串口打开");
    }
    void problemTexts()
    {
        QFETCH(QString, language);
        QFETCH(int, problem);
        QFETCH(QString, text);
        Language lang(language);
        StartWindow w;
        w.scanner()->setEnumerator([] { return QList<PortCandidate>{}; });
        w.serial_list_slot(2, {QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")},
                           {QStringLiteral("CP2102"), QStringLiteral("CP2104")});
        const QString list = listText(w);
        w.port_problem_slot(QStringLiteral("ttyUSB1"), problem, QStringLiteral("Inappropriate ioctl for device"));
        QCOMPARE(listText(w), list + QStringLiteral("   \u21B3 ") + text + QStringLiteral("\r\n"));
        w.port_problem_slot(QStringLiteral("ttyUSB1"), ConnectSerial::NoProblem, QString());
        QCOMPARE(listText(w), list);
    }

    // Four ports, each with a reason under it, in either language: every
    // line is in the list, no line is wider than the list, and the list
    // scrolls far enough to show its last line. The window keeps its size.
    void fourPortsStayReadable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Chinese") << "zh";
    }
    void fourPortsStayReadable()
    {
        QFETCH(QString, language);
        Language lang(language);
        FakeTimers timers;  // no scan meanwhile
        StartWindow w(WindowRoutes(), nullptr, &timers);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QString> names{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB9"};
        w.serial_list_slot(4, names,
                           {"CP2102 USB to UART Bridge Controller", "STM32 Virtual ComPort", "Silicon Labs CP210x",
                            "command line"});
        const int problems[] = {ConnectSerial::PermissionDenied, ConnectSerial::Busy, ConnectSerial::OtherProblem,
                                ConnectSerial::NotFound};
        for (int i = 0; i < 4; ++i)
            w.port_problem_slot(names.at(i), problems[i], QString());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        auto *label = w.findChild<QLabel *>(QStringLiteral("label_serial"));
        for (const QString &name : names)
            QVERIFY(label->text().contains(name));
        QCOMPARE(w.size(), QSize(370, 230));
        const QString cut = linesCutHorizontally(label);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The label is as high as its text needs...
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(label->height()).arg(label->heightForWidth(label->width()))));
        // ... and all of it can be brought into view.
        auto *area = qobject_cast<QScrollArea *>(label->parentWidget() ? label->parentWidget()->parentWidget()->parentWidget() : nullptr);
        const int reachable = area ? area->viewport()->height() + area->verticalScrollBar()->maximum() : label->height();
        QVERIFY2(label->height() <= reachable, qPrintable(QStringLiteral("%1 of %2 px can be shown").arg(reachable).arg(label->height())));
        if (area) {
            QVERIFY(area->verticalScrollBar()->maximum() > 0);  // four ports and reasons need the scroll bar here
            QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
            QVERIFY(label->width() <= area->viewport()->width());
            QVERIFY(area->geometry().bottom() < w.findChild<QWidget *>(QStringLiteral("widget_bottom"))->geometry().top());
            QVERIFY(area->geometry().top() >= w.findChild<QWidget *>(QStringLiteral("widget_title"))->geometry().bottom());
        }
    }

    // Nothing found for 5 s: what helps on Linux is added below the driver
    // hint, in the interface's language; a list with ports takes it away,
    // and the wait starts again.
    void linuxHintAfterAWhile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hint");
        QTest::newRow("English") << "en"
                                 << "\nOn Linux:\r\n - join the dialout group, or install the package's udev rule\r\n"
                                    " - stop ModemManager, which may hold the port\r\n"
                                    " - name the port: --port /dev/ttyUSB0\r\n";
        QTest::newRow("Chinese") << "zh"
                                 << QString::fromUtf8("\n在 Linux 上：\r\n - 加入 dialout 组，或安装软件包中的 udev 规则\r\n"
                                                      " - 停止可能占用端口的 ModemManager\r\n"
                                                      " - 指定端口：--port /dev/ttyUSB0\r\n");
    }
    void linuxHintAfterAWhile()
    {
#ifndef Q_OS_LINUX
        QSKIP("a hint for Linux");
#endif
        QFETCH(QString, language);
        QFETCH(QString, hint);
        Language lang(language);
        TestClock clock;
        FakeTimers timers;
        StartWindow w(WindowRoutes(), nullptr, &timers);
        w.setClock(clock.fn());
        w.serial_list_slot(0, {}, {});
        const QString driverHint = listText(w);
        QVERIFY(driverHint.endsWith(QStringLiteral("\r\n")));
        clock.advance(StartWindow::kLinuxHintAfterMs - 1);
        w.serial_list_slot(0, {}, {});
        QCOMPARE(listText(w), driverHint);
        clock.advance(1);
        w.serial_list_slot(0, {}, {});
        QCOMPARE(listText(w), driverHint + hint);

        w.serial_list_slot(1, {QStringLiteral("ttyUSB0")}, {QStringLiteral("CP2102")});
        QVERIFY(!listText(w).contains(QLatin1String("ModemManager")));
        w.serial_list_slot(0, {}, {});
        clock.advance(StartWindow::kLinuxHintAfterMs - 1);
        w.serial_list_slot(0, {}, {});
        QCOMPARE(listText(w), driverHint);
        clock.advance(1);
        w.serial_list_slot(0, {}, {});
        QCOMPARE(listText(w), driverHint + hint);
    }
};

QTEST_MAIN(TestPortProblems)
#include "tst_portproblems.moc"
