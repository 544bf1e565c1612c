// The live plot window offscreen, for the live channels of both generations,
// driven as a user drives it: check boxes show and hide curves and plots,
// Pause freezes the curves while the values beside the check boxes go on and
// the time axis can be dragged and zoomed, Record… asks for a file and writes
// it until Stop or an unplug, and a closed window takes no records.

#include "fakelivesession.h"
#include "filedialoganswer.h"
#include "modalanswer.h"
#include "plotwindow.h"
#include "startup.h"
#include "testclock.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

namespace {

struct Rig {
    explicit Rig(bool second)
        : session(second ? secondGenerationChannels() : firstGenerationChannels()), window(&session)
    {
        window.setClock(clock.fn());
        window.show();
    }
    // Records every 20 ms; channel c of record n carries c * 1000 + n.
    void stream(int records)
    {
        const int channels = session.liveChannels().size();
        for (int i = 0; i < records; ++i, ++sent) {
            clock.advance(20);
            QVector<double> values;
            for (int c = 0; c < channels; ++c)
                values.append(c * 1000.0 + sent);
            session.sendRecord(values);
        }
        window.refresh();
    }
    int channel(const char *name) const
    {
        const QVector<kivo::LiveChannel> all = session.liveChannels();
        for (int c = 0; c < all.size(); ++c)
            if (QByteArray(all[c].name) == name)
                return c;
        return -1;
    }
    template <typename T>
    T *find(const QString &name)
    {
        return window.findChild<T *>(name);
    }

    TestClock clock;
    FakeLiveSession session;
    PlotWindow window;
    int sent = 0;
};

void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
}

} // namespace

class TestPlotWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void checkBoxesChooseCurves_data();
    void checkBoxesChooseCurves();
    void pauseFreezesAndTimeAxisMoves_data();
    void pauseFreezesAndTimeAxisMoves();
    void recordThroughTheWindow_data();
    void recordThroughTheWindow();
    void existingFileIsAskedAbout_data();
    void existingFileIsAskedAbout();
    void closedWindowTakesNoRecords();
    void valuesSettleForReading();
    void valuesAreNeverCut_data();
    void valuesAreNeverCut();

private:
    void generations();
    QTemporaryDir dir_;
};

void TestPlotWindow::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void TestPlotWindow::generations()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("angle");   // a channel checked from the start
    QTest::addColumn<QString>("other");   // one that is not
    QTest::addColumn<QString>("otherValue");  // its latest value as shown after 600 records
    QTest::addRow("first generation") << false << QStringLiteral("attitude_roll") << QStringLiteral("power_yaw")
                                      << QStringLiteral("8599");
    QTest::addRow("second generation") << true << QStringLiteral("euler_roll") << QStringLiteral("torque_yaw")
                                       << QStringLiteral("21599");
}

void TestPlotWindow::checkBoxesChooseCurves_data()
{
    generations();
}

void TestPlotWindow::checkBoxesChooseCurves()
{
    QFETCH(bool, second);
    QFETCH(QString, angle);
    QFETCH(QString, other);
    QFETCH(QString, otherValue);
    Rig rig(second);
    const int a = rig.channel(angle.toLatin1());
    const int o = rig.channel(other.toLatin1());
    QVERIFY(a >= 0 && o >= 0);
    // One group box per quantity, one check box per axis.
    QCOMPARE(rig.window.findChildren<QCheckBox *>().size(), rig.session.liveChannels().size());
    QCOMPARE(rig.window.findChildren<QGroupBox *>().size(), second ? 9 : 6);

    rig.stream(600);  // 12 s
    QVERIFY(rig.find<QCheckBox>(QStringLiteral("checkBox_") + angle)->isChecked());
    QVERIFY(rig.window.curve(a)->isVisible());
    QVERIFY(rig.window.plotOf(a)->isVisible());
    QVERIFY(!rig.window.curve(o)->isVisible());
    QVERIFY(!rig.window.plotOf(o)->isVisible());
    // The curve holds the window's 30 s: all 600 records, the newest last.
    QCOMPARE(int(rig.window.curve(a)->dataSize()), 600);
    QCOMPARE(rig.window.curve(a)->sample(599), QPointF(11.98, a * 1000.0 + 599));
    QCOMPARE(rig.find<QLabel>(QStringLiteral("label_value_") + other)->text(), otherValue);

    // Checking another quantity's axis shows its plot with its curve; unchecking hides both.
    auto *box = rig.find<QCheckBox>(QStringLiteral("checkBox_") + other);
    click(box);
    QVERIFY(box->isChecked());
    QVERIFY(rig.window.curve(o)->isVisible());
    QVERIFY(rig.window.plotOf(o)->isVisible());
    QVERIFY(rig.window.plotOf(o)->axisEnabled(QwtPlot::xBottom) || rig.window.plotOf(a)->axisEnabled(QwtPlot::xBottom));
    QCOMPARE(rig.window.curve(o)->sample(599).y(), o * 1000.0 + 599);
    click(box);
    QVERIFY(!rig.window.curve(o)->isVisible());
    QVERIFY(!rig.window.plotOf(o)->isVisible());
    QVERIFY(rig.window.plotOf(a)->axisEnabled(QwtPlot::xBottom));

    // A shorter window holds fewer points.
    rig.find<QSpinBox>(QStringLiteral("spinBox_window"))->setValue(10);
    QCOMPARE(int(rig.window.curve(a)->dataSize()), 501);
    const QwtInterval time = rig.window.plotOf(a)->axisInterval(QwtPlot::xBottom);
    QCOMPARE(time.maxValue() - time.minValue(), 10.0);
}

void TestPlotWindow::pauseFreezesAndTimeAxisMoves_data()
{
    generations();
}

void TestPlotWindow::pauseFreezesAndTimeAxisMoves()
{
    QFETCH(bool, second);
    QFETCH(QString, angle);
    QFETCH(QString, other);
    Rig rig(second);
    const int a = rig.channel(angle.toLatin1());
    const int o = rig.channel(other.toLatin1());
    click(rig.find<QCheckBox>(QStringLiteral("checkBox_") + other));
    rig.stream(2000);  // 40 s
    QwtPlot *plot = rig.window.plotOf(a);
    const QwtInterval before = plot->axisInterval(QwtPlot::xBottom);
    QCOMPARE(before.maxValue(), 39.98);

    auto *pause = rig.find<QPushButton>(QStringLiteral("pushButton_pause"));
    click(pause);
    QCOMPARE(pause->text(), QStringLiteral("Resume"));
    rig.stream(500);
    // The curves and their time axis stay; the value beside the check box goes on.
    QCOMPARE(rig.window.curve(a)->sample(rig.window.curve(a)->dataSize() - 1), QPointF(39.98, a * 1000.0 + 1999));
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).maxValue(), 39.98);
    QCOMPARE(rig.find<QLabel>(QStringLiteral("label_value_") + angle)->text().toDouble(), a * 1000.0 + 2499);

    // Dragging a plot moves along the time axis, and the other plot follows.
    QWidget *canvas = plot->canvas();
    const QPoint from(canvas->width() / 2, canvas->height() / 2);
    const QPoint to = from + QPoint(canvas->width() / 4, 0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    const QwtInterval panned = plot->axisInterval(QwtPlot::xBottom);
    QVERIFY2(panned.maxValue() < 39.98 - 5, qPrintable(QString::number(panned.maxValue())));
    QCOMPARE(panned.width(), before.width());
    QCOMPARE(rig.window.plotOf(o)->axisInterval(QwtPlot::xBottom).maxValue(), panned.maxValue());

    // The wheel zooms the time axis in.
    QWheelEvent wheel(QPointF(from), QPointF(canvas->mapToGlobal(from)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    QVERIFY2(plot->axisInterval(QwtPlot::xBottom).width() < before.width() - 1,
             qPrintable(QString::number(plot->axisInterval(QwtPlot::xBottom).width())));
    QCOMPARE(rig.window.plotOf(o)->axisInterval(QwtPlot::xBottom).width(), plot->axisInterval(QwtPlot::xBottom).width());

    // A plot checked while paused shows the range the others show, and leaves theirs.
    const QwtInterval viewed = plot->axisInterval(QwtPlot::xBottom);
    const int t = rig.channel("imu_temperature");
    QVERIFY(t >= 0);
    click(rig.find<QCheckBox>(QStringLiteral("checkBox_imu_temperature")));
    QVERIFY(rig.window.plotOf(t)->isVisible());
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).minValue(), viewed.minValue());
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).maxValue(), viewed.maxValue());
    QCOMPARE(rig.window.plotOf(t)->axisInterval(QwtPlot::xBottom).minValue(), viewed.minValue());
    QCOMPARE(rig.window.plotOf(t)->axisInterval(QwtPlot::xBottom).maxValue(), viewed.maxValue());

    // Resume: the newest window again, and dragging no longer moves anything.
    click(pause);
    QCOMPARE(pause->text(), QStringLiteral("Pause"));
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).maxValue(), 49.98);
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).width(), 30.0);
    QCOMPARE(rig.window.curve(a)->sample(rig.window.curve(a)->dataSize() - 1), QPointF(49.98, a * 1000.0 + 2499));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(plot->axisInterval(QwtPlot::xBottom).maxValue(), 49.98);
}

void TestPlotWindow::recordThroughTheWindow_data()
{
    generations();
}

void TestPlotWindow::recordThroughTheWindow()
{
    QFETCH(bool, second);
    Rig rig(second);
    FileDialogAnswerer files;
    ModalAnswerer boxes;
    auto *record = rig.find<QPushButton>(QStringLiteral("pushButton_record"));
    auto *info = rig.find<QLabel>(QStringLiteral("label_info"));

    // Record…, a file name without its suffix, a few records, Stop.
    const QString stem = dir_.filePath(QStringLiteral("window-%1").arg(second));
    files.answer(stem);
    click(record);
    QTRY_COMPARE(files.seen, 1);
    QTRY_VERIFY(rig.window.recording().isRecording());
    QCOMPARE(rig.window.recording().path(), stem + QStringLiteral(".csv"));
    QCOMPARE(record->text(), QStringLiteral("Stop"));
    rig.stream(75);
    click(record);
    QVERIFY(!rig.window.recording().isRecording());
    QCOMPARE(record->text(), QStringLiteral("Record…"));
    QVERIFY2(info->text().contains(QStringLiteral("75 rows")), qPrintable(info->text()));
    QFile file(stem + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 76);
    file.close();

    // A cancelled dialog records nothing.
    click(record);
    QTRY_COMPARE(files.seen, 2);
    QTest::qWait(50);
    QVERIFY(!rig.window.recording().isRecording());

    // Recording again, then the device is unplugged: the file keeps its rows and a box tells.
    const QString path = dir_.filePath(QStringLiteral("unplugged-%1.csv").arg(second));
    files.answer(path);
    click(record);
    QTRY_VERIFY(rig.window.recording().isRecording());
    rig.stream(30);
    rig.session.loseLink();
    QVERIFY(!rig.window.recording().isRecording());
    QTRY_COMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen[0].text.contains(QStringLiteral("30 rows")) && boxes.seen[0].text.contains(path),
             qPrintable(boxes.seen[0].text));
    QCOMPARE(record->text(), QStringLiteral("Record…"));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll().count('\n'), 31);

    // A file that cannot be made is told, and nothing records.
    rig.session.restoreLink();
    files.answer(dir_.filePath(QStringLiteral("missing/folder/x.csv")));
    click(record);
    QTRY_COMPARE(boxes.seen.size(), 2);
    QVERIFY2(boxes.seen[1].text.contains(QStringLiteral("missing/folder")), qPrintable(boxes.seen[1].text));
    QVERIFY(!rig.window.recording().isRecording());
}

void TestPlotWindow::existingFileIsAskedAbout_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("kept") << int(QMessageBox::No);
    QTest::newRow("replaced") << int(QMessageBox::Yes);
}

// A name typed without its suffix that names an earlier recording once the
// suffix is added: the program asks before that file is replaced (the file
// dialog only knew the name as typed). Kept, the
// file stays as it was and nothing records; replaced, the new recording
// takes its place.
void TestPlotWindow::existingFileIsAskedAbout()
{
    QFETCH(int, answer);
    Rig rig(false);
    const QString stem = dir_.filePath(QStringLiteral("earlier-%1").arg(answer));
    const QByteArray earlier("time_s,earlier\n0.000,1\n");
    {
        QFile f(stem + QStringLiteral(".csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    FileDialogAnswerer files;
    ModalAnswerer boxes;
    boxes.answer(QMessageBox::StandardButton(answer));
    // Kept: the file dialog comes back for another name; the user leaves it.
    QTimer leave;
    leave.setInterval(20);
    connect(&leave, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog && !boxes.seen.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    leave.start();
    files.answer(stem);
    click(rig.find<QPushButton>(QStringLiteral("pushButton_record")));
    QTRY_COMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen[0].text.contains(QStringLiteral("already exists")), qPrintable(boxes.seen[0].text));
    QTest::qWait(100);
    QFile file(stem + QStringLiteral(".csv"));
    if (answer == QMessageBox::No) {
        QVERIFY(!rig.window.recording().isRecording());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        return;
    }
    QTRY_VERIFY(rig.window.recording().isRecording());
    QCOMPARE(rig.window.recording().path(), stem + QStringLiteral(".csv"));
    rig.stream(5);
    rig.window.recording().stop();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    QCOMPARE(now.count('\n'), 6);
    QVERIFY(!now.contains("earlier"));
}

void TestPlotWindow::closedWindowTakesNoRecords()
{
    FakeLiveSession session(secondGenerationChannels());
    QCOMPARE(session.recordListeners(), 0);
    {
        PlotWindow window(&session);
        QCOMPARE(session.recordListeners(), 0);
        window.show();
        QCOMPARE(session.recordListeners(), 1);
        session.sendRecord(QVector<double>(25, 1.0));
        QCOMPARE(window.series().recordsTaken(), qint64(1));
        window.close();
        QCOMPARE(session.recordListeners(), 0);
        session.sendRecord(QVector<double>(25, 1.0));
        QCOMPARE(window.series().recordsTaken(), qint64(1));
    }
    QCOMPARE(session.recordListeners(), 0);
}

QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"

void TestPlotWindow::valuesAreNeverCut_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("styleSheet");  // the program's look, whose fonts are larger than the default
    for (const bool second : {false, true}) {
        const char *generation = second ? "second generation" : "first generation";
        QTest::addRow("%s, plain", generation) << second << QString();
        QTest::addRow("%s, English look", generation) << second << QStringLiteral("en");
        QTest::addRow("%s, Chinese look", generation) << second << QStringLiteral("zh");
    }
}

// Every value beside its check box is readable whole, its widest plausible
// value included, inside the visible part of the column beside the scroll bar.
void TestPlotWindow::valuesAreNeverCut()
{
    QFETCH(bool, second);
    QFETCH(QString, styleSheet);
    qApp->setStyleSheet(styleSheet.isEmpty() ? QString() : kivo::readStyleSheet(styleSheet));
    QVERIFY(styleSheet.isEmpty() || !qApp->styleSheet().isEmpty());
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Rig rig(second);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    const QVector<kivo::LiveChannel> channels = rig.session.liveChannels();
    QVector<double> values;
    // Fixed decimals: four integer digits and every decimal; a float's shortest
    // form: nine significant digits behind a sign and a point.
    for (const kivo::LiveChannel &c : channels)
        values.append(c.decimals < 0   ? double(-0.000123456789f)
                      : c.decimals == 0 ? -1999.0
                                        : -1999.0 - std::pow(10.0, -c.decimals) * 7);
    rig.session.sendRecord(values);
    rig.window.refresh();
    auto *scroll = rig.find<QScrollArea>(QStringLiteral("scrollArea_choices"));
    QVERIFY(scroll);
    for (const kivo::LiveChannel &c : channels) {
        auto *label = rig.find<QLabel>(QStringLiteral("label_value_") + QLatin1String(c.name));
        QVERIFY2(label, c.name);
        QVERIFY2(label->text().startsWith(c.decimals < 0 ? QStringLiteral("-0.000123") : QStringLiteral("-1999")),
                 qPrintable(label->text()));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
        const QPoint right = label->mapTo(scroll->viewport(), QPoint(label->width() - 1, 0));
        QVERIFY2(right.x() < scroll->viewport()->width(), c.name);
    }
}

// The numbers beside the check boxes change at most every 300 ms, so they can
// be read, and the latest one is shown once the stream stops.
void TestPlotWindow::valuesSettleForReading()
{
    Rig rig(true);
    const int c = rig.channel("torque_yaw");
    auto *label = rig.find<QLabel>(QStringLiteral("label_value_torque_yaw"));
    rig.stream(50);  // 1 s: shown
    QCOMPARE(label->text(), QString::number(c * 1000 + 49));
    rig.stream(5);   // 100 ms later: not yet
    QCOMPARE(label->text(), QString::number(c * 1000 + 49));
    rig.stream(5);
    QCOMPARE(label->text(), QString::number(c * 1000 + 49));
    rig.stream(5);   // 300 ms after the last change
    QCOMPARE(label->text(), QString::number(c * 1000 + 64));
    rig.stream(1);   // the stream stops; the window's next pictures show the last value
    QCOMPARE(label->text(), QString::number(c * 1000 + 64));
    rig.clock.advance(300);
    rig.window.refresh();
    QCOMPARE(label->text(), QString::number(c * 1000 + 65));
}
