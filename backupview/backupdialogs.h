#pragma once
// What both consoles show for backup, restore and compare, written once on
// top of a DeviceSession:
// - Backup...: a fresh read of the device, then a save dialog (the model,
//   date and time as the file name).
// - Restore...: a file, then the comparison table (device value, file
//   value, the differences highlighted); Apply writes the differing fields,
//   saves them to the device's memory, reads back and lists every field the
//   device did not take.
// - Compare...: a file against the device, or two files, writing nothing.
// - The question a console asks when it closes with changes not yet saved to
//   the device's memory: Save, Discard or Cancel.

#include "backupfile.h"
#include "devicesession.h"
#include "settingstransfer.h"

#include <QDialog>
#include <QString>

class ChromeWindow;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kivo {

class ComparisonDialog : public QDialog
{
    Q_OBJECT
public:
    // Compares left with right field by field (blocks of the table's model).
    // With a session, the dialog restores: right is the file, left the
    // device as just read (of which the device sent leftLength bytes), and
    // Apply writes.
    ComparisonDialog(const params::ModelTable &table, const QString &leftTitle, const QByteArray &left,
                     int leftLength, const QString &rightTitle, const params::Backup &right,
                     DeviceSession *session, QWidget *parent = nullptr);

    // After Apply: what the restore came to.
    const SettingsTransfer::Outcome &outcome() const { return outcome_; }
    bool applied() const { return applied_; }

    // The field rows that differ, by field name (for tests and the summary).
    QStringList differingFields() const;

public slots:
    void apply();
    // Closes the dialog, except while Apply runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fill(const QByteArray &left);

    params::ModelTable table_;
    params::Backup right_;
    int leftLength_;
    DeviceSession *session_;
    QVector<params::FieldDifference> differences_;
    QStringList notTaken_;
    QLabel *summary_;
    QCheckBox *onlyDifferences_;
    QTableWidget *table_view_;
    QPlainTextEdit *log_;
    QLabel *result_;
    QPushButton *apply_ = nullptr;
    QDialogButtonBox *buttons_;
    bool running_ = false;
    bool applied_ = false;
    SettingsTransfer::Outcome outcome_;
};

class BackupDialogs : public QObject
{
    Q_OBJECT
public:
    // The title-bar buttons both consoles have, for the session they talk
    // through: Plot... (the live plot, one window per console), Backup...,
    // Restore... and Compare....
    static void addConsoleButtons(ChromeWindow *console, DeviceSession *session);

    // The console's buttons. Each says what went wrong in a message box.
    static void backup(QWidget *parent, DeviceSession &session);
    static void restore(QWidget *parent, DeviceSession &session);
    static void compare(QWidget *parent, DeviceSession &session);

    enum class CloseAnswer { Close, Cancel };
    // Asked when a console closes: with changes not yet saved to the device's
    // memory, Save (saves, waits for the device), Discard or Cancel.
    static CloseAnswer askUnsavedChanges(QWidget *parent, DeviceSession &session);

    // Where the file dialogs start (the last folder used, else the user's
    // documents); a test points it at its own folder.
    static QString startFolder();
    static void setStartFolder(const QString &folder);

private:
    // Reads a backup file chosen by the user for the session's model; false
    // (after telling the user) when there is none.
    static bool chooseFile(QWidget *parent, const DeviceSession &session, const QString &caption,
                           params::Backup *backup, QString *path);
};

} // namespace kivo
