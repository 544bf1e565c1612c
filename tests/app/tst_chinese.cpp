// The Chinese interface: every window in Chinese keeps the program's name
// "KIVO Assistant" untranslated in its window title and its title bar, and
// shows the translations of its captions.

#include "paramwindow.h"
#include "startup.h"
#include "startwindow.h"

#include <QApplication>
#include <QLabel>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

class TestChinese : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all rows: it installs the Chinese translation into the running application
    // and checks that "zh_CN" resolves to the language "zh".
    void initTestCase()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        QCOMPARE(kivo::installLanguage(*app, translator_, QStringLiteral("zh_CN")), QStringLiteral("zh"));
    }

    void programNameStaysUntranslated_data()
    {
        QTest::addColumn<QString>("window");
        // An empty object name skips the caption check for that row.
        QTest::addColumn<QString>("someCaption");      // object name of a translated label
        QTest::addColumn<QString>("captionInChinese");
        QTest::newRow("start window") << "start" << "" << "";
        QTest::newRow("first-generation console") << "console1" << "label_camera" << QString::fromUtf8("相机");
    }
    void programNameStaysUntranslated()
    {
        QFETCH(QString, window);
        QFETCH(QString, someCaption);
        QFETCH(QString, captionInChinese);
        const std::map<QString, std::function<QWidget *()>> make{
            {QStringLiteral("start"), [] { return new StartWindow; }},
            {QStringLiteral("console1"), [] { return new ParamWindow(QStringLiteral("kivo-no-port"), 0x12); }},
        };
        // The unique_ptr deletes each window at the end of its row, so one row's windows never
        // affect the next.
        std::unique_ptr<QWidget> w(make.at(window)());
        QCOMPARE(w->windowTitle(), QStringLiteral("KIVO Assistant"));
        auto *name = w->findChild<QLabel *>(QStringLiteral("label_software_name"));
        QVERIFY(name);
        // Checks both the title string and the title-bar label, because either could be translated
        // separately.
        QCOMPARE(name->text(), QStringLiteral("KIVO Assistant"));
        if (!someCaption.isEmpty()) {
            auto *caption = w->findChild<QLabel *>(someCaption);
            QVERIFY(caption);
            QCOMPARE(caption->text(), captionInChinese);
        }
    }

private:
    // Kept as a member so the translator installed in initTestCase stays alive for every test.
    QTranslator translator_;
};

QTEST_MAIN(TestChinese)
#include "tst_chinese.moc"
