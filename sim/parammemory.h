#pragma once
// A device's parameter memory: the live block the firmware works with and the
// non-volatile copy it powers up from. The non-volatile copy can be backed by a
// file, so a simulated device keeps its saved settings across runs.

#include <QByteArray>
#include <QString>

namespace sim {

class ParamMemory
{
public:
    // defaults: the factory block; its size is the block size of this memory.
    // tuned: what the device holds until a file gives its saved copy (a
    // gimbal someone has tuned away from the factory values); empty: the
    // defaults.
    ParamMemory(const QByteArray &defaults, const QString &nvFile, const QByteArray &tuned = QByteArray());

    int size() const { return defaults_.size(); }
    const QByteArray &live() const { return live_; }
    QByteArray &live() { return live_; }
    const QByteArray &nv() const { return nv_; }
    const QByteArray &defaults() const { return defaults_; }
    QString nvFile() const { return nvFile_; }

    // Replaces the live block; a block of another size is cut or padded with the
    // factory bytes so the live block always keeps its size.
    void setLive(const QByteArray &block);
    void restoreDefaults() { live_ = defaults_; }
    // Copies the live block to the non-volatile copy and, when a file backs it,
    // writes the file atomically. Returns false when the file could not be written.
    bool save(QString *error = nullptr);

private:
    QByteArray defaults_;
    QByteArray live_;
    QByteArray nv_;
    QString nvFile_;
};

} // namespace sim
