#pragma once
// Asks for the name of a file the program is about to write.
//
// A name typed without a suffix gets the suffix of its kind (a backup
// ".json", a recording ".csv"), so the file shows up later under the same
// filter, and an existing file of the name with the suffix is asked about
// before it is replaced: the dialog itself only asked about the name as
// typed.

#include <QString>

class QWidget;

namespace kivo {

// The path to write, or an empty string when the user cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                        const QString &suffix);

} // namespace kivo
