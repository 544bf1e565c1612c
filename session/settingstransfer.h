#pragma once
// Backup, restore and compare of a device's parameters, written once for both
// generations on top of a DeviceSession. The steps wait while processing
// events (the program's one wait), so a window stays responsive and a
// headless command needs no event loop of its own.
//
// Restore writes only the named fields whose file value differs from what the
// device holds now (read afresh), one at a time in the table's order, each
// through the ordinary edit request of its control; then saves them to the
// device's memory as the Save button does, reads the block back and compares
// again: every field that still differs is one the device did not take.
// Bytes the table does not name are never written.
//
// Design choices on timing: one edit is in flight at a time, the next goes
// out when the device has answered it (or the link has given it up after its
// resends), as a user editing one box after another would; a save may take
// seconds while the device commits its memory, and is waited for as long.

#include "backupfile.h"
#include "devicesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

namespace kivo {

class SettingsTransfer
{
    Q_DECLARE_TR_FUNCTIONS(SettingsTransfer)
public:
    static constexpr int kReadMs = 5000;   // a read-all answered within
    static constexpr int kEditMs = 3000;   // one edit answered or given up within
    static constexpr int kSaveMs = 15000;  // a save committed within

    enum class Status {
        Done,           // backup read, or every differing field written, saved and read back equal
        NoDifferences,  // restore: the device already holds the file's values
        NothingWritable,  // restore: fields differ, but the file gives none of them a value the device can take
        NotTaken,       // restore: written and saved, but the device kept other values for some fields
        DeviceGone,     // the device went away (or another one answered) meanwhile
        NoAnswer,       // the device did not send its parameters
        Stopped,        // the caller stopped it
    };

    struct Outcome {
        Status status = Status::Done;
        QString message;  // translated, for the user; empty for Done
        QByteArray block;  // the block as last read from the device
        int deviceLength = 0;  // how many bytes of it the device sent (the rest is 0xFF filling)
        QVector<params::FieldDifference> written;   // restore: the fields written
        QVector<params::FieldDifference> notTaken;  // restore: device value (left) vs file value (right)
        bool ok() const
        {
            return status == Status::Done || status == Status::NoDifferences || status == Status::NothingWritable;
        }
    };

    // What a restore tells as it goes: one line per step.
    using StepReport = std::function<void(const QString &line)>;
    // Asked between the steps: true stops the restore (nothing more is sent).
    using StopCheck = std::function<bool()>;

    // Reads the whole block afresh, asking again while the device is there
    // but slow to answer, for up to ms. A block shorter than the model's
    // table is filled up with 0xFF: the fields beyond it have no value.
    static Outcome readBlock(DeviceSession &session, int ms = kReadMs);
    // A fresh read, as a backup file's contents (empty on failure).
    static QByteArray backup(DeviceSession &session, Outcome *outcome);
    // Reads a file for this session's model: any other model is refused.
    static params::BackupReadResult readFile(const DeviceSession &session, const QByteArray &data);
    // Writes the differing fields, saves, reads back (see above).
    static Outcome restore(DeviceSession &session, const params::Backup &file, const StepReport &report = {},
                           const StopCheck &stop = {});

    // A differing field a restore writes: the file gives it a value the
    // device could take, and it lies within the deviceLength bytes the
    // device sent.
    static bool writable(const params::FieldDifference &d, int deviceLength);

    // A file name for a backup of this device at this moment, e.g.
    // "KIVO-Zen-2026-12-13-0530.json".
    static QString defaultFileName(const DeviceSession &session, const QDateTime &when);
    // "Pitch Follow Speed: 40 -> 55" for a field's two values.
    static QString differenceLine(const params::FieldDifference &d);

private:
    static bool waitIdle(DeviceSession &session, int ms, const StopCheck &stop);
};

} // namespace kivo
