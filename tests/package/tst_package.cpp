// The Debian package: built with CPack from this tree, unpacked with dpkg-deb
// into a temporary root, checked for the files a desktop and the system need,
// and its program run from there: --version, and one console session against
// the simulated gimbal.

#include "devicesim.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        QProcess cpack;
        cpack.setProcessChannelMode(QProcess::MergedChannels);
        cpack.start(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                              QStringLiteral(KIVO_CPACK_CONFIG), QStringLiteral("-B"), work_.path()});
        QVERIFY(cpack.waitForFinished(400000));
        QVERIFY2(cpack.exitCode() == 0, cpack.readAll().constData());
        const QStringList debs = QDir(work_.path()).entryList({QStringLiteral("kivo-assistant_*.deb")});
        QCOMPARE(debs.size(), 1);
        deb_ = work_.filePath(debs.first());
        root_ = work_.filePath(QStringLiteral("root"));
        QCOMPARE(QProcess::execute(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_}), 0);
    }

    void dependsOnTheQtLibrariesItLinks()
    {
        QProcess info;
        info.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QStringLiteral("Depends")});
        QVERIFY(info.waitForFinished(30000));
        const QString depends = QString::fromLocal8Bit(info.readAllStandardOutput());
        for (const char *lib : {"libqt5core5a", "libqt5gui5", "libqt5widgets5", "libqt5serialport5", "libqwt-qt5-6"})
            QVERIFY2(depends.contains(QLatin1String(lib)), qPrintable(depends));
    }

    void laysOutTheProgramForTheDesktop_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "usr/lib/kivo-assistant/kivo-assistant";
        QTest::newRow("link on the path") << "usr/bin/kivo-assistant";
        QTest::newRow("pose pictures") << "usr/lib/kivo-assistant/pic/fern2_pic/0.png";
        QTest::newRow("Fern2 profile folder") << "usr/lib/kivo-assistant/profile/fern2_profile/README";
        QTest::newRow("Zen profile folder") << "usr/lib/kivo-assistant/profile/zen_profile/README";
        QTest::newRow("desktop entry") << "usr/share/applications/com.tarvek.kivo.Assistant.desktop";
        QTest::newRow("AppStream data") << "usr/share/metainfo/com.tarvek.kivo.Assistant.metainfo.xml";
        QTest::newRow("icon 48") << "usr/share/icons/hicolor/48x48/apps/com.tarvek.kivo.Assistant.png";
        QTest::newRow("icon 256") << "usr/share/icons/hicolor/256x256/apps/com.tarvek.kivo.Assistant.png";
        QTest::newRow("udev rule") << "usr/lib/udev/rules.d/70-kivo-assistant.rules";
        QTest::newRow("manual page") << "usr/share/man/man1/kivo-assistant.1.gz";
        QTest::newRow("copyright") << "usr/share/doc/kivo-assistant/copyright";
        QTest::newRow("changelog") << "usr/share/doc/kivo-assistant/changelog.gz";
    }
    void laysOutTheProgramForTheDesktop()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(root_ + QLatin1Char('/') + path), qPrintable(path));
    }

    // The desktop entry and the AppStream data as the desktop's own tools
    // read them.
    void desktopFilesAreValid_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                       << "usr/share/applications/com.tarvek.kivo.Assistant.desktop";
        QTest::newRow("AppStream data") << "appstreamcli" << QStringList{"validate", "--no-net"}
                                        << "usr/share/metainfo/com.tarvek.kivo.Assistant.metainfo.xml";
    }
    void desktopFilesAreValid()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(tool, args << root_ + QLatin1Char('/') + path);
        QVERIFY2(check.waitForFinished(60000), qPrintable(tool));
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, check.readAll().constData());
    }

    // Debian's own checker finds no error and no warning in the package (a
    // warning the package had to keep would be overridden, with its reason,
    // by an override file the package installs; see resources/CMakeLists.txt).
    void lintianFindsNoError()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
            QSKIP("lintian is not installed (scripts/deps.sh installs it)");
        QProcess lintian;
        lintian.setProcessChannelMode(QProcess::MergedChannels);
        lintian.start(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                                                  QStringLiteral("--tag-display-limit"),
                                                  QStringLiteral("0"), deb_});
        QVERIFY(lintian.waitForFinished(300000));
        const QByteArray report = lintian.readAll();
        QVERIFY2(lintian.exitStatus() == QProcess::NormalExit && lintian.exitCode() == 0, report.constData());
    }

    // The manual page, as man reads it, is the page in the source tree.
    void manualPageIsTheSourcesPage()
    {
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), root_ + QStringLiteral("/usr/share/man/man1/kivo-assistant.1.gz")});
        QVERIFY(gunzip.waitForFinished(30000));
        QFile source(QStringLiteral(KIVO_SOURCE_DIR "/resources/linux/kivo-assistant.1"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(gunzip.readAllStandardOutput(), source.readAll());
    }

    // Nothing in the installed folders could be taken for a profile: the
    // profile upgrade writes every entry with an underscore into the device.
    void installedFoldersHoldNoProfile()
    {
        for (const char *folder : {"usr/lib/kivo-assistant", "usr/lib/kivo-assistant/profile/fern2_profile",
                                   "usr/lib/kivo-assistant/profile/zen_profile"}) {
            const QStringList taken = QDir(root_ + QLatin1Char('/') + QLatin1String(folder))
                                          .entryList({QStringLiteral("*_*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
            QVERIFY2(taken.isEmpty(), qPrintable(taken.join(QLatin1String(", "))));
        }
    }

    void installedProgramTellsItsVersion()
    {
        QProcess program;
        program.start(root_ + QStringLiteral("/usr/bin/kivo-assistant"), {QStringLiteral("--version")});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardOutput()).contains(QLatin1String("KIVO Assistant 1.0.0")));
    }

    // The installed program, started through the link on the path, opens the
    // console on the simulated gimbal.
    void installedProgramRunsAConsoleSession()
    {
        sim::SimConfig cfg;
        cfg.monitorHz = 0;
        sim::DeviceSim device(cfg);
        QVERIFY(device.start());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(root_ + QStringLiteral("/usr/bin/kivo-assistant"), {QStringLiteral("--port"), device.portPath()});
        QVERIFY(program.waitForStarted(10000));
        const auto got = [&](int func) {
            for (const auto &f : device.received())
                if (f.func == func)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(got(0x61) && got(0x76), 20000);  // read-all and the monitor switch
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

private:
    QTemporaryDir work_;
    QString deb_;
    QString root_;
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
