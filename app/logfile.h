#pragma once
// The support log: `kivo-assistant --log FILE` switches the program's logging
// categories on (kivo.link, kivo.scan, kivo.upgrade, kivo.server; all off by
// default) and writes what they say, with warnings and errors, to FILE with a
// timestamp on every line, so a user can attach it to a support request.

#include <QString>

namespace kivo {

// Opens (appends to) path and routes the program's messages there. Returns
// false with a reason when the file cannot be opened; nothing changes then.
bool startLogFile(const QString &path, QString *error = nullptr);

// Closes the log file and restores the default message handling.
void stopLogFile();

} // namespace kivo
