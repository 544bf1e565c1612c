// The help pane: moving the real pointer (QTest mouse moves, which make the
// toolkit send QEvent::Enter and QEvent::Leave) over the first-generation
// console and over a window holding the second-generation console's controls.

#include "appglobals.h"
#include "autoturnwindow.h"
#include "helpbook.h"
#include "keytables.h"
#include "paramwindow.h"
#include "startup.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A group that counts the pointer entering it, to see that the help filter
// passes the event on.
class CountingGroup : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;
    int enters = 0;
    int leaves = 0;

protected:
    void enterEvent(QEvent *e) override
    {
        ++enters;
        QGroupBox::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        ++leaves;
        QGroupBox::leaveEvent(e);
    }
};

// A window with the second-generation console's help-bearing controls, wired
// to AutoturnHelper the way the console is: the window filters the controls'
// events and hands them to the helper with its two pane labels.
class SecondGenerationFixture : public QMainWindow
{
public:
    SecondGenerationFixture()
    {
        auto *central = new QWidget(this);
        auto *grid = new QGridLayout;
        int n = 0;
        for (const ExpectedKey &k : secondGenerationKeys())
            for (const QString &name : k.controls) {
                QWidget *w;
                if (name.startsWith(QLatin1String("groupBox_")))
                    w = new CountingGroup(name);
                else if (name.startsWith(QLatin1String("pushButton_")))
                    w = new QPushButton(name);
                else
                    w = new QLabel(name);
                w->setObjectName(name);
                w->setMinimumSize(120, 40);
                grid->addWidget(w, n / 5, n % 5);
                ++n;
            }
        unwatched = new QLabel(QStringLiteral("nothing to explain here"));
        unwatched->setObjectName(QStringLiteral("label_unwatched"));
        unwatched->setMinimumSize(120, 40);
        grid->addWidget(unwatched, n / 5 + 1, 0, 1, 5);
        auto *pane = new QGroupBox;
        pane->setObjectName(QStringLiteral("groupBox_help"));
        auto *paneLayout = new QVBoxLayout(pane);
        title = new QLabel;
        title->setObjectName(QStringLiteral("label_help_title"));
        body = new QLabel;
        body->setObjectName(QStringLiteral("textEdit_help_content"));
        paneLayout->addWidget(title);
        paneLayout->addWidget(body);
        auto *outer = new QVBoxLayout(central);
        outer->addLayout(grid);
        outer->addWidget(pane);
        setCentralWidget(central);
        resize(900, 730);
        autoturnHelper = new AutoturnHelper;
        autoturnHelper->watch(this, this);
    }
    ~SecondGenerationFixture() override { delete autoturnHelper; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        autoturnHelper->showFor(watched, event, title, body);
        return QMainWindow::eventFilter(watched, event);
    }

    AutoturnHelper *autoturnHelper;
    QLabel *title;
    QLabel *body;
    QLabel *unwatched;
};

// Moves the pointer onto a widget of the shown window: its middle, or the
// first point from the middle outwards where the widget is really under the
// pointer (a group may be partly masked off or covered by a sibling).
void pointAt(QWidget *w)
{
    QWidget *top = w->window();
    auto hits = [&](const QPoint &p) {
        QWidget *under = top->childAt(w->mapTo(top, p));
        return under && (under == w || w->isAncestorOf(under));
    };
    QPoint target = w->rect().center();
    if (!hits(target)) {
        for (int y = 1; y < w->height() - 1; y += 3)
            for (int x = 1; x < w->width() - 1; x += 3)
                if (hits(QPoint(x, y))) {
                    target = QPoint(x, y);
                    goto found;
                }
    }
found:
    QTest::mouseMove(top, w->mapTo(top, target));
    QCoreApplication::processEvents();
}

// A new window under a pointer that has not moved gets no Enter: start every
// window with the pointer on its top left corner.
void parkPointer(QWidget *top)
{
    QTest::mouseMove(top, QPoint(1, 1));
    QCoreApplication::processEvents();
}

// Records the pane's title at the moment a control gets its Enter event:
// installed after the console's filter, it runs before it.
class TitleAtEnter : public QObject
{
public:
    TitleAtEnter(QLabel *title) : title_(title) {}
    QStringList seen;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Enter)
            seen << title_->text();
        return false;
    }

private:
    QLabel *title_;
};

struct LanguageGuard {
    QString saved = kivo::languageCode;
    ~LanguageGuard() { kivo::languageCode = saved; }
};

} // namespace

class TestHelpPane : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstGenerationControlShowsItsEntry_data();
    void firstGenerationControlShowsItsEntry();
    void secondGenerationControlShowsItsEntry_data();
    void secondGenerationControlShowsItsEntry();
    void secondConsoleShowsItsEntries_data();
    void secondConsoleShowsItsEntries();
    void languageRule_data();
    void languageRule();
    void straightFromOneGroupToAnother();
    void unwatchedAreaLeavesPaneBlank();
    void keysWithoutControlAreNeverShown();
    void controlStillGetsTheEvent();
    void everyTextFitsThePane_data();
    void everyTextFitsThePane();

private:
    ParamWindow *openFirst();
    SecondGenerationFixture *openSecond();
    void showPage(QWidget *control);
    std::unique_ptr<ParamWindow> first_;
    std::unique_ptr<SecondGenerationFixture> second_;
    LanguageGuard language_;
};

void TestHelpPane::init()
{
    kivo::languageCode = QStringLiteral("en");
}

void TestHelpPane::cleanup()
{
    first_.reset();
    second_.reset();
}

ParamWindow *TestHelpPane::openFirst()
{
    // No device: the pane needs none, and the console's port stays closed.
    first_.reset(new ParamWindow(QStringLiteral("/nonexistent/kivo-help-test"), 0x12));
    first_->show();
    if (!QTest::qWaitForWindowExposed(first_.get()))
        return nullptr;
    parkPointer(first_.get());
    return first_.get();
}

SecondGenerationFixture *TestHelpPane::openSecond()
{
    second_.reset(new SecondGenerationFixture);
    second_->show();
    if (!QTest::qWaitForWindowExposed(second_.get()))
        return nullptr;
    parkPointer(second_.get());
    return second_.get();
}

// Brings the tab page holding a control to the front.
void TestHelpPane::showPage(QWidget *control)
{
    for (QWidget *p = control; p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(p) >= 0)
                tabs->setCurrentWidget(p);
    QCoreApplication::processEvents();
}

void TestHelpPane::firstGenerationControlShowsItsEntry_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("enTitle");
    for (const ExpectedKey &k : firstGenerationKeys())
        for (const QString &c : k.controls)
            QTest::newRow(qPrintable(c)) << c << k.index << QString::fromLatin1(k.enTitle);
}

void TestHelpPane::firstGenerationControlShowsItsEntry()
{
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(QString, enTitle);
    ParamWindow *w = openFirst();
    QVERIFY(w);
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *body = w->findChild<QLabel *>(QStringLiteral("textEdit_help_content"));
    QVERIFY(title && body);
    // The pane starts empty.
    QVERIFY(title->text().isEmpty() && body->text().isEmpty());

    auto *target = w->findChild<QWidget *>(control);
    QVERIFY(target);
    showPage(target);
    pointAt(w->findChild<QWidget *>(QStringLiteral("label_software_name")));
    pointAt(target);
    QCOMPARE(title->text(), enTitle);
    Helper reference;
    QCOMPARE(body->text(), reference.entry(index).enBody);
    QVERIFY(!body->text().isEmpty());

    kivo::languageCode = QStringLiteral("zh");
    pointAt(w->findChild<QWidget *>(QStringLiteral("label_software_name")));
    QVERIFY(title->text().isEmpty() && body->text().isEmpty());
    pointAt(target);
    QCOMPARE(title->text(), reference.entry(index).zhTitle);
    QCOMPARE(body->text(), reference.entry(index).zhBody);
    QVERIFY(!title->text().isEmpty());
}

void TestHelpPane::secondGenerationControlShowsItsEntry_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("enTitle");
    for (const ExpectedKey &k : secondGenerationKeys())
        for (const QString &c : k.controls)
            QTest::newRow(qPrintable(c)) << c << QString::fromLatin1(k.enTitle);
}

void TestHelpPane::secondGenerationControlShowsItsEntry()
{
    QFETCH(QString, control);
    QFETCH(QString, enTitle);
    SecondGenerationFixture *w = openSecond();
    QVERIFY(w);
    pointAt(w->unwatched);
    pointAt(w->findChild<QWidget *>(control));
    QCOMPARE(w->title->text(), enTitle);
    QVERIFY(w->body->text().size() > 80);
    pointAt(w->unwatched);
    QVERIFY(w->title->text().isEmpty() && w->body->text().isEmpty());
}

// The real second-generation console, each control on the model that shows
// it (the Orb's layout first, then the others').
void TestHelpPane::secondConsoleShowsItsEntries_data()
{
    secondGenerationControlShowsItsEntry_data();
}

void TestHelpPane::secondConsoleShowsItsEntries()
{
    QFETCH(QString, control);
    QFETCH(QString, enTitle);
    for (const quint8 model : {quint8(0x51), quint8(0x21), quint8(0x12)}) {
        AutoturnWindow w(QStringLiteral("/nonexistent/kivo-help-test"), model);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *target = w.findChild<QWidget *>(control);
        QVERIFY2(target, qPrintable(control));
        showPage(target);
        if (!target->isVisibleTo(&w))
            continue;  // not part of this model's layout
        parkPointer(&w);
        auto *title = w.findChild<QLabel *>(QStringLiteral("label_help_title"));
        auto *body = w.findChild<QLabel *>(QStringLiteral("textEdit_help_content"));
        pointAt(target);
        QCOMPARE(title->text(), enTitle);
        QVERIFY(body->text().size() > 80);
        parkPointer(&w);
        return;
    }
    QSKIP("hidden on every model (the console never shows it)");
}

void TestHelpPane::languageRule_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("zh") << "zh" << true;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("zh_CN") << "zh_CN" << false;
    QTest::newRow("zh-TW") << "zh-TW" << false;
    QTest::newRow("ZH") << "ZH" << false;
    QTest::newRow("zh with space") << "zh " << false;
    QTest::newRow("empty") << "" << false;
}

void TestHelpPane::languageRule()
{
    QFETCH(QString, code);
    QFETCH(bool, chinese);
    ParamWindow *w = openFirst();
    QVERIFY(w);
    kivo::languageCode = code;
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *body = w->findChild<QLabel *>(QStringLiteral("textEdit_help_content"));
    pointAt(w->findChild<QWidget *>(QStringLiteral("groupBox_power")));
    QCOMPARE(title->text(), chinese ? QStringLiteral("功率") : QStringLiteral("Power"));
    QVERIFY(body->text().contains(chinese ? QStringLiteral("电机功率") : QStringLiteral("Motor power")));
}

void TestHelpPane::straightFromOneGroupToAnother()
{
    ParamWindow *w = openFirst();
    QVERIFY(w);
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *power = w->findChild<QWidget *>(QStringLiteral("groupBox_power"));
    auto *endPoint = w->findChild<QWidget *>(QStringLiteral("groupBox_end_point"));
    TitleAtEnter atEnter(title);
    endPoint->installEventFilter(&atEnter);

    pointAt(power);
    QCOMPARE(title->text(), QStringLiteral("Power"));
    // Two moves, the first still on the power group's bottom edge, the next
    // straight onto the end point group just below it: leave and enter come
    // in the same pass.
    QTest::mouseMove(w, power->mapTo(w, QPoint(power->width() / 2, power->height() - 2)));
    QCOMPARE(title->text(), QStringLiteral("Power"));
    QTest::mouseMove(w, endPoint->mapTo(w, QPoint(endPoint->width() / 2, 2)));
    QCoreApplication::processEvents();
    // The leave blanked the pane before the end point group was entered.
    QCOMPARE(atEnter.seen, QStringList{QString()});
    QCOMPARE(title->text(), QStringLiteral("End Point"));
}

void TestHelpPane::unwatchedAreaLeavesPaneBlank()
{
    ParamWindow *w = openFirst();
    QVERIFY(w);
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *body = w->findChild<QLabel *>(QStringLiteral("textEdit_help_content"));
    pointAt(w->findChild<QWidget *>(QStringLiteral("groupBox_follow")));
    QCOMPARE(title->text(), QStringLiteral("Follow"));
    // The help pane itself, the tab bar and the program's name in the title
    // bar explain nothing (the title bar's buttons have their own entries).
    for (const char *name : {"groupBox_help", "tabWidget", "label_software_name", "label_help_title"}) {
        auto *area = w->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(area, name);
        QTest::mouseMove(w, area->mapTo(w, QPoint(area->width() / 2, 3)));
        QCoreApplication::processEvents();
        QVERIFY2(title->text().isEmpty(), name);
        QVERIFY2(body->text().isEmpty(), name);
    }
    pointAt(w->findChild<QWidget *>(QStringLiteral("groupBox_monitor")));
    QCOMPARE(title->text(), QStringLiteral("Monitor"));
}

void TestHelpPane::keysWithoutControlAreNeverShown()
{
    // Point at every visible widget of every page of the console; the titles
    // of the loaded keys no control shows never appear.
    ParamWindow *w = openFirst();
    QVERIFY(w);
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QStringList never;
    for (const ExpectedKey &k : firstGenerationKeys())
        if (k.controls.isEmpty() && k.index != 0)
            never << QString::fromLatin1(k.enTitle);
    QCOMPARE(never.size(), 4);
    QSet<QString> shown;
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisible() || c->width() < 2 || c->height() < 2)
                continue;
            pointAt(c);
            shown << title->text();
        }
    }
    for (const QString &t : never)
        QVERIFY2(!shown.contains(t), qPrintable(t));
    // The sweep did reach the pages' groups.
    QVERIFY(shown.contains(QStringLiteral("Simple Gyroscope Calibration")));
    QVERIFY(shown.contains(QStringLiteral("Tarvek")));
}

void TestHelpPane::controlStillGetsTheEvent()
{
    SecondGenerationFixture *w = openSecond();
    QVERIFY(w);
    auto *power = static_cast<CountingGroup *>(w->findChild<QWidget *>(QStringLiteral("groupBox_power")));
    auto *ahrs = static_cast<CountingGroup *>(w->findChild<QWidget *>(QStringLiteral("groupBox_ahrs")));
    pointAt(w->unwatched);
    pointAt(power);
    QCOMPARE(w->title->text(), QStringLiteral("Power"));
    pointAt(ahrs);
    QCOMPARE(w->title->text(), QStringLiteral("Ahrs"));
    QCOMPARE(power->enters, 1);
    QCOMPARE(power->leaves, 1);
    QCOMPARE(ahrs->enters, 1);
    QCOMPARE(ahrs->leaves, 0);
}

void TestHelpPane::everyTextFitsThePane_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("zh") << "zh";
}

// Every shown entry of both books fits the first console's pane in the
// program's own look (style sheet and fonts of the language), without being
// cut off at the bottom. The second console's pane is the same size.
void TestHelpPane::everyTextFitsThePane()
{
    QFETCH(QString, language);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    kivo::applyLook(*app, language);
    kivo::languageCode = language;
    ParamWindow *w = openFirst();
    QVERIFY(w);
    auto *title = w->findChild<QLabel *>(QStringLiteral("label_help_title"));
    auto *body = w->findChild<QLabel *>(QStringLiteral("textEdit_help_content"));
    Helper first;
    AutoturnHelper second;
    QStringList tooLong;
    for (const HelpBook *book : {static_cast<const HelpBook *>(&first), static_cast<const HelpBook *>(&second)}) {
        for (int i = 1; i < book->count(); ++i) {
            book->show(i, title, body);
            // The line end after the last paragraph adds only an empty line,
            // which may fall below the pane.
            QString text = body->text();
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            body->setText(text);
            QCoreApplication::processEvents();
            const int needed = body->heightForWidth(body->width());
            if (needed > body->height() || title->sizeHint().width() > title->width())
                tooLong << QStringLiteral("%1%2 (%3 of %4 px)")
                               .arg(book->folder(), QLatin1String(book->key(i).key))
                               .arg(needed)
                               .arg(body->height());
        }
    }
    app->setStyleSheet(QString());
    QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestHelpPane)
#include "tst_helppane.moc"
