// The simple calibrations: requests, the confirmation, pictures, result texts
// and the motor precondition.

#include "consolerig.h"
#include "modalanswer.h"

#include <QDir>
#include <QFileInfo>

#include <QCheckBox>
#include <QPushButton>

class TestCalibration : public QObject
{
    Q_OBJECT
private:
    // The factory block with byte 240 set to 1. Tests that press a start button open with it,
    // because with the unchanged factory block both calibration buttons are disabled, as the motor
    // test below checks.
    static QByteArray motorsOff()
    {
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        block[240] = 1;
        return block;
    }
    // A label that shows only text has a null pixmap, so this tells a picture apart from the hint
    // or result text.
    static bool showsPicture(QLabel *l) { return !l->pixmap(Qt::ReturnByValue).isNull(); }

private slots:
    void startsWithTheHintText()
    {
        // No device answers on this path, so no block ever arrives and the window keeps its start
        // state.
        ParamWindow w(QStringLiteral("/dev/kivo-none"), 0x12);
        QVERIFY(w.picDir().endsWith(QLatin1String("/pic/fern2_pic/")));
        auto *pic = w.findChild<QLabel *>("label_cal_pic");
        QCOMPARE(pic->text(), QStringLiteral("  Simple calibration is recommended!"));
        QVERIFY(!showsPicture(pic));
        // Until the first block arrives the start buttons are enabled.
        QVERIFY(w.findChild<QPushButton *>("pushButton_calibra_gyro1")->isEnabled());
    }

    // The picture folder of every model code, under the program's folder.
    void pictureFolderOfEveryModel_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Fern2") << 0x12 << "pic/fern2_pic";
        QTest::newRow("Zen") << 0x21 << "pic/zen_pic";
        QTest::newRow("DuoA") << 0x31 << "pic/duo_a_pic";
        QTest::newRow("DuoB") << 0x41 << "pic/duo_b_pic";
        QTest::newRow("Orb") << 0x51 << "pic/orb_pic";
        QTest::newRow("0x61: none") << 0x61 << "";
        QTest::newRow("0x71: none") << 0x71 << "";
    }
    void pictureFolderOfEveryModel()
    {
        QFETCH(int, code);
        QFETCH(QString, folder);
        ParamWindow w(QStringLiteral("/dev/kivo-none"), quint8(code));
        if (folder.isEmpty()) {
            // Codes 0x61 and 0x71 have no folder: picDir is an empty string, not a path.
            QCOMPARE(w.picDir(), QString());
            return;
        }
        // For a known code the folder is absolute under the test program's own folder, with a
        // trailing slash; for example, 0x21 gives that folder plus pic/zen_pic/. The pictures
        // 0.png and 1.png must be present there.
        QCOMPARE(w.picDir(), QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(folder) + QLatin1Char('/'));
        QVERIFY(QFileInfo::exists(w.picDir() + QStringLiteral("0.png")));
        QVERIFY(QFileInfo::exists(w.picDir() + QStringLiteral("1.png")));
    }

    void gyroscopeStartsAtOnce()
    {
        ConsoleRig rig;
        QVERIFY(rig.open(motorsOff()));
        auto *start = rig.get<QPushButton>("pushButton_calibra_gyro1");
        QVERIFY(start->isEnabled());
        rig.showPageOf(start);
        // Cleared after opening, so that frames(0x62) counts only the request from this click.
        rig.device.clearReceived();
        QTest::mouseClick(start, Qt::LeftButton);
        // The start text is checked without waiting: it is already set when the click returns.
        QCOMPARE(rig.get<QLabel>("label_cal_pic")->text(), QStringLiteral("  Simple gyroscope calibration start."));
        QTRY_COMPARE(rig.frames(0x62).size(), 1);
        // The gyroscope request carries 04; the accelerometer request below carries 03.
        QCOMPARE(rig.frames(0x62).at(0).payload, hexBytes("04"));
        // The device reports success after its measuring time; the console
        // answers the report.
        QTRY_COMPARE(rig.get<QLabel>("label_cal_pic")->text(), QStringLiteral("  The Simple gyroscope calibration success."));
        QTRY_VERIFY(!rig.frames(0x68).isEmpty());
    }

    void accelerometerAsksFirst()
    {
        ConsoleRig rig;
        QVERIFY(rig.open(motorsOff()));
        auto *start = rig.get<QPushButton>("pushButton_calibra_acc1");
        auto *pic = rig.get<QLabel>("label_cal_pic");
        rig.showPageOf(start);
        rig.device.clearReceived();
        {
            // Each answerer is scoped to one click: the first cancels the confirmation, the second
            // accepts it.
            ModalAnswerer answers;
            answers.answer(QMessageBox::Cancel);
            QTest::mouseClick(start, Qt::LeftButton);
            QCOMPARE(answers.seen.size(), 1);
            QCOMPARE(answers.seen[0].title, QStringLiteral("Calibration"));
            QCOMPARE(answers.seen[0].text,
                     QStringLiteral("Please keep the device stable as shown in the picture before clicking \"OK\"."));
        }
        rig.settle();
        // Cancelling sends no request, even after the event loop has run.
        QVERIFY(rig.frames(0x62).isEmpty());
        QVERIFY(showsPicture(pic));  // the pose picture stays
        // The pixmap has the size of 1.png from the model's picture folder.
        QCOMPARE(pic->pixmap(Qt::ReturnByValue).size(), QImage(rig.window->picDir() + QStringLiteral("1.png")).size());
        {
            ModalAnswerer answers;
            answers.answer(QMessageBox::Ok);
            QTest::mouseClick(start, Qt::LeftButton);
        }
        QTRY_COMPARE(rig.frames(0x62).size(), 1);
        QCOMPARE(rig.frames(0x62).at(0).payload, hexBytes("03"));
        QTRY_COMPARE(pic->text(), QStringLiteral("  The Simple accelerometer calibration success."));
    }

    void resultTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("4") << 4 << "  The Simple accelerometer calibration failure : the device is unstable.";
        QTest::newRow("5") << 5 << "  The Simple accelerometer calibration failure : data saving failed.";
        QTest::newRow("6") << 6 << "  The Simple accelerometer calibration success.";
        QTest::newRow("7") << 7 << "  The Simple gyroscope calibration failure : the imu does not keep still.";
        QTest::newRow("8") << 8 << "  The Simple gyroscope calibration failure : data saving failed.";
        QTest::newRow("9") << 9 << "  The Simple gyroscope calibration success.";
        // Codes outside 4 to 9 leave the start hint in place.
        QTest::newRow("unknown code changes nothing") << 10 << "  Simple calibration is recommended!";
    }
    void resultTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        ConsoleRig rig;
        QVERIFY(rig.open());
        // The device sends a one-byte result code on function 0x68, as it does at the end of a
        // measurement.
        rig.device.sendFrame(0x55, 0x68, QByteArray(1, char(code)));
        QTRY_VERIFY(!rig.frames(0x68).isEmpty());  // the console answered the report
        // The console's answer is a frame of kind 0x5F on the same function.
        QCOMPARE(rig.frames(0x68).at(0).kind, quint8(0x5F));
        QCOMPARE(rig.get<QLabel>("label_cal_pic")->text(), text);
    }

    void motorsOnFailTheCalibrationAndDisableTheButtons()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());  // factory block: motors on
        // Both start buttons are disabled with the factory block. They are enabled right after the
        // motor_2 box is clicked on its indicator, without waiting for the device.
        QVERIFY(!rig.get<QPushButton>("pushButton_calibra_gyro1")->isEnabled());
        QVERIFY(!rig.get<QPushButton>("pushButton_calibra_acc1")->isEnabled());
        rig.showPageOf(rig.get<QWidget>("checkBox_motor_2"));
        clickIndicator(rig.get<QCheckBox>("checkBox_motor_2"));
        QVERIFY(rig.get<QPushButton>("pushButton_calibra_gyro1")->isEnabled());
        QVERIFY(rig.get<QPushButton>("pushButton_calibra_acc1")->isEnabled());
    }

    void modelWithoutPictureFolderStillWorks()
    {
        // Type 0x61 has no picture folder. The calibration still starts and sends its request, and
        // the label shows only text.
        ConsoleRig rig(0x61);
        QVERIFY(rig.open(motorsOff()));
        QCOMPARE(rig.window->picDir(), QString());
        auto *start = rig.get<QPushButton>("pushButton_calibra_gyro1");
        rig.showPageOf(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(rig.get<QLabel>("label_cal_pic")->text(), QStringLiteral("  Simple gyroscope calibration start."));
        QTRY_COMPARE(rig.frames(0x62).size(), 1);
        QVERIFY(!showsPicture(rig.get<QLabel>("label_cal_pic")));
    }
};

// Creates the application and runs each private slot as a test, feeding every _data slot's rows to
// the test of the same name. The moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
