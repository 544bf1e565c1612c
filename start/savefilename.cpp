#include "savefilename.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace kivo {

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                        const QString &suffix)
{
    // No default suffix for the dialog: a desktop's own dialog would ask
    // about the name as typed and Qt add the suffix only afterwards, so the
    // file really written would never have been asked about.
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return QString();
    QString path = chosen.first();
    // A name with a suffix, or an existing file the dialog just asked about
    // (one without a suffix, picked under "All files"), is written as chosen.
    if (!QFileInfo(path).suffix().isEmpty() || QFileInfo::exists(path))
        return path;
    path += QLatin1Char('.') + suffix;
    if (QFileInfo::exists(path)) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            parent, caption,
            QCoreApplication::translate("kivo::SaveFileName", "%1 already exists.\nDo you want to replace it?")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return QString();
    }
    return path;
}

} // namespace kivo
