// Calibrations of the second-generation console against the simulated
// gimbal: the requests on the wire, the pictures and the result texts of the
// simple and hexahedral calibrations (0x1C report) and of the angle
// calibrations (old-type frames 0x79 and 0x7A).

#include "autoturnrig.h"
#include "modalanswer.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTranslator>

namespace {
// Reads the label that carries both the calibration texts and the pictures; while a picture is
// shown its text is empty.
QString calText(const AutoturnRig &rig) { return rig.get<QLabel>("label_cal_pic")->text(); }
} // namespace

// Each slot opens its own rig, so every check starts from a fresh simulator and console; slots
// with a _data function run once per row.
class TestAutoturnCalibration : public QObject
{
    Q_OBJECT
private slots:
    void startShowsTheModelsPicture()
    {
        AutoturnRig rig(0x12);
        // open(false) skips the wait for the block, so the picture folder and the opening text are
        // checked as soon as the window shows; model 0x12 takes the fern2_pic folder beside the
        // program.
        QVERIFY(rig.open(false));
        QCOMPARE(rig.window->picDir(), QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("pic/fern2_pic")) + QLatin1Char('/'));
        QCOMPARE(calText(rig), QStringLiteral("  Please turn off the motor before Simple calibration"));
    }

    // Each row is a 0x1C report: the second byte picks the calibration (3 gyroscope, 2
    // accelerometer, 1 hexahedral), the third the result, where only 1 reads as success; 1C0202
    // gives accelerometer failure. Kind 4 and a four-byte payload leave the label as it was.
    void gyroscopeStartAndResults_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << hexBytes("1C0301") << "  Gyroscope calibration success.";
        QTest::newRow("failure") << hexBytes("1C0300") << "  Gyroscope calibration failure.";
        QTest::newRow("accelerometer, result 2 is failure") << hexBytes("1C0202") << "  Accelerometer calibration failure.";
        QTest::newRow("accelerometer success") << hexBytes("1C0201") << "  Accelerometer calibration success.";
        QTest::newRow("hexahedral success") << hexBytes("1C0101") << "  The Hexahedral calibration success.";
        QTest::newRow("hexahedral failure") << hexBytes("1C0105") << "  The Hexahedral calibration failure.";
        QTest::newRow("unknown kind") << hexBytes("1C0401") << "  Gyroscope calibration start.";
        QTest::newRow("wrong length") << hexBytes("1C030100") << "  Gyroscope calibration start.";
    }
    void gyroscopeStartAndResults()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, text);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *gyro = rig.get<QPushButton>("pushButton_calibra_gyro1");
        rig.showPageOf(gyro);
        // The motors are on at start; the simulated device reports nothing yet,
        // so the live mirror says off and the button is enabled.
        QVERIFY(gyro->isEnabled());
        QTest::mouseClick(gyro, Qt::LeftButton);
        QCOMPARE(calText(rig), QStringLiteral("  Gyroscope calibration start."));
        QCOMPARE(rig.window->picIndex(), 0);
        QVERIFY(rig.waitCommand(hexBytes("1C03")));
        // The simulator's own verdict (motors on: failure) arrives first.
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), QStringLiteral("  Gyroscope calibration failure."), 2000);
        // The start text is put back so the injected report alone decides what follows; without it
        // the rows that expect no change would see the simulator's failure text.
        rig.get<QLabel>("label_cal_pic")->setText(QStringLiteral("  Gyroscope calibration start."));
        rig.report(result);
        // A fixed wait rather than a retrying compare, because some rows expect the label to stay
        // as it is.
        runFor(200);
        QCOMPARE(calText(rig), text);
    }

    void accelerometerAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }
    void accelerometerAsksFirst()
    {
        QFETCH(bool, confirm);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *acc = rig.get<QPushButton>("pushButton_calibra_acc1");
        rig.showPageOf(acc);
        ModalAnswerer answers;
        answers.answer(confirm ? QMessageBox::Ok : QMessageBox::Cancel);
        QTest::mouseClick(acc, Qt::LeftButton);
        // Exactly one box is asked, before anything is sent.
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).text,
                 QStringLiteral("Please keep the device stable as shown in the picture before clicking \"OK\"."));
        QCOMPARE(rig.window->picIndex(), 1);
        // Picture 1 is shown (no text over it).
        QVERIFY(calText(rig).isEmpty());
        QVERIFY(!rig.get<QLabel>("label_cal_pic")->pixmap(Qt::ReturnByValue).isNull());
        runFor(300);
        // After 300 ms the 0x1C02 request has gone out once with Ok and not at all with Cancel;
        // the picture stays up either way.
        QCOMPARE(rig.count(hexBytes("1C02")), confirm ? 1 : 0);
    }

    void hexahedralAfterAdvanceOption()
    {
        // The Orb layout: Advance Option asks first, and Ok makes the hexahedral start button
        // visible.
        AutoturnRig rig(0x51);
        QVERIFY(rig.open());
        auto *advance = rig.get<QPushButton>("pushButton_advance_option");
        rig.showPageOf(advance);
        ModalAnswerer answers;
        answers.answer(QMessageBox::Ok);
        QTest::mouseClick(advance, Qt::LeftButton);
        auto *start = rig.get<QPushButton>("pushButton_calibra_acc6");
        QVERIFY(start->isVisible());
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(calText(rig), QStringLiteral("  The Hexahedral calibration start."));
        QVERIFY(rig.waitCommand(hexBytes("1C01")));
        // The simulator answers the 0x1C01 request with success.
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), QStringLiteral("  The Hexahedral calibration success."), 2000);
    }

    void angleCalibrations_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("func");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("success");
        // Old-type function 0x79 is mechanical, 0x7A electrical; the axis byte (2 pitch, 3 roll, 4
        // yaw) is the whole payload.
        QTest::newRow("pitch mechanical") << "pushButton_pitMecAngle" << 0x79 << 2
                                          << "  Pitch mechanical angle calibration start."
                                          << "  Pitch mechanical angle calibration successed.";
        QTest::newRow("roll mechanical") << "pushButton_rolMecAngle" << 0x79 << 3
                                         << "  Roll mechanical angle calibration start."
                                         << "  Roll mechanical angle calibration successed.";
        QTest::newRow("yaw electrical") << "pushButton_yawElecAngle" << 0x7A << 4
                                        << "  Yaw electrial angle calibration start."
                                        << "  Yaw electrial angle calibration successed.";
    }
    void angleCalibrations()
    {
        QFETCH(QString, button);
        QFETCH(int, func);
        QFETCH(int, axis);
        QFETCH(QString, start);
        QFETCH(QString, success);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        // The group is hidden on every model; its buttons still work when clicked.
        emit rig.get<QPushButton>(qPrintable(button))->clicked(false);
        QCOMPARE(calText(rig), start);
        QCOMPARE(rig.window->picIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), success, 2000);
        // An old-type request is sent four times, 100 ms apart.
        runFor(500);
        int sent = 0;
        // Only frames with this function and the single axis byte count; a bool adds as 0 or 1.
        for (const auto &f : rig.device.received())
            sent += f.func == func && f.payload == QByteArray(1, char(axis));
        QCOMPARE(sent, 4);
    }

    void angleResultsByLowestBit_data()
    {
        QTest::addColumn<int>("func");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        // The first byte names the axis, the second the result, where only the lowest bit counts:
        // 03 has it set and reads as success, 02 has it clear and reads as failure.
        QTest::newRow("roll electrical success") << 0x7A << hexBytes("0301") << "  Roll electrial angle calibration successed.";
        QTest::newRow("lowest bit decides") << 0x7A << hexBytes("0303") << "  Roll electrial angle calibration successed.";
        QTest::newRow("failure") << 0x79 << hexBytes("0402") << "  Yaw mechanical angle calibration failed.";
        // A payload with the axis alone is read as a failure too.
        QTest::newRow("axis alone reads as failure") << 0x79 << hexBytes("02") << "  Pitch mechanical angle calibration failed.";
        // Axis 5, an empty payload and function 0x70 each leave the label untouched.
        QTest::newRow("unknown axis") << 0x7A << hexBytes("0501") << "unchanged";
        QTest::newRow("empty") << 0x79 << QByteArray() << "unchanged";
        QTest::newRow("other code") << 0x70 << hexBytes("0301") << "unchanged";
    }
    void angleResultsByLowestBit()
    {
        QFETCH(int, func);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        rig.get<QLabel>("label_cal_pic")->setText(QStringLiteral("unchanged"));
        // Old-type frames travel with kind 0x5F, unlike the 0x55 frames report() sends.
        rig.device.sendFrame(0x5F, quint8(func), payload);
        runFor(300);
        QCOMPARE(calText(rig), text);
    }

    void motorsOnGreyTheSimpleCalibrations()
    {
        // With monitorHz 20 the simulator streams live data, so the mirror learns the motors are
        // on and greys both simple calibration buttons.
        AutoturnRig rig(0x21, false, 20);
        QVERIFY(rig.open());
        auto *gyro = rig.get<QPushButton>("pushButton_calibra_gyro1");
        auto *acc = rig.get<QPushButton>("pushButton_calibra_acc1");
        QTRY_VERIFY_WITH_TIMEOUT(!gyro->isEnabled() && !acc->isEnabled(), 1500);
        QVERIFY(rig.get<QCheckBox>("checkBox_motor_2")->isChecked());
        auto *motor = rig.get<QCheckBox>("checkBox_motor_2");
        rig.showPageOf(motor);
        // Clicking the motor box's indicator turns the motors off, which enables both buttons
        // again; the simulator then reports the gyroscope calibration as a success.
        clickIndicator(motor);
        QTRY_VERIFY_WITH_TIMEOUT(gyro->isEnabled() && acc->isEnabled(), 1500);
        QTest::mouseClick(gyro, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), QStringLiteral("  Gyroscope calibration success."), 2000);
    }

    void chineseTexts()
    {
        QTranslator zh;
        // The translation loads from the program's resources; the scope guard removes it even when
        // a check fails, so later tests see English again.
        QVERIFY(zh.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")));
        QCoreApplication::installTranslator(&zh);
        const auto remove = qScopeGuard([&zh] { QCoreApplication::removeTranslator(&zh); });
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        // Tab 3 is the calibration page.
        QCOMPARE(rig.get<QTabWidget>("tabWidget")->tabText(3), QString::fromUtf8("校准"));
        QCOMPARE(calText(rig), QString::fromUtf8("  简易校准前请先关闭电机"));
        rig.report(hexBytes("1C0201"));
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), QString::fromUtf8("  加速度计校准成功。"), 2000);
        // Axis 4 with result 0 reads as yaw mechanical failed.
        rig.device.sendFrame(0x5F, 0x79, hexBytes("0400"));
        QTRY_COMPARE_WITH_TIMEOUT(calText(rig), QString::fromUtf8("  航向机械角度校准失败。"), 2000);
    }

    void orbSpanTakesItsOwnPictures()
    {
        // With orbSpan the simulator reports type 0x81 although the rig opened as 0x51; the
        // console takes the reported type for its title, its deviceType and its picture folder.
        AutoturnRig rig(0x51, true);
        QVERIFY(rig.open());
        QTRY_COMPARE_WITH_TIMEOUT(rig.get<QLabel>("label_kivo_type")->text(), QStringLiteral("KIVO OrbSpan"), 2000);
        QCOMPARE(rig.window->deviceType(), quint8(0x81));
        // Beside the program, wherever it was started from.
        QCOMPARE(rig.window->picDir(),
                 QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("pic/orbspan_pic")) + QLatin1Char('/'));
        auto *acc = rig.get<QPushButton>("pushButton_calibra_acc1");
        rig.showPageOf(acc);
        ModalAnswerer answers;
        answers.answer(QMessageBox::Cancel);
        // Cancel still leaves picture 1 on the label, as in accelerometerAsksFirst, so the shown
        // picture can be compared.
        QTest::mouseClick(acc, Qt::LeftButton);
        // The label's pixmap is compared with the file loaded into a pixmap
        // the same way: both then hold the same (premultiplied) pixels on any
        // processor, where converting one back to the file's format rounds
        // differently from machine to machine. The Orb's picture of the same
        // pose differs, so the comparison tells which folder was read.
        const QImage shown = rig.get<QLabel>("label_cal_pic")->pixmap(Qt::ReturnByValue).toImage();
        const auto loaded = [](const QString &file) { return QPixmap(file).toImage(); };
        const QString orbSpan = rig.window->picDir() + QStringLiteral("1.png");
        const QString orb = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("pic/orb_pic/1.png"));
        QVERIFY(!loaded(orbSpan).isNull());
        QVERIFY(loaded(orb) != loaded(orbSpan));
        QCOMPARE(shown, loaded(orbSpan));
    }
};

QTEST_MAIN(TestAutoturnCalibration)
#include "tst_autoturncalibration.moc"
