/*
 * A live plot window with one QwtPlot per quantity, one curve per channel read straight from
 * series_, and a left column of check boxes with each channel's latest value. While the window is
 * shown or minimised, records from the session's liveRecord signal are appended to series_ and
 * stamped with clock_. A timer calls refresh, which updates the value labels at most once per
 * kValueIntervalMs and replots the visible plots only when the shown revision has changed. Pausing
 * enables pan and zoom on the time axis, and followTime keeps the time axes of the visible plots
 * equal. Writing to CSV is left to recording_.
 */
#include "plotwindow.h"

#include "savefilename.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_widget.h>
#include <qwt_series_data.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 720;
constexpr int kBarHeight = 30;
constexpr int kChoicesWidth = 290;

// Quantity, axis and channel names are translated in the "LiveData" context, not in this window's
// context.
QString liveText(const char *text)
{
    return QCoreApplication::translate("LiveData", text);
}

// How a unit reads on screen.
QString unitSymbol(const char *unit)
{
    // Only "deg" and "degC" are turned into degree signs. Any other unit is shown as its Latin-1
    // text, and a null unit as an empty string.
    const QByteArray u(unit ? unit : "");
    if (u == "deg")
        return QStringLiteral("\u00B0");
    if (u == "degC")
        return QStringLiteral("\u00B0C");
    return QString::fromLatin1(u);
}

// One colour per axis, the same in every plot; a single value draws in orange.
QColor axisColour(const char *axis)
{
    // Pitch, Roll and Yaw each have a fixed colour; any other axis name, including an empty one,
    // falls through to orange.
    const QByteArray a(axis ? axis : "");
    if (a == "Pitch")
        return QColor(0xD6, 0x27, 0x28);
    if (a == "Roll")
        return QColor(0x2C, 0xA0, 0x2C);
    if (a == "Yaw")
        return QColor(0x1F, 0x77, 0xB4);
    return QColor(0xFF, 0x7F, 0x0E);
}

// A curve's points straight from the series: nothing is copied per picture.
class LiveCurveData : public QwtSeriesData<QPointF>
{
public:
    // Holds a reference, not a copy, so the series must outlive the curve; this is why the
    // destructor deletes the plots before the members go.
    LiveCurveData(const kivo::LiveSeries &series, int channel) : series_(series), channel_(channel) {}
    // Size and points follow what the series currently shows, so each replot sees the moved window
    // without setSamples being called again.
    size_t size() const override { return size_t(series_.shownCount()); }
    QPointF sample(size_t i) const override { return series_.shownPoint(channel_, int(i)); }
    QRectF boundingRect() const override
    {
        const int n = series_.shownCount();
        if (n == 0)
            return QRectF(1.0, 1.0, -2.0, -2.0);  // no points: nothing to scale to
        // The y range comes from a scan over every shown point on each call; the x extent comes
        // only from the first and last point, so shown points are taken to be in time order.
        double low = series_.shownPoint(channel_, 0).y();
        double high = low;
        for (int i = 1; i < n; ++i) {
            const double y = series_.shownPoint(channel_, i).y();
            low = std::min(low, y);
            high = std::max(high, y);
        }
        const double first = series_.shownPoint(channel_, 0).x();
        const double last = series_.shownPoint(channel_, n - 1).x();
        return QRectF(first, low, last - first, high - low);
    }

private:
    const kivo::LiveSeries &series_;
    int channel_;
};

// A latest value beside its check box: fixed to the size of the widest value
// its channel shows, in the font it has once the style sheet applies, so a
// new number repaints the label alone without laying the column out again,
// and no digit is ever cut.
class ValueLabel : public QLabel
{
public:
    // An em dash shows until refresh writes the first value.
    explicit ValueLabel(const QString &widest) : QLabel(QStringLiteral("\u2014")), widest_(widest)
    {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fit();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Font and style changes alter the metrics, so the fixed size is measured again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fit();
    }

private:
    void fit()
    {
        const QFontMetrics metrics = fontMetrics();
        // Four pixels of padding on the widest text's advance and on the line height.
        setFixedSize(metrics.horizontalAdvance(widest_) + 4, metrics.height() + 4);
    }

    QString widest_;
};

} // namespace

// With a null session there are no channels and no quantities, so the window holds only the prompt
// and the controls.
PlotWindow::PlotWindow(kivo::DeviceSession *session, QWidget *parent)
    : ChromeWindow(parent), session_(session), recording_(session)
{
    setObjectName(QStringLiteral("PlotWindow"));
    setWindowTitle(tr("Live plot"));
    if (session)
        liveChannels_ = session->liveChannels();
    // The series gets one channel per live channel, so channel index c here is channel c of the
    // series and of channels_.
    series_.reset(liveChannels_.size());

    // The quantities in the order their first channel comes.
    for (int c = 0; c < liveChannels_.size(); ++c) {
        const kivo::LiveChannel &live = liveChannels_[c];
        const QString key = QString::fromLatin1(live.quantity);
        auto it = std::find_if(quantities_.begin(), quantities_.end(), [&](const Quantity &q) { return q.key == key; });
        if (it == quantities_.end()) {
            Quantity q;
            q.key = key;
            q.unit = unitSymbol(live.unit);
            quantities_.append(q);
            // The iterator is taken again after append, because append may reallocate and
            // invalidate the old one.
            it = quantities_.end() - 1;
        }
        it->channels.append(c);
        Channel ch;
        // Index into quantities_, which stays valid because quantities are only ever appended.
        ch.quantity = int(it - quantities_.begin());
        ch.decimals = live.decimals;
        channels_.append(ch);
    }

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // buildChoices fills each channel's check and value label, and buildPlots needs the finished
    // quantities_; layoutPlots below reads the check boxes, so it must come after both.
    outer->addWidget(buildTitleBar());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(buildChoices());
    body->addWidget(buildPlots(), 1);
    outer->addLayout(body, 1);
    outer->addWidget(buildBottomBar());
    setCentralWidget(central);
    fixSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    // Slots named on_<objectName>_<signal> are connected here, so this runs only after every named
    // widget exists.
    QMetaObject::connectSlotsByName(this);

    // The angles are what a user looks at first: their curves start checked.
    for (const Quantity &q : quantities_) {
        // Only the first quantity whose first channel is in degrees gets all its boxes checked.
        // Each check emits toggled, which runs showCurve.
        if (QByteArray(liveChannels_[q.channels.first()].unit) == "deg") {
            for (int c : q.channels)
                channels_[c].check->setChecked(true);
            break;
        }
    }
    // Also needed when nothing was checked, so that every plot is hidden and the prompt is shown.
    layoutPlots();

    // The timer is started in showEvent, not here.
    repaint_.setInterval(kRepaintIntervalMs);
    connect(&repaint_, &QTimer::timeout, this, &PlotWindow::refresh);
    connect(&recording_, &kivo::LiveRecording::stopped, this, &PlotWindow::recordingStopped);
    // Only the row count is shown; the second argument is ignored.
    connect(&recording_, &kivo::LiveRecording::progress, this, [this](qint64 rows, double) {
        tell(tr("Recording to %1: %2 rows").arg(QDir::toNativeSeparators(recording_.path())).arg(rows));
    });
    if (session) {
        // linkRestored clears the info line again.
        connect(session, &kivo::DeviceSession::linkLost, this, [this] { tell(tr("The device is disconnected.")); });
        connect(session, &kivo::DeviceSession::linkRestored, this, [this] { tell(QString()); });
        // Without its session the window has nothing to show.
        connect(session, &QObject::destroyed, this, &QWidget::close);
    }
}

PlotWindow::~PlotWindow()
{
    // The window's parts go before the series their curves read.
    disconnect(recordConnection_);
    // Deleting a plot removes it from its parent widget and takes its attached curves with it, so
    // Qt's later child cleanup does not delete it twice.
    for (Quantity &q : quantities_)
        delete q.plot;
}

void PlotWindow::setClock(kivo::MillisecondClock clock)
{
    // onRecord and refresh call clock_, and the recording gets its own copy for its timestamps.
    clock_ = clock;
    recording_.setClock(std::move(clock));
}

QwtPlotCurve *PlotWindow::curve(int channel) const
{
    // An index out of range gives null instead of an access outside the vector.
    return channel >= 0 && channel < channels_.size() ? channels_[channel].curve : nullptr;
}

QwtPlot *PlotWindow::plotOf(int channel) const
{
    return channel >= 0 && channel < channels_.size() ? quantities_[channels_[channel].quantity].plot : nullptr;
}

QWidget *PlotWindow::buildTitleBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("widget_title"));
    bar->setFixedHeight(kBarHeight);
    auto *icon = new QLabel(bar);
    icon->setObjectName(QStringLiteral("label_kivo_ico"));
    // Absolute positions inside the bar; the buttons are placed from kWidth, which holds because
    // the window's size is fixed.
    icon->setGeometry(0, 0, 30, 30);
    icon->setPixmap(QPixmap(QStringLiteral(":/ico/ico/kivo30.ico")));
    auto *name = new QLabel(bar);
    name->setObjectName(QStringLiteral("label_software_name"));
    name->setGeometry(35, 0, 600, 30);
    name->setStyleSheet(QStringLiteral("font-size: 20px; color: rgb(149, 149, 149);"));
    QString title = tr("Live plot");
    // Prefixed with the model's caption when the console has one, as in "<caption> — Live plot".
    if (session_ && !session_->modelTable().caption.isEmpty())
        title = session_->modelTable().caption + QStringLiteral(" \u2014 ") + title;
    name->setText(title);
    auto *min = new QPushButton(bar);
    min->setObjectName(QStringLiteral("pushButton_min"));
    min->setGeometry(kWidth - 80, 0, 40, 29);
    min->setFlat(true);
    auto *close = new QPushButton(bar);
    close->setObjectName(QStringLiteral("pushButton_close"));
    close->setGeometry(kWidth - 40, 0, 40, 29);
    close->setFlat(true);
    return bar;
}

QWidget *PlotWindow::buildChoices()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea_choices"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *groups = new QVBoxLayout(list);
    groups->setContentsMargins(0, 0, 4, 0);
    const QString groupHelp = tr("Check an axis to draw its curve. The number beside it is the latest value the "
                                 "device sent, shown as the console shows it.");
    for (int qi = 0; qi < quantities_.size(); ++qi) {
        const Quantity &q = quantities_[qi];
        // The quantity's translated name, with its unit in brackets when it has one, as in "<name>
        // (°)".
        const QString caption = q.unit.isEmpty() ? liveText(q.key.toLatin1().constData())
                                                 : QStringLiteral("%1 (%2)").arg(liveText(q.key.toLatin1().constData()), q.unit);
        auto *box = new QGroupBox(caption);
        box->setObjectName(QStringLiteral("groupBox_") + QString::fromLatin1(liveChannels_[q.channels.first()].name));
        box->setToolTip(groupHelp);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(2);
        for (int row = 0; row < q.channels.size(); ++row) {
            const int c = q.channels[row];
            const kivo::LiveChannel &live = liveChannels_[c];
            const QString name = QString::fromLatin1(live.name);
            // Labelled with the axis when the channel has one, otherwise with the quantity; the
            // text colour matches the curve.
            auto *check = new QCheckBox(*live.axis ? liveText(live.axis) : liveText(live.quantity));
            check->setObjectName(QStringLiteral("checkBox_") + name);
            check->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(axisColour(live.axis).name()));
            // The widest value the channel shows: four integer digits and its
            // decimals, or for a channel without fixed decimals a float's shortest
            // form (up to nine significant digits, or an exponent).
            const QString widest = live.decimals < 0 ? QStringLiteral("-8.88888888e-88")
                                                     : QStringLiteral("-8888")
                                                           + (live.decimals > 0 ? QStringLiteral(".") : QString())
                                                           + QString(live.decimals, QLatin1Char('8'));
            // With 2 decimals the widest is "-8888.88", with 0 it is "-8888"; a negative count
            // uses the float form.
            auto *value = new ValueLabel(widest);
            value->setObjectName(QStringLiteral("label_value_") + name);
            grid->addWidget(check, row, 0);
            grid->addWidget(value, row, 1);
            channels_[c].check = check;
            channels_[c].value = value;
            // c is captured by value, so each box toggles its own channel.
            connect(check, &QCheckBox::toggled, this, [this, c](bool on) { showCurve(c, on); });
        }
        groups->addWidget(box);
    }
    // The stretch keeps the groups at the top of the scroll area.
    groups->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    choices_ = panel;
    choiceList_ = list;
    choiceScroll_ = scroll;
    // This first measure uses the font before the style sheet applies; showEvent measures again.
    fitChoices();

    auto *lengthRow = new QHBoxLayout;
    auto *lengthLabel = new QLabel(tr("Time window:"));
    windowLength_ = new QSpinBox;
    windowLength_->setObjectName(QStringLiteral("spinBox_window"));
    // The spin box's range comes from the series' limits, and its start value from the series'
    // current window.
    windowLength_->setRange(kivo::LiveSeries::kMinWindowSeconds, kivo::LiveSeries::kMaxWindowSeconds);
    windowLength_->setValue(series_.windowSeconds());
    windowLength_->setSuffix(tr(" s"));
    windowLength_->setToolTip(tr("How many seconds of data the plots show, from 10 to 60."));
    lengthLabel->setToolTip(windowLength_->toolTip());
    connect(windowLength_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int seconds) {
        series_.setWindowSeconds(seconds);
        refresh();
    });
    lengthRow->addWidget(lengthLabel);
    lengthRow->addWidget(windowLength_, 1);
    column->addLayout(lengthRow);

    auto *buttons = new QHBoxLayout;
    pause_ = new QPushButton(tr("Pause"));
    pause_->setObjectName(QStringLiteral("pushButton_pause"));
    pause_->setToolTip(tr("Freezes the curves; the data keeps arriving and a recording goes on. While paused, "
                          "drag a plot to move along the time axis, turn the mouse wheel over it to zoom in or "
                          "out of time, or drag it with the right button to zoom."));
    // Toggles from the series' own paused state, not from the button text.
    connect(pause_, &QPushButton::clicked, this, [this] { setPaused(!series_.isPaused()); });
    record_ = new QPushButton(tr("Record…"));
    record_->setObjectName(QStringLiteral("pushButton_record"));
    record_->setToolTip(tr("Writes every live record to a CSV file that a spreadsheet opens: the time in seconds "
                           "and one column per value, until you press Stop or the device is disconnected."));
    connect(record_, &QPushButton::clicked, this, &PlotWindow::recordClicked);
    buttons->addWidget(pause_);
    buttons->addWidget(record_);
    column->addLayout(buttons);
    return panel;
}

QWidget *PlotWindow::buildPlots()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("widget_plots"));
    // The prompt sits above the plots and is shown only while no plot is visible.
    plotLayout_ = new QVBoxLayout(area);
    plotLayout_->setContentsMargins(0, 0, 0, 0);
    plotLayout_->setSpacing(2);
    nothingChosen_ = new QLabel(tr("Check the values to plot on the left."));
    nothingChosen_->setAlignment(Qt::AlignCenter);
    plotLayout_->addWidget(nothingChosen_);
    for (Quantity &q : quantities_)
        plotLayout_->addWidget(buildPlot(q), 1);
    for (int c = 0; c < channels_.size(); ++c) {
        const kivo::LiveChannel &live = liveChannels_[c];
        auto *curve = new QwtPlotCurve(*live.axis ? liveText(live.axis) : liveText(live.quantity));
        // A cosmetic one-pixel pen takes the painter's fast path for lines, and
        // points that fall on the same pixel are drawn once.
        curve->setPen(axisColour(live.axis), 0.0);
        curve->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
        // The curve takes ownership of the series data and deletes it together with itself.
        curve->setSamples(new LiveCurveData(series_, c));
        // Hidden until its box is checked; attached to its quantity's plot, so it is deleted with
        // that plot.
        curve->setVisible(false);
        curve->attach(quantities_[channels_[c].quantity].plot);
        channels_[c].curve = curve;
    }
    return area;
}

QwtPlot *PlotWindow::buildPlot(Quantity &q)
{
    auto *plot = new QwtPlot;
    plot->setObjectName(QStringLiteral("plot_") + QString::fromLatin1(liveChannels_[q.channels.first()].name));
    // With automatic replotting off, only refresh, showCurve and followTime repaint a plot.
    plot->setAutoReplot(false);
    plot->setCanvasBackground(Qt::white);
    // The canvas is drawn straight into the window: its own backing store
    // would cost one more copy of the whole canvas for every picture.
    static_cast<QwtPlotCanvas *>(plot->canvas())->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    const QString title = liveText(q.key.toLatin1().constData());
    plot->setAxisTitle(QwtPlot::yLeft, q.unit.isEmpty() ? title : QStringLiteral("%1 (%2)").arg(title, q.unit));
    plot->setAxisTitle(QwtPlot::xBottom, tr("Time (s)"));
    QFont small = plot->axisFont(QwtPlot::yLeft);
    small.setPointSize(9);
    plot->setAxisFont(QwtPlot::yLeft, small);
    plot->setAxisFont(QwtPlot::xBottom, small);
    // The title is read back as a QwtText so the smaller font also applies to the title itself,
    // not only to the scale labels.
    QwtText yTitle = plot->axisTitle(QwtPlot::yLeft);
    yTitle.setFont(small);
    plot->setAxisTitle(QwtPlot::yLeft, yTitle);
    QwtText xTitle = plot->axisTitle(QwtPlot::xBottom);
    xTitle.setFont(small);
    plot->setAxisTitle(QwtPlot::xBottom, xTitle);
    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(QColor(0xDD, 0xDD, 0xDD), 0.0);
    grid->attach(plot);
    // The y axes all have the same width, so the time axes line up.
    plot->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(60);

    // Zoom and pan act on the time axis only, and only while paused.
    q.panner = new QwtPlotPanner(plot->canvas());
    q.panner->setAxisEnabled(QwtPlot::yLeft, false);
    q.panner->setEnabled(false);
    q.magnifier = new QwtPlotMagnifier(plot->canvas());
    q.magnifier->setAxisEnabled(QwtPlot::yLeft, false);
    // Turning the wheel away from the user zooms in, as on a map (design choice).
    q.magnifier->setWheelFactor(1.0 / q.magnifier->wheelFactor());
    q.magnifier->setEnabled(false);
    // scaleDivChanged also fires when refresh or showCurve set the scale; syncingTime_ makes
    // followTime ignore those calls.
    connect(plot->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            [this, plot] { followTime(plot); });
    // Hidden until layoutPlots finds one of its boxes checked.
    plot->setVisible(false);
    q.plot = plot;
    return plot;
}

QWidget *PlotWindow::buildBottomBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("widget_bottom"));
    bar->setFixedHeight(kBarHeight);
    info_ = new QLabel(bar);
    info_->setObjectName(QStringLiteral("label_info"));
    info_->setGeometry(8, 0, kWidth - 16, kBarHeight);
    info_->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    return bar;
}

void PlotWindow::fitChoices()
{
    // The column is as wide as its widest row needs in this language and
    // font, beside the scroll bar: a value is never cut at the edge. Fonts
    // change when the style sheet applies, so this runs again on showing.
    choices_->setFixedWidth(std::max(kChoicesWidth, choiceList_->minimumSizeHint().width()
                                                         + choiceScroll_->verticalScrollBar()->sizeHint().width() + 2));
}

void PlotWindow::showEvent(QShowEvent *event)
{
    ChromeWindow::showEvent(event);
    fitChoices();
    // The guard stops a second connection when the window comes back from being minimised, where
    // the first one was kept.
    if (session_ && !recordConnection_)
        recordConnection_ = connect(session_, &kivo::DeviceSession::liveRecord, this, &PlotWindow::onRecord);
    // Started again on each show, because a non-spontaneous hide stops it.
    repaint_.start();
}

void PlotWindow::hideEvent(QHideEvent *event)
{
    ChromeWindow::hideEvent(event);
    // Minimised the window still takes the records, so nothing is missing
    // when it comes back; hidden or closed it lets go of them.
    if (event->spontaneous())
        return;
    disconnect(recordConnection_);
    recordConnection_ = {};
    repaint_.stop();
}

void PlotWindow::closeEvent(QCloseEvent *event)
{
    // The file keeps what was recorded.
    recording_.stop();
    ChromeWindow::closeEvent(event);
}

void PlotWindow::onRecord(const QVector<double> &values)
{
    // Times are taken from clock_ when a record arrives, not from the device.
    series_.append(clock_(), values);
}

void PlotWindow::refresh()
{
    const qint64 now = clock_();
    // Labels update when there are records not yet shown, and either nothing has been shown yet
    // (shownValuesOf_ is -1 at the start) or kValueIntervalMs has passed since the last update. A
    // NaN shows as a dash only before the first record; after that it goes through formatValue.
    if (series_.recordsTaken() != shownValuesOf_ && (shownValuesOf_ < 0 || now - valuesShownAtMs_ >= kValueIntervalMs)) {
        shownValuesOf_ = series_.recordsTaken();
        valuesShownAtMs_ = now;
        for (int c = 0; c < channels_.size(); ++c) {
            const double v = series_.latest(c);
            channels_[c].value->setText(std::isnan(v) && series_.recordsTaken() == 0
                                            ? QStringLiteral("\u2014")
                                            : QString::fromLatin1(kivo::LiveRecorder::formatValue(v, channels_[c].decimals)));
        }
    }
    // Nothing is replotted when the shown data has not changed since the last picture.
    if (series_.shownRevision() == drawnRevision_)
        return;
    drawnRevision_ = series_.shownRevision();
    // The end is at least one window long: with a window of 20 s, shownEnd 5 gives an axis of 0 to
    // 20, and shownEnd 35 gives 15 to 35.
    const double end = std::max(series_.shownEnd(), double(series_.windowSeconds()));
    // Set so that followTime ignores the scaleDivChanged these setAxisScale calls emit.
    syncingTime_ = true;
    for (Quantity &q : quantities_) {
        // Hidden plots are skipped; showCurve sets a plot's range when it appears.
        if (!q.plot->isVisible())
            continue;
        q.plot->setAxisScale(QwtPlot::xBottom, std::max(0.0, end - series_.windowSeconds()), end);
        q.plot->replot();
    }
    syncingTime_ = false;
}

void PlotWindow::showCurve(int channel, bool shown)
{
    channels_[channel].curve->setVisible(shown);
    layoutPlots();
    // layoutPlots runs first so that isVisible already reflects the new check state; the channel
    // index comes from a check box, so plot is not null.
    QwtPlot *plot = plotOf(channel);
    if (plot->isVisible()) {
        syncingTime_ = true;
        if (!series_.isPaused()) {
            const double end = std::max(series_.shownEnd(), double(series_.windowSeconds()));
            plot->setAxisScale(QwtPlot::xBottom, end - series_.windowSeconds(), end);
        } else {
            // Paused, a plot that appears takes the time range the others
            // show (panned or zoomed), rather than moving theirs to its own.
            for (const Quantity &q : quantities_) {
                // Takes the range of the first other visible plot; when there is none, the plot
                // keeps whatever range it had.
                if (q.plot != plot && q.plot->isVisible()) {
                    const QwtInterval range = q.plot->axisInterval(QwtPlot::xBottom);
                    plot->setAxisScale(QwtPlot::xBottom, range.minValue(), range.maxValue());
                    break;
                }
            }
        }
        plot->replot();
        syncingTime_ = false;
    }
}

void PlotWindow::layoutPlots()
{
    // A quantity's plot shows while one of its curves is checked; only the
    // lowest plot shown carries the time axis's numbers.
    QwtPlot *lowest = nullptr;
    // lowest ends as the last visible plot in quantity order, which is the lowest in the vertical
    // layout.
    for (Quantity &q : quantities_) {
        const bool any = std::any_of(q.channels.cbegin(), q.channels.cend(),
                                     [this](int c) { return channels_[c].check->isChecked(); });
        q.plot->setVisible(any);
        if (any)
            lowest = q.plot;
    }
    for (Quantity &q : quantities_)
        q.plot->enableAxis(QwtPlot::xBottom, q.plot == lowest);
    nothingChosen_->setVisible(!lowest);
}

void PlotWindow::setPaused(bool paused)
{
    series_.setPaused(paused);
    pause_->setText(paused ? tr("Resume") : tr("Pause"));
    for (Quantity &q : quantities_) {
        // Pan and zoom work only while paused; resuming refreshes at once so the time axes move on
        // again without waiting for the timer.
        q.panner->setEnabled(paused);
        q.magnifier->setEnabled(paused);
    }
    if (!paused)
        refresh();
}

void PlotWindow::followTime(QwtPlot *from)
{
    // A pan or zoom on one plot moves the others' time axes with it.
    if (syncingTime_)
        return;
    syncingTime_ = true;
    const QwtInterval range = from->axisInterval(QwtPlot::xBottom);
    for (Quantity &q : quantities_) {
        if (q.plot == from || !q.plot->isVisible())
            continue;
        q.plot->setAxisScale(QwtPlot::xBottom, range.minValue(), range.maxValue());
        q.plot->replot();
    }
    syncingTime_ = false;
}

void PlotWindow::recordClicked()
{
    // The same button starts and stops; after a stop the text goes back through recordingStopped.
    if (recording_.isRecording()) {
        recording_.stop();
        return;
    }
    // The suggested file goes in Documents, or in the home folder when there is none, named from
    // the model's caption and the current time.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString model = session_ ? session_->modelTable().caption : QString();
    const QString suggested = QDir(folder).filePath(kivo::LiveRecording::defaultFileName(model, QDateTime::currentDateTime()));
    const QString path =
        kivo::askSaveFileName(this, tr("Record live data"), suggested, tr("CSV files (*.csv)"), QStringLiteral("csv"));
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty())
        return;
    // start returns an error message, and an empty string when it succeeds.
    const QString error = recording_.start(path);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("Record live data"), error);
        return;
    }
    record_->setText(tr("Stop"));
    tell(tr("Recording to %1: %2 rows").arg(QDir::toNativeSeparators(path)).arg(0));
}

void PlotWindow::recordingStopped(const QString &path, qint64 rows, kivo::LiveRecording::StopReason reason,
                                  const QString &error)
{
    record_->setText(tr("Record…"));
    const QString file = QDir::toNativeSeparators(path);
    using Reason = kivo::LiveRecording::StopReason;
    QString text;
    // A requested stop or a closed session is only reported on the info line; a lost device or a
    // failed write also opens a box.
    switch (reason) {
    case Reason::Requested:
    case Reason::SessionClosed:
        tell(tr("Recorded %1 rows to %2").arg(rows).arg(file));
        return;
    case Reason::DeviceLost:
        text = tr("The device was disconnected, so the recording stopped.\nThe file %1 keeps the %2 rows recorded.")
                   .arg(file)
                   .arg(rows);
        break;
    case Reason::WriteFailed:
        text = tr("The recording stopped: %1\nThe file keeps the %2 rows written before.").arg(error).arg(rows);
        break;
    }
    // The two lines of the message are joined into one for the single-line info bar.
    tell(text.section(QLatin1Char('\n'), 0, 0) + QLatin1Char(' ') + text.section(QLatin1Char('\n'), 1));
    // The box does not wait here: this runs while the session reports the loss.
    auto *box = new QMessageBox(reason == Reason::WriteFailed ? QMessageBox::Warning : QMessageBox::Information,
                                tr("Record live data"), text, QMessageBox::Ok, this);
    // open() shows the box without a modal loop, and the box deletes itself when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void PlotWindow::tell(const QString &text)
{
    info_->setText(text);
}
