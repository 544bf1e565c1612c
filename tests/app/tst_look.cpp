// How the windows look in both languages, with the program's own style
// sheets: a disabled button is greyed, and every caption and value of the
// consoles fits its control (nothing is cut off).

#include "autoturnwindow.h"
#include "paramwindow.h"
#include "startup.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextLayout>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Width a text needs in a font, line by line.
int textWidth(const QFontMetrics &fm, const QString &text)
{
    // Takes the widest line, not the sum: for "Read\nAll" it is the larger of the two advances.
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

// The controls of a window whose text does not fit, as "name: needs N, has M".
QStringList cutOff(QWidget *window)
{
    QStringList out;
    // Visible relative to the window, so controls on a tab page that is not shown are skipped;
    // everyTextFits therefore shows each page in turn.
    const auto visibleIn = [window](QWidget *w) { return w->isVisibleTo(window); };
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // Skipped: wrapping labels (they wrap rather than cut), rich text (its plain width would
        // be measured wrongly), unnamed labels, and label_cal_pic.
        if (!visibleIn(l) || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText
            || l->objectName().isEmpty() || l->objectName() == QLatin1String("label_cal_pic"))
            continue;
        // Indent counts only when positive, since the multiplier is the bool (indent > 0). With
        // text 80 wide, margin 2 and indent -1, need is 84.
        const int need = textWidth(l->fontMetrics(), l->text()) + 2 * l->margin() + l->indent() * (l->indent() > 0);
        if (need > l->contentsRect().width())
            out << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(l->objectName(), l->text())
                       .arg(need)
                       .arg(l->contentsRect().width());
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!visibleIn(b) || b->text().isEmpty() || b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Only check boxes, radio buttons and push buttons are measured; any other button kind is
        // skipped.
        if (!qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && !qobject_cast<QPushButton *>(b))
            continue;
        // A check box or radio button needs its indicator and text; a push
        // button its text inside its padding (the size hint has both).
        const int need = qobject_cast<QPushButton *>(b) ? textWidth(b->fontMetrics(), b->text()) + 10
                                                        : b->sizeHint().width();
        if (need > b->width())
            out << QStringLiteral("%1 \"%2\": needs %3, has %4").arg(b->objectName(), b->text()).arg(need).arg(b->width());
        // One line more than the newline count. Two lines at a font height of 16 need 32 pixels.
        const int lines = b->text().count(QLatin1Char('\n')) + 1;
        const int height = lines * b->fontMetrics().height();
        if (height > b->height())
            out << QStringLiteral("%1 \"%2\": needs %3 high, has %4")
                       .arg(b->objectName(), b->text())
                       .arg(height)
                       .arg(b->height());
    }
    // A control that sticks out of its parent is cut there.
    for (QWidget *c : window->findChildren<QWidget *>()) {
        // Unnamed, toolkit-internal (qt_) and top-level widgets are not checked for overhang.
        if (!visibleIn(c) || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))
            || !c->parentWidget() || c->isWindow())
            continue;
        // Only controls that show text count: labels and buttons with non-empty text, and every
        // spin box.
        const bool hasText = (qobject_cast<QLabel *>(c) && !static_cast<QLabel *>(c)->text().isEmpty())
                             || (qobject_cast<QAbstractButton *>(c) && !static_cast<QAbstractButton *>(c)->text().isEmpty())
                             || qobject_cast<QAbstractSpinBox *>(c);
        // The parent's rect and the child's geometry are both in the parent's coordinates, so any
        // pixel outside fails the containment test.
        if (hasText && !c->parentWidget()->rect().contains(c->geometry()))
            out << QStringLiteral("%1 sticks out of %2").arg(c->objectName(), c->parentWidget()->objectName());
    }
    for (QAbstractSpinBox *s : window->findChildren<QAbstractSpinBox *>()) {
        if (!visibleIn(s))
            continue;
        // The box's minimum size hint is the widest text of its range, with
        // its arrows and frame.
        const int need = s->minimumSizeHint().width();
        // Compared with the box's actual width after layout, so a layout that squeezes the box
        // below its hint is reported.
        if (need > s->width())
            out << QStringLiteral("%1: needs %2, has %3").arg(s->objectName()).arg(need).arg(s->width());
    }
    // Groups side by side never cover each other (a layout moving one group
    // for a model must keep clear of the others).
    const QList<QGroupBox *> groups = window->findChildren<QGroupBox *>();
    // Comparing pointers with a < b tests each pair once and never a group against itself; only
    // siblings under the same parent are compared.
    for (QGroupBox *a : groups)
        for (QGroupBox *b : groups)
            if (a < b && visibleIn(a) && visibleIn(b) && a->parentWidget() == b->parentWidget()
                && a->geometry().intersects(b->geometry()))
                out << QStringLiteral("%1 covers %2").arg(a->objectName(), b->objectName());
    return out;
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT
private slots:
    void disabledButtonsAreGreyed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        // Three rows for each of the two languages, all with the window built for code 0x21.
        for (const char *language : {"en", "zh"}) {
            QTest::addRow("%s, first console, gyroscope calibration", language)
                << language << "console1" << "pushButton_calibra_gyro1";
            QTest::addRow("%s, second console, Start", language) << language << "console2" << "pushButton_calibra_gyro1";
            QTest::addRow("%s, second console, Read All", language) << language << "console2" << "pushButton_read_all";
        }
    }
    void disabledButtonsAreGreyed()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        QFETCH(QString, button);
        // The language is set before the window is built, so its texts and the style sheet are
        // that language's.
        useLanguage(language);
        std::unique_ptr<QWidget> w(makeWindow(window, 0x21));
        auto *b = w->findChild<QPushButton *>(button);
        QVERIFY2(b, qPrintable(button));
        // The button must be on the shown page, or grab() would paint a widget that is not laid
        // out on screen.
        showPageOf(w.get(), b);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The same button is grabbed in both states, and the two images are compared pixel for
        // pixel.
        b->setEnabled(true);
        const QImage enabled = b->grab().toImage();
        b->setEnabled(false);
        const QImage disabled = b->grab().toImage();
        QVERIFY(!enabled.isNull());
        QVERIFY2(enabled != disabled, "a disabled button looks exactly like an enabled one");
    }

    // Every caption and value fits its control, in both languages, on every
    // page of both consoles and in each console layout.
    void everyTextFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("code");
        // Two codes for each console in each language, so each console's layout variants are
        // checked in both languages.
        for (const char *language : {"en", "zh"}) {
            QTest::addRow("%s, first console, Fern2", language) << language << "console1" << 0x12;
            QTest::addRow("%s, first console, DuoA", language) << language << "console1" << 0x31;
            QTest::addRow("%s, second console, Zen", language) << language << "console2" << 0x21;
            QTest::addRow("%s, second console, Orb", language) << language << "console2" << 0x51;
        }
    }
    void everyTextFits()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        QFETCH(int, code);
        useLanguage(language);
        std::unique_ptr<QWidget> w(makeWindow(window, quint8(code)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QStringList cut;
        // Each page is shown in turn, and processEvents lets the layout settle before measuring.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString &c : cutOff(w.get()))
                if (!cut.contains(c))
                    cut << c;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

private:
    void useLanguage(const QString &language)
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // On the first call the translator is not yet installed, and removal just returns false;
        // later calls drop the previous row's catalogue first.
        QCoreApplication::removeTranslator(&translator_);
        // Whatever installLanguage returns is handed to applyLook as the style, so catalogue and
        // style sheet always come from the same choice.
        kivo::applyLook(*app, kivo::installLanguage(*app, translator_, language == QLatin1String("zh")
                                                                           ? QStringLiteral("zh_CN")
                                                                           : QStringLiteral("en_US")));
    }
    // The caller owns the returned window; both tests hold it in a unique_ptr.
    static QWidget *makeWindow(const QString &window, quint8 code)
    {
        if (window == QLatin1String("console1"))
            return new ParamWindow(QStringLiteral("kivo-no-port"), code);
        return new AutoturnWindow(QStringLiteral("kivo-no-port"), code);
    }
    static void showPageOf(QWidget *window, QWidget *control)
    {
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // Does nothing when there is no tabWidget; otherwise it selects the page that contains the
        // control.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
    }

    // A member, so the installed translator outlives each test function until useLanguage swaps
    // it.
    QTranslator translator_;
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
