// Backup, restore, compare and the unsaved-changes question as a user meets
// them: the consoles' title-bar buttons, the file dialogs, the comparison
// table and its Apply, against the simulated gimbals of both generations.

#include "autoturnsession.h"
#include "autoturnwindow.h"
#include "backupdialogs.h"
#include "devicesim.h"
#include "filedialoganswer.h"
#include "modalanswer.h"
#include "paramsession.h"
#include "paramwindow.h"
#include "plotwindow.h"
#include "sessionfactory.h"
#include "settingstransfer.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot_curve.h>
#include "waitfor.h"
#include <functional>
#include <memory>

using kivo::BackupDialogs;
using kivo::ComparisonDialog;

namespace {

using testsupport::waitFor;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A console of either generation on a simulated gimbal tuned away from its
// factory values.
struct Console {
    std::unique_ptr<sim::DeviceSim> plugged;
    sim::DeviceSim &device;  // not to be used after unplug()
    std::unique_ptr<ChromeWindow> window;
    kivo::DeviceSession *session = nullptr;
    bool second;
    quint8 type;

    static sim::SimConfig config(bool second, int monitorHz, quint8 type)
    {
        sim::SimConfig cfg;
        cfg.personality = second ? sim::Personality::Gen2Gimbal : sim::Personality::Gen1Gimbal;
        cfg.typeCode = type;
        cfg.monitorHz = monitorHz;
        cfg.tuned = true;
        return cfg;
    }
    explicit Console(bool secondGeneration, int monitorHz = 0, quint8 typeCode = 0x21)
        : plugged(std::make_unique<sim::DeviceSim>(config(secondGeneration, monitorHz, typeCode))),
          device(*plugged),
          second(secondGeneration),
          type(typeCode)
    {
    }

    bool open()
    {
        if (!device.start())
            return false;
        if (second) {
            auto *w = new AutoturnWindow(device.portPath(), type);
            session = w->session();
            window.reset(w);
        } else {
            auto *w = new ParamWindow(device.portPath(), type);
            session = w->session();
            window.reset(w);
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        return waitFor([this] { return session->hasBlock(); });
    }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(QLatin1String(name)); }
    params::ModelTable table() const { return session->modelTable(); }
    // The first power box of the Gimbal page, typed into as a user does.
    void editPower(int value)
    {
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        tabs->setCurrentIndex(0);
        auto *box = window->findChild<QSpinBox *>(second ? QStringLiteral("spinBox_power_rol")
                                                         : QStringLiteral("spinBox_power_pit"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
    }
    quint8 powerInDevice(const QByteArray &block) const { return quint8(block.at(second ? 112 : 73)); }
    void unplug() { plugged.reset(); }
    // An edit of that box the gimbal took but has not saved: its value, or
    // -1 when the gimbal did not take it.
    int editWithoutSaving()
    {
        const int edited = powerInDevice(device.nvBlock()) == 33 ? 34 : 33;
        editPower(edited);
        if (!waitFor([&] { return powerInDevice(device.paramBlock()) == edited; }) || !session->hasUnsavedChanges())
            return -1;
        return edited;
    }
};

// Runs action once, when a comparison dialog is the active modal window,
// for as long as the returned watch lives.
std::unique_ptr<QTimer> whenComparisonOpens(const std::function<void(ComparisonDialog *)> &action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, action] {
        auto *dialog = qobject_cast<ComparisonDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        t->stop();
        action(dialog);
    });
    t->start();
    return timer;
}

} // namespace

class TestBackupDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void titleButtons_data();
    void titleButtons();
    void plotButtonShowsTheLiveData_data();
    void plotButtonShowsTheLiveData();
    void consoleStaysWhileTheDeviceIsSlow();
    void backupDefaultRestore_data();
    void backupDefaultRestore();
    void comparisonShowsTheDifferences();
    void refusedFileOpensNoTable_data();
    void refusedFileOpensNoTable();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void deviceGoneBeforeTheSave_data();
    void deviceGoneBeforeTheSave();
    void nothingToApplyBeyondAShortBlock();
    void modelNotToldYet();

private:
    QTemporaryDir dir_;
};

void TestBackupDialogs::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    BackupDialogs::setStartFolder(dir_.path());
}

void TestBackupDialogs::titleButtons_data()
{
    QTest::addColumn<bool>("second");
    QTest::newRow("first generation") << false;
    QTest::newRow("second generation") << true;
}

// The four buttons sit in the title bar between the program's name and the
// minimise button, each wide enough for its text, none over another.
void TestBackupDialogs::titleButtons()
{
    QFETCH(bool, second);
    Console console(second);
    QVERIFY(console.open());
    QWidget *bar = console.window->findChild<QWidget *>(QStringLiteral("widget_title"));
    QWidget *name = console.window->findChild<QWidget *>(QStringLiteral("label_software_name"));
    QWidget *minimise = console.window->findChild<QWidget *>(QStringLiteral("pushButton_min"));
    QRect previous = minimise->geometry();
    for (const char *n : {"pushButton_compare", "pushButton_restore", "pushButton_backup", "pushButton_plot"}) {
        QPushButton *b = console.button(n);
        QVERIFY2(b && b->isVisible(), n);
        QCOMPARE(b->parentWidget(), bar);
        QVERIFY(b->geometry().right() < previous.left());
        QVERIFY(b->geometry().left() > name->geometry().right());
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        previous = b->geometry();
    }
}

void TestBackupDialogs::plotButtonShowsTheLiveData_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("angle");  // a curve shown from the start
    QTest::newRow("first generation") << false << QStringLiteral("attitude_roll");
    QTest::newRow("second generation") << true << QStringLiteral("euler_roll");
}

// Plot… opens one plot window of the console's own session; the simulator's
// live records reach its curves and values as the session reports them, a
// second click brings the same window back, and the console's closing takes
// the plot with it.
void TestBackupDialogs::plotButtonShowsTheLiveData()
{
    QFETCH(bool, second);
    QFETCH(QString, angle);
    Console console(second, 50);
    QVERIFY(console.open());
    QVector<double> last;
    int records = 0;
    QObject::connect(console.session, &kivo::DeviceSession::liveRecord, console.window.get(),
                     [&](const QVector<double> &values) {
                         last = values;
                         ++records;
                     });
    QTest::mouseClick(console.button("pushButton_plot"), Qt::LeftButton);
    QList<PlotWindow *> plots = console.window->findChildren<PlotWindow *>();
    QCOMPARE(plots.size(), 1);
    QPointer<PlotWindow> plot = plots.first();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    int channel = -1;
    const QVector<kivo::LiveChannel> channels = console.session->liveChannels();
    for (int c = 0; c < channels.size(); ++c)
        channel = QLatin1String(channels[c].name) == angle ? c : channel;
    QVERIFY(channel >= 0);
    QVERIFY(waitFor([&] { return plot->curve(channel)->dataSize() >= 20; }));
    QVERIFY(plot->curve(channel)->isVisible());
    // What the window holds is what the session reported, record for record.
    QCOMPARE(plot->series().recordsTaken(), qint64(records));
    for (int c = 0; c < channels.size(); ++c) {
        const double shown = plot->series().latest(c);
        QVERIFY2(shown == last[c] || (std::isnan(shown) && std::isnan(last[c])), channels[c].name);
    }
    QTest::mouseClick(console.button("pushButton_plot"), Qt::LeftButton);
    QCOMPARE(console.window->findChildren<PlotWindow *>().size(), 1);
    console.window->close();
    console.window.reset();
    QVERIFY(plot.isNull());
}

// Backup… waits for a device slow to send its parameters (its first
// requests go unanswered; the read is asked again) under a modal note: the
// user's click on the console's close button meanwhile does not close the
// console under the running backup, and the backup completes.
void TestBackupDialogs::consoleStaysWhileTheDeviceIsSlow()
{
    Console console(false);
    QVERIFY(console.open());
    const QString file = dir_.filePath(QStringLiteral("slow.json"));
    QFile::remove(file);
    console.device.setIgnoredCodes({0x61});
    QPointer<ChromeWindow> alive(console.window.get());
    bool noted = false;
    QTimer::singleShot(400, [&] {
        noted = QApplication::activeModalWidget()
                && QApplication::activeModalWidget()->objectName() == QLatin1String("BusyNote");
        QPushButton *close = console.button("pushButton_close");
        QTest::mouseClick(console.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(console.window.get(), close->rect().center()));
    });
    QTimer::singleShot(1500, [&] { console.device.setIgnoredCodes({}); });
    FileDialogAnswerer files;
    files.answer(file);
    ModalAnswerer boxes;
    QTest::mouseClick(console.button("pushButton_backup"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return QFile::exists(file) && !boxes.seen.isEmpty(); }));
    QVERIFY(noted);
    QVERIFY(alive);
    QVERIFY(alive->isVisible());
    QVERIFY(boxes.seen.first().text.contains(file));
    QVERIFY(kivo::SettingsTransfer::readFile(*console.session, readFile(file)).ok());
}

void TestBackupDialogs::backupDefaultRestore_data()
{
    QTest::addColumn<bool>("second");
    QTest::newRow("first generation") << false;
    QTest::newRow("second generation") << true;
}

// What the new user does: Backup..., Default, Restore..., Apply, and
// every value is back, saved in the gimbal.
void TestBackupDialogs::backupDefaultRestore()
{
    QFETCH(bool, second);
    Console console(second);
    QVERIFY(console.open());
    const QByteArray tuned = console.device.paramBlock();
    const QString file = dir_.filePath(second ? QStringLiteral("gen2.json") : QStringLiteral("gen1.json"));
    QFile::remove(file);
    {
        // A name typed without its suffix: the backup gets ".json", so the
        // restore's file dialog shows it.
        FileDialogAnswerer files;
        files.answer(file.chopped(5));
        ModalAnswerer boxes;
        QTest::mouseClick(console.button("pushButton_backup"), Qt::LeftButton);
        QVERIFY(waitFor([&] { return QFile::exists(file) && !boxes.seen.isEmpty(); }));
        QCOMPARE(files.seen, 1);
        QVERIFY(boxes.seen.first().text.contains(file));
    }
    const params::BackupReadResult read = kivo::SettingsTransfer::readFile(*console.session, readFile(file));
    QVERIFY2(read.ok(), qPrintable(read.message));

    // Default, as the page's button does it.
    QTest::mouseClick(console.button("pushButton_default"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return console.device.paramBlock() != tuned; }));
    QTest::qWait(600);

    FileDialogAnswerer files;
    files.answer(file);
    QStringList differing;
    QString result;
    QString log;
    const auto watch = whenComparisonOpens([&](ComparisonDialog *dialog) {
        differing = dialog->differingFields();
        QPushButton *apply = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_apply"));
        QVERIFY(apply && apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        result = dialog->findChild<QLabel *>(QStringLiteral("label_restore_result"))->text();
        log = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_restore_log"))->toPlainText();
        dialog->reject();
    });
    QTest::mouseClick(console.button("pushButton_restore"), Qt::LeftButton);
    QVERIFY(!differing.isEmpty());
    QVERIFY2(result.startsWith(QStringLiteral("Restored: %1 field").arg(differing.size())), qPrintable(result));
    QCOMPARE(log.count(QLatin1String("Writing ")), differing.size());
    const params::ModelTable table = console.table();
    for (const params::FieldDifference &d : params::BackupFile::differences(table, console.device.paramBlock(), tuned))
        QVERIFY2(!d.differs, qPrintable(d.field.name));
    for (const params::FieldDifference &d : params::BackupFile::differences(table, console.device.nvBlock(), tuned))
        QVERIFY2(!d.differs, qPrintable(d.field.name));
    QVERIFY(!console.session->hasUnsavedChanges());
}

// Two blocks, two differing fields: those rows, and only those, are
// highlighted; "only the differences" hides the rest; without a session
// there is nothing to apply.
void TestBackupDialogs::comparisonShowsTheDifferences()
{
    const params::ModelTable table = kivo::lookupModelTable(params::Generation::First, 0x21);
    const QByteArray left = sim::DeviceSim::defaultParamBlock();
    params::Backup right;
    right.block = left;
    const params::FieldDescription *power = table.field(QStringLiteral("spinBox_power_yaw"));
    const params::FieldDescription *follow = table.field(QStringLiteral("checkBox_pit_enable"));
    QVERIFY(power && follow);
    params::storeValue(*power, right.block, 12);
    right.block[follow->offset] = char(7);  // a switch the console cannot show
    ComparisonDialog dialog(table, QStringLiteral("Left"), left, left.size(), QStringLiteral("Right"), right, nullptr);
    dialog.show();
    QCOMPARE(dialog.differingFields(), (QStringList{power->name, follow->name}));
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("pushButton_apply")));
    auto *view = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_comparison"));
    auto *only = dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_only_differences"));
    QVERIFY(only->isChecked());
    int shown = 0;
    for (int row = 0; row < view->rowCount(); ++row) {
        const bool differs = QStringList{power->name, follow->name}.contains(view->item(row, 0)->data(Qt::UserRole).toString());
        QCOMPARE(view->item(row, 1)->background() != QBrush(), differs);
        QCOMPARE(view->isRowHidden(row), !differs);
        shown += view->isRowHidden(row) ? 0 : 1;
        if (view->item(row, 0)->data(Qt::UserRole).toString() == follow->name)
            QCOMPARE(view->item(row, 2)->text(), QStringLiteral("-"));
        if (view->item(row, 0)->data(Qt::UserRole).toString() == power->name)
            QCOMPARE(view->item(row, 2)->text(), QStringLiteral("12"));
    }
    QCOMPARE(shown, 2);
    QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(8, only->height() / 2));
    for (int row = 0; row < view->rowCount(); ++row)
        QVERIFY(!view->isRowHidden(row));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("label_comparison_summary"))->text().startsWith(
        QStringLiteral("2 of %1").arg(table.fields.size())));
}

// A file that is no backup: a message, no table, nothing sent.
void TestBackupDialogs::refusedFileOpensNoTable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a backup") << QByteArray("{\"hello\": 1}") << QStringLiteral("not a backup");
    // A model this program does not know, named in the file with markup:
    // the box shows the name as it stands.
    const params::ModelTable zen = kivo::lookupModelTable(params::Generation::Second, 0x21);
    params::BackupInfo info;
    info.programVersion = QStringLiteral("1.0.0");
    info.date = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    QJsonObject root = QJsonDocument::fromJson(params::BackupFile::write(zen, QByteArray(zen.blockSize, '\0'), info)).object();
    root.insert(QStringLiteral("model"), 0x77);
    root.insert(QStringLiteral("modelCaption"), QStringLiteral("<b>Bold</b><img src=\"x.png\">"));
    QTest::newRow("unknown model with markup") << QJsonDocument(root).toJson()
                                               << QStringLiteral("made on a <b>Bold</b><img src=\"x.png\">");
}

void TestBackupDialogs::refusedFileOpensNoTable()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Console console(true);
    QVERIFY(console.open());
    const QString file = dir_.filePath(QStringLiteral("notes.json"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    console.device.clearReceived();
    FileDialogAnswerer files;
    files.answer(file);
    ModalAnswerer boxes;
    bool tableOpened = false;
    const auto watch = whenComparisonOpens([&](ComparisonDialog *d) {
        tableOpened = true;
        d->reject();
    });
    QTest::mouseClick(console.button("pushButton_restore"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
    QVERIFY2(boxes.seen.first().text.contains(message), qPrintable(boxes.seen.first().text));
    QCOMPARE(boxes.seen.first().format, Qt::PlainText);
    QTest::qWait(100);
    QVERIFY(!tableOpened);
    for (const auto &f : console.device.received())
        QVERIFY2(f.func != 0x9A || f.payload.isEmpty() || quint8(f.payload.at(0)) > 0x13,
                 qPrintable(QString::fromLatin1(f.payload.toHex())));
}

void TestBackupDialogs::unsavedChangesQuestion_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<int>("answer");
    for (const bool second : {false, true}) {
        const char *g = second ? "gen2 " : "gen1 ";
        QTest::newRow(QByteArray(g).append("Save").constData()) << second << int(QMessageBox::Save);
        QTest::newRow(QByteArray(g).append("Discard").constData()) << second << int(QMessageBox::Discard);
        QTest::newRow(QByteArray(g).append("Cancel").constData()) << second << int(QMessageBox::Cancel);
    }
}

// An edit not yet saved: closing asks. Save saves it in the gimbal and
// closes; Discard closes and the gimbal keeps its saved value; Cancel keeps
// the console open. Without an edit (or after Save) nothing is asked.
void TestBackupDialogs::unsavedChangesQuestion()
{
    QFETCH(bool, second);
    QFETCH(int, answer);
    Console console(second);
    QVERIFY(console.open());
    const quint8 saved = console.powerInDevice(console.device.nvBlock());
    const int edited = console.editWithoutSaving();
    QVERIFY(edited >= 0);

    ModalAnswerer boxes;
    boxes.answer(QMessageBox::StandardButton(answer));
    console.window->close();
    QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
    QVERIFY(boxes.seen.first().text.contains(QLatin1String("not saved")));
    QTest::qWait(300);
    QCOMPARE(console.window->isVisible(), answer == QMessageBox::Cancel);
    QCOMPARE(console.powerInDevice(console.device.nvBlock()), answer == QMessageBox::Save ? quint8(edited) : saved);
    if (answer != QMessageBox::Cancel)
        return;
    // Still open and still unsaved: Save on the page, then closing asks nothing.
    QTest::mouseClick(console.button(second ? "pushButton_save" : "pushButton_save_param_2_eeprom"), Qt::LeftButton);
    QVERIFY(waitFor([&] { return console.powerInDevice(console.device.nvBlock()) == edited; }));
    QVERIFY(!console.session->hasUnsavedChanges());
    console.window->close();
    QTest::qWait(300);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(!console.window->isVisible());
}

void TestBackupDialogs::deviceGoneBeforeTheSave_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("answer");
    QTest::newRow("gen1, Keep Open") << false << QStringLiteral("Keep Open");
    QTest::newRow("gen2, Close Anyway") << true << QStringLiteral("Close Anyway");
}

// Save chosen in the close question, but the gimbal went away before it
// could save: the console says the changes may not be in its memory, and
// stays open if the user wants to save them once the gimbal is back.
void TestBackupDialogs::deviceGoneBeforeTheSave()
{
    QFETCH(bool, second);
    QFETCH(QString, answer);
    Console console(second);
    QVERIFY(console.open());
    QVERIFY(console.editWithoutSaving() >= 0);

    // The question is open when the gimbal is unplugged; then the user
    // picks Save, and answers what follows.
    QStringList texts;
    QPointer<QMessageBox> last;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last)
            return;
        last = box;
        texts << box->text();
        if (texts.size() == 1) {
            console.unplug();
            QVERIFY(waitFor([&] { return !console.session->isLinkUp(); }));
            QTest::mouseClick(box->button(QMessageBox::Save), Qt::LeftButton);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    watch.start();
    console.window->close();
    QVERIFY(waitFor([&] { return texts.size() == 2; }));
    QVERIFY(texts[0].contains(QLatin1String("not saved")));
    QVERIFY2(texts[1].contains(QLatin1String("went away before it confirmed the save")), qPrintable(texts[1]));
    QTest::qWait(300);
    QCOMPARE(console.window->isVisible(), answer == QLatin1String("Keep Open"));
    QVERIFY(console.session->hasUnsavedChanges());
}

// A second-generation Fern2 sends a shorter block than its table: a file
// that differs only in fields beyond it leaves nothing to apply, and the
// table still shows the differences.
void TestBackupDialogs::nothingToApplyBeyondAShortBlock()
{
    Console console(true, 0, 0x12);
    QVERIFY(console.open());
    const params::ModelTable table = console.table();
    const int sent = console.device.paramBlock().size();
    QVERIFY(sent < table.blockSize);
    kivo::SettingsTransfer::Outcome outcome;
    const params::BackupReadResult read = kivo::SettingsTransfer::readFile(
        *console.session, kivo::SettingsTransfer::backup(*console.session, &outcome));
    QVERIFY(read.ok());
    QByteArray block = read.backup.block;
    QStringList beyond;
    for (const params::FieldDescription &f : table.fields)
        if (f.offset + f.size() > sent) {
            params::storeValue(f, block, f.minimum);
            beyond << f.name;
        }
    QVERIFY(!beyond.isEmpty());
    const QString file = dir_.filePath(QStringLiteral("fern2-longer.json"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(params::BackupFile::write(table, block, read.backup.info));
    }
    FileDialogAnswerer files;
    files.answer(file);
    QStringList differing;
    bool applyEnabled = true;
    const auto watch = whenComparisonOpens([&](ComparisonDialog *dialog) {
        differing = dialog->differingFields();
        applyEnabled = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->isEnabled();
        dialog->reject();
    });
    console.device.clearReceived();
    QTest::mouseClick(console.button("pushButton_restore"), Qt::LeftButton);
    QCOMPARE(differing, beyond);
    QVERIFY(!applyEnabled);
    for (const auto &f : console.device.received())
        QVERIFY2(f.func != 0x9A || f.payload.isEmpty() || quint8(f.payload.at(0)) > 0x13,
                 qPrintable(QString::fromLatin1(f.payload.toHex())));
}

// A second-generation Orb tells Orb from OrbSpan in its information record.
// One that has not sent it yet gets a word, and no file is asked for.
void TestBackupDialogs::modelNotToldYet()
{
    Console console(true, 0, 0x51);
    console.device.setIgnoredCodes({0x21});  // the opening request brings no information record
    QVERIFY(console.open());
    QVERIFY(!console.session->modelKnown());
    FileDialogAnswerer files;
    ModalAnswerer boxes;
    for (const char *button : {"pushButton_backup", "pushButton_restore", "pushButton_compare"}) {
        const int before = boxes.seen.size();
        QTest::mouseClick(console.button(button), Qt::LeftButton);
        QVERIFY(waitFor([&] { return boxes.seen.size() == before + 1; }));
        QVERIFY2(boxes.seen.last().text.contains(QLatin1String("has not told its model yet")),
                 qPrintable(boxes.seen.last().text));
    }
    QCOMPARE(files.seen, 0);
}

QTEST_MAIN(TestBackupDialogs)
#include "tst_backupdialogs.moc"
