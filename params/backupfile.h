#pragma once
// The backup file of a device's parameters: JSON, readable and diffable. It
// holds what identifies the device (generation, model code and caption,
// firmware version when known), the program and the date, every named field
// of the model's table with its value as the console shows it, and the whole
// raw block in hex, so that nothing the table does not name is lost.
//
//   {
//     "format": "KIVO Assistant backup", "formatVersion": 1,
//     "programVersion": "1.0.0", "date": "2026-12-13T03:20:00Z",
//     "generation": 2, "model": 33, "modelCaption": "KIVO Zen",
//     "firmware": "1.2.3" (null when unknown),
//     "fields": { "spinBox_power_rol": 50, ..., "checkBox_follow_enable_pit": 1 },
//     "block": "00ab..."
//   }
//
// Design decisions:
// - A field whose value the console cannot show as it is (see fieldValue)
//   is written as null; its bytes stay in the raw block, and restore never
//   writes it.
// - Reading: the named values are what counts (a file edited by hand is
//   restored as edited); the raw block supplies every byte the table does
//   not name and the bytes of the null fields.
// - A named field the model's table does not know makes the file corrupt:
//   the set of named fields of a model changes only with the format
//   version, so such a name comes from a damaged or hand-made file, and
//   nothing in a file may be dropped without a word. A missing one makes it
//   truncated.
// - A value outside its control's range, or a fraction in a whole-number
//   field, makes the file corrupt: the program writes nothing its console
//   could not set.
// - The model must match exactly (generation and model code); an Orb file is
//   refused by an OrbSpan and the other way round.

#include "fielddescription.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

namespace params {

constexpr int kBackupFormatVersion = 1;

struct BackupInfo {
    int formatVersion = kBackupFormatVersion;
    QString programVersion;
    QDateTime date;         // written in UTC
    Generation generation = Generation::First;
    quint8 model = 0;
    QString modelCaption;
    QString firmware;       // empty: not known
};

struct Backup {
    BackupInfo info;
    QByteArray block;       // the raw block with the named values stored in it
};

enum class BackupError {
    None,
    Foreign,      // not JSON, or not a backup of this program
    Corrupt,      // wrong types, bad hex, values outside their range, unknown names
    Truncated,    // members or fields missing, raw block of the wrong length
    OtherModel,   // made on another model (or one this program does not know)
    NewerFormat,  // written by a newer program in a format this one cannot read
};

struct BackupReadResult {
    BackupError error = BackupError::None;
    QString message;        // translated, for the user
    Backup backup;
    bool ok() const { return error == BackupError::None; }
};

// One named field of two blocks (device and file, or file and file).
struct FieldDifference {
    FieldDescription field;
    std::optional<double> left;
    std::optional<double> right;
    bool differs = false;
    // What restore writes: a difference whose target value the console can show.
    bool restorable() const { return differs && right.has_value(); }
};

class BackupFile
{
    Q_DECLARE_TR_FUNCTIONS(BackupFile)
public:
    // The file for a block of the table's model (generation, model and its
    // caption are taken from the table, the rest from info).
    static QByteArray write(const ModelTable &table, const QByteArray &block, const BackupInfo &info);

    // A backup is a few kilobytes; anything larger is no backup of ours.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // The contents of the file at path: false, with message (translated)
    // saying why, for what is no regular file, is larger than any backup, or
    // cannot be read. A pipe or a device file is never read from.
    static bool readBytes(const QString &path, QByteArray *data, QString *message);

    // A model as the user knows it: its caption, or "model 0xNN" for one the
    // consoles show without a name.
    static QString modelName(quint8 model, const QString &caption);

    // Reads a file. With expected, a file of any other model is refused;
    // without, any model the lookup knows is read.
    static BackupReadResult read(const QByteArray &data, const ModelTableLookup &lookup,
                                 const ModelTable *expected = nullptr);

    // Field by field, in the table's order. Two values differ when both are
    // shown and are not equal, or when either cannot be shown and the
    // field's bytes differ.
    static QVector<FieldDifference> differences(const ModelTable &table, const QByteArray &left,
                                                const QByteArray &right);

    // A value as the console's control shows it (its decimals; a choice by
    // its item's caption, translated), or a dash for a value it cannot show.
    static QString valueText(const FieldDescription &field, const std::optional<double> &value);

    // The shortest decimal for a value that reads back to the same bytes
    // (a real as the single-precision value the device keeps).
    static double fileNumber(const FieldDescription &field, double value);
};

} // namespace params
