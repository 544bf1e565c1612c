// Camera presets, the active profile slot and the profile upgrade, with a
// temporary program folder holding the profile files.

#include "consolerig.h"
#include "modalanswer.h"

#include <QComboBox>
#include <QDir>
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
        ParamWindow::setApplicationDir(app.path());
    }
    ~ProfileFolder() { ParamWindow::setApplicationDir(QString()); }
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
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, "info|Load profile failed.", kSuccess}));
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
        QCOMPARE(runUpgrade(rig), (QStringList{kQuestion, "info|failed to open the1th profile", kSuccess}));
        QCOMPARE(rig.frames(0x60).size(), 1);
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
