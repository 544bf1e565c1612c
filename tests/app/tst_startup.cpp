// Start-up: the language rule, the catalogue, the style sheets and the
// embedded resource tree.

#include "appglobals.h"
#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QMetaType>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // By these rows, Chinese means a lower-case zh, an underscore and a two-letter country in
    // either case; bare zh, a script part, a three-letter country, a prefix, an upper-case
    // language and empty are all English.
    void localeRule_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh_CN") << "zh_CN" << true;
        QTest::newRow("zh_TW") << "zh_TW" << true;
        QTest::newRow("zh_hk lower-case country") << "zh_hk" << true;
        QTest::newRow("zh alone") << "zh" << false;
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << false;
        QTest::newRow("en_US") << "en_US" << false;
        QTest::newRow("three-letter country") << "zh_CHN" << false;
        QTest::newRow("prefix before zh") << "xzh_CN" << false;
        QTest::newRow("upper-case language") << "ZH_CN" << false;
        QTest::newRow("empty") << "" << false;
    }
    void localeRule()
    {
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        QCOMPARE(kivo::isChineseLocale(locale), chinese);
    }

    void languageChoiceInstallsCatalogueAndPicksStyle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Chinese") << "zh_CN" << "zh" << QString::fromUtf8("找到如下KIVO设备:");
        QTest::newRow("English") << "en_US" << "en" << "Devices found as below: ";
        // Consistent with localeRule: bare zh does not count as Chinese, so English is chosen.
        QTest::newRow("bare zh is English") << "zh" << "en" << "Devices found as below: ";
    }
    void languageChoiceInstallsCatalogueAndPicksStyle()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(QString, heading);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QTranslator translator;
        // A value neither row expects, so the comparison proves installLanguage itself wrote the
        // code.
        kivo::languageCode = QStringLiteral("unset");
        const QString style = kivo::installLanguage(*app, translator, locale);
        QCOMPARE(kivo::languageCode, code);
        QCOMPARE(style, code);
        // The heading shows whether a Chinese catalogue is installed or the English source text
        // stays.
        QCOMPARE(QCoreApplication::translate("StartWindow", "Devices found as below: "), heading);
        // Removed before checking the look, so the catalogue does not leak into later tests.
        QCoreApplication::removeTranslator(&translator);

        kivo::applyLook(*app, style);
        // Sheet and palette are set together: the sheet is exactly that language's file, and the
        // window colour is the fixed #F0F0F0.
        QCOMPARE(app->styleSheet(), kivo::readStyleSheet(code));
        QCOMPARE(app->palette().color(QPalette::Window), QColor(QStringLiteral("#F0F0F0")));
    }

    // In English a count says "1 field" and "2 fields", not "field(s)".
    void englishCountsHaveTheirSingular_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "Restored: 1 field written, saved to the device's memory and read back.";
        QTest::newRow("two") << 2 << "Restored: 2 fields written, saved to the device's memory and read back.";
    }
    void englishCountsHaveTheirSingular()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QTranslator translator;
        // The source text says "field(s)", so getting "1 field" or "2 fields" proves
        // installLanguage installed an English catalogue with plural forms.
        kivo::installLanguage(*app, translator, QStringLiteral("en_GB"));
        QCOMPARE(QCoreApplication::translate(
                     "kivo::ComparisonDialog",
                     "Restored: %n field(s) written, saved to the device's memory and read back.", nullptr, count),
                 text);
        QCoreApplication::removeTranslator(&translator);
    }

    void styleSheetsDifferInFontAndTrailingRules()
    {
        // The two sheets differ in font and in the trailing help-content rule; the title,
        // close-button and arrow rules are in both.
        const QString en = kivo::readStyleSheet(QStringLiteral("en"));
        const QString zh = kivo::readStyleSheet(QStringLiteral("zh"));
        QVERIFY(en.contains(QLatin1String("Simsun")));
        QVERIFY(!zh.contains(QLatin1String("Simsun")));
        QVERIFY(en.contains(QLatin1String("textEdit_help_content")));
        QVERIFY(!zh.contains(QLatin1String("textEdit_help_content")));
        for (const QString &css : {en, zh}) {
            QVERIFY(css.contains(QLatin1String("#widget_title")));
            QVERIFY(css.contains(QLatin1String("btn_close_pressed.png")));
            QVERIFY(css.contains(QLatin1String("array_down.png")));
        }
        // An unknown sheet name yields an empty string rather than an error.
        QCOMPARE(kivo::readStyleSheet(QStringLiteral("missing")), QString());
    }

    // The sheets parse (the toolkit drops a whole sheet it cannot parse) and
    // their rules reach the widgets they name.
    void styleSheetsTakeEffect_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("helpPixels");
        QTest::newRow("en") << "en" << "Simsun" << 17;
        QTest::newRow("zh") << "zh" << "FangSong" << -1;
    }
    void styleSheetsTakeEffect()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, family);
        QFETCH(int, helpPixels);
        // Static because qInstallMessageHandler needs a capture-less lambda, which converts to a
        // function pointer and can still reach a static local.
        static QStringList warnings;
        warnings.clear();
        // Every message logged while the sheet is applied and the window first shown is captured,
        // including any parse warning.
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            warnings << m;
        });
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        app->setStyleSheet(kivo::readStyleSheet(sheet));
        // Clears the application sheet on every exit, including a failed check, so later tests
        // start unstyled.
        const auto reset = qScopeGuard([app] { app->setStyleSheet(QString()); });
        QWidget window;
        QLabel plain(&window), copyright(&window), help(&window);
        copyright.setObjectName(QStringLiteral("label_copyright"));
        help.setObjectName(QStringLiteral("textEdit_help_content"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The previous handler is restored before the checks, so failure output is printed
        // normally.
        qInstallMessageHandler(previous);
        // Any warning mentioning "parse" fails the row; the message list is printed for diagnosis.
        QVERIFY2(warnings.filter(QStringLiteral("parse")).isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QCOMPARE(plain.font().family(), family);
        QCOMPARE(plain.font().pointSize(), 12);
        QCOMPARE(copyright.font().pointSize(), 10);
        QCOMPARE(copyright.font().family(), QStringLiteral("Verdana"));
        // pixelSize() is -1 when a font's size is given in points, so the zh row expects no
        // pixel-sized help rule and the en row expects 17 pixels.
        QCOMPARE(help.font().pixelSize(), helpPixels);
    }

    void resourceTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        QTest::newRow("en.css") << ":/css/css/en.css" << false;
        QTest::newRow("zh.css") << ":/css/css/zh.css" << false;
        QTest::newRow("zh.qm") << ":/language/language/zh.qm" << false;
        QTest::newRow("title icon") << ":/ico/ico/kivo30.ico" << true;
        QTest::newRow("app icon") << ":/ico/ico/kivo.ico" << true;
        for (const char *n : {"btn_min.png", "btn_min_pressed.png", "btn_close.png", "btn_close_pressed.png",
                              "array_down.png"})
            QTest::newRow(n) << QStringLiteral(":/drawable/drawable/") + QLatin1String(n) << true;
        QTest::newRow("logo 33") << ":/logo/logo/TARVEK logo_33.png" << true;
        QTest::newRow("logo") << ":/logo/logo/tarvek.png" << true;
    }
    void resourceTree()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        // Every resource must exist; images must also decode, and other files must be non-empty.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        if (image)
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        else
            QVERIFY(QFile(path).size() > 0);
    }

    void titleIconIsThirtyPixels()
    {
        // The icon must decode to exactly 30 by 30 pixels.
        QCOMPARE(QImage(QStringLiteral(":/ico/ico/kivo30.ico")).size(), QSize(30, 30));
    }

    // The options are answered with and without a display: over ssh or in a
    // script there is no window system to reach (noDisplay unsets DISPLAY,
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM).
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("noDisplay");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");  // in standard output, or standard error when exitCode != 0
        QTest::newRow("version") << QStringList{"--version"} << false << 0 << "KIVO Assistant 1.0.0";
        QTest::newRow("help names --port") << QStringList{"--help"} << false << 0 << "--port <NAME>";
        QTest::newRow("help names --log") << QStringList{"--help"} << false << 0 << "--log <FILE>";
        QTest::newRow("version without a display") << QStringList{"--version"} << true << 0 << "KIVO Assistant 1.0.0";
        QTest::newRow("-v without a display") << QStringList{"-v"} << true << 0 << "KIVO Assistant 1.0.0";
        QTest::newRow("help without a display") << QStringList{"--help"} << true << 0 << "--port <NAME>";
        // With -h after other options, help still wins and its output names --update-server.
        QTest::newRow("help after other options without a display")
            << QStringList{"--port", "/dev/ttyUSB9", "-h"} << true << 0 << "--update-server <URL>";
        QTest::newRow("wrong option without a display") << QStringList{"--prot", "/dev/ttyUSB0"} << true << 1
                                                         << "Unknown option 'prot'";
        QTest::newRow("missing value without a display") << QStringList{"--port"} << true << 1 << "Missing value";
        // The toolkit's own options still reach it (here the platform it is
        // told to use instead of a display).
        QTest::newRow("toolkit option with help") << QStringList{"-platform", "offscreen", "--help"} << true << 0
                                                  << "--port <NAME>";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, noDisplay);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QProcess program;
        // Removing all three forces the program to answer without any platform to open a window
        // on.
        if (noDisplay) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QLatin1String(name));
            program.setProcessEnvironment(env);
        }
        program.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), args);
        // Failing to finish within 20 seconds fails the row instead of hanging the suite.
        QVERIFY(program.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // A crash gives a non-normal exit status; standard error is printed to show why.
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(err));
        QCOMPARE(program.exitCode(), exitCode);
        // The expected text is searched in standard output on success and in standard error on
        // failure.
        QVERIFY2((exitCode == 0 ? out : err).contains(expected), qPrintable(out + err));
    }

    // The profile upgrade writes every entry whose name has an underscore into
    // the device: from the program's folder itself for most models, from the
    // model folders under profile/ for Fern2 and Zen. A build must leave
    // nothing there that it could take for a profile.
    void programFolderHoldsNothingTakenForAProfile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("program folder") << ".";
        QTest::newRow("Fern2 profiles") << "profile/fern2_profile";
        QTest::newRow("Zen profiles") << "profile/zen_profile";
    }
    void programFolderHoldsNothingTakenForAProfile()
    {
        QFETCH(QString, folder);
        QDir dir(QStringLiteral(KIVO_BIN_DIR));
        // Confirms that KIVO_BIN_DIR really is the folder that holds the built program before its
        // contents are judged.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("kivo-assistant"))));
        // cd() fails when the profile subfolder is missing, which fails that row.
        QVERIFY(dir.cd(folder));
        // "*_*" matches any name containing an underscore, and AllEntries counts folders as well
        // as files.
        const QStringList taken = dir.entryList({QStringLiteral("*_*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(taken.isEmpty(), qPrintable(taken.join(QLatin1String(", "))));
    }

    // The manual page names every option the program's --help lists.
    void manualPageMatchesHelp()
    {
        QProcess program;
        program.start(QStringLiteral(KIVO_ASSISTANT_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(20000));
        const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
        QFile page(QStringLiteral(KIVO_SOURCE_DIR "/resources/linux/kivo-assistant.1"));
        QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
        // Backslashes are stripped because the page escapes its hyphens, so \-\-port becomes
        // --port before matching.
        const QString man = QString::fromUtf8(page.readAll()).remove(QLatin1Char('\\'));
        // Only long options of two or more characters after the dashes match; short options like
        // -h are not collected.
        QRegularExpression option(QStringLiteral("--([a-z][a-z-]+)"));
        QStringList options;
        for (auto it = option.globalMatch(help); it.hasNext();) {
            const QString o = it.next().captured(1);
            if (o != QLatin1String("help-all"))  // the toolkit's own options
                options << o;
        }
        // Guards against empty or failed help output, which would make the loop below pass
        // vacuously.
        QVERIFY(options.size() >= 4);
        for (const QString &o : qAsConst(options))
            QVERIFY2(man.contains(QStringLiteral("--") + o), qPrintable(o));
    }

    void enumerationsRegisteredByName()
    {
        // Registration comes first, since lookup by name finds only types already registered.
        kivo::registerMetaTypes();
        for (const char *name : {"BootWork2WinCmd", "BootWin2WorkCmd"}) {
            const int id = QMetaType::type(name);
            QVERIFY2(id != QMetaType::UnknownType, name);
            // Each registered type must be 4 bytes in size.
            QCOMPARE(QMetaType::sizeOf(id), 4);
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
