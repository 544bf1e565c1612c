#pragma once
// Asks for the name of a file the program is about to write.
//
// A name typed without a suffix gets the suffix of its kind (a backup
// ".json", a recording ".csv") before the dialog checks whether the file
// exists, so its "replace?" question is about the file really written, and
// the file shows up later under the same filter. Where the desktop's own
// dialog does not add the suffix, the suffix is added here and an existing
// file of that name is asked about the same way.

#include <QString>

class QWidget;

namespace kivo {

// The path to write, or an empty string when the user cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                        const QString &suffix);

} // namespace kivo
