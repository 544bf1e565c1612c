#include "bootwindow.h"

#include "bootimage.h"
#include "bootmessages.h"
#include "bootworker.h"
#include "ui_bootwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QThread>

namespace {

// One line per board of the gimbal, bit 0 to 5 of the module byte.
const char *const kModuleNames[] = {
    "Signal Module : ", "Camera Module : ", "Imu    Module : ",
    "Pitch  Module : ", "Rol    Module : ", "Yaw    Module : ",
};

} // namespace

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
        if (value == 0)
            ui->label_text->setText(tr("Upgrading..."));
        ui->progressBar->setValue(value);
        break;
    case UpgradeComplete:
        ui->label_text->setText(tr("Firmware Upgrade Complete."));
        break;
    case UpgradeError: {
        ui->label_text->setText(QStringLiteral("ERROR"));
        if (const boot::ErrorMessage *m = boot::errorMessage(text))
            QMessageBox::warning(this, QCoreApplication::translate("BootWindow", m->title),
                                 QCoreApplication::translate("BootWindow", m->text));
        break;
    }
    }
}

void BootWindow::board_info_show(QString hw_type, quint32 current_fw_ver, quint8 boards)
{
    ui->label_kivo->setText(hw_type);
    ui->plainTextEdit_release_note->clear();
    if (family != QLatin1String(boot::kFamilyDovad)) {
        for (int bit = 0; bit < 6; ++bit)
            ui->plainTextEdit_release_note->appendPlainText(
                QString::fromLatin1(kModuleNames[bit])
                + ((boards & (1u << bit)) ? QStringLiteral("Online") : QStringLiteral("Offline*")));
        ui->plainTextEdit_release_note->appendPlainText(QStringLiteral("***********************"));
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
