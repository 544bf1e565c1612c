// Camera presets, the active profile slot and the profile upgrade, with a
// temporary program folder holding the profile files.

#include "appdir.h"
#include "consolerig.h"
#include "modalanswer.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// A profile image: the factory block with a mark of its own.
QByteArray profile(char mark, int size = 274)
{
    QByteArray b = sim::DeviceSim::defaultParamBlock();
    b[73] = mark;
    b[212] = 3;  // the slot in the file is ignored
    b.resize(size);
    for (int i = 274; i < size; ++i)
        b[i] = char(0xEE);
    return b;
}

struct ProfileFolder {
    QTemporaryDir app;
    QString folder;
    explicit ProfileFolder(const QString &sub = QStringLiteral("profile/fern2_profile"))
    {
        QDir(app.path()).mkpath(sub);
        folder = app.path() + QLatin1Char('/') + sub + QLatin1Char('/');
        kivo::setApplicationDir(app.path());
    }
    ~ProfileFolder() { kivo::setApplicationDir(QString()); }
    void add(const QString &name, const QByteArray &bytes)
    {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

QStringList titlesAndTexts(const ModalAnswerer &a)
{
    QStringList out;
    for (const auto &s : a.seen)
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Presses the console's upgrade button, answers the question with the given
// button (later boxes with their default), and returns what the boxes said.
QStringList runUpgrade(ConsoleRig &rig, QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    rig.device.clearReceived();
    ModalAnswerer answers;
    answers.answer(answer);
    QTest::mouseClick(rig.get<QPushButton>("pushButton_profile_upgrade"), Qt::LeftButton);
    return titlesAndTexts(answers);
}

const QString kQuestion = QStringLiteral("Upgrade Profile|Do you need to reset the parameters? All your change will lose.");
const QString kSuccess = QStringLiteral("Success|Your parameters is upgrade Success!");
QString incomplete(int notWritten)
{
    return QStringLiteral("Upgrade Profile|The profile upgrade is incomplete: %1 profile(s) could not be written to the "
                          "device. The others were written and saved.")
        .arg(notWritten);
}
} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void threeFilesGoToSlotsInNameOrder()
    {
        ProfileFolder dir;
        dir.add(QStringLiteral("c_3"), profile('\x03'));
        dir.add(QStringLiteral("a_1"), profile('\x01'));
        dir.add(QStringLiteral("B_2"), profile('\x02', 300));  // longer: the first 274 bytes count
        dir.add(QStringLiteral("nounderscore"), profile('\x09'));
        ConsoleRig rig;
        QVERIFY(rig.open());
        QList<int> progress;
        connect(rig.get<QProgressBar>("progressBar_profile_upgrade"), &QProgressBar::valueChanged, this,
                [&](int v) { progress << v; });
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, kSuccess}));
        QCOMPARE(progress, (QList<int>{33, 66, 100}));
        const auto writes = rig.frames(0x60);
        QCOMPARE(writes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QByteArray expected = profile(char(i + 1)).left(274);
            expected[212] = char(i);
            QCOMPARE(writes[i].payload, expected);
        }
        // Save after each file and once at the end.
        const auto saves = [&] {
            int n = 0;
            for (const auto &f : rig.frames(0x63))
                n += f.payload == hexBytes("0200") ? 1 : 0;
            return n;
        };
        QTRY_COMPARE(saves(), 4);
        QVERIFY(rig.get<QPushButton>("pushButton_profile_upgrade")->isEnabled());
        QCOMPARE(rig.device.nvBlock().mid(73, 1), QByteArray(1, '\x03'));
    }

    void shortFileIsRefusedAndTheLoopGoesOn()
    {
        ProfileFolder dir;
        dir.add(QStringLiteral("a_short"), QByteArray(100, '\x11'));
        dir.add(QStringLiteral("b_good"), profile('\x05'));
        ConsoleRig rig;
        QVERIFY(rig.open());
        // The file that did not load is counted; no success is claimed.
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, "info|Load profile failed.", incomplete(1)}));
        rig.settle();
        // A save follows every entry, the refused one too, and one ends the run.
        QStringList wire;
        for (const auto &f : rig.device.received())
            if (f.func == 0x60 || f.func == 0x63)
                wire << QString::number(f.func, 16) + QLatin1Char(' ') + QString::fromLatin1(f.payload.left(2).toHex());
        QCOMPARE(wire, (QStringList{"63 0200", "60 " + QString::fromLatin1(profile('\x05').left(2).toHex()), "63 0200",
                                    "63 0200"}));
        const auto writes = rig.frames(0x60);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(int(writes[0].payload[212]), 1);
        QCOMPARE(writes[0].payload[73], '\x05');
    }

    void subFolderWithUnderscoreEndsTheLoop()
    {
        ProfileFolder dir;
        dir.add(QStringLiteral("a_1"), profile('\x01'));
        QVERIFY(QDir(dir.folder).mkdir(QStringLiteral("b_folder")));
        dir.add(QStringLiteral("c_3"), profile('\x03'));
        ConsoleRig rig;
        QVERIFY(rig.open());
        // The entry that did not open and the one after it are not written.
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, "info|failed to open the1th profile", incomplete(2)}));
        QCOMPARE(rig.frames(0x60).size(), 1);
    }

    // After the files the device is set to camera 0 and, for the models that
    // keep profiles, to slot 0 (the last file left its own slot in the
    // device), then saved 200 ms later: camera, slot, save, in that order.
    void finalStepsResetCameraAndSlotThenSave_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("slotReset");
        QTest::addColumn<int>("camera");  // the device's camera before the upgrade
        QTest::newRow("Fern2") << 0x12 << "profile/fern2_profile" << true << 3;
        QTest::newRow("Zen") << 0x21 << "profile/zen_profile" << true << 3;
        QTest::newRow("Orb") << 0x51 << "." << false << 3;
        // Already on camera 0: the device is not told again.
        QTest::newRow("Zen on camera 0") << 0x21 << "profile/zen_profile" << true << 0;
    }
    void finalStepsResetCameraAndSlotThenSave()
    {
        QFETCH(int, type);
        QFETCH(QString, folder);
        QFETCH(bool, slotReset);
        QFETCH(int, camera);
        ProfileFolder dir(folder);
        dir.add(QStringLiteral("a_1"), profile('\x01'));
        dir.add(QStringLiteral("b_2"), profile('\x02'));
        ConsoleRig rig{quint8(type)};
        QVERIFY(rig.open());
        rig.device.setInfo(quint8(camera), 5, 80, 1002003);
        rig.device.sendInfoRecord();
        QTRY_COMPARE(int(rig.window->infoRecord().bytes[0]), camera);
        QTRY_COMPARE(rig.get<QComboBox>("comboBox_camera")->currentIndex(), camera);
        rig.settle();

        QElapsedTimer clock;
        clock.start();
        QList<qint64> at;
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&] { at.append(clock.elapsed()); });
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, kSuccess}));
        rig.settle();
        const auto frames = rig.device.received();
        QStringList wire;
        for (const auto &f : frames)
            wire << QString::number(f.func, 16) + QLatin1Char(' ') + QString::fromLatin1(f.payload.left(2).toHex());
        QStringList expected{"60 " + QString::fromLatin1(profile('\x01').left(2).toHex()), "63 0200",
                             "60 " + QString::fromLatin1(profile('\x02').left(2).toHex()), "63 0200"};
        // Camera and slot are queued together and go out in the same pass,
        // where the worker serves its slots in code order: 0x59 before 0x74.
        if (slotReset)
            expected << "59 00";
        if (camera != 0)
            expected << "74 00";
        expected << "63 0200";
        QCOMPARE(wire, expected);
        QCOMPARE(at.size(), frames.size());
        QVERIFY2(at.last() - at.at(at.size() - 2) >= 190, "the final save waits 200 ms");
        QVERIFY2(at.at(1) - at.at(0) >= 1400, "a save waits 1500 ms after its file");
        QCOMPARE(int(rig.device.nvBlock()[212]), slotReset ? 0 : 1);
        QCOMPARE(int(rig.window->paramBlock().at(212)), slotReset ? 0 : 1);
        QCOMPARE(rig.get<QComboBox>("comboBox_profile")->currentIndex(), 0);
        QCOMPARE(rig.get<QComboBox>("comboBox_camera")->currentIndex(), 0);
        QCOMPARE(int(rig.window->infoRecord().bytes[0]), 0);
    }

    // Closing the console while an operation waits asks first, saying what
    // stopping leaves the device in; keeping going is the default. Stopped,
    // the operation ends at its next step and the window then closes as
    // usual, with the closing requests, and nothing runs on in a deleted
    // window.
    void closingDuringAWaitAsksAndStopsTheOperation_data()
    {
        QTest::addColumn<bool>("profileUpgrade");
        QTest::addColumn<bool>("stop");
        QTest::newRow("restore defaults, stopped") << false << true;
        QTest::newRow("restore defaults, kept going") << false << false;
        QTest::newRow("profile upgrade, stopped") << true << true;
        QTest::newRow("profile upgrade, kept going") << true << false;
    }
    void closingDuringAWaitAsksAndStopsTheOperation()
    {
        QFETCH(bool, profileUpgrade);
        QFETCH(bool, stop);
        ProfileFolder dir;
        for (const char *name : {"a_1", "b_2", "c_3"})
            dir.add(QString::fromLatin1(name), profile('\x01'));
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        rig.window->setAttribute(Qt::WA_DeleteOnClose);  // as the program opens it
        QPointer<ParamWindow> window(rig.window.release());
        auto *closeButton = window->findChild<QPushButton *>(QStringLiteral("pushButton_close"));
        // The first request of the operation reaches the device: the user
        // closes the window while the operation waits.
        bool clicked = false;
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&](quint8, quint8 func) {
            if (!clicked && (func == 0x60 || func == 0x63)) {
                clicked = true;
                QTimer::singleShot(50, closeButton, [closeButton] { QTest::mouseClick(closeButton, Qt::LeftButton); });
            }
        });
        rig.device.clearReceived();
        ModalAnswerer answers;
        if (profileUpgrade)
            answers.answer(QMessageBox::Ok);
        answers.answer(stop ? QStringLiteral("Stop and Close") : QStringLiteral("Keep Going"));
        if (profileUpgrade)
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_profile_upgrade")), Qt::LeftButton);
        else
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_default")), Qt::LeftButton);
        if (stop)
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QVERIFY(clicked);
        rig.settle(300);
        const auto question = std::find_if(answers.seen.cbegin(), answers.seen.cend(),
                                           [](const ModalAnswerer::Seen &s) { return s.title == QLatin1String("Close"); });
        QVERIFY(question != answers.seen.cend());
        QVERIFY(question->text.contains(profileUpgrade ? QLatin1String("0 of 3 profiles are written and saved")
                                                       : QLatin1String("keeps the defaults")));
        QStringList wire;
        for (const auto &f : rig.device.received())
            wire << QString::number(f.func, 16) + QLatin1Char(' ') + QString::fromLatin1(f.payload.left(2).toHex());
        if (!stop) {
            // Nothing stopped: the whole operation reached the device and the
            // window stays open.
            QVERIFY(!window.isNull());
            QVERIFY(window->isVisible());
            QVERIFY(!wire.contains(QStringLiteral("63 0501")));
            QCOMPARE(wire.count(QStringLiteral("63 0200")), profileUpgrade ? 4 : 0);
            if (!profileUpgrade)
                QVERIFY(wire.contains(QStringLiteral("61 ")));  // read back after the defaults
            delete window.data();
            return;
        }
        QStringList expected;
        if (profileUpgrade)
            expected << "60 " + QString::fromLatin1(profile('\x01').left(2).toHex());
        else
            expected << "63 0100";
        expected << "76 00" << "63 0501";
        QCOMPARE(wire, expected);
        for (const auto &s : answers.seen) {
            QVERIFY2(s.title != QLatin1String("Success"), "an interrupted upgrade claims no success");
            QVERIFY2(!s.text.contains(QLatin1String("disconnected")), "a close is no unplug");
        }
    }

    void cancelSendsNothing()
    {
        ProfileFolder dir;
        dir.add(QStringLiteral("a_1"), profile('\x01'));
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        QCOMPARE(runUpgrade(rig, QMessageBox::Cancel), QStringList{kQuestion});
        rig.settle();
        QVERIFY(rig.device.received().isEmpty());
        QVERIFY(rig.get<QPushButton>("pushButton_profile_upgrade")->isEnabled());
    }

    void noFilesSaysSo()
    {
        ProfileFolder dir;
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, "info|Can't find the Profile file."}));
        QVERIFY(rig.frames(0x60).isEmpty());
        QVERIFY(rig.get<QPushButton>("pushButton_profile_upgrade")->isEnabled());
    }

    void modelsWithoutProfileFolderSearchTheProgramFolder()
    {
        ProfileFolder dir(QStringLiteral("."));
        dir.add(QStringLiteral("orb_1"), profile('\x07'));
        ConsoleRig rig(0x51);
        QVERIFY(rig.open());
        runUpgrade(rig);
        QCOMPARE(rig.frames(0x60).size(), 1);
        QCOMPARE(rig.frames(0x60).at(0).payload[73], '\x07');
    }

    // Where each model's profiles are looked for: Fern2 and Zen in their own
    // folders under profile/, every other model code in the program's folder.
    // A decoy in each other place shows which folder was read.
    void profileFolderOfEveryModel_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Fern2") << 0x12 << "profile/fern2_profile";
        QTest::newRow("Zen") << 0x21 << "profile/zen_profile";
        QTest::newRow("DuoA") << 0x31 << ".";
        QTest::newRow("DuoB") << 0x41 << ".";
        QTest::newRow("Orb") << 0x51 << ".";
        QTest::newRow("0x61") << 0x61 << ".";
        QTest::newRow("0x71") << 0x71 << ".";
    }
    void profileFolderOfEveryModel()
    {
        QFETCH(int, code);
        QFETCH(QString, folder);
        ProfileFolder dir(QStringLiteral("."));
        const QStringList places{QStringLiteral("."), QStringLiteral("profile/fern2_profile"),
                                 QStringLiteral("profile/zen_profile")};
        for (int i = 0; i < places.size(); ++i) {
            QDir(dir.app.path()).mkpath(places.at(i));
            QFile f(dir.app.path() + QLatin1Char('/') + places.at(i) + QStringLiteral("/p_1"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(profile(char(0x40 + i)));
        }
        ConsoleRig rig{quint8(code)};
        QVERIFY(rig.open());
        runUpgrade(rig);
        QCOMPARE(rig.frames(0x60).size(), 1);
        QCOMPARE(int(rig.frames(0x60).at(0).payload[73]), 0x40 + int(places.indexOf(folder)));
    }

    void bytesTheTableDoesNotNameReachTheDeviceUnchanged()
    {
        ProfileFolder dir;
        QByteArray image = profile('\x01');
        for (int i : {0, 1, 50, 72, 76, 87, 190, 213, 239, 241, 273})
            image[i] = char(i * 7 + 1);
        dir.add(QStringLiteral("x_1"), image);
        ConsoleRig rig;
        QVERIFY(rig.open());
        runUpgrade(rig);
        QByteArray expected = image;
        expected[212] = 0;
        QCOMPARE(rig.device.paramBlock(), expected);
    }

    void cameraAndProfileSlot()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        rig.device.clearReceived();
        rig.get<QComboBox>("comboBox_camera")->setCurrentIndex(4);
        rig.get<QComboBox>("comboBox_profile")->setCurrentIndex(2);
        QTRY_COMPARE(rig.frames(0x59).size(), 1);
        QTRY_COMPARE(rig.frames(0x74).size(), 1);
        QCOMPARE(rig.frames(0x74).at(0).payload, hexBytes("04"));
        QCOMPARE(rig.frames(0x59).at(0).payload, hexBytes("02"));
        QCOMPARE(int(rig.device.paramBlock()[212]), 2);
        // A read-all whose slot is 2 sets the box without sending anything.
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all"), Qt::LeftButton);
        QTRY_COMPARE(rig.frames(0x61).size(), 1);
        rig.settle(300);
        QCOMPARE(rig.get<QComboBox>("comboBox_profile")->currentIndex(), 2);
        QVERIFY(rig.frames(0x59).isEmpty());
    }
};

QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
