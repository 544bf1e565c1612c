#pragma once
// Answers the modal message boxes a window raises, in order, by clicking the
// button with the given text (or the standard button), and records what each
// box said.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

class ModalAnswerer : public QObject
{
public:
    struct Seen {
        QString title;
        QString text;
        Qt::TextFormat format;
    };

    ModalAnswerer()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    // Buttons to press, one per box, in order: a standard button or a text.
    void answer(QMessageBox::StandardButton b) { script_.append({b, QString()}); }
    void answer(const QString &text) { script_.append({QMessageBox::NoButton, text}); }

    QList<Seen> seen;

private:
    struct Step {
        QMessageBox::StandardButton button;
        QString text;
    };
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last_)
            return;
        last_ = box;
        seen.append({box->windowTitle(), box->text(), box->textFormat()});
        QAbstractButton *target = nullptr;
        if (!script_.isEmpty()) {
            const Step step = script_.takeFirst();
            if (step.button != QMessageBox::NoButton)
                target = box->button(step.button);
            else
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == step.text)
                        target = b;
        }
        if (!target)
            target = box->defaultButton() ? static_cast<QAbstractButton *>(box->defaultButton()) : box->buttons().value(0);
        QPointer<QMessageBox> guard(box);
        QTest::mouseClick(target, Qt::LeftButton);
        if (guard && guard->isVisible())
            guard->done(0);
    }
    QTimer timer_;
    QList<Step> script_;
    QPointer<QMessageBox> last_;
};
