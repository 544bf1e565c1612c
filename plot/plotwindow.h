#pragma once
// The live plot of a connected gimbal: the last 10 to 60 s of its live data as
// time series, one plot per quantity (its y axis in the quantity's unit), the
// curves chosen by check boxes grouped per quantity with the latest value
// beside each, pause with zoom and pan on the time axis, and recording to CSV.
//
// The window takes its data from the device session only while it is open:
// closed, it is not connected to the live records and costs nothing. It
// repaints at a fixed rate, not per record. A recording runs until Stop, the
// device going away, or the window closing; the file keeps what arrived.

#include "chromewindow.h"
#include "liverecorder.h"
#include "liveseries.h"

#include <QPointer>
#include <QTimer>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMagnifier;
class QwtPlotPanner;

class PlotWindow : public ChromeWindow
{
    Q_OBJECT
public:
    // The repaint rate: ten pictures a second follow a gimbal's motion
    // smoothly and keep the window's cost small at any record rate (design
    // choice, see docs/performance.md).
    static constexpr int kRepaintIntervalMs = 100;
    // The numbers beside the check boxes change at most every 300 ms: a
    // number that changes ten times a second cannot be read, and each change
    // costs a repaint (design choice).
    static constexpr int kValueIntervalMs = 300;

    explicit PlotWindow(kivo::DeviceSession *session, QWidget *parent = nullptr);
    ~PlotWindow() override;

    // The clock the series and the recording's time column run on (tests step one).
    void setClock(kivo::MillisecondClock clock);

    // What the window shows, for whoever looks from outside (tests, benchmarks).
    const kivo::LiveSeries &series() const { return series_; }
    QwtPlotCurve *curve(int channel) const;
    QwtPlot *plotOf(int channel) const;
    kivo::LiveRecording &recording() { return recording_; }

public slots:
    // Draws what arrived since the last picture; the repaint timer calls it.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Quantity {
        QString key;  // the English source text
        QString unit;
        QwtPlot *plot = nullptr;
        QwtPlotPanner *panner = nullptr;
        QwtPlotMagnifier *magnifier = nullptr;
        QVector<int> channels;
    };
    struct Channel {
        QCheckBox *check = nullptr;
        QLabel *value = nullptr;
        QwtPlotCurve *curve = nullptr;
        int quantity = 0;
        int decimals = 0;
    };

    QWidget *buildTitleBar();
    QWidget *buildChoices();
    QWidget *buildPlots();
    QWidget *buildBottomBar();
    QwtPlot *buildPlot(Quantity &quantity);
    void onRecord(const QVector<double> &values);
    void showCurve(int channel, bool shown);
    void layoutPlots();
    void fitChoices();
    void setPaused(bool paused);
    void followTime(QwtPlot *from);
    void recordClicked();
    void recordingStopped(const QString &path, qint64 rows, kivo::LiveRecording::StopReason reason,
                          const QString &error);
    void tell(const QString &text);

    QPointer<kivo::DeviceSession> session_;
    QVector<kivo::LiveChannel> liveChannels_;
    kivo::LiveSeries series_;
    kivo::LiveRecording recording_;
    kivo::MillisecondClock clock_ = kivo::steadyClock();
    QVector<Quantity> quantities_;
    QVector<Channel> channels_;
    QMetaObject::Connection recordConnection_;
    QTimer repaint_;
    quint64 drawnRevision_ = ~quint64(0);
    qint64 shownValuesOf_ = -1;
    qint64 valuesShownAtMs_ = 0;
    bool syncingTime_ = false;

    QWidget *choices_ = nullptr;
    QWidget *choiceList_ = nullptr;
    QScrollArea *choiceScroll_ = nullptr;
    QSpinBox *windowLength_ = nullptr;
    QPushButton *pause_ = nullptr;
    QPushButton *record_ = nullptr;
    QLabel *info_ = nullptr;
    QLabel *nothingChosen_ = nullptr;
    QVBoxLayout *plotLayout_ = nullptr;
};
