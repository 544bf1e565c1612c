#pragma once
// The console for first-generation gimbals: reads the whole parameter block,
// shows it on four pages, writes every edit to the device at once, runs the
// simple calibrations, shows the live monitor stream and the device
// information, and selects camera presets and parameter profiles.

#include "chromewindow.h"
#include "glyphcache.h"
#include "monitorview.h"
#include "paramsession.h"
#include "paramtable.h"

#include <QHash>
#include <QPixmap>
#include <functional>
#include <QRegion>
#include <QVector>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;
class Helper;
class LiveTextPainter;
class SerialWorker;
namespace Ui { class ParamWindow; }

class ParamWindow : public ChromeWindow
{
    Q_OBJECT
public:
    ParamWindow(const QString &portName, quint8 deviceType, QWidget *parent = nullptr);
    ~ParamWindow() override;

    // What the console knows of a model (caption, folders, boot delay).
    struct Model;

    // The conversation with the device the console shows.
    ParamSession *session() const { return session_; }
    SerialWorker *worker() const;
    const gen1::ParamBlock &paramBlock() const;
    // The monitor record as the console shows it (clamped).
    const gen1::MonitorRecord &monitorRecord() const { return monitorRecord_; }
    const gen1::InfoRecord &infoRecord() const;
    QString picDir() const { return picDir_; }
    // The captions of the nine monitor bars for the record as it stands.
    QStringList barCaptions() const;


signals:
    // Another device answered on this console's port after an unplug: the
    // window that fits it should take over (this one closes).
    void otherDeviceConnected(QString port, quint8 response, bool secondGeneration);

public slots:
    void parameterEditingFinished();
    void ImuCalibrate();
    void on_comboBox_camera_currentIndexChanged(int index);
    void on_comboBox_profile_currentIndexChanged(int index);
    void on_pushButton_profile_upgrade_clicked();
    void on_comboBox_boot_delay_currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static const Model *findModel(quint8 code);

    void connectControls();
    void fillCombos();
    void fixLiveLabelSizes();
    void setUpCalibrationPage();
    // The device went away (unplugged) or came back.
    void linkLost(int unconfirmedChanges);
    void linkRestored();
    void deviceReplaced(const QString &port, quint8 response, bool secondGeneration);
    void showMonitorRecordRead();
    // Waits while processing events as part of an operation (restore defaults,
    // profile upgrade). Returns false when the user asked to close the window
    // meanwhile: the operation then stops and the window closes after it.
    class Operation;
    void resetCameraAndProfile();
    void profileUpgradeStopped();
    void loadControls();
    void refreshInfo();
    void setCalibrationButtons();
    void showCalibrationResult(quint8 code);
    void loadCalPicture();
    QRegion monitorArea() const;
    struct BarView {
        int cy;
        int value;
        int range;
        QString caption;
    };
    QVector<BarView> barViews() const;
    QRegion changedBars();
    void showMonitorRecord();
    void drawBar(QPainter &p, const QRegion &region, int cx, int cy, int value, int range, const QString &caption);

    Ui::ParamWindow *ui;
    ParamSession *session_;
    quint8 picIndex_ = 0;
    QString picDir_;
    QPixmap calPixmap_;
    int operations_ = 0;         // operations running (they wait processing events)
    bool closeRequested_ = false;  // the user closed the window during one
    // What stopping the running operation leaves the device in, for the
    // question a close asks meanwhile.
    std::function<QString()> operationStopText_;
    const Model *model_;
    LiveTextPainter *liveText_;
    Helper *helpTexts_;  // the help pane's texts, loaded once

    // The last monitor record as shown: clamped to what the labels and bars
    // can show (the session keeps it as received).
    gen1::MonitorRecord monitorRecord_;

    GlyphCache captionGlyphs_;  // bar captions
    struct ShownBar {
        QRect fill = QRect(-1, -1, 0, 0);
        QString caption;
    };
    QVector<ShownBar> shownBars_;  // what the last record's repaint showed
    qreal captionRatio_ = 0;
    QHash<QObject *, int> fieldOf_;   // control -> row of the parameter table
    QHash<QObject *, int> radioOf_;   // radio button -> row of the radio table
    std::vector<QWidget *> fieldWidgets_;  // row of the parameter table -> control
};
