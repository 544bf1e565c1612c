#pragma once
// Answers the file dialogs a window opens, as a user does: types the path
// into the dialog's file name field and presses Enter (or presses Escape for
// an empty path). The widget dialog is used, whatever the desktop offers.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

class FileDialogAnswerer : public QObject
{
public:
    FileDialogAnswerer()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    // The path to give to the next dialog.
    void answer(const QString &path) { paths_.append(path); }
    int seen = 0;

private:
    void look()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_ || !dialog->isVisible())
            return;
        last_ = dialog;
        ++seen;
        const QString path = paths_.isEmpty() ? QString() : paths_.takeFirst();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (path.isEmpty() || !edit) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QTimer timer_;
    QStringList paths_;
    QPointer<QFileDialog> last_;
};
