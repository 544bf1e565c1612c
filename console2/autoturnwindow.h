#pragma once
// The console for second-generation gimbals (Fern2, Zen, Orb, OrbSpan): reads
// the parameter block, shows it on three pages per model, writes every edit at
// once as one 0x9A request, saves, restores defaults, runs the calibrations,
// shows the live data with its bars and the device information, and selects
// camera, profile and boot delay.

#include "autoturnrecords.h"
#include "autoturntable.h"
#include "chromewindow.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <vector>

class AutoturnWorker;
class AutoturnHelper;
class LinkWatch;
namespace Ui { class AutoturnWindow; }

class AutoturnWindow : public ChromeWindow
{
    Q_OBJECT
public:
    AutoturnWindow(const QString &portName, quint8 deviceType, QWidget *parent = nullptr);
    ~AutoturnWindow() override;

    AutoturnWorker *worker() const { return worker_; }
    const gen2::ParamBlock &autoturnParams() const { return params_; }
    const gen2::MonitorBlock &autoturnMonitor() const { return monitor_; }
    const gen2::InfoBlock &autoturnInfo() const { return info_; }
    quint8 deviceType() const { return deviceType_; }
    QString picDir() const { return picDir_; }
    int picIndex() const { return picIndex_; }

signals:
    // Another device answered on this console's port after an unplug: the
    // window that fits it should take over (this one closes).
    void otherDeviceConnected(QString port, quint8 response, bool secondGeneration);

public slots:
    void parameterEditingFinished();
    void ImuCalibrate();
    void autoturnWorkRebackData(quint8 func, quint16 length);
    void autoturnWorkRebackOldTypeData(quint8 func, QByteArray array);
    void on_comboBox_camera_currentIndexChanged(int index);
    void on_comboBox_profile_currentIndexChanged(int index);
    void on_comboBox_boot_delay_currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectControls();
    void fillCombos();
    void applyModelLayout();
    void installHelpHover();
    void setModelCaption();
    void resolvePicDir(const char *folder);
    void loadPicture(bool show);
    void openPort();
    void sendOpeningRequests();
    // The device went away (unplugged) or came back.
    void linkLost();
    void linkRestored();
    void deviceReplaced(const QString &port, quint8 response, bool secondGeneration);
    void send(const QByteArray &payload);
    void sendKept(const QByteArray &payload, int key);
    void retryDeferred();
    void pollLink();
    void showAutoturnParams();
    void showAutoturnInfo();
    void refreshMonitor();
    void showCalibrationResult(quint8 kind, quint8 result);

    Ui::AutoturnWindow *ui;
    AutoturnWorker *worker_;
    QString portName_;
    quint8 deviceType_;
    quint8 motorState_ = 1;
    QString picDir_;
    QPixmap calPixmap_;
    int picIndex_ = 0;
    int openTimer_ = 0;
    QObject *pollClock_ = nullptr;  // carries the 1 ms poll timer
    int repaintTimer_ = 0;
    bool closing_ = false;
    LinkWatch *linkWatch_ = nullptr;
    bool reconnecting_ = false;  // reading the parameters again after a reconnect
    quint8 openedAs_;            // the type byte the device identified itself with
    bool modelKnown_ = false;    // an information record has told Orb from OrbSpan
    bool modelCheckPending_ = false;  // the next information record is of a returned device
    bool replaced_ = false;      // another device is on the port: nothing more goes out
    int blockRetries_ = 0;

    gen2::ParamBlock params_;
    gen2::MonitorBlock monitor_;
    gen2::InfoBlock info_;

    QHash<QObject *, int> fieldOf_;            // control -> row of the parameter table
    std::vector<QWidget *> fieldWidgets_;      // row -> control (null where the model has none)
    AutoturnHelper *helpTexts_ = nullptr;      // help pane texts, loaded once
    QMap<int, QByteArray> deferred_;           // edits waiting for their slot, by sub-code and axis
};
