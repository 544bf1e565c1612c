#pragma once
// The console for second-generation gimbals (Fern2, Zen, Orb, OrbSpan): shows
// the parameter block on three pages per model, writes every edit at once,
// saves, restores defaults, runs the calibrations, shows the live data with
// its bars and the device information, and selects camera, profile and boot
// delay. The conversation with the device is its AutoturnSession's; the
// window binds the form to it and asks the user what only a window can ask.

#include "autoturnrecords.h"
#include "autoturntable.h"
#include "chromewindow.h"

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <vector>

class AutoturnWorker;
class AutoturnHelper;
class AutoturnSession;
namespace Ui { class AutoturnWindow; }

class AutoturnWindow : public ChromeWindow
{
    Q_OBJECT
public:
    AutoturnWindow(const QString &portName, quint8 deviceType, QWidget *parent = nullptr);
    ~AutoturnWindow() override;

    // The conversation with the device, which the form is bound to.
    AutoturnSession *session() const { return session_; }
    AutoturnWorker *worker() const;
    const gen2::ParamBlock &autoturnParams() const;
    // The live data as the console last showed it (clamped to the bars' ranges).
    const gen2::MonitorBlock &autoturnMonitor() const { return shownMonitor_; }
    const gen2::InfoBlock &autoturnInfo() const;
    quint8 deviceType() const;
    QString picDir() const { return picDir_; }
    int picIndex() const { return picIndex_; }

signals:
    // Another device answered on this console's port after an unplug: the
    // window that fits it should take over (this one closes).
    void otherDeviceConnected(QString port, quint8 response, bool secondGeneration);

public slots:
    void parameterEditingFinished();
    void ImuCalibrate();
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
    // The device went away (unplugged), came back, or another one is there.
    void linkLost(int unconfirmed);
    void linkRestored();
    void deviceReplaced(const QString &port, quint8 response, bool secondGeneration);
    void showAutoturnParams();
    void showAutoturnInfo();
    void refreshMonitor();
    void showCalibrationResult(quint8 kind, quint8 result);
    void showAngleCalibrationResult(quint8 func, const QByteArray &array);

    Ui::AutoturnWindow *ui;
    AutoturnSession *session_;
    quint8 deviceType_;          // the model the form is laid out and captioned for
    quint8 motorState_ = 1;
    QString picDir_;
    QPixmap calPixmap_;
    int picIndex_ = 0;
    int repaintTimer_ = 0;
    bool closing_ = false;
    bool reconnecting_ = false;  // reading the parameters again after a reconnect
    gen2::MonitorBlock shownMonitor_;

    QHash<QObject *, int> fieldOf_;            // control -> row of the parameter table
    std::vector<QWidget *> fieldWidgets_;      // row -> control (null where the model has none)
    AutoturnHelper *helpTexts_ = nullptr;      // help pane texts, loaded once
};
