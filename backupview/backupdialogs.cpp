/*
 * Backup, restore and compare flows for a console's device session. addConsoleButtons puts them on
 * a console's title bar. Each flow first makes sure the model is known, then reads the device
 * under a modal BusyNote and/or loads backup files through chooseFile. It then shows both sides in
 * a ComparisonDialog. The dialog computes field differences once per block and redraws its table
 * on every fill; given a session, it can restore the file's values and then show the block the
 * restore read back. All flows share the last folder used, and askUnsavedChanges guards a
 * console's close by offering to save first.
 */
#include "backupdialogs.h"

#include "chromewindow.h"
#include "eventwait.h"
#include "plotwindow.h"
#include "savefilename.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kivo {

namespace {

const QColor kDiffersColour(255, 236, 179);   // a difference
const QColor kNotTakenColour(255, 205, 205);  // a field the device did not take

// The folder of the last backup saved or accepted, kept for this run only; while empty,
// startFolder falls back to the Documents folder.
QString g_startFolder;

// The column title for a backup: the file name without its folder, the save date converted to
// local time and cut to minutes, and the firmware or "firmware unknown" when the file holds none.
QString fileTitle(const QString &path, const params::BackupInfo &info)
{
    const QString firmware = info.firmware.isEmpty() ? ComparisonDialog::tr("firmware unknown")
                                                     : ComparisonDialog::tr("firmware %1").arg(info.firmware);
    return ComparisonDialog::tr("%1 (saved %2, %3)")
        .arg(QFileInfo(path).fileName(), info.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             firmware);
}

// A message box whose text is shown as it stands: names from a file (a
// model's caption, a parameter's name) are never taken for markup.
void tell(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// A modal note while the program waits for the device (reading, saving).
// Modal, it keeps the console from being closed, or a button pressed again,
// while the wait runs inside the console's own handler; it has no Cancel and
// cannot be closed: it goes when the wait is over.
class BusyNote : public QProgressDialog
{
public:
    // A range of 0 to 0 turns the bar into an endless busy indicator; with no cancel button and a
    // minimum duration of 0, the immediate show() puts it on screen before the caller blocks.
    BusyNote(QWidget *parent, const QString &text) : QProgressDialog(text, QString(), 0, 0, parent)
    {
        setObjectName(QStringLiteral("BusyNote"));
        setWindowTitle(QStringLiteral("KIVO Assistant"));
        setWindowModality(Qt::ApplicationModal);
        setCancelButton(nullptr);
        setMinimumDuration(0);
        setAutoReset(false);
        setAutoClose(false);
        show();
        // Pushed here and popped in the destructor, so each note must live in a scope that ends;
        // the braces around its uses below end it before any message box appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyNote() override
    {
        QApplication::restoreOverrideCursor();
        hide();
    }

protected:
    // Escape reaches reject and the window's close button sends a close event; both are swallowed
    // so the note goes only when its scope ends.
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// The device's parameters as just read, or a message box saying why not.
bool readDevice(QWidget *parent, DeviceSession &session, const QString &caption, QByteArray *block, int *length)
{
    SettingsTransfer::Outcome o;
    {
        // The inner scope ends the note, and restores the cursor, as soon as readBlock returns, so
        // the warning below is not covered by it.
        BusyNote note(parent, BackupDialogs::tr("Reading the parameters from the device..."));
        o = SettingsTransfer::readBlock(session);
    }
    if (!o.ok()) {
        tell(parent, QMessageBox::Warning, caption, o.message);
        return false;
    }
    *block = o.block;
    *length = o.deviceLength;
    return true;
}

// The longest wait, in milliseconds, for the model record before the user is told to try again.
constexpr int kModelWaitMs = 3000;

// A second-generation Orb tells Orb from OrbSpan only in its first
// information record. Until it has, no backup is made or judged by a model
// that may be the wrong one: a moment's wait for the record, then a word.
bool modelKnown(QWidget *parent, DeviceSession &session, const QString &caption)
{
    if (!session.modelKnown()) {
        BusyNote note(parent, BackupDialogs::tr("Waiting for the gimbal to tell its model..."));
        // The wait also ends when the link goes down, since no information record can arrive then.
        waitProcessingEventsUntil([&session] { return session.modelKnown() || !session.isLinkUp(); },
                                  kModelWaitMs);
    }
    // Asked again after the wait rather than trusting how the wait ended, so a record that came as
    // the time ran out still counts.
    if (session.modelKnown())
        return true;
    tell(parent, QMessageBox::Warning, caption,
         BackupDialogs::tr("The gimbal has not told its model yet (Orb or OrbSpan). Try again in a moment."));
    return false;
}

} // namespace

// ------------------------------------------------------------- the table

ComparisonDialog::ComparisonDialog(const params::ModelTable &table, const QString &leftTitle, const QByteArray &left,
                                   int leftLength, const QString &rightTitle, const params::Backup &right,
                                   DeviceSession *session, QWidget *parent)
    : QDialog(parent),
      table_(table),
      right_(right),
      leftLength_(leftLength),
      session_(session),
      summary_(new QLabel(this)),
      onlyDifferences_(new QCheckBox(tr("Show only the differences"), this)),
      table_view_(new QTableWidget(this)),
      log_(new QPlainTextEdit(this)),
      result_(new QLabel(this)),
      buttons_(new QDialogButtonBox(this))
{
    setObjectName(QStringLiteral("ComparisonDialog"));
    // The session decides the role: with one the dialog restores and has Apply; without one it
    // only compares.
    setWindowTitle(session ? tr("Restore Parameters") : tr("Compare Parameters"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(760, 600);
    summary_->setObjectName(QStringLiteral("label_comparison_summary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    onlyDifferences_->setObjectName(QStringLiteral("checkBox_only_differences"));
    table_view_->setObjectName(QStringLiteral("tableWidget_comparison"));
    table_view_->setColumnCount(3);
    table_view_->setHorizontalHeaderLabels({tr("Parameter"), leftTitle, rightTitle});
    table_view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_view_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_view_->verticalHeader()->hide();
    table_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_view_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setObjectName(QStringLiteral("plainTextEdit_restore_log"));
    log_->setReadOnly(true);
    log_->setMaximumHeight(110);
    log_->hide();
    result_->setObjectName(QStringLiteral("label_restore_result"));
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result_->hide();
    if (session_) {
        apply_ = buttons_->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
        apply_->setObjectName(QStringLiteral("pushButton_apply"));
        apply_->setToolTip(tr("Write the highlighted fields to the device, save them to its memory and read them "
                              "back"));
        // Apply has AcceptRole, which makes the box emit accepted; with every receiver of that
        // signal removed, only apply() answers the click and the dialog stays open to show the
        // result.
        disconnect(buttons_, &QDialogButtonBox::accepted, nullptr, nullptr);
        connect(apply_, &QPushButton::clicked, this, &ComparisonDialog::apply);
    }
    QPushButton *close = buttons_->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("pushButton_close_comparison"));
    // Close goes through reject, which the override below refuses while a restore runs.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(onlyDifferences_);
    layout->addWidget(table_view_, 1);
    layout->addWidget(log_);
    layout->addWidget(result_);
    layout->addWidget(buttons_);

    // The only fill with a real left block: it computes differences_. Every later redraw passes an
    // empty array and reuses the stored differences.
    fill(left);
    // With differences, they are what the user came for; without, the whole
    // table shows what was compared.
    onlyDifferences_->setChecked(!differingFields().isEmpty());
    connect(onlyDifferences_, &QCheckBox::toggled, this, [this] { fill(QByteArray()); });
    fill(QByteArray());
}

void ComparisonDialog::fill(const QByteArray &left)
{
    // An empty block means redraw only; a non-empty one replaces differences_ against the file's
    // block in right_.
    if (!left.isEmpty())
        differences_ = params::BackupFile::differences(table_, left, right_.block);
    // Rows are hidden rather than removed, so row indices always match those of differences_ and
    // the filter can be toggled without recomputing.
    table_view_->setRowCount(differences_.size());
    int differing = 0;
    int restorable = 0;
    for (int row = 0; row < differences_.size(); ++row) {
        const params::FieldDifference &d = differences_[row];
        const QString texts[3] = {d.field.translatedCaption(), params::BackupFile::valueText(d.field, d.left),
                                  params::BackupFile::valueText(d.field, d.right)};
        // Fields the last restore reported as not taken get the red colour instead of the
        // difference colour until the next apply clears the list.
        const bool notTaken = notTaken_.contains(d.field.name);
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            item->setData(Qt::UserRole, d.field.name);
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (d.differs) {
                item->setBackground(notTaken ? kNotTakenColour : kDiffersColour);
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            table_view_->setItem(row, column, item);
        }
        table_view_->setRowHidden(row, onlyDifferences_->isChecked() && !d.differs);
        differing += d.differs ? 1 : 0;
        // Apply depends on restorable, not differing: a field counts only when SettingsTransfer
        // would write it given the device block's length.
        restorable += SettingsTransfer::writable(d, leftLength_) ? 1 : 0;
    }
    // %n comes from tr's plural argument (the total field count) and %1 from arg, e.g. 3 differing
    // of 40 gives "3 of 40 field(s) differ" with the count's plural form from the catalogue.
    summary_->setText(differing == 0
                          ? tr("No differences: all %n field(s) hold the same values.", nullptr,
                               differences_.size())
                          : tr("%1 of %n field(s) differ; they are highlighted.", nullptr, differences_.size())
                                .arg(differing));
    // Fill runs after each restore and on each toggle, so the link state is checked again then;
    // Apply needs a linked session, no run in progress and at least one writable field.
    if (apply_)
        apply_->setEnabled(!running_ && restorable > 0 && session_ && session_->isLinkUp());
}

QStringList ComparisonDialog::differingFields() const
{
    QStringList names;
    for (const params::FieldDifference &d : differences_)
        if (d.differs)
            names << d.field.name;
    return names;
}

void ComparisonDialog::apply()
{
    // running_ keeps a second click from starting another restore while one is under way.
    if (!session_ || running_)
        return;
    running_ = true;
    apply_->setEnabled(false);
    // Close is disabled for the run; closeEvent and reject refuse as well, so the dialog cannot go
    // while the device is being written.
    buttons_->button(QDialogButtonBox::Close)->setEnabled(false);
    log_->clear();
    log_->show();
    result_->hide();
    notTaken_.clear();
    // restore returns only when it has finished; the callback appends each progress line to the
    // log as it is reported.
    outcome_ = SettingsTransfer::restore(*session_, right_, [this](const QString &line) {
        log_->appendPlainText(line);
    });
    // Cleared before the fill below so Apply's enabled state is worked out for after the run.
    running_ = false;
    applied_ = true;
    for (const params::FieldDifference &d : outcome_.notTaken)
        notTaken_ << d.field.name;
    buttons_->button(QDialogButtonBox::Close)->setEnabled(true);
    // When the restore read the device back, that block and its length become the left side, so
    // the table shows what the device holds now; with no block, the earlier differences are
    // redrawn unchanged.
    if (!outcome_.block.isEmpty())
        leftLength_ = outcome_.deviceLength;
    fill(outcome_.block);
    // Done and NoDifferences get fixed texts; any other status shows the outcome's own message,
    // drawn in red whenever the outcome is not ok.
    switch (outcome_.status) {
    case SettingsTransfer::Status::Done:
        result_->setText(tr("Restored: %n field(s) written, saved to the device's memory and read back.", nullptr,
                            outcome_.written.size()));
        break;
    case SettingsTransfer::Status::NoDifferences:
        result_->setText(tr("Nothing to write: the device already holds the file's values."));
        break;
    default:
        result_->setText(outcome_.message);
        break;
    }
    result_->setStyleSheet(outcome_.ok() ? QString() : QStringLiteral("color: #B00000;"));
    result_->show();
}

void ComparisonDialog::closeEvent(QCloseEvent *event)
{
    // The restore runs to its end (each of its waits is limited): the dialog
    // stays until it can say what the device holds.
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape and the Close button both end here, and both are refused while a restore runs.
void ComparisonDialog::reject()
{
    if (!running_)
        QDialog::reject();
}

// ------------------------------------------------------------- the buttons

void BackupDialogs::addConsoleButtons(ChromeWindow *console, DeviceSession *session)
{
    // Placed right to left: the first added sits beside the minimise button.
    struct Button {
        const char *name;
        QString text;
        std::function<void()> action;
    };
    // Added in this order, right to left: Compare sits beside the minimise button and Plot is
    // leftmost. Each lambda dereferences session, so it must not be null and must outlive the
    // console.
    const Button buttons[] = {
        {"pushButton_compare", tr("Compare\u2026"), [console, session] { compare(console, *session); }},
        {"pushButton_restore", tr("Restore\u2026"), [console, session] { restore(console, *session); }},
        {"pushButton_backup", tr("Backup\u2026"), [console, session] { backup(console, *session); }},
        {"pushButton_plot", tr("Plot\u2026"),
         [console, session] {
             // One plot per console: a second click brings it to the front.
             auto *plot = console->findChild<PlotWindow *>(QString(), Qt::FindDirectChildrenOnly);
             // Only direct children are searched. The plot is a child of the console, so it goes
             // with the console; WA_DeleteOnClose lets a closed plot be made again on the next
             // click.
             if (!plot) {
                 plot = new PlotWindow(session, console);
                 // Qt::Window makes the child a top-level window of its own while the console
                 // stays its parent.
                 plot->setWindowFlag(Qt::Window);
                 plot->setAttribute(Qt::WA_DeleteOnClose);
             }
             plot->show();
             plot->raise();
             plot->activateWindow();
         }},
    };
    for (const Button &b : buttons) {
        QPushButton *button = console->addTitleButton(QLatin1String(b.name), b.text);
        // The console is the context object, so the connection ends when the console is destroyed.
        QObject::connect(button, &QPushButton::clicked, console, b.action);
    }
}

QString BackupDialogs::startFolder()
{
    if (!g_startFolder.isEmpty())
        return g_startFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void BackupDialogs::setStartFolder(const QString &folder)
{
    g_startFolder = folder;
}

void BackupDialogs::backup(QWidget *parent, DeviceSession &session)
{
    const QString caption = tr("Backup");
    // Checked first: a backup must not be read or named under a model that may still change.
    if (!modelKnown(parent, session, caption))
        return;
    SettingsTransfer::Outcome outcome;
    QByteArray data;
    {
        // The note ends before the save dialog opens, so that dialog is not blocked behind it.
        BusyNote note(parent, tr("Reading the parameters from the device..."));
        data = SettingsTransfer::backup(session, &outcome);
    }
    if (!outcome.ok()) {
        tell(parent, QMessageBox::Warning, caption, outcome.message);
        return;
    }
    const QString suggested =
        QDir(startFolder()).filePath(SettingsTransfer::defaultFileName(session, QDateTime::currentDateTime()));
    const QString path = askSaveFileName(parent, tr("Back Up the Parameters"), suggested,
                                         tr("KIVO Assistant backups (*.json);;All files (*)"), QStringLiteral("json"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
    // write leaves any existing file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        tell(parent, QMessageBox::Warning, caption, tr("The backup could not be written to %1: %2")
                                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    // The folder is remembered only after the file was really written.
    setStartFolder(QFileInfo(path).absolutePath());
    tell(parent, QMessageBox::Information, caption,
                             tr("The parameters of the %1 are saved in %2.")
                                 .arg(params::BackupFile::modelName(session.modelCode(), session.modelTable().caption),
                                      QDir::toNativeSeparators(path)));
}

// Three steps, each ending in false: the open dialog (false with no box when cancelled), reading
// the bytes, then readFile against this session's model, each of the last two with a warning.
// *path is set even when false; *backup only on success.
bool BackupDialogs::chooseFile(QWidget *parent, const DeviceSession &session, const QString &caption,
                               params::Backup *backup, QString *path)
{
    *path = QFileDialog::getOpenFileName(parent, caption, startFolder(),
                                         tr("KIVO Assistant backups (*.json);;All files (*)"));
    if (path->isEmpty())
        return false;
    QByteArray data;
    QString problem;
    if (!params::BackupFile::readBytes(*path, &data, &problem)) {
        tell(parent, QMessageBox::Warning, caption, problem);
        return false;
    }
    const params::BackupReadResult read = SettingsTransfer::readFile(session, data);
    if (!read.ok()) {
        tell(parent, QMessageBox::Warning, caption, read.message);
        return false;
    }
    setStartFolder(QFileInfo(*path).absolutePath());
    *backup = read.backup;
    return true;
}

void BackupDialogs::restore(QWidget *parent, DeviceSession &session)
{
    const QString caption = tr("Restore");
    if (!modelKnown(parent, session, caption))
        return;
    params::Backup file;
    QString path;
    // The file is chosen before the device is read, so a cancelled dialog costs no read; the
    // device is read right before the dialog opens, so the comparison starts from its present
    // values.
    if (!chooseFile(parent, session, tr("Restore the Parameters from a Backup"), &file, &path))
        return;
    QByteArray device;
    int length = 0;
    if (!readDevice(parent, session, caption, &device, &length))
        return;
    // Passing the session makes this the restore dialog with Apply.
    ComparisonDialog dialog(session.modelTable(), tr("Device"), device, length, fileTitle(path, file.info), file,
                            &session, parent);
    dialog.exec();
}

void BackupDialogs::compare(QWidget *parent, DeviceSession &session)
{
    const QString caption = tr("Compare");
    if (!modelKnown(parent, session, caption))
        return;
    QMessageBox ask(QMessageBox::Question, caption, tr("Compare a backup with the device, or two backups?"),
                    QMessageBox::Cancel, parent);
    QPushButton *withDevice = ask.addButton(tr("Backup and Device"), QMessageBox::AcceptRole);
    QPushButton *twoFiles = ask.addButton(tr("Two Backups"), QMessageBox::AcceptRole);
    ask.setDefaultButton(withDevice);
    ask.exec();
    params::Backup right;
    QString rightPath;
    // Cancel, or closing the box, leaves clickedButton at neither choice, so nothing happens.
    if (ask.clickedButton() == withDevice) {
        if (!chooseFile(parent, session, tr("Compare a Backup with the Device"), &right, &rightPath))
            return;
        QByteArray device;
        int length = 0;
        if (!readDevice(parent, session, caption, &device, &length))
            return;
        // A null session: the same table, but compare only, with no Apply.
        ComparisonDialog dialog(session.modelTable(), tr("Device"), device, length, fileTitle(rightPath, right.info),
                                right, nullptr, parent);
        dialog.exec();
    } else if (ask.clickedButton() == twoFiles) {
        params::Backup left;
        QString leftPath;
        // The second dialog opens only when the first file was accepted; both files are checked
        // against the connected device's model.
        if (!chooseFile(parent, session, tr("The First Backup"), &left, &leftPath)
            || !chooseFile(parent, session, tr("The Second Backup"), &right, &rightPath))
            return;
        // The left length is the first file's block size; with no session, Apply never exists
        // here.
        ComparisonDialog dialog(session.modelTable(), fileTitle(leftPath, left.info), left.block, left.block.size(),
                                fileTitle(rightPath, right.info), right, nullptr, parent);
        dialog.exec();
    }
}

BackupDialogs::CloseAnswer BackupDialogs::askUnsavedChanges(QWidget *parent, DeviceSession &session)
{
    // A device that is away cannot save: its changes are gone with its power.
    if (!session.hasUnsavedChanges() || !session.isLinkUp())
        return CloseAnswer::Close;
    QMessageBox box(QMessageBox::Question, tr("Close"),
                    tr("Some changes are not saved in the gimbal's memory yet: it forgets them when it is "
                       "switched off."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(tr("Save them before closing?"));
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText(tr("Save"));
    box.button(QMessageBox::Discard)->setText(tr("Discard"));
    box.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    // exec returns the standard button chosen, compared below with Cancel and Save.
    const int answer = box.exec();
    if (answer == QMessageBox::Cancel)
        return CloseAnswer::Cancel;
    if (answer == QMessageBox::Save) {
        // save() starts the commit; the note then waits until the session is no longer busy or the
        // link drops, for at most kSaveMs.
        session.save();
        // Committing the memory may take the device a few seconds.
        BusyNote note(parent, tr("Saving the changes in the gimbal's memory..."));
        waitProcessingEventsUntil([&session] { return !session.isBusy() || !session.isLinkUp(); },
                                  SettingsTransfer::kSaveMs);
    }
    // The device went away before it confirmed the save (the session then
    // counts the changes as unsaved again): the user chose to keep them, so
    // closing as if they were kept would mislead. A gimbal on its own
    // battery still holds them and can save them once it is plugged in again.
    if (answer == QMessageBox::Save && !session.isLinkUp() && session.hasUnsavedChanges()) {
        QMessageBox gone(QMessageBox::Warning, tr("Close"),
                         tr("The gimbal went away before it confirmed the save: the changes may not be in its "
                            "memory."),
                         QMessageBox::NoButton, parent);
        gone.setInformativeText(tr("Keep the console open to save them when the gimbal is back?"));
        // Keep Open is the default and the RejectRole button, so Enter keeps the console open;
        // only Close Anyway closes it.
        QPushButton *keep = gone.addButton(tr("Keep Open"), QMessageBox::RejectRole);
        gone.addButton(tr("Close Anyway"), QMessageBox::AcceptRole);
        gone.setDefaultButton(keep);
        gone.exec();
        if (gone.clickedButton() == keep)
            return CloseAnswer::Cancel;
    }
    // Reached for Discard, a confirmed save, and Close Anyway.
    return CloseAnswer::Close;
}

} // namespace kivo
