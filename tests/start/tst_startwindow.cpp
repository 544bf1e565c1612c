// The start window under the offscreen platform: the device list, the
// progress line, the routing table, the upgrade-channel box, dragging, and the
// close button ending the application.

#include "connectserial.h"
#include "devicesim.h"
#include "linkstate.h"
#include "startwindow.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {
// Routes that record what the start window asked for.
struct RouteLog {
    // One line per route call, in call order; the tests compare it with exact lists, so the format
    // matters. The code is written in lowercase hex without padding or prefix, so 0x41 becomes
    // "gen1 COM4 41".
    QStringList calls;
    // Holds every widget make() created; the destructor deletes them all, and the routing test
    // checks the first one for visibility.
    QList<QWidget *> windows;
    // With withBoot false the bootLoader route stays empty, so a test can see how the start window
    // reacts to a missing boot-loader window. The lambdas capture this, so each test declares the
    // RouteLog before the StartWindow; the window is then destroyed first.
    WindowRoutes routes(bool withBoot = true)
    {
        WindowRoutes r;
        r.firstGeneration = [this](const QString &port, quint8 code) {
            calls << QStringLiteral("gen1 %1 %2").arg(port).arg(code, 0, 16);
            return make();
        };
        r.secondGeneration = [this](const QString &port, quint8 code) {
            calls << QStringLiteral("gen2 %1 %2").arg(port).arg(code, 0, 16);
            return make();
        };
        if (withBoot)
            r.bootLoader = [this](const QString &port, const QString &type, int channel) {
                // The two strings fill %1 and %2 and the channel fills %3, so port COM6, type KIVO
                // and channel 1 give "boot COM6 KIVO 1".
                calls << QStringLiteral("boot %1 %2 %3").arg(port, type).arg(channel);
                return make();
            };
        return r;
    }
    // Returns a new parentless widget; the start window is expected to show it.
    QWidget *make()
    {
        auto *w = new QWidget;
        windows << w;
        return w;
    }
    ~RouteLog() { qDeleteAll(windows); }
};

// Finds the child QLabel by object name, or nullptr when there is none; callers dereference the
// result directly.
QLabel *label(StartWindow &w, const char *name) { return w.findChild<QLabel *>(QLatin1String(name)); }

// Clicks the button with this text on the modal box once it is up, after
// noting whether any window had been asked for by then.
void answerChannelBox(const QString &buttonText, RouteLog &log, bool &askedBefore, bool &checked)
{
    // The timer is armed before the call that opens the box, because the box runs its own event
    // loop and blocks that call; the timer fires inside that loop while the caller's frame, and so
    // the captured references, are still alive.
    QTimer::singleShot(50, [&, buttonText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failing QVERIFY here returns only from the lambda, so the later checks are skipped and
        // the test is marked failed.
        QVERIFY(box);
        // A route called before the box is answered would leave a call in the log; the test
        // expects false, meaning the channel is asked for before any window is requested.
        askedBefore = !log.calls.isEmpty();
        QCOMPARE(box->text(), QStringLiteral("Select upgrade version"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        // With no escape button the box cannot be dismissed without choosing a channel.
        QVERIFY(!box->escapeButton());
        QVERIFY(!(box->windowFlags() & Qt::WindowContextHelpButtonHint));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == buttonText) {
                QTest::mouseClick(b, Qt::LeftButton);
                checked = true;
            }
    });
}
} // namespace

class TestStartWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function: it sets the scanning flag back to true and clears the extra
    // ports that findsSimulatedGimbal sets, so no test inherits another's port setup.
    void init()
    {
        kivo::portScanning = true;
        ConnectSerial::setExtraPorts({});
    }

    void formMatchesTheLayout()
    {
        StartWindow w;
        // Minimum, maximum and current size are all 370x230, so the window cannot be resized.
        QCOMPARE(w.size(), QSize(370, 230));
        QCOMPARE(w.minimumSize(), QSize(370, 230));
        QCOMPARE(w.maximumSize(), QSize(370, 230));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.windowTitle(), QStringLiteral("KIVO Assistant"));
        const struct {
            const char *name;
            QRect geometry;
        } widgets[] = {{"widget_title", {0, 0, 370, 30}},   {"label_kivo_ico", {0, 0, 30, 30}},
                       {"label_software_name", {35, 0, 170, 30}}, {"pushButton_min", {290, 0, 40, 29}},
                       {"pushButton_close", {330, 0, 40, 29}},     {"scrollArea_serial", {0, 36, 370, 160}},
                       {"widget_bottom", {0, 200, 370, 30}},      {"label_info", {0, 0, 370, 30}}};
        for (const auto &e : widgets) {
            auto *widget = w.findChild<QWidget *>(QLatin1String(e.name));
            // A missing child fails with its object name in the message, before geometry() would
            // dereference null.
            QVERIFY2(widget, e.name);
            QCOMPARE(widget->geometry(), e.geometry);
        }
        QCOMPARE(label(w, "label_software_name")->text(), QStringLiteral("KIVO Assistant"));
        QVERIFY(!label(w, "label_kivo_ico")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(w.findChild<QPushButton *>("pushButton_close")->isFlat());
        // The device list is empty until the first enumeration result arrives.
        QCOMPARE(label(w, "label_serial")->text(), QString());
        // The device list scrolls inside its area.
        QVERIFY(w.findChild<QWidget *>("scrollArea_serial")->isAncestorOf(label(w, "label_serial")));
    }

    void deviceList()
    {
        StartWindow w;
        // A count of zero with empty lists shows the driver hint instead of a device list.
        w.serial_list_slot(0, {}, {});
        QCOMPARE(label(w, "label_serial")->text(),
                 QStringLiteral("   No KIVO device found!\r\n\nPlease make sure the driver has been installed.\r\n"));
        // A later enumeration with candidates replaces the hint.
        w.serial_list_slot(2, {"COM3", "COM7"}, {"CP2102 USB to UART Bridge Controller", "STM"});
        // Descriptions are cut to their first 20 characters: "CP2102 USB to UART Bridge
        // Controller" is shown as "CP2102 USB to UART B", while "STM" stays whole.
        QCOMPARE(label(w, "label_serial")->text(),
                 QStringLiteral("Devices found as below: \r\n\nCOM3(CP2102 USB to UART B)\r\nCOM7(STM)\r\n"));
    }

    void progressLine_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("text");
        // The shown scan number behaves like info / 100 + 1 in integer division: 1 and 99 give 1,
        // 100 gives 2, 250 gives 3.
        QTest::newRow("first scan") << "Start_Scan" << "1" << "Scanning: 1";
        QTest::newRow("scan 99") << "Start_Scan" << "99" << "Scanning: 1";
        QTest::newRow("scan 100") << "Start_Scan" << "100" << "Scanning: 2";
        QTest::newRow("scan 250") << "Start_Scan" << "250" << "Scanning: 3";
        QTest::newRow("connecting") << "Connect_Port" << "COM5" << "Connecting COM5";
        // An unrecognised state leaves label_info as the Connect_Port call before it set it.
        QTest::newRow("other state keeps the text") << "Something" << "x" << "Connecting COM9";
    }
    void progressLine()
    {
        QFETCH(QString, state);
        QFETCH(QString, info);
        QFETCH(QString, text);
        StartWindow w;
        // Sets a known text first, so the last row can show that an unknown state changes nothing.
        w.connect_state_slot(QStringLiteral("Connect_Port"), QStringLiteral("COM9"));
        w.connect_state_slot(state, info);
        QCOMPARE(label(w, "label_info")->text(), text);
    }

    void chineseTexts()
    {
        QTranslator tr;
        // Loads zh.qm from the resources; while it is installed, every tr() lookup, including the
        // start window's, returns Chinese text.
        QVERIFY(tr.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")));
        QCoreApplication::installTranslator(&tr);
        StartWindow w;
        w.serial_list_slot(0, {}, {});
        QCOMPARE(label(w, "label_serial")->text(),
                 QString::fromUtf8("   没有连接KIVO设备!\r\n\n   请确保驱动已经安装。\r\n"));
        w.serial_list_slot(1, {"COM3"}, {"CP2102"});
        QCOMPARE(label(w, "label_serial")->text(), QString::fromUtf8("找到如下KIVO设备:\r\n\nCOM3(CP2102)\r\n"));
        w.connect_state_slot(QStringLiteral("Start_Scan"), QStringLiteral("5"));
        QCOMPARE(label(w, "label_info")->text(), QString::fromUtf8("正在扫描: 1"));
        w.connect_state_slot(QStringLiteral("Connect_Port"), QStringLiteral("COM3"));
        QCOMPARE(label(w, "label_info")->text(), QString::fromUtf8("正在连接 COM3"));
        // The channel box strings are checked through QObject::tr alone, without opening the box.
        QCOMPARE(QObject::tr("Select upgrade version"), QString::fromUtf8("选择升级版本"));
        QCOMPARE(QObject::tr("Stable"), QString::fromUtf8("稳定版"));
        QCOMPARE(QObject::tr("Development"), QString::fromUtf8("开发版"));
        // The translator is removed so that later tests, which compare English texts, are not
        // affected.
        QCoreApplication::removeTranslator(&tr);
    }

    void routing_data()
    {
        QTest::addColumn<bool>("secondGeneration");
        QTest::addColumn<int>("response");
        QTest::addColumn<QString>("call");
        // All seven first-generation codes go to the first-generation route. Only 0x12, 0x21 and
        // 0x51 are accepted on the second-generation path, and 0x31 there is rejected.
        for (int code : {0x12, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71})
            QTest::addRow("first generation 0x%02x", code) << false << code
                                                           << QStringLiteral("gen1 COM4 %1").arg(code, 0, 16);
        for (int code : {0x12, 0x21, 0x51})
            QTest::addRow("second generation 0x%02x", code) << true << code
                                                            << QStringLiteral("gen2 COM4 %1").arg(code, 0, 16);
        // An unknown code calls no route, yet the start window still hides.
        QTest::newRow("unknown response closes") << false << 0x13 << QString();
        QTest::newRow("unknown second-generation type closes") << true << 0x31 << QString();
    }
    void routing()
    {
        QFETCH(bool, secondGeneration);
        QFETCH(int, response);
        QFETCH(QString, call);
        RouteLog log;
        StartWindow w(log.routes());
        // The window is shown first so that the final !isVisible() proves it was closed and was
        // not merely never shown.
        w.show();
        if (secondGeneration)
            w.Fern2017_connected(QStringLiteral("COM4"), quint8(response));
        else
            w.hw_connected(QStringLiteral("COM4"), quint8(response));
        QCOMPARE(log.calls, call.isEmpty() ? QStringList() : QStringList{call});
        if (!call.isEmpty())
            QVERIFY(log.windows.at(0)->isVisible());
        QVERIFY(!w.isVisible());
    }

    void bootLoaderAsksForChannelFirst_data()
    {
        QTest::addColumn<int>("response");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        // The response code picks the type string: 0xB1 gives KIVO, 0xC1 gives Dovad and 0x11
        // gives KIVO_Old. Stable maps to channel 1 and Development to channel 0.
        QTest::newRow("current loader, stable") << 0xB1 << "Stable" << "boot COM6 KIVO 1";
        QTest::newRow("hand controller, development") << 0xC1 << "Development" << "boot COM6 Dovad 0";
        QTest::newRow("old loader, stable") << 0x11 << "Stable" << "boot COM6 KIVO_Old 1";
    }
    void bootLoaderAsksForChannelFirst()
    {
        QFETCH(int, response);
        QFETCH(QString, button);
        QFETCH(QString, call);
        RouteLog log;
        StartWindow w(log.routes());
        w.show();
        // askedBefore starts true, so the test fails unless the timer actually ran and found the
        // log still empty.
        bool askedBefore = true, clicked = false;
        answerChannelBox(button, log, askedBefore, clicked);
        // The call blocks in the box's event loop until the timer clicks the button.
        w.hw_connected(QStringLiteral("COM6"), quint8(response));
        QVERIFY(clicked);
        QVERIFY(!askedBefore);
        QCOMPARE(log.calls, QStringList{call});
        QVERIFY(!w.isVisible());
    }

    void missingWindowIsReportedAndStartWindowStays()
    {
        RouteLog log;
        // No answerer is armed here, so the test also expects that a missing boot route raises no
        // blocking channel box. Instead the window stays up and label_info names the missing
        // window and the port.
        StartWindow w(log.routes(false));
        w.show();
        w.hw_connected(QStringLiteral("ttyUSB0"), 0xB1);
        QVERIFY(w.isVisible());
        QVERIFY(label(w, "label_info")->text().contains(QLatin1String("KIVO boot loader")));
        QVERIFY(label(w, "label_info")->text().contains(QLatin1String("ttyUSB0")));
    }

    void draggingMovesTheWindow()
    {
        StartWindow w;
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        // (60, 15) lies within the 30-pixel-high title strip.
        const QPoint grab(60, 15);
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, grab);
        const QPoint to = grab + QPoint(40, 25);
        // Built by hand with buttons set to LeftButton, so the window sees a move made while the
        // button is held.
        QMouseEvent move(QEvent::MouseMove, to, w.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QVERIFY(move.isAccepted());
        // The window moves by the same offset as the cursor, (40, 25).
        QCOMPARE(w.pos(), start + QPoint(40, 25));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
        // After the release a move without buttons does nothing.
        QMouseEvent idle(QEvent::MouseMove, to + QPoint(30, 30), w.mapToGlobal(to + QPoint(30, 30)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &idle);
        QCOMPARE(w.pos(), start + QPoint(40, 25));
    }

    void minimiseButtonMinimises()
    {
        StartWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.findChild<QPushButton *>("pushButton_min"), Qt::LeftButton);
        // QTRY polls, since the platform may apply the minimised state after the click returns.
        QTRY_VERIFY(w.windowState() & Qt::WindowMinimized);
    }

    void closeButtonEndsTheApplicationDuringAScan()
    {
        sim::SimConfig cfg;
        cfg.silent = true;  // keeps the scan going
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        StartWindow w;
        // The only candidate is the simulator's port. The simulator stays silent, so the scan
        // keeps running when the close button is clicked.
        w.scanner()->setEnumerator([&] { return QList<PortCandidate>{{device.portPath(), QStringLiteral("CP2102")}}; });
        w.show();
        // The click lands 300 ms into the scan, from inside the exec() loop started below.
        QTimer::singleShot(300, [&] {
            QTest::mouseClick(w.findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If close never ends the event loop, the guard quits it with 99 after 10 s, so the
        // comparison fails instead of hanging the run.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        // exec() returns 0 only when the close button quit the application loop with code 0.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(w.scanner()->scanCount() >= 1);
    }

    // The whole way with the simulator: the scan finds the gimbal on the port
    // and the start window hands it on.
    void findsSimulatedGimbal()
    {
        sim::SimConfig cfg;
        // The simulated type code is the response the route receives, which is why the logged call
        // ends in " 41".
        cfg.typeCode = 0x41;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        // The enumerator below returns nothing, so the scan reaches the simulator only through
        // this extra port.
        ConnectSerial::setExtraPorts({device.portPath()});
        RouteLog log;
        StartWindow w(log.routes());
        w.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
        w.show();
        // Waits up to 3 s for exactly one route call from the real scan.
        QTRY_COMPARE_WITH_TIMEOUT(log.calls.size(), 1, 3000);
        QVERIFY(log.calls.at(0).startsWith(QLatin1String("gen1 ")));
        QVERIFY(log.calls.at(0).endsWith(QLatin1String(" 41")));
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestStartWindow)
#include "tst_startwindow.moc"
