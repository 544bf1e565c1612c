// The help texts against the consoles as a user sees them, in both
// languages: every push button inside a watched group is either watched
// itself or named in its group's text; every term the Chinese help quotes
// (“…”) is the Chinese caption of a control of that group, of the page-wide
// buttons and tabs, or of a question box's buttons; and the Chinese title of
// a group's text is the group's own Chinese caption.

#include "appglobals.h"
#include "autoturnwindow.h"
#include "helpbook.h"
#include "keytables.h"
#include "paramwindow.h"
#include "startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Builds, for each console generation and each language, a picture of what the consoles show: one
// window is constructed per listed model, and the normalised captions of its widgets are
// collected. The tests then check the help book's texts against that picture. initTestCase fills
// views_ for all four generation and language pairs before any test runs, so every test reads
// these cached views instead of live windows. A view is matched to its help entry by the key's
// index through book(). viewConsole installs a translator and removes it again, so the views are
// built one language at a time.
const quint8 kFirstModels[] = {0x12, 0x21, 0x31, 0x41, 0x51};
const quint8 kSecondModels[] = {0x12, 0x21, 0x51, 0x81};

// A caption as the help quotes it: one line, without accelerator marks or a
// trailing colon. Chinese captions broken over two lines read as one word.
QString normalised(QString caption, bool chinese)
{
    caption.remove(QLatin1Char('&'));
    // English lines are joined with a space and Chinese ones with nothing, so "Gimbal\nangle"
    // reads "Gimbal angle" while two Chinese lines become one word.
    caption.replace(QLatin1Char('\n'), chinese ? QString() : QStringLiteral(" "));
    caption = caption.trimmed();
    // Both the ASCII colon and the full-width colon are stripped, repeatedly, and the result is
    // trimmed again. For example, "Speed :" becomes "Speed " and then "Speed".
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
        caption.chop(1);
    return caption.trimmed();
}

// The captions a user reads inside a widget: its own and its children's.
QStringList captionsIn(QWidget *root, bool chinese)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // The root is taken first, followed by all of its descendants, since findChildren searches
    // recursively.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // Only the first matching cast counts for each widget. A combo box contributes every item
        // text and a tab widget every tab text.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            out << g->title();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
    }
    // Captions that normalise to nothing, such as a bare ":", are dropped; order and duplicates
    // are kept.
    QStringList result;
    for (const QString &c : qAsConst(out))
        if (!normalised(c, chinese).isEmpty())
            result << normalised(c, chinese);
    return result;
}

// What one console shows, over all its models, in one language.
struct ConsoleView {
    QHash<QString, QStringList> captionsByControl;      // watched control -> captions inside it
    QHash<QString, QStringList> pushButtonsByControl;   // watched control -> its push buttons' captions
    QHash<QString, QString> ownCaption;                 // watched control -> its own caption
    // Captions that any group's text may quote, not only its own.
    QStringList pageWide;                               // tabs, watched buttons, question boxes
    // Every caption of every model's window, used for keys that no control shows.
    QStringList everything;
};

// Captions accumulate over all models, so a control found in several models adds its captions once
// per model. Only pushButtonsByControl is deduplicated afterwards.
ConsoleView viewConsole(int generation, bool chinese)
{
    // The cast presumes the test runs under a QApplication, which installLanguage takes by
    // reference.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QTranslator translator;
    kivo::installLanguage(*app, translator, chinese ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    ConsoleView view;
    // Generation 1 reads the first key table; any other value reads the second.
    const QList<ExpectedKey> &keys = generation == 1 ? firstGenerationKeys() : secondGenerationKeys();
    QList<quint8> models;
    if (generation == 1)
        models = QList<quint8>(std::begin(kFirstModels), std::end(kFirstModels));
    else
        models = QList<quint8>(std::begin(kSecondModels), std::end(kSecondModels));
    for (quint8 model : qAsConst(models)) {
        // Each window is deleted at the end of its iteration, once its captions have been copied
        // out as strings.
        std::unique_ptr<QWidget> window;
        if (generation == 1)
            window.reset(new ParamWindow(QStringLiteral("/nonexistent/kivo-help-terms"), model));
        else
            window.reset(new AutoturnWindow(QStringLiteral("/nonexistent/kivo-help-terms"), model));
        view.everything << captionsIn(window.get(), chinese);
        // Tab captions go to pageWide because a group's text may point the user to any tab.
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                view.pageWide << normalised(tabs->tabText(i), chinese);
        for (const ExpectedKey &k : keys)
            for (const QString &name : k.controls) {
                QWidget *control = window->findChild<QWidget *>(name);
                // A control listed in the key table but absent from this model's window is
                // skipped, so that model contributes nothing for it.
                if (!control)
                    continue;
                // A watched button is itself a page-wide term, so its caption may be quoted from
                // any group's text.
                if (qobject_cast<QAbstractButton *>(control))
                    view.pageWide << captionsIn(control, chinese);
                view.captionsByControl[name] << captionsIn(control, chinese);
                // Only group boxes record an own caption; chineseTitleIsTheGroupsCaption depends
                // on this.
                if (auto *g = qobject_cast<QGroupBox *>(control))
                    view.ownCaption[name] = normalised(g->title(), chinese);
                for (QPushButton *b : control->findChildren<QPushButton *>())
                    view.pushButtonsByControl[name] << normalised(b->text(), chinese);
            }
    }
    // Duplicates are removed so that a button shown by several models is reported only once when
    // unnamed.
    for (QStringList &buttons : view.pushButtonsByControl)
        buttons.removeDuplicates();
    // OK and Cancel are translated in the QPlatformTheme context while this language's translator
    // is still installed, so they match what a question box shows.
    for (const char *button : {"OK", "Cancel"})
        view.pageWide << QCoreApplication::translate("QPlatformTheme", button);
    // Removing the translator and resetting languageCode keeps the next view, and later tests,
    // from starting in the previous language.
    QCoreApplication::removeTranslator(&translator);
    kivo::languageCode = QStringLiteral("en");
    return view;
}

// Both books are function-local statics built on the first call and shared by every test.
// Generation 1 gets Helper and any other value gets AutoturnHelper. The cast gives the conditional
// operator one common type.
const HelpBook &book(int generation)
{
    static Helper first;
    static AutoturnHelper second;
    return generation == 1 ? static_cast<const HelpBook &>(first) : second;
}

// Captures the text between each pair of curly quotes. Because [^”]* stops at the first closing
// quote, “A” and “B” yield A and B; an empty pair yields an empty term.
QStringList quotedTerms(const QString &text)
{
    QStringList out;
    static const QRegularExpression quoted(QStringLiteral("“([^”]*)”"));
    for (auto it = quoted.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString objectNames(const QStringList &names)
{
    return names.join(QLatin1String(", "));
}

} // namespace

class TestHelpTerms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // views_ is indexed by generation, then by language. Row 0 is never filled.
        for (int generation : {1, 2})
            for (bool chinese : {false, true})
                views_[generation][chinese] = viewConsole(generation, chinese);
    }

    void buttonsAreExplained_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("control");
        // One row per generation, language and control, so a failure names the control.
        for (int generation : {1, 2})
            for (bool chinese : {false, true})
                for (const ExpectedKey &k : generation == 1 ? firstGenerationKeys() : secondGenerationKeys())
                    for (const QString &c : k.controls)
                        QTest::addRow("%s %s %s", generation == 1 ? "first" : "second", chinese ? "zh" : "en",
                                      qPrintable(c))
                            << generation << chinese << k.index << c;
    }
    void buttonsAreExplained()
    {
        QFETCH(int, generation);
        QFETCH(bool, chinese);
        QFETCH(int, index);
        QFETCH(QString, control);
        const ConsoleView &view = views_[generation][chinese];
        const HelpEntry &e = book(generation).entry(index);
        const QString body = chinese ? e.zhBody : e.enBody;
        QStringList unnamed;
        // In English, a button captioned Reset passes if Reset appears anywhere in the body. In
        // Chinese, the caption must appear inside curly quotes.
        for (const QString &button : view.pushButtonsByControl.value(control)) {
            const QString named = chinese ? QStringLiteral("“%1”").arg(button) : button;
            if (!body.contains(named))
                unnamed << button;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("not named: ") + objectNames(unnamed) + QStringLiteral(" in ") + body));
    }

    void chineseQuotesAreCaptions_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        for (int generation : {1, 2})
            for (const ExpectedKey &k : generation == 1 ? firstGenerationKeys() : secondGenerationKeys())
                QTest::addRow("%s %s", generation == 1 ? "first" : "second", k.key) << generation << k.index;
    }
    void chineseQuotesAreCaptions()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        const ConsoleView &view = views_[generation][true];
        const ExpectedKey &k = (generation == 1 ? firstGenerationKeys() : secondGenerationKeys()).at(index);
        // The allowed terms are the page-wide ones plus the captions inside this key's own
        // controls.
        QStringList allowed = view.pageWide;
        for (const QString &c : k.controls)
            allowed << view.captionsByControl.value(c);
        if (k.controls.isEmpty())  // shown by no control: any caption of the console
            allowed << view.everything;
        const HelpEntry &e = book(generation).entry(index);
        QStringList strangers;
        // The title and body are searched together, so a quote in the title must also be an
        // allowed caption.
        for (const QString &term : quotedTerms(e.zhTitle + e.zhBody))
            if (!allowed.contains(term))
                strangers << term;
        QVERIFY2(strangers.isEmpty(), qPrintable(QStringLiteral("not captions of the group: ") + objectNames(strangers)));
        // And the Chinese help uses the English quotes of no caption.
        QVERIFY2(!e.zhBody.contains(QLatin1Char('"')), qPrintable(e.zhBody));
    }

    void chineseTitleIsTheGroupsCaption_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("control");
        for (int generation : {1, 2})
            for (const ExpectedKey &k : generation == 1 ? firstGenerationKeys() : secondGenerationKeys())
                if (k.controls.size() == 1 && k.controls.first().startsWith(QLatin1String("groupBox_")))
                    QTest::addRow("%s %s", generation == 1 ? "first" : "second", k.key)
                        << generation << k.index << k.controls.first();
    }
    void chineseTitleIsTheGroupsCaption()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        QFETCH(QString, control);
        const ConsoleView &view = views_[generation][true];
        // Fails if no model's window had this control as a QGroupBox, since only those record an
        // own caption.
        QVERIFY(view.ownCaption.contains(control));
        QCOMPARE(book(generation).entry(index).zhTitle, view.ownCaption.value(control));
    }

    // The calibration question quotes the button the user presses by its
    // caption in the Chinese interface.
    void questionNamesItsButton_data()
    {
        QTest::addColumn<QString>("context");
        QTest::newRow("first console") << "ParamWindow";
        QTest::newRow("second console") << "AutoturnWindow";
    }
    void questionNamesItsButton()
    {
        QFETCH(QString, context);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QTranslator translator;
        // The same install and remove pattern as viewConsole, so the other tests see English
        // again.
        kivo::installLanguage(*app, translator, QStringLiteral("zh_CN"));
        const QString question = QCoreApplication::translate(
            qPrintable(context), "Please keep the device stable as shown in the picture before clicking \"OK\".");
        const QString ok = QCoreApplication::translate("QPlatformTheme", "OK");
        QCoreApplication::removeTranslator(&translator);
        kivo::languageCode = QStringLiteral("en");
        // The translated question must contain the translated OK caption inside curly quotes.
        QVERIFY2(question.contains(QStringLiteral("“%1”").arg(ok)), qPrintable(question));
    }

    // The hand controller has one Chinese name wherever it is named: the
    // help's 手控器 (手柄 is the gimbal's handle), also in the desktop entry.
    void handControllerHasOneName()
    {
        QStringList texts;
        for (int generation : {1, 2})
            for (int i = 0; i < book(generation).count(); ++i)
                texts << book(generation).entry(i).zhBody;
        // KIVO_SOURCE_DIR is a compile-time string joined to the literal path, so the file is read
        // from the source tree rather than from resources.
        QFile desktop(QStringLiteral(KIVO_SOURCE_DIR "/resources/linux/com.tarvek.kivo.Assistant.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString entry = QString::fromUtf8(desktop.readAll());
        QVERIFY2(entry.contains(QStringLiteral("Dovad 手控器")), qPrintable(entry));
        // The desktop entry is checked alongside the bodies, so it must also avoid the other
        // names.
        texts << entry;
        // \s* allows any whitespace, including none, between the name and the term. Only terms
        // that directly follow the name are caught.
        static const QRegularExpression other(QStringLiteral("Dovad\\s*(?:手柄|遥控器|控制器)"));
        for (const QString &t : qAsConst(texts))
            QVERIFY2(!other.match(t).hasMatch(), qPrintable(t));
    }

private:
    // The first index runs from 0 to 2 so generations 1 and 2 can index directly; the second is 0
    // for English and 1 for Chinese.
    ConsoleView views_[3][2];
};

QTEST_MAIN(TestHelpTerms)
#include "tst_helpterms.moc"
