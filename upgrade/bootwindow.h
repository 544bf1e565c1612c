#pragma once
// The upgrade window: shows what the worker learns about the device in its
// boot loader (hardware type, current and newest firmware, the boards that
// answer, the release note), lets the user start the upgrade once and follows
// the download and the transfer; every failure is shown in a warning box.

#include "bootcommands.h"
#include "chromewindow.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class BootWorker;
class QThread;
namespace Ui { class BootWindow; }

class BootWindow : public ChromeWindow
{
    Q_OBJECT
public:
    // channel: 1 Stable, 0 Development. setup, when given, sees the worker
    // before it moves to its thread (tests set their seams there).
    BootWindow(const QString &port, const QString &family, quint8 channel, QWidget *parent = nullptr,
               const std::function<void(BootWorker *)> &setup = {});
    ~BootWindow() override;

    Ui::BootWindow *form() const { return ui; }

signals:
    void bootWin2WorkerSignal(BootWin2WorkCmd cmd, QString text);

public slots:
    void bootWorker2WinSlot(BootWork2WinCmd cmd, QString text);
    void board_info_show(QString hw_type, quint32 current_fw_ver, quint8 boards);
    void newest_version_show(QString firmware_ver);
    void release_note_show(QString release_note);
    void on_pushButton_upgrade_clicked();

protected:
    void closeButtonClicked() override;
    // Design choice: closing by the system (a keyboard shortcut, the task bar)
    // asks the same question as the close button.
    void closeEvent(QCloseEvent *event) override;

private:
    void showError(const QString &key);
    void showWait(BootWork2WinCmd cmd, int seconds);

    Ui::BootWindow *ui;
    QPointer<BootWorker> worker;
    QThread *workerThread;
    QString family;
    bool closeConfirmed_ = false;
    int progress_ = 0;
    bool transferring_ = false;  // from the first block until the end or an error
    // One message box at a time: a later error follows the open one, and an
    // error already shown is not shown again.
    bool boxOpen_ = false;
    QStringList pendingErrors_;
    QSet<QString> shownErrors_;
    QString statusBeforeWait_;  // the status line a waiting notice replaced
};
