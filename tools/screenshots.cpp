// kivo-screenshots DIR: saves a picture of every window of the program, in
// English and in Chinese, filled as a user sees it. The consoles talk to the
// device simulator, so what they show is what a real session shows.

#include "appglobals.h"
#include "autoturnwindow.h"
#include "autoturnsession.h"
#include "backupdialogs.h"
#include "bootwindow.h"
#include "updateconfig.h"
#include "updateserver.h"
#include "devicesim.h"
#include "linkstate.h"
#include "paramwindow.h"
#include "plotwindow.h"
#include "settingstransfer.h"
#include "startup.h"
#include "startwindow.h"
#include "connectserial.h"
#include "eventwait.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// Every picture passes through here. Events run for 50 ms first so pending layout and repaints
// reach the grab. Then only the widget, not the screen, is rendered to DIR/NAME.png. The outcome
// is printed either way and returned so callers can AND it into their own result.
bool save(QWidget *w, const QString &dir, const QString &name)
{
    kivo::waitProcessingEvents(50);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// Builds two fresh StartWindows, each with its port enumerator replaced so the list it sees is
// fixed rather than read from the system.
bool shootStartWindow(const QString &dir, const QString &lang)
{
    bool ok = true;
    // No port at all: the scanner keeps looking and says so.
    {
        StartWindow w;
        // An enumerator that returns an empty list leaves the scanner with nothing to offer, which
        // gives the no-device picture.
        w.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
        w.show();
        kivo::waitProcessingEvents(200);
        ok &= save(&w, dir, QStringLiteral("start-no-device-") + lang);
    }
    // Two candidate ports, scanning.
    {
        StartWindow w;
        w.scanner()->setEnumerator([] {
            return QList<PortCandidate>{{QStringLiteral("ttyUSB0"), QStringLiteral("CP2102 USB to UART Bridge Controller")},
                                        {QStringLiteral("ttyACM0"), QStringLiteral("STMicroelectronics Virtual COM Port")}};
        });
        w.show();
        kivo::waitProcessingEvents(30);
        // The window's state slot is called directly, first to show a scan in progress, then with
        // a port name for the device-list picture.
        w.connect_state_slot(QStringLiteral("Start_Scan"), QStringLiteral("1"));
        ok &= save(&w, dir, QStringLiteral("start-scanning-") + lang);
        w.connect_state_slot(QStringLiteral("Connect_Port"), QStringLiteral("ttyACM0"));
        ok &= save(&w, dir, QStringLiteral("start-device-list-") + lang);
        w.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
    }
    return ok;
}

bool shootParamWindow(const QString &dir, const QString &lang)
{
    sim::SimConfig cfg;
    cfg.monitorHz = 20;
    sim::DeviceSim device(cfg);
    if (!device.start())
        return false;
    device.setInfo(2, 5, 87, 1002003);
    ParamWindow w(device.portPath(), 0x12);
    w.show();
    kivo::waitProcessingEvents(1800);  // the console's own one-second wait, the block, a few records
    // The info record is sent once the console is up, and the next 300 ms let it arrive and be
    // displayed before any page is grabbed.
    device.sendInfoRecord();
    kivo::waitProcessingEvents(300);
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // names[] is indexed by tab position, so its order must match the window's pages.
    const char *names[] = {"gimbal", "control", "calibration", "info"};
    bool ok = true;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        ok &= save(&w, dir, QStringLiteral("console-%1-%2").arg(QLatin1String(names[i]), lang));
    }
    // The help pane explaining a group: the pointer enters it as a user's would.
    const struct { int page; const char *control; const char *name; } helpShots[] = {
        {0, "groupBox_power", "console-help-power-"},
        {2, "groupBox_simple_gyro_cal", "console-help-gyro-cal-"},
        {1, "groupBox_follow_speed_toggle_presets", "console-help-follow-speed-"},
    };
    // For each shot the page is switched first so the control is on screen. A synthetic Enter
    // event makes the window show its help pane as a hovering pointer would. Leave is sent after
    // the grab so the next shot starts clean. A control that is not found is skipped without
    // affecting ok.
    for (const auto &shot : helpShots) {
        tabs->setCurrentIndex(shot.page);
        QWidget *control = w.findChild<QWidget *>(QLatin1String(shot.control));
        if (!control)
            continue;
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(control, &enter);
        ok &= save(&w, dir, QLatin1String(shot.name) + lang);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(control, &leave);
    }
    tabs->setCurrentIndex(0);
    w.close();
    return ok;
}

bool shootBootWindow(const QString &dir, const QString &lang)
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.loaderType = 0x21;
    cfg.loaderModules = 0x1A;  // camera, pitch, roll answer; IMU and yaw do not
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    server.setDemo(true);
    // Both the simulator and a local update server must be running. If either fails, the function
    // returns false and takes no picture.
    if (!device.start() || !server.listen())
        return false;
    // The override is set only around the constructor, so the window is built against the local
    // server and the global setting is empty again for whatever comes next.
    boot::setUpdateServerOverride(server.baseUrl());
    BootWindow w(device.portPath(), QStringLiteral("KIVO"), 1);
    boot::setUpdateServerOverride(QString());
    w.show();
    auto *upgrade = w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"));
    // Polls up to 100 times at 50 ms, about five seconds, for the upgrade button to become
    // enabled. The ready picture is taken even if it never does.
    for (int i = 0; i < 100 && !upgrade->isEnabled(); ++i)
        kivo::waitProcessingEvents(50);
    bool ok = save(&w, dir, QStringLiteral("upgrade-ready-") + lang);
    // The 1.5 s wait after the click catches the transfer partway through for the progress
    // picture.
    upgrade->click();
    kivo::waitProcessingEvents(1500);
    ok &= save(&w, dir, QStringLiteral("upgrade-progress-") + lang);
    return ok;
}

bool shootAutoturnWindow(const QString &dir, const QString &lang)
{
    // A second-generation Zen, and an Orb for its own layout.
    bool ok = true;
    // Each pass creates its own simulator and window, and both are destroyed at the end of the
    // iteration before the next type starts.
    for (const quint8 type : {quint8(0x21), quint8(0x51)}) {
        sim::SimConfig cfg;
        cfg.personality = sim::Personality::Gen2Gimbal;
        cfg.typeCode = type;
        cfg.monitorHz = 20;
        sim::DeviceSim device(cfg);
        if (!device.start())
            return false;
        AutoturnWindow w(device.portPath(), type);
        w.show();
        kivo::waitProcessingEvents(2000);  // the one-second wait, the block, live data, a refresh
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        const char *names[] = {"gimbal", "ctrl", "pid", "calibration", "info"};
        const QString model = type == 0x21 ? QStringLiteral("zen") : QStringLiteral("orb");
        for (int i = 0; i < tabs->count(); ++i) {
            if (type == 0x51 && i != 1 && i != 3)
                continue;  // the Orb differs on the Ctrl and Calibration pages only
            tabs->setCurrentIndex(i);
            // Each page switch gets 600 ms so the page's own reads and repaints finish before the
            // grab.
            kivo::waitProcessingEvents(600);
            ok &= save(&w, dir, QStringLiteral("console2-%1-%2-%3").arg(model, QLatin1String(names[i]), lang));
        }
        w.close();
    }
    return ok;
}

// A tuned second-generation Zen is backed up, set to its defaults, and the
// backup opened for restoring: the comparison a user sees before Apply, and
// the same table after Apply has put every value back.
bool shootRestoreComparison(const QString &dir, const QString &lang)
{
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::Gen2Gimbal;
    cfg.typeCode = 0x21;
    cfg.tuned = true;
    cfg.monitorHz = 20;
    sim::DeviceSim device(cfg);
    if (!device.start())
        return false;
    AutoturnWindow w(device.portPath(), 0x21);
    w.show();
    kivo::waitProcessingEvents(2000);
    kivo::DeviceSession &session = *w.session();
    // The tuned values are backed up to JSON and parsed straight back. The parsed backup becomes
    // the file side of the comparison.
    const QByteArray json = kivo::SettingsTransfer::backup(session, nullptr);
    const params::BackupReadResult file = kivo::SettingsTransfer::readFile(session, json);
    if (!file.ok())
        return false;
    // Defaults are restored, then the block is read again after 1.5 s so the device side shows
    // defaults against the tuned backup.
    session.restoreDefaults();
    kivo::waitProcessingEvents(1500);
    const kivo::SettingsTransfer::Outcome read = kivo::SettingsTransfer::readBlock(session);
    if (!read.ok())
        return false;
    kivo::ComparisonDialog dialog(session.modelTable(), QCoreApplication::translate("kivo::BackupDialogs", "Device"),
                                  read.block, read.deviceLength, QStringLiteral("Zen-2026-12-13-0930.json"),
                                  file.backup, &session, &w);
    dialog.resize(760, 520);
    dialog.show();
    bool ok = save(&dialog, dir, QStringLiteral("restore-comparison-") + lang);
    // apply() is called directly, so the second picture shows the same table after every value has
    // been written back.
    dialog.apply();
    ok &= save(&dialog, dir, QStringLiteral("restore-applied-") + lang);
    dialog.close();
    w.close();
    return ok;
}

// The live plot of either generation after a few seconds of live data.
bool shootPlotWindow(const QString &dir, const QString &lang)
{
    bool ok = true;
    for (const bool second : {false, true}) {
        sim::SimConfig cfg;
        if (second) {
            cfg.personality = sim::Personality::Gen2Gimbal;
            cfg.typeCode = 0x21;
        }
        cfg.monitorHz = 50;
        sim::DeviceSim device(cfg);
        if (!device.start())
            return false;
        // The unique_ptr holds either console type through ChromeWindow so show and close are
        // shared. The session pointer comes from whichever window was built.
        std::unique_ptr<ChromeWindow> console;
        kivo::DeviceSession *session = nullptr;
        if (second) {
            auto *w = new AutoturnWindow(device.portPath(), 0x21);
            session = w->session();
            console.reset(w);
        } else {
            auto *w = new ParamWindow(device.portPath(), 0x12);
            session = w->session();
            console.reset(w);
        }
        console->show();
        kivo::waitProcessingEvents(2000);
        // The plot reads from the console's session. It is declared after the console, so it is
        // destroyed first and never outlives that session.
        PlotWindow plot(session);
        plot.resize(1000, 760);
        plot.show();
        // The list of curves scrolled to the angles that start checked.
        auto *scroll = plot.findChild<QScrollArea *>(QStringLiteral("scrollArea_choices"));
        // Only the first checked box is used: its row is scrolled into view. Without the scroll
        // area nothing scrolls.
        for (QCheckBox *box : plot.findChildren<QCheckBox *>()) {
            if (box->isChecked() && scroll) {
                scroll->ensureWidgetVisible(box->parentWidget(), 0, 0);
                break;
            }
        }
        // Twelve seconds at 50 Hz is about 600 samples per curve before the grab.
        kivo::waitProcessingEvents(12000);
        ok &= save(&plot, dir, QStringLiteral("plot-%1-%2").arg(second ? QStringLiteral("gen2") : QStringLiteral("gen1"), lang));
        plot.close();
        console->close();
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // With no argument, pictures go to ./screenshots, created if missing.
    const QString dir = args.size() > 1 ? args.at(1) : QStringLiteral("screenshots");
    QDir().mkpath(dir);
    // Meta types are registered once, before any window starts a worker that sends queued signals.
    kivo::registerMetaTypes();
    bool ok = true;
    // The full set is shot once per locale. Each pass installs its own translator and removes it
    // at the end so the next language does not stack on it.
    for (const QString &locale : {QStringLiteral("en_US"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        const QString lang = kivo::installLanguage(app, translator, locale);
        kivo::applyLook(app, lang);
        // Port scanning is switched on only for the start window and off again before the consoles
        // open.
        kivo::portScanning = true;
        ok &= shootStartWindow(dir, lang);
        kivo::portScanning = false;
        ok &= shootParamWindow(dir, lang);
        ok &= shootBootWindow(dir, lang);
        ok &= shootAutoturnWindow(dir, lang);
        ok &= shootRestoreComparison(dir, lang);
        ok &= shootPlotWindow(dir, lang);
        QCoreApplication::removeTranslator(&translator);
    }
    // The exit code is 1 if any setup step or any save failed, even though the other pictures were
    // still taken.
    return ok ? 0 : 1;
}
