#include "bootwindow.h"

#include "bootimage.h"
#include "bootmessages.h"
#include "bootworker.h"
#include "loadersession.h"
#include "ui_bootwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

BootWindow::BootWindow(const QString &port, const QString &family, quint8 channel, QWidget *parent,
                       const std::function<void(BootWorker *)> &setup)
    : ChromeWindow(parent), ui(new Ui::BootWindow), workerThread(new QThread), family(family)
{
    worker = new BootWorker(family, channel);
    if (setup)
        setup(worker);
    fixSize(535, 400);
    ui->setupUi(this);
    ui->pushButton_upgrade->setEnabled(false);
    // What the server and the device say is shown as it stands, never as rich text.
    for (QLabel *label : {ui->label_kivo, ui->label_current_firmware, ui->label_latest_firmware})
        label->setTextFormat(Qt::PlainText);
    // The channel decides which firmware is offered and installed; the user sees which.
    ui->label_channel->setText(channel != 0 ? tr("Channel: Stable") : tr("Channel: Development"));
    // The module lines align their colons with spaces: the box uses the
    // system's fixed-pitch font (a rule of its own, above the application's).
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    ui->plainTextEdit_release_note->setStyleSheet(QStringLiteral("font-family: \"%1\";").arg(QFontInfo(fixed).family()));

    worker->moveToThread(workerThread);
    // The worker goes with its thread: the thread deletes it when it finishes.
    connect(workerThread, SIGNAL(finished()), worker, SLOT(deleteLater()));
    connect(this, SIGNAL(bootWin2WorkerSignal(BootWin2WorkCmd,QString)), worker,
            SLOT(bootWin2WorkerSlot(BootWin2WorkCmd,QString)));
    connect(worker, SIGNAL(bootWorker2WinSignal(BootWork2WinCmd,QString)), this,
            SLOT(bootWorker2WinSlot(BootWork2WinCmd,QString)));
    connect(worker, SIGNAL(board_info_show(QString,quint32,quint8)), this,
            SLOT(board_info_show(QString,quint32,quint8)));
    connect(worker, SIGNAL(newest_version_show(QString)), this, SLOT(newest_version_show(QString)));
    connect(worker, SIGNAL(release_note_show(QString)), this, SLOT(release_note_show(QString)));
    workerThread->start();

    ui->label_text->setText(tr("Connecting server..."));
    emit bootWin2WorkerSignal(CreatePort, QString());
    emit bootWin2WorkerSignal(OpenPort, port);
}

BootWindow::~BootWindow()
{
    workerThread->quit();
    workerThread->wait();
    // The finished thread has deleted the worker; delete it here only if it
    // is somehow still there, never twice.
    delete worker.data();
    delete workerThread;
    delete ui;
}

void BootWindow::bootWorker2WinSlot(BootWork2WinCmd cmd, QString text)
{
    const int value = text.toInt();  // not a number: 0
    switch (cmd) {
    case ServerConnected:
        ui->label_text->setText(tr("Connect Success."));
        ui->pushButton_upgrade->setEnabled(true);
        break;
    case LoadProgress:
        ui->label_text->setText(value == 100 ? tr("Load Success.") : tr("Loading Firmware..."));
        ui->progressBar->setValue(value);
        break;
    case UpgradeProgress:
        if (value == 0) {
            ui->label_text->setText(tr("Upgrading..."));
            transferring_ = true;
        }
        progress_ = value;
        ui->progressBar->setValue(value);
        break;
    case UpgradeComplete:
        statusBeforeWait_.clear();
        transferring_ = false;
        ui->label_text->setText(tr("Firmware Upgrade Complete."));
        // The device now runs what was installed: the newest version.
        if (ui->label_latest_firmware->text() != QLatin1String("- - -"))
            ui->label_current_firmware->setText(ui->label_latest_firmware->text());
        break;
    case UpgradeError:
        statusBeforeWait_.clear();
        // A device that may still be writing its flash has not left the transfer.
        if (text != QLatin1String(boot::kErrorLoaderSilentWriting))
            transferring_ = false;
        ui->label_text->setText(QStringLiteral("ERROR"));
        showError(text);
        break;
    case WaitingForDevice:
    case WaitingForWrite:
        showWait(cmd, value);
        break;
    }
}

void BootWindow::showWait(BootWork2WinCmd cmd, int seconds)
{
    if (seconds <= 0) {
        // The device answered again: the status it interrupted comes back.
        if (!statusBeforeWait_.isNull())
            ui->label_text->setText(statusBeforeWait_);
        statusBeforeWait_ = QString();
        return;
    }
    if (statusBeforeWait_.isNull())
        statusBeforeWait_ = ui->label_text->text();
    if (cmd == WaitingForWrite)
        ui->label_text->setText(tr("The device may still be writing the firmware. Please wait (%1 s)...").arg(seconds));
    else
        ui->label_text->setText(tr("Waiting for the device: no answer for %1 s (gives up after %2 s)...")
                                    .arg(seconds)
                                    .arg(boot::LoaderSession::kSilenceLimitMs / 1000));
}

void BootWindow::showError(const QString &key)
{
    if (!boot::errorMessage(key) || shownErrors_.contains(key))
        return;
    shownErrors_.insert(key);
    pendingErrors_.append(key);
    if (boxOpen_)
        return;  // shown when the open box is closed, never on top of it
    boxOpen_ = true;
    while (!pendingErrors_.isEmpty()) {
        const boot::ErrorMessage *m = boot::errorMessage(pendingErrors_.takeFirst());
        QMessageBox::warning(this, QCoreApplication::translate("BootWindow", m->title),
                             QCoreApplication::translate("BootWindow", m->text));
    }
    boxOpen_ = false;
}

void BootWindow::board_info_show(QString hw_type, quint32 current_fw_ver, quint8 boards)
{
    ui->label_kivo->setText(hw_type);
    ui->plainTextEdit_release_note->clear();
    if (family != QLatin1String(boot::kFamilyDovad)) {
        for (const QString &line : boot::moduleLines(boards))
            ui->plainTextEdit_release_note->appendPlainText(line);
        ui->plainTextEdit_release_note->show();
    } else {
        ui->label_kivo->setText(QStringLiteral("Dovad"));
    }
    if (current_fw_ver != 0)
        ui->label_current_firmware->setText(boot::versionText(current_fw_ver));
}

void BootWindow::newest_version_show(QString firmware_ver)
{
    ui->label_latest_firmware->setText(firmware_ver);
}

void BootWindow::release_note_show(QString release_note)
{
    ui->plainTextEdit_release_note->appendPlainText(release_note);
    ui->plainTextEdit_release_note->show();
    // Design choice: the box shows its beginning (the module list, then the
    // start of the note) rather than the note's last lines.
    ui->plainTextEdit_release_note->moveCursor(QTextCursor::Start);
    ui->plainTextEdit_release_note->ensureCursorVisible();
}

void BootWindow::on_pushButton_upgrade_clicked()
{
    ui->pushButton_upgrade->setEnabled(false);
    emit bootWin2WorkerSignal(StartUpgrade, QString());
}

void BootWindow::closeButtonClicked()
{
    if (transferring_) {
        // Design choice: while the firmware goes out, closing asks whether to
        // stop it, keeping on by default, and says what the device is left in.
        const bool dovad = family == QLatin1String(boot::kFamilyDovad);
        const QString text =
            dovad ? tr("The firmware is being sent to the hand controller (%1 %). Stop the upgrade and close? The "
                       "hand controller is left in its boot loader without complete firmware: start KIVO Assistant "
                       "again and run the upgrade again.")
                  : tr("The firmware is being sent to the gimbal (%1 %). Stop the upgrade and close? The gimbal is "
                       "left in its boot loader without complete firmware: start KIVO Assistant again and run the "
                       "upgrade again.");
        QMessageBox box(QMessageBox::Warning, tr("Upgrade In Progress"), text.arg(progress_), QMessageBox::NoButton,
                        this);
        QPushButton *keep = box.addButton(tr("Keep Upgrading"), QMessageBox::RejectRole);
        QPushButton *stop = box.addButton(tr("Stop Upgrade"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        if (box.clickedButton() == stop && transferring_) {
            emit bootWin2WorkerSignal(ClosePort, QString());
            closeConfirmed_ = true;
            QCoreApplication::exit(0);
        }
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Power Off The Gimbal"), tr("Please power off the gimbal first."),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Ok) {
        closeConfirmed_ = true;
        QCoreApplication::exit(0);
    }
}

void BootWindow::closeEvent(QCloseEvent *event)
{
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    closeButtonClicked();
}
