/*
 * Holds one process-wide folder override in a function-local static; while it is empty, the
 * executable's own folder is returned.
 */
#include "appdir.h"

#include <QCoreApplication>

namespace kivo {

namespace {
QString &applicationDirOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString applicationDir()
{
    const QString &dir = applicationDirOverride();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

void setApplicationDir(const QString &dir)
{
    applicationDirOverride() = dir;
}

} // namespace kivo
