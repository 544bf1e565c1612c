// The upgrade window offscreen: its status line and progress for each report,
// the module lines, the captions, the warning boxes and the close question;
// and one whole upgrade clicked through against the simulated loader and
// server.

#include "bootloader.h"
#include "bootmessages.h"
#include "bootwindow.h"
#include "bootworker.h"
#include "devicesim.h"
#include "firmwareimage.h"
#include "modalanswer.h"
#include "ptypair.h"
#include "updateconfig.h"
#include "updateserver.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

// The windows below talk to a loader that opens but says nothing (within the
// few seconds a test takes): the status line and the boxes are driven by hand.
namespace {
const QString kNoPort = QStringLiteral("/dev/no-such-port-kivo");

// Reads the release-note pane and splits it at each newline, so module lines and notes can be
// compared one by one; an empty pane gives a list holding one empty string, not an empty list.
QStringList lines(BootWindow &w)
{
    return w.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_release_note"))->toPlainText().split(QLatin1Char('\n'));
}
} // namespace

// Each slot builds its own window, mostly on a pseudo-terminal that nobody answers, and drives the
// window's report slot and buttons directly. Qt Test runs the private slots in the order declared,
// feeding each slot from the rows of the `_data` slot with the same name before it.
class TestBootWindow : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void statusLine_data();
    void statusLine();
    void moduleLines();
    void dovadCaption();
    void versionText_data();
    void versionText();
    void warningBoxes_data();
    void warningBoxes();
    void closeQuestionCancel();
    void portThatDoesNotOpenIsReported();
    void everyBoxIsTranslated();
    void wholeUpgradeClickedOnce();
    void closingDuringTheTransfer_data();
    void closingDuringTheTransfer();
    void oneBoxAtATime();
    void waitingForTheDevice();
    void serverTextIsPlain();
    void channelIsShown_data();
    void channelIsShown();
};

void TestBootWindow::initialState()
{
    // The pty opens fine but nothing ever writes to it, so the window stays in its starting state
    // for the whole check.
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("Connecting server..."));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"))->isEnabled());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->text(), QStringLiteral("- - -"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_latest_firmware"))->text(), QStringLiteral("- - -"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_software_name"))->text(), QStringLiteral("KIVO Upgrade"));
    // The size is compared exactly, so any change to the form's fixed geometry fails this test.
    QCOMPARE(w.size(), QSize(535, 400));
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 0);
}

// Each row is a sequence of reports delivered in order, then the status text, bar value and
// Upgrade-button state that must remain. For example, "upgrade step keeps the text" goes
// LoadProgress "100" to "Load Success.", UpgradeProgress "0" to "Upgrading..." with the bar at 0,
// and UpgradeProgress "57" moves only the bar to 57.
void TestBootWindow::statusLine_data()
{
    QTest::addColumn<QList<int>>("cmds");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("upgradeEnabled");
    // Only the server-connected report enables Upgrade; no other row ends with the button enabled.
    QTest::newRow("server connected") << QList<int>{ServerConnected} << QStringList{""} << "Connect Success." << 0 << true;
    QTest::newRow("loading") << QList<int>{LoadProgress} << QStringList{"37"} << "Loading Firmware..." << 37 << false;
    QTest::newRow("loaded") << QList<int>{LoadProgress} << QStringList{"100"} << "Load Success." << 100 << false;
    QTest::newRow("upgrading") << QList<int>{LoadProgress, UpgradeProgress} << QStringList{"100", "0"}
                               << "Upgrading..." << 0 << false;
    QTest::newRow("upgrade step keeps the text") << QList<int>{LoadProgress, UpgradeProgress, UpgradeProgress}
                                                 << QStringList{"100", "0", "57"} << "Upgrading..." << 57 << false;
    QTest::newRow("complete") << QList<int>{UpgradeProgress, UpgradeProgress, UpgradeComplete}
                              << QStringList{"0", "100", ""} << "Firmware Upgrade Complete." << 100 << false;
    // A progress text that is no number must leave the bar at 0 rather than fail.
    QTest::newRow("not a number counts as 0") << QList<int>{LoadProgress} << QStringList{"x"} << "Loading Firmware..."
                                              << 0 << false;
    // An error key the window has no box for still turns the status to ERROR, but opens no box and
    // leaves Upgrade enabled as the earlier connect report set it.
    QTest::newRow("unknown key: no box") << QList<int>{ServerConnected, UpgradeError}
                                         << QStringList{"", "Error_Whatever"} << "ERROR" << 0 << true;
}

void TestBootWindow::statusLine()
{
    QFETCH(QList<int>, cmds);
    QFETCH(QStringList, texts);
    QFETCH(QString, status);
    QFETCH(int, progress);
    QFETCH(bool, upgradeEnabled);
    // The answerer exists before any report, so a box opened by any row would be recorded; the
    // check at the end expects none.
    ModalAnswerer answerer;
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    w.show();
    // The two lists must be the same length; each int is cast to the report enum and passed
    // straight to the slot, with no worker thread involved.
    for (int i = 0; i < cmds.size(); ++i)
        w.bootWorker2WinSlot(BootWork2WinCmd(cmds[i]), texts[i]);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), status);
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), progress);
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"))->isEnabled(), upgradeEnabled);
    // The short wait gives a box that opens late a chance to appear before `seen` is checked.
    QTest::qWait(100);
    QVERIFY(answerer.seen.isEmpty());
}

void TestBootWindow::moduleLines()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    w.show();
    // Version 0 leaves the current-firmware label alone. The expected lines match reading the mask
    // 0x13 bit by bit, lowest bit first, in the listed module order: bits 0, 1 and 4 are online.
    w.board_info_show(QStringLiteral("KIVO_Zen"), 0, 0x13);
    w.release_note_show(QStringLiteral("Fixes."));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_kivo"))->text(), QStringLiteral("KIVO_Zen"));
    QCOMPARE(lines(w), (QStringList{"Signal Module : Online", "Camera Module : Online", "Imu    Module : Offline*",
                                    "Pitch  Module : Offline*", "Rol    Module : Online", "Yaw    Module : Offline*",
                                    "***********************", "Fixes."}));
    QVERIFY(w.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_release_note"))->isVisible());
    // A second record replaces the list.
    w.board_info_show(QStringLiteral("KIVO_Zen"), 0, 0x3F);
    // Seven lines are the six modules and the star rule. The earlier note is gone, so a new record
    // rewrites the whole pane rather than only the module lines.
    QCOMPARE(lines(w).size(), 7);
    QCOMPARE(lines(w).at(2), QStringLiteral("Imu    Module : Online"));
}

void TestBootWindow::dovadCaption()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("Dovad"), 0);
    w.board_info_show(QStringLiteral("Thumb_Orb"), 1002003, 0x13);
    w.release_note_show(QStringLiteral("Only the note."));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_kivo"))->text(), QStringLiteral("Dovad"));
    QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_release_note"))->toPlainText(), QStringLiteral("Only the note."));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->text(), QStringLiteral("1.2.3"));
}

// The rows agree with splitting the number into millions, thousands and units: 1002003 gives 1, 2,
// 3, and 1000000 gives 1, 0, 0. Zero keeps the placeholder.
void TestBootWindow::versionText_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.2.3") << quint32(1002003) << "1.2.3";
    QTest::newRow("1.0.0") << quint32(1000000) << "1.0.0";
    QTest::newRow("zero leaves the label") << quint32(0) << "- - -";
}

void TestBootWindow::versionText()
{
    QFETCH(quint32, version);
    QFETCH(QString, text);
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO_Old"), 1);
    w.board_info_show(QStringLiteral("KIVO_Fern2"), version, 0x01);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->text(), text);
    // The newest version is shown exactly as given, even when it is not three numbers.
    w.newest_version_show(QStringLiteral("1.3.0 beta"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_latest_firmware"))->text(), QStringLiteral("1.3.0 beta"));
}

// Each error key must open a box with exactly this title and text. The texts are matched whole, so
// any wording change in the window must be copied here.
void TestBootWindow::warningBoxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("type") << "Error_WrongKivoType" << "Wrong KIVO Type!" << "Wrong KIVO Type.";
    QTest::newRow("version") << "Error_CannotGetVersion" << "Connection Error1" << "Can not connect to the server(1).";
    QTest::newRow("release") << "Error_CannotGetRelease" << "Connection Error2" << "Can not connect to the server(2).";
    QTest::newRow("md5") << "Error_CannotGetMd5" << "Connection Error3" << "Can not connect to the server(3).";
    QTest::newRow("no firmware") << "Error_NoSuchFirmware" << "No Such Firmware"
                                 << "The desired firmware is not accessible.";
    QTest::newRow("digest") << "Error_Md5CheckFail" << "Md5 Checking failure" << "Md5 Checking failure.";
    QTest::newRow("download") << "Error_CannotGetFirmware" << "Connection Error4"
                              << "Can not download the firmware from the server(4).";
    QTest::newRow("too large") << "Error_ImageTooLarge" << "Firmware Too Large"
                               << "The firmware does not fit the upgrade buffer. Nothing was sent to the device.";
    QTest::newRow("damaged") << "Error_ImageDamaged" << "Damaged Firmware"
                             << "The firmware image is damaged. Nothing was sent to the device.";
    QTest::newRow("silent") << "Error_LoaderSilent" << "Device Not Responding"
                            << "The device has not answered for a minute. Power it off and on in its boot loader, "
                               "then run the upgrade again.";
    QTest::newRow("unplugged") << "Error_DeviceDisconnected" << "Device Disconnected"
                               << "The device was disconnected. Plug it in again in its boot loader, start KIVO "
                                  "Assistant again and repeat the upgrade.";
    QTest::newRow("port") << "Error_CannotOpenPort" << "Cannot Open Port"
                          << "The device's port could not be opened. Close any other program that uses it, plug the "
                             "device in again in its boot loader and start KIVO Assistant again.";
}

void TestBootWindow::warningBoxes()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    w.show();
    // The bar is set to 40 first, so the test can show that an error leaves progress where it was.
    w.bootWorker2WinSlot(LoadProgress, QStringLiteral("40"));
    ModalAnswerer answerer;
    // The answer is set before the error, because the slot does not return until its box is
    // answered; without it, the test would hang in the box.
    answerer.answer(QMessageBox::Ok);
    w.bootWorker2WinSlot(UpgradeError, key);  // returns when the box is answered
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].title, title);
    QCOMPARE(answerer.seen[0].text, text);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("ERROR"));
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 40);
}

void TestBootWindow::closeQuestionCancel()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    w.show();
    w.bootWorker2WinSlot(LoadProgress, QStringLiteral("33"));
    ModalAnswerer answerer;
    // Cancel is chosen before the click, because the click runs the close question modally and
    // returns only after it is answered.
    answerer.answer(QMessageBox::Cancel);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Power Off The Gimbal"));
    QCOMPARE(answerer.seen[0].text, QStringLiteral("Please power off the gimbal first."));
    QVERIFY(w.isVisible());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("Loading Firmware..."));
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 33);
    // Closing by the system asks the same and Cancel keeps the window.
    answerer.answer(QMessageBox::Cancel);
    // `close()` returns false when the window refuses to close; the question is asked a second
    // time, as the count of 2 shows.
    QVERIFY(!w.close());
    QCOMPARE(answerer.seen.size(), 2);
    QVERIFY(w.isVisible());
}

// The device gone between the scan and the window: a box says so at once,
// not a window waiting for ever on "Connecting server...".
void TestBootWindow::portThatDoesNotOpenIsReported()
{
    // The answerer is created first because the box comes on its own after the window starts,
    // which is also why the count is polled with QTRY.
    ModalAnswerer answerer;
    BootWindow w(kNoPort, QStringLiteral("KIVO"), 1);
    w.show();
    QTRY_COMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Cannot Open Port"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("ERROR"));
    // With no server contact, Upgrade stays disabled after the port error.
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"))->isEnabled());
}

// Every visible string, and each error box's title and text, must have a Chinese entry in the
// "BootWindow" context of the bundled zh.qm. `QTranslator::translate` returns an empty string for
// a missing entry, and an entry equal to its source counts as untranslated. Texts with %1 or %2
// are looked up with the placeholders in place.
void TestBootWindow::everyBoxIsTranslated()
{
    QTranslator zh;
    QVERIFY(zh.load(QStringLiteral(":/language/language/zh.qm")));
    QStringList texts = {"Connecting server...", "Connect Success.", "Loading Firmware...", "Load Success.",
                         "Upgrading...", "Firmware Upgrade Complete.", "Power Off The Gimbal",
                         "Please power off the gimbal first.", "KIVO Upgrade", "Upgrade",
                         "The current version:", "The latest version:", "Channel: Stable", "Channel: Development",
                         "The device may still be writing the firmware. Please wait (%1 s)...",
                         "Waiting for the device: no answer for %1 s (gives up after %2 s)...",
                         "Upgrade In Progress", "Keep Upgrading", "Stop Upgrade",
                         "The firmware is being sent to the gimbal (%1 %). Stop the upgrade and close? The gimbal is "
                         "left in its boot loader without complete firmware: start KIVO Assistant again and run the "
                         "upgrade again.",
                         "The firmware is being sent to the hand controller (%1 %). Stop the upgrade and close? The "
                         "hand controller is left in its boot loader without complete firmware: start KIVO Assistant "
                         "again and run the upgrade again."};
    // This list holds three keys more than warningBoxes_data, so the out-of-step, refused-block
    // and silent-while-writing boxes are checked here only for having a table entry and a
    // translation.
    for (const char *key : {"Error_WrongKivoType", "Error_CannotGetVersion", "Error_CannotGetRelease",
                            "Error_CannotGetMd5", "Error_NoSuchFirmware", "Error_Md5CheckFail",
                            "Error_CannotGetFirmware", "Error_ImageTooLarge", "Error_ImageDamaged",
                            "Error_LoaderSilent", "Error_DeviceDisconnected", "Error_CannotOpenPort",
                            "Error_LoaderSilentWriting", "Error_LoaderOutOfStep", "Error_BlockRefused"}) {
        const boot::ErrorMessage *m = boot::errorMessage(QString::fromLatin1(key));
        // A null entry means the key has no message; QVERIFY stops here before it is dereferenced.
        QVERIFY(m);
        texts << QString::fromLatin1(m->title) << QString::fromLatin1(m->text);
    }
    for (const QString &t : texts) {
        // The lookup source is the UTF-8 form of the English text, so any edit to an English
        // string must be made in the translation file too.
        const QString zhText = zh.translate("BootWindow", t.toUtf8().constData());
        QVERIFY2(!zhText.isEmpty() && zhText != t, qPrintable(t));
    }
}

void TestBootWindow::wholeUpgradeClickedOnce()
{
    // A simulated current-generation loader whose identification must lead to the hardware type
    // the server holds an image for, here KIVO_Zen as the labels confirm, with firmware 1002003
    // shown as 1.2.3.
    sim::SimConfig cfg;
    cfg.personality = sim::Personality::LoaderCurrent;
    cfg.loaderType = 0x21;
    cfg.loaderVersion = 1002003;
    sim::DeviceSim device(cfg);
    sim::UpdateServer server;
    QVERIFY(device.start() && server.listen());
    // One section of three blocks. The expected loader stream is built from the same sections and
    // image, so both must change together.
    const QList<sim::ImageSection> sections = {{1, 3}};
    const QByteArray image = sim::makeFirmwareImage(sections, 11);
    server.setFirmware(QStringLiteral("KIVO_Zen"),
                       {QStringLiteral("1.3.0"), QStringLiteral("Better pan."), QStringLiteral("更好"), image});
    // The override is in force only while the window is built and is cleared at once, so no later
    // test talks to this simulated server.
    boot::setUpdateServerOverride(server.baseUrl());
    BootWindow w(device.portPath(), QStringLiteral("KIVO"), 1);
    boot::setUpdateServerOverride(QString());
    w.show();
    // Identification and the two server replies take real time, so the enabled button is polled.
    QTRY_VERIFY(w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"))->isEnabled());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("Connect Success."));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_kivo"))->text(), QStringLiteral("KIVO_Zen"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->text(), QStringLiteral("1.2.3"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_latest_firmware"))->text(), QStringLiteral("1.3.0"));
    QCOMPARE(lines(w).last(), QStringLiteral("Better pan."));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade")), Qt::LeftButton);
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade"))->isEnabled());
    // A click on a disabled button emits nothing. The request counts below, one digest and one
    // download, prove that the second click started no second run.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_upgrade")), Qt::LeftButton);  // disabled: nothing
    // The whole transfer is given up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLabel *>(QStringLiteral("label_text"))->text(), QStringLiteral("Firmware Upgrade Complete."), 15000);
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 100);
    QCOMPARE(server.requests().filter(QStringLiteral("get_md5")).size(), 1);
    QCOMPARE(server.requests().filter(QStringLiteral("download_firmware")).size(), 1);
    // The cast holds because the device was configured with the LoaderCurrent personality.
    auto *loader = static_cast<sim::BootLoader *>(device.personality());
    QTRY_VERIFY(loader->complete());
    QCOMPARE(loader->received(), sim::loaderStream(sections, image));
    // The device now runs what was installed.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->text(), QStringLiteral("1.3.0"));
}

// While the firmware goes out, closing asks whether to stop, keeps going by
// default and names the device; before the transfer and after it, closing
// asks as always.
void TestBootWindow::closingDuringTheTransfer_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("device");
    QTest::newRow("gimbal") << "KIVO" << "gimbal";
    QTest::newRow("old gimbal") << "KIVO_Old" << "gimbal";
    QTest::newRow("hand controller") << "Dovad" << "hand controller";
}

// The window is put mid-transfer at 47% by reports alone. The family chooses which device the stop
// question must name.
void TestBootWindow::closingDuringTheTransfer()
{
    QFETCH(QString, family);
    QFETCH(QString, device);
    const PtyPair silent;
    BootWindow w(silent.slavePath(), family, 1);
    w.show();
    w.bootWorker2WinSlot(LoadProgress, QStringLiteral("100"));
    w.bootWorker2WinSlot(UpgradeProgress, QStringLiteral("0"));
    w.bootWorker2WinSlot(UpgradeProgress, QStringLiteral("47"));
    // Enter (the default) keeps the upgrade going.
    QString title, text;
    // The click blocks inside the modal question, so a 20 ms timer finds the box, records its
    // title and text, and presses Return. This tests which button is the default, something
    // ModalAnswerer would bypass.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The non-empty title guard means only the first box seen is recorded and answered.
        if (!box || !title.isEmpty())
            return;
        title = box->windowTitle();
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    look.start(20);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
    look.stop();
    QCOMPARE(title, QStringLiteral("Upgrade In Progress"));
    QVERIFY2(text.contains(QStringLiteral("sent to the ") + device + QStringLiteral(" (47 %)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("boot loader")), qPrintable(text));
    // The other family's device word must not appear, so each family gets its own text and not a
    // combined one.
    QVERIFY(!text.contains(family == QLatin1String("Dovad") ? QStringLiteral("gimbal") : QStringLiteral("hand")));
    QVERIFY(w.isVisible());
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 47);
    ModalAnswerer answerer;
    // Closing by the system asks the same.
    answerer.answer(QStringLiteral("Keep Upgrading"));
    QVERIFY(!w.close());
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Upgrade In Progress"));
    // Stopping it closes the port (nothing more goes to the device) and ends
    // the program.
    QSignalSpy commands(&w, SIGNAL(bootWin2WorkerSignal(BootWin2WorkCmd,QString)));
    answerer.answer(QStringLiteral("Stop Upgrade"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 2);
    // Stopping must send exactly one command to the worker, and that command must be ClosePort.
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands[0][0].value<BootWin2WorkCmd>(), ClosePort);
    // The program was told to end; a run of the event loop takes that back
    // for the rest of the test.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The window is shown again so the visibility check at the end holds whether or not stopping
    // hid it.
    w.show();
    // After completion, the close question is the usual one.
    w.bootWorker2WinSlot(UpgradeComplete, QString());
    answerer.answer(QMessageBox::Cancel);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_close")), Qt::LeftButton);
    QCOMPARE(answerer.seen.size(), 3);
    QCOMPARE(answerer.seen[2].title, QStringLiteral("Power Off The Gimbal"));
    QVERIFY(w.isVisible());
}

// One box at a time: a later error follows the open box instead of piling on
// top of it, and an error already shown is not shown again.
void TestBootWindow::oneBoxAtATime()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("Dovad"), 1);
    w.show();
    // `depth` is the number of visible message boxes at one probe, and `deepest` is the largest
    // such number seen; it must stay 1.
    int depth = 0;
    int deepest = 0;
    ModalAnswerer answerer;
    // While the first box is open, 14 records of the wrong type and an
    // unplug arrive.
    QTimer::singleShot(50, [&] {
        for (int i = 0; i < 14; ++i)
            w.bootWorker2WinSlot(UpgradeError, QStringLiteral("Error_WrongKivoType"));
        w.bootWorker2WinSlot(UpgradeError, QStringLiteral("Error_DeviceDisconnected"));
        w.bootWorker2WinSlot(UpgradeError, QStringLiteral("Error_LoaderSilent"));
    });
    // Polling top-level widgets every 5 ms catches any moment when two boxes are visible at once.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        depth = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(top) && top->isVisible())
                ++depth;
        deepest = qMax(deepest, depth);
    });
    probe.start(5);
    // This first error blocks until its box is answered. The queued ones then follow one at a
    // time: a single Wrong Type box for the fourteen, one Disconnected box, and no second Not
    // Responding box, because that key was already shown.
    w.bootWorker2WinSlot(UpgradeError, QStringLiteral("Error_LoaderSilent"));
    QTRY_COMPARE(answerer.seen.size(), 3);
    // The extra 200 ms shows that no fourth box follows late.
    QTest::qWait(200);
    QCOMPARE(answerer.seen.size(), 3);
    QCOMPARE(answerer.seen[0].title, QStringLiteral("Device Not Responding"));
    QCOMPARE(answerer.seen[1].title, QStringLiteral("Wrong KIVO Type!"));
    QCOMPARE(answerer.seen[2].title, QStringLiteral("Device Disconnected"));
    QCOMPARE(deepest, 1);
    // Shown once, also later.
    w.bootWorker2WinSlot(UpgradeError, QStringLiteral("Error_WrongKivoType"));
    QTest::qWait(100);
    QCOMPARE(answerer.seen.size(), 3);
}

void TestBootWindow::waitingForTheDevice()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    auto *status = w.findChild<QLabel *>(QStringLiteral("label_text"));
    // Progress is set to 12 first. Every waiting message must leave it there, as the last check
    // confirms.
    w.bootWorker2WinSlot(UpgradeProgress, QStringLiteral("0"));
    w.bootWorker2WinSlot(UpgradeProgress, QStringLiteral("12"));
    w.bootWorker2WinSlot(WaitingForDevice, QStringLiteral("3"));
    // The count is filled into the template with the one-minute limit, and "0" returns the status
    // to "Upgrading...".
    QCOMPARE(status->text(), QStringLiteral("Waiting for the device: no answer for 3 s (gives up after 60 s)..."));
    w.bootWorker2WinSlot(WaitingForDevice, QStringLiteral("17"));
    QVERIFY(status->text().contains(QStringLiteral("17 s")));
    w.bootWorker2WinSlot(WaitingForDevice, QStringLiteral("0"));
    QCOMPARE(status->text(), QStringLiteral("Upgrading..."));
    // After the end byte: the device may be writing, and nothing says power off.
    w.bootWorker2WinSlot(WaitingForWrite, QStringLiteral("41"));
    QCOMPARE(status->text(), QStringLiteral("The device may still be writing the firmware. Please wait (41 s)..."));
    // The write-wait message must not contain "off", so it never suggests powering the device off
    // while it may be writing.
    QVERIFY(!status->text().contains(QLatin1String("off")));
    w.bootWorker2WinSlot(WaitingForWrite, QStringLiteral("0"));
    QCOMPARE(status->text(), QStringLiteral("Upgrading..."));
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 12);
}

// What the server says is shown as it stands, never rendered: no heading,
// no picture of a local file.
void TestBootWindow::serverTextIsPlain()
{
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), 1);
    w.show();
    auto *latest = w.findChild<QLabel *>(QStringLiteral("label_latest_firmware"));
    // A heading and an image reference are used, so rich-text rendering would visibly change the
    // label's size and content.
    const QString html = QStringLiteral("<h1>9.9.9</h1><img src=\"file:///etc/hostname\">");
    w.newest_version_show(html);
    w.release_note_show(html);
    QCOMPARE(latest->text(), html);
    // Shown as text, the label is as wide as all of its characters.
    QVERIFY(latest->sizeHint().width() >= latest->fontMetrics().horizontalAdvance(html) * 9 / 10);
    QVERIFY(lines(w).contains(html));
    // Completion copies the newest version into the current-firmware label; equal size hints show
    // it arrived there as the same plain string.
    w.bootWorker2WinSlot(UpgradeComplete, QString());
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("label_current_firmware"))->sizeHint(), latest->sizeHint());
}

void TestBootWindow::channelIsShown_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("text");
    // Channel 1 is stable and 0 is development, the same values the constructor's last argument
    // takes elsewhere in these tests.
    QTest::newRow("stable") << 1 << "Channel: Stable";
    QTest::newRow("development") << 0 << "Channel: Development";
}

void TestBootWindow::channelIsShown()
{
    QFETCH(int, channel);
    QFETCH(QString, text);
    const PtyPair silent;
    BootWindow w(silent.slavePath(), QStringLiteral("KIVO"), quint8(channel));
    w.show();
    auto *label = w.findChild<QLabel *>(QStringLiteral("label_channel"));
    // The label must exist under this object name and be visible once the window is shown.
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), text);
}

// QTEST_MAIN builds a QApplication, which the widgets and modal boxes in these tests need.
QTEST_MAIN(TestBootWindow)
#include "tst_bootwindow.moc"
