#pragma once
// The support log: `kivo-assistant --log FILE` switches the program's logging
// categories on (kivo.link, kivo.scan, kivo.upgrade, kivo.server; all off by
// default) and writes what they say, with warnings and errors, to FILE with a
// timestamp on every line, so a user can attach it to a support request.
// Each run starts with a header that says which program wrote it, where and
// how it was started. The live-data records (kivo.monitor) are counted, not
// written, unless QT_LOGGING_RULES asks for them.

#include <QString>
#include <QStringList>

namespace kivo {

// Opens (appends to) path and routes the program's messages there. Returns
// false with a reason when the file cannot be opened; nothing changes then.
bool startLogFile(const QString &path, QString *error = nullptr);

// The header lines: program version, Qt version (running and built with),
// operating system, and the arguments the program was started with.
QStringList logHeader();

// Closes the log file and restores the default message handling.
void stopLogFile();

} // namespace kivo
