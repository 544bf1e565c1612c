/*
 * Holds a live parameter block and its non-volatile copy, both sized by the defaults. The copy is
 * loaded from an optional file at construction, and save writes it back.
 */
#include "parammemory.h"

#include <QFile>
#include <QSaveFile>

namespace sim {

ParamMemory::ParamMemory(const QByteArray &defaults, const QString &nvFile, const QByteArray &tuned)
    : defaults_(defaults)
    , live_(tuned.size() == defaults.size() ? tuned : defaults)
    , nv_(live_)
    , nvFile_(nvFile)
{
    // Power-up: the device starts from its saved copy when there is a valid one.
    if (nvFile_.isEmpty())
        return;
    QFile f(nvFile_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the block size rejects longer files too: a 65-byte file for a 64-byte
    // block reads 65 bytes and is ignored.
    const QByteArray stored = f.read(defaults_.size() + 1);
    if (stored.size() == defaults_.size())
        live_ = nv_ = stored;
}

void ParamMemory::setLive(const QByteArray &block)
{
    QByteArray b = block.left(defaults_.size());
    if (b.size() < defaults_.size())
        b.append(defaults_.mid(b.size()));
    live_ = b;
}

bool ParamMemory::save(QString *error)
{
    // The copy is updated even when the file write that follows fails.
    nv_ = live_;
    if (nvFile_.isEmpty())
        return true;
    QSaveFile f(nvFile_);
    if (!f.open(QIODevice::WriteOnly) || f.write(nv_) != nv_.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace sim
