#pragma once
// The folder the consoles look up their pictures and profiles in: the
// program's own folder, unless a test sets another.

#include <QString>

namespace kivo {

QString applicationDir();
// An empty dir goes back to the program's own folder.
void setApplicationDir(const QString &dir);

} // namespace kivo
