#include "paramwindow.h"

#include "backupdialogs.h"
#include "appdir.h"
#include "controlvalue.h"
#include "eventwait.h"
#include "helpbook.h"
#include "linkwatch.h"
#include "livetext.h"
#include "ui_paramwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

using namespace gen1;

// What the console knows of each model: caption, picture folder, whether the
// boot delay can be set, and the folder of its parameter profiles.
struct ParamWindow::Model {
    quint8 code;
    const char *caption;
    const char *picFolder;
    bool bootDelay;
    const char *profileFolder;  // null: profiles are looked for in the program's folder
};

namespace {
constexpr int kDefaultsReadDelayMs = 300;
constexpr int kProfileWriteWaitMs = 1500;
constexpr int kProfileSaveWaitMs = 1000;
constexpr int kProfileFinalWaitMs = 200;

const char *const kCameraNames[] = {"EOS DSLR", "EOS Cinema", "Alpha", "GH", "BMD", "NIKON", "OTHER"};
constexpr int kCameraCount = 7;
constexpr int kProfileSlots = 4;
constexpr int kBootDelayMin = 2;
constexpr int kBootDelayMax = 99;

// Where the monitor bars stand on the window.
constexpr int kBarCentreX = 780;
} // namespace

static const ParamWindow::Model kModels[] = {
    {0x12, "KIVO Fern2", "./pic/fern2_pic/", true, "./profile/fern2_profile/"},
    {0x21, "KIVO Zen", "./pic/zen_pic/", true, "./profile/zen_profile/"},
    {0x31, "KIVO DuoA", "./pic/duo_a_pic/", false, nullptr},
    {0x41, "KIVO DuoB", "./pic/duo_b_pic/", false, nullptr},
    {0x51, "KIVO Orb", "./pic/orb_pic/", false, nullptr},
};

const ParamWindow::Model *ParamWindow::findModel(quint8 code)
{
    for (const Model &m : kModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

ParamWindow::ParamWindow(const QString &portName, quint8 deviceType, QWidget *parent)
    : ChromeWindow(parent),
      ui(new Ui::ParamWindow),
      session_(new ParamSession(portName, deviceType, this)),
      model_(findModel(deviceType)),
      liveText_(new LiveTextPainter(this)),
      helpTexts_(new Helper)
{
    fixSize(900, 730);
    ui->setupUi(this);
    // Groups are framed with a plain line. Besides the look, this keeps the
    // monitor cheap to repaint: the style's shaded group panel, redrawn under
    // the bars for every record, cost more than everything else together, and
    // tinted the bars.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #B8B8B8; margin-top: 0.7em; padding-top: 0.3em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; padding: 0 3px; }"
        "QGroupBox#groupBox_moniot_table, QGroupBox#groupBox_help { border: none; }"));
    ui->tabWidget->setCurrentIndex(0);
    connectControls();
    fillCombos();
    fixLiveLabelSizes();
    // The monitor group leaves the band of the bars to the window: without
    // this, every record would repaint the group's frame and title beneath it.
    {
        QRegion mask(ui->groupBox_monitor->rect());
        const QRegion band = monitorArea().translated(-ui->groupBox_monitor->mapTo(this, QPoint(0, 0)));
        ui->groupBox_monitor->setMask(mask.subtracted(band));
    }
    kivo::BackupDialogs::addConsoleButtons(this, session_);
    helpTexts_->watch(this, this);
    setUpCalibrationPage();
    if (model_)
        ui->label_kivo_type->setText(QString::fromLatin1(model_->caption));
    connect(session_, &ParamSession::blockRead, this, &ParamWindow::loadControls);
    connect(session_, &ParamSession::linkResumed, ui->label_link_state, &QLabel::clear);
    connect(session_, &ParamSession::calibrationResult, this, &ParamWindow::showCalibrationResult);
    connect(session_, &ParamSession::monitorRecordRead, this, &ParamWindow::showMonitorRecordRead);
    connect(session_, &ParamSession::infoRead, this, &ParamWindow::refreshInfo);
    connect(session_, &ParamSession::linkLost, this, &ParamWindow::linkLost);
    connect(session_, &ParamSession::linkRestored, this, &ParamWindow::linkRestored);
    connect(session_, &ParamSession::identifying, this,
            [this] { ui->label_link_state->setText(LinkWatch::identifyingText()); });
    connect(session_, &ParamSession::replaced, this, &ParamWindow::deviceReplaced);
    session_->open();
}

ParamWindow::~ParamWindow()
{
    // The session goes with the window's children: nothing it says on its
    // way out reaches the form.
    disconnect(session_, nullptr, this, nullptr);
    delete helpTexts_;
    delete ui;
}

SerialWorker *ParamWindow::worker() const
{
    return session_->worker();
}

const gen1::ParamBlock &ParamWindow::paramBlock() const
{
    return session_->paramBlock();
}

const gen1::InfoRecord &ParamWindow::infoRecord() const
{
    return session_->infoRecord();
}

// Pointing at a group or button explains it in the help pane; the control
// still gets the event.
bool ParamWindow::eventFilter(QObject *watched, QEvent *event)
{
    helpTexts_->showFor(watched, event, ui->label_help_title, ui->textEdit_help_content);
    return ChromeWindow::eventFilter(watched, event);
}

void ParamWindow::connectControls()
{
    fieldWidgets_.assign(size_t(kParamFieldCount), nullptr);
    for (int i = 0; i < kParamFieldCount; ++i) {
        QWidget *w = findChild<QWidget *>(QLatin1String(kParamFields[i].control));
        Q_ASSERT_X(w, "ParamWindow", kParamFields[i].control);
        if (!w)
            continue;
        fieldWidgets_[size_t(i)] = w;
        fieldOf_.insert(w, i);
        if (kParamFields[i].type == FieldType::Switch)
            connect(w, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
        else
            connect(w, SIGNAL(editingFinished()), this, SLOT(parameterEditingFinished()));
    }
    for (int i = 0; i < 6; ++i) {
        QWidget *w = findChild<QWidget *>(QLatin1String(kRadioChoices[i].control));
        if (!w)
            continue;
        radioOf_.insert(w, i);
        connect(w, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
    }
    for (QWidget *b : {static_cast<QWidget *>(ui->pushButton_default), static_cast<QWidget *>(ui->pushButton_default_2),
                       static_cast<QWidget *>(ui->pushButton_read_all), static_cast<QWidget *>(ui->pushButton_read_all_2),
                       static_cast<QWidget *>(ui->pushButton_save_param_2_eeprom),
                       static_cast<QWidget *>(ui->pushButton_save_param_2_eeprom_2)})
        connect(b, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
    connect(ui->checkBox_motor, SIGNAL(clicked(bool)), this, SLOT(parameterEditingFinished()));
    connect(ui->checkBox_motor_2, SIGNAL(clicked(bool)), this, SLOT(parameterEditingFinished()));
    connect(ui->pushButton_calibra_gyro1, SIGNAL(clicked()), this, SLOT(ImuCalibrate()));
    connect(ui->pushButton_calibra_acc1, SIGNAL(clicked()), this, SLOT(ImuCalibrate()));
}

void ParamWindow::fixLiveLabelSizes()
{
    // The live values change their text with every monitor record. A label of
    // fixed size does not ask its layout to run again when its text changes;
    // otherwise each record would lay the whole window out anew. Each label is
    // made wide enough for the widest text it can show.
    const struct {
        QLabel *label;
        const char *widest;
    } live[] = {
        {ui->label_monitor_angle_pit, "-180.00"}, {ui->label_monitor_angle_rol, "-180.00"},
        {ui->label_monitor_angle_yaw, "-180.00"}, {ui->label_monitor_gyro_pit, "-300.00"},
        {ui->label_monitor_gyro_rol, "-300.00"},  {ui->label_monitor_gyro_yaw, "-300.00"},
        {ui->label_monitor_power_pit, "-128"},    {ui->label_monitor_power_rol, "-128"},
        {ui->label_monitor_power_yaw, "-128"},    {ui->label_machine_angle_pit, "-327.68"},
        {ui->label_machine_angle_rol, "-327.68"}, {ui->label_machine_angle_yaw, "-327.68"},
        {ui->label_imu_temp, "-327.68 \u2103"},
    };
    for (const auto &l : live) {
        l.label->ensurePolished();
        const QString widest = QString::fromUtf8(l.widest);
        const int width = l.label->fontMetrics().horizontalAdvance(widest) + 2 * l.label->margin() + 6;
        l.label->setFixedSize(qMax(width, l.label->minimumSizeHint().width()), l.label->sizeHint().height());
        // Opaque, so a new text repaints the label alone and not the groups
        // and the window beneath it; its text drawn from character pictures.
        liveText_->watch(l.label);
    }
}

void ParamWindow::fillCombos()
{
    // Filling a combo box selects its first item; that is no edit of the
    // user's, so nothing may reach the device (the boot delay would otherwise
    // be set to 2 s on every start).
    {
        const QSignalBlocker block(ui->comboBox_camera);
        for (const char *name : kCameraNames)
            ui->comboBox_camera->addItem(QString::fromLatin1(name));
    }
    {
        const QSignalBlocker block(ui->comboBox_profile);
        for (int i = 1; i <= kProfileSlots; ++i)
            ui->comboBox_profile->addItem(QString::number(i));
    }
    // A box keeps its item for a camera or slot the device reports that it
    // has no entry for; picking that item changes no index, but is the
    // user's choice all the same. A pick of what the device holds sends
    // nothing.
    connect(ui->comboBox_camera, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { session_->selectCamera(index); });
    connect(ui->comboBox_profile, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { session_->selectProfile(index); });
    if (model_ && model_->bootDelay) {
        const QSignalBlocker block(ui->comboBox_boot_delay);
        for (int s = kBootDelayMin; s <= kBootDelayMax; ++s)
            ui->comboBox_boot_delay->addItem(QString::number(s) + QLatin1Char('s'));
        // Picking the item already shown (2 s, shown for a delay the list has
        // no entry for) changes no index, but is the user's choice all the
        // same. A pick of the delay the device holds sends nothing.
        connect(ui->comboBox_boot_delay, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (index >= 0)
                session_->setBootDelay(index + kBootDelayMin);
        });
    } else {
        ui->comboBox_boot_delay->setEnabled(false);
        ui->comboBox_boot_delay->hide();
        ui->lable_text_delay_time->hide();
    }
}

void ParamWindow::setUpCalibrationPage()
{
    QDir dir(kivo::applicationDir());
    if (model_) {
        dir.cd(QString::fromLatin1(model_->picFolder));
        picDir_ = dir.absolutePath() + QLatin1Char('/');
        calPixmap_.load(picDir_ + QString::number(picIndex_) + QStringLiteral(".png"));
    }
    ui->label_cal_pic->setPixmap(calPixmap_);
    ui->label_cal_pic->setText(tr("  Simple calibration is recommended!"));
}

void ParamWindow::linkLost(int unconfirmedChanges)
{
    // The console keeps showing the values it has; edits wait until the
    // device is back.
    ui->tabWidget->setEnabled(false);
    ui->groupBox_camera_lens->setEnabled(false);
    ui->label_link_state->setText(LinkWatch::lostText(unconfirmedChanges));
}

void ParamWindow::linkRestored()
{
    ui->tabWidget->setEnabled(true);
    ui->groupBox_camera_lens->setEnabled(true);
    ui->label_link_state->setText(LinkWatch::restoredText());
}

void ParamWindow::deviceReplaced(const QString &port, quint8 response, bool secondGeneration)
{
    // Not the device this console was made for (the session says nothing
    // more to it): the window that fits takes over.
    whenNoBoxIsOpen([this, port, response, secondGeneration] {
        emit otherDeviceConnected(port, response, secondGeneration);
        if (operations_ > 0) {
            // An operation still waits inside this window: it stops at its
            // next step and closes the window then (see Operation).
            closeRequested_ = true;
            return;
        }
        close();
    });
}

// ---------------------------------------------------------------- operations

// An operation that waits while processing events: meanwhile the user may
// close the window, or the device may go away. The close is held back until
// the operation has stopped (it checks after every wait) and then carried out,
// so no operation goes on with a deleted form or worker.
class ParamWindow::Operation
{
public:
    // stopText says what stopping leaves the device in (asked when the user
    // closes the window meanwhile).
    Operation(ParamWindow *w, std::function<QString()> stopText)
        : w_(w), losses_(w->session_->linkWatch()->lossCount()), outerStopText_(w->operationStopText_)
    {
        ++w_->operations_;
        w_->operationStopText_ = std::move(stopText);
    }
    ~Operation()
    {
        w_->operationStopText_ = outerStopText_;
        if (--w_->operations_ == 0 && w_->closeRequested_)
            QMetaObject::invokeMethod(w_, "close", Qt::QueuedConnection);
    }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    // Waits ms while processing events. False when the operation must stop:
    // the window is closing, or the device went away at any moment since the
    // operation began, even if it is back by now (it was sent only part of
    // the operation, and the console reads everything anew on its return).
    bool wait(int ms) const
    {
        kivo::waitProcessingEvents(ms);
        const LinkWatch *watch = w_->session_->linkWatch();
        return !w_->closeRequested_ && !watch->isLost() && watch->lossCount() == losses_;
    }

private:
    ParamWindow *w_;
    int losses_;
    std::function<QString()> outerStopText_;
};

// ---------------------------------------------------------------- live edits

void ParamWindow::parameterEditingFinished()
{
    QObject *s = sender();
    const auto field = fieldOf_.constFind(s);
    if (field != fieldOf_.constEnd()) {
        QWidget *w = fieldWidgets_[size_t(*field)];
        const double value = kivo::controlValue(w);
        if (std::isnan(value))
            return;  // a value the box cannot show, and the user entered none: the device keeps its own
        session_->editField(*field, value);
        return;
    }
    const auto radio = radioOf_.constFind(s);
    if (radio != radioOf_.constEnd()) {
        session_->chooseSpeedPreset(kRadioChoices[*radio]);
        return;
    }
    if (s == ui->checkBox_motor || s == ui->checkBox_motor_2) {
        auto *clicked = static_cast<QCheckBox *>(s);
        QCheckBox *twin = s == ui->checkBox_motor ? ui->checkBox_motor_2 : ui->checkBox_motor;
        twin->setChecked(clicked->isChecked());
        session_->setMotors(clicked->isChecked());
        setCalibrationButtons();
        return;
    }
    if (s == ui->pushButton_default || s == ui->pushButton_default_2) {
        const Operation operation(this, [] {
            return tr("The device is restoring its default parameters. If you close now, it keeps the defaults, "
                      "but the console does not read them back.");
        });
        session_->requestDefaults();
        if (operation.wait(kDefaultsReadDelayMs))
            session_->readAll();  // no read-all for a window that is closing
        return;
    }
    if (s == ui->pushButton_read_all || s == ui->pushButton_read_all_2) {
        session_->readAll();
        return;
    }
    if (s == ui->pushButton_save_param_2_eeprom || s == ui->pushButton_save_param_2_eeprom_2)
        session_->requestSave();
}

// ------------------------------------------------------------- device replies

void ParamWindow::loadControls()
{
    const ParamBlock &block = session_->paramBlock();
    for (int i = 0; i < kParamFieldCount; ++i) {
        const ParamField &f = kParamFields[i];
        QWidget *w = fieldWidgets_[size_t(i)];
        const double v = decodeField(block, f);
        kivo::setControlValue(w, v);
    }
    for (const RadioChoice &c : kRadioChoices)
        if (block.at(c.offset) == c.number)
            findChild<QRadioButton *>(QLatin1String(c.control))->setChecked(true);
    // A slot number the combo box cannot show is left alone rather than
    // cleared: a cleared box would send its -1 back as a slot.
    if (block.at(kProfileSlotOffset) < kProfileSlots)
        ui->comboBox_profile->setCurrentIndex(block.at(kProfileSlotOffset));
    const bool motorsOn = !block.motorsOff();
    ui->checkBox_motor->setChecked(motorsOn);
    ui->checkBox_motor_2->setChecked(motorsOn);
    setCalibrationButtons();
}

// ------------------------------------------------------------ monitor, info

void ParamWindow::showMonitorRecordRead()
{
    monitorRecord_ = session_->monitorRecord();
    // The labels take their new texts first, so the immediate repaint
    // draws them together with the bars that changed in one pass.
    showMonitorRecord();
    repaint(changedBars());
}

void ParamWindow::showMonitorRecord()
{
    MonitorRecord &m = monitorRecord_;
    m.clamp();
    QLabel *const angle[3] = {ui->label_monitor_angle_pit, ui->label_monitor_angle_rol, ui->label_monitor_angle_yaw};
    QLabel *const gyro[3] = {ui->label_monitor_gyro_pit, ui->label_monitor_gyro_rol, ui->label_monitor_gyro_yaw};
    QLabel *const power[3] = {ui->label_monitor_power_pit, ui->label_monitor_power_rol, ui->label_monitor_power_yaw};
    QLabel *const machine[3] = {ui->label_machine_angle_pit, ui->label_machine_angle_rol, ui->label_machine_angle_yaw};
    for (int i = 0; i < 3; ++i) {
        angle[i]->setText(scaledText(m.s16(MonitorRecord::Attitude + 2 * i)));
        gyro[i]->setText(scaledText(m.s16(MonitorRecord::Gyro + 2 * i)));
        power[i]->setText(QString::number(qint8(m.bytes[MonitorRecord::Power + i])));
        machine[i]->setText(scaledText(m.s16(MonitorRecord::MachineAngle + 2 * i)));
    }
    ui->label_imu_temp->setText(scaledText(m.s16(MonitorRecord::ImuTemperature)) + QStringLiteral(" \u2103"));
}

QVector<ParamWindow::BarView> ParamWindow::barViews() const
{
    const MonitorRecord &m = monitorRecord_;
    const QString gyro[3] = {tr("Gyro Pit"), tr("Gyro Rol"), tr("Gyro Yaw")};
    const QString motor[3] = {tr("Motor Pit"), tr("Motor Rol"), tr("Motor Yaw")};
    const QString joy[3] = {tr("Joy Pit:"), tr("Joy Rol:"), tr("Joy Yaw:")};
    QVector<BarView> bars;
    bars.reserve(9);
    for (int i = 0; i < 3; ++i)
        bars.append({345 + 30 * i, int(float(m.s16(MonitorRecord::Gyro + 2 * i)) * 0.01f), 300, gyro[i]});
    for (int i = 0; i < 3; ++i)
        bars.append({445 + 30 * i, int(qint8(m.bytes[MonitorRecord::Power + i])), 100, motor[i]});
    for (int i = 0; i < 3; ++i) {
        const int raw = m.u16(MonitorRecord::Joystick + 2 * i);
        bars.append({540 + 30 * i, raw - 1500, 500, joy[i] + QString::number(raw)});
    }
    return bars;
}

QStringList ParamWindow::barCaptions() const
{
    QStringList out;
    for (const BarView &bar : barViews())
        out << bar.caption;
    return out;
}

void ParamWindow::paintEvent(QPaintEvent *event)
{
    ChromeWindow::paintEvent(event);
    // Every paint shows the record as it stands (clamped and written back),
    // also the first one before any record has arrived.
    showMonitorRecord();
    QPainter p(this);
    const QRegion &region = event->region();
    p.setClipRegion(region);
    for (const BarView &bar : barViews())
        drawBar(p, region, kBarCentreX, bar.cy, bar.value, bar.range, bar.caption);
}

QRegion ParamWindow::changedBars()
{
    // The bars whose picture differs from what the last record showed.
    QRegion changed;
    const QVector<BarView> bars = barViews();
    shownBars_.resize(bars.size());
    for (int i = 0; i < bars.size(); ++i) {
        const BarGeometry g = barGeometry(kBarCentreX, bars[i].cy, bars[i].value, bars[i].range);
        const ShownBar now{g.fill, bars[i].caption};
        if (shownBars_[i].fill == now.fill && shownBars_[i].caption == now.caption)
            continue;
        shownBars_[i] = now;
        changed += g.outline.adjusted(0, 0, 1, 1).united(g.captionRect);
    }
    return changed;
}

QRegion ParamWindow::monitorArea() const
{
    // The band of the bars (captions included) and the table of numbers above
    // it: a record repaints these at once instead of the whole window.
    return QRegion(kBarCentreX - 101, 345 - 26, 203, 600 + 7 - (345 - 26));
}

void ParamWindow::drawBar(QPainter &p, const QRegion &region, int cx, int cy, int value, int range,
                          const QString &caption)
{
    const BarGeometry g = barGeometry(cx, cy, value, range);
    // Labels repainting themselves bring the window's paint handler back with
    // small regions: only bars inside the region are drawn again.
    if (!region.intersects(g.outline.united(g.captionRect).adjusted(-1, -1, 1, 1)))
        return;
    // Captions are copied from pictures drawn once: the fixed part whole,
    // a trailing number character by character. The pictures are opaque on
    // the window's own background, so they go first; the bar beneath does
    // not reach into the caption's rectangle.
    const qreal ratio = devicePixelRatioF();
    if (captionGlyphs_.height() == 0 || captionRatio_ != ratio) {
        // The small font of the monitor table, so the longest caption
        // ("Joy Yaw:2000") fits its 110-pixel rectangle.
        QFont small = p.font();
        small.setPointSize(9);
        captionGlyphs_ = GlyphCache(small, kBarCaption, palette().color(QPalette::Window), ratio);
        captionRatio_ = ratio;
    }
    int split = caption.size();
    while (split > 0 && caption.at(split - 1).isDigit())
        --split;
    const QString number = caption.mid(split);
    const QPixmap &fixed = captionGlyphs_.piece(caption.left(split));
    const int width = GlyphCache::widthOf(fixed) + captionGlyphs_.width(number);
    const int x = g.captionRect.x() + (g.captionRect.width() - width) / 2;
    const int y = g.captionRect.y() + (g.captionRect.height() - captionGlyphs_.height()) / 2;
    p.save();
    p.setClipRect(g.captionRect, Qt::IntersectClip);
    p.drawPixmap(x, y, fixed);
    captionGlyphs_.draw(p, x + GlyphCache::widthOf(fixed), y, number);
    p.restore();
    // The outline and the tick are one-pixel lines; filled as rectangles they
    // cost a fraction of a stroked path and give the same pixels.
    const QRect &o = g.outline;
    p.fillRect(QRect(o.left(), o.top(), o.width() + 1, 1), kBarOutline);
    p.fillRect(QRect(o.left(), o.top() + o.height(), o.width() + 1, 1), kBarOutline);
    p.fillRect(QRect(o.left(), o.top(), 1, o.height() + 1), kBarOutline);
    p.fillRect(QRect(o.left() + o.width(), o.top(), 1, o.height() + 1), kBarOutline);
    if (!g.fill.isEmpty())
        p.fillRect(g.fill, kBarFill);
    p.fillRect(QRect(g.tick.x1(), g.tick.y1(), 1, g.tick.y2() - g.tick.y1() + 1), kBarTick);
}

void ParamWindow::refreshInfo()
{
    const InfoRecord &r = session_->infoRecord();
    ui->label_battery_scale->setText(QString::number(r.bytes[InfoRecord::Battery]) + QLatin1Char('%'));
    // An index the box cannot show is left alone (a cleared box would send -1).
    if (r.bytes[InfoRecord::Camera] < kCameraCount)
        ui->comboBox_camera->setCurrentIndex(r.bytes[InfoRecord::Camera]);
    ui->label_firmware_version->setText(firmwareText(r.firmware()));
    if (model_ && model_->bootDelay) {
        const int delay = r.bytes[InfoRecord::BootDelay];
        if (delay >= kBootDelayMin && delay <= kBootDelayMax) {
            ui->comboBox_boot_delay->setCurrentIndex(delay - kBootDelayMin);
        } else {
            // A delay the box has no item for is shown as the first one
            // (2 s) but not written back: the device keeps its own value
            // until the user picks one.
            const QSignalBlocker block(ui->comboBox_boot_delay);
            ui->comboBox_boot_delay->setCurrentIndex(0);
        }
    }
}

void ParamWindow::on_comboBox_boot_delay_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // The echo of a received information record sends nothing.
    session_->setBootDelay(index + kBootDelayMin);
}

// ---------------------------------------------------------------- calibration

void ParamWindow::setCalibrationButtons()
{
    const bool off = session_->paramBlock().motorsOff();
    ui->pushButton_calibra_gyro1->setEnabled(off);
    ui->pushButton_calibra_acc1->setEnabled(off);
}

void ParamWindow::loadCalPicture()
{
    // A missing picture leaves the label as it was.
    if (calPixmap_.load(picDir_ + QString::number(picIndex_) + QStringLiteral(".png")))
        ui->label_cal_pic->setPixmap(calPixmap_);
}

void ParamWindow::ImuCalibrate()
{
    if (sender() == ui->pushButton_calibra_gyro1) {
        session_->startGyroCalibration();
        picIndex_ = 0;
        loadCalPicture();
        ui->label_cal_pic->setText(tr("  Simple gyroscope calibration start."));
    } else if (sender() == ui->pushButton_calibra_acc1) {
        picIndex_ = 1;
        loadCalPicture();
        const auto answer = QMessageBox::information(
            this, tr("Calibration"), tr("Please keep the device stable as shown in the picture before clicking \"OK\"."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok)
            session_->startAccelerometerCalibration();
    }
}

void ParamWindow::showCalibrationResult(quint8 code)
{
    QString text;
    switch (code) {
    case 4: text = tr("  The Simple accelerometer calibration failure : the device is unstable."); break;
    case 5: text = tr("  The Simple accelerometer calibration failure : data saving failed."); break;
    case 6: text = tr("  The Simple accelerometer calibration success."); break;
    case 7: text = tr("  The Simple gyroscope calibration failure : the imu does not keep still."); break;
    case 8: text = tr("  The Simple gyroscope calibration failure : data saving failed."); break;
    case 9: text = tr("  The Simple gyroscope calibration success."); break;
    default: return;
    }
    ui->label_cal_pic->setText(text);
}

// ------------------------------------------------------ camera and profiles

void ParamWindow::on_comboBox_camera_currentIndexChanged(int index)
{
    // The echo of a received information record sends nothing.
    session_->selectCamera(index);
}

void ParamWindow::on_comboBox_profile_currentIndexChanged(int index)
{
    // The echo of a received block sends nothing.
    session_->selectProfile(index);
}

void ParamWindow::on_pushButton_profile_upgrade_clicked()
{
    QDir dir(kivo::applicationDir());
    if (model_ && model_->profileFolder)
        dir.cd(QString::fromLatin1(model_->profileFolder));
    const QString base = dir.absolutePath() + QLatin1Char('/');
    const QStringList entries = dir.entryList({QStringLiteral("*_*")}, QDir::AllEntries | QDir::NoDotAndDotDot,
                                              QDir::Name | QDir::IgnoreCase);

    if (QMessageBox::information(this, tr("Upgrade Profile"),
                                 tr("Do you need to reset the parameters? All your change will lose."),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    int written = 0;
    const Operation operation(this, [&written, &entries] {
        return tr("The profile upgrade is running: %1 of %2 profiles are written and saved in the device. If you "
                  "stop it now, the others keep their old contents and the camera and profile choices are not "
                  "reset. Run the profile upgrade again to write them all.")
            .arg(written)
            .arg(entries.size());
    });
    ui->pushButton_profile_upgrade->setEnabled(false);
    if (entries.isEmpty()) {
        QMessageBox::information(this, tr("info"), tr("Can't find the Profile file."), QMessageBox::Ok);
        ui->pushButton_profile_upgrade->setEnabled(true);
        return;
    }
    ui->comboBox_profile->setCurrentIndex(0);
    const int n = entries.size();
    // Files that did not reach the device. The ones that did are still saved
    // and the camera and slot reset, but success is claimed only for all.
    int notWritten = 0;
    for (int i = 0; i < n; ++i) {
        QFile file(base + entries.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            QMessageBox::information(this, QStringLiteral("info"),
                                     tr("failed to open the") + QString::number(i) + tr("th profile"), QMessageBox::Ok);
            notWritten += n - i;
            break;
        }
        if (!session_->writeProfile(file, quint8(i))) {
            QMessageBox::information(this, tr("info"), tr("Load profile failed."), QMessageBox::Ok);
            ++notWritten;
        }
        file.close();
        // Closed or unplugged meanwhile: the files not yet written stay
        // unwritten, and no success is claimed.
        if (!operation.wait(kProfileWriteWaitMs))
            return profileUpgradeStopped();
        emit ui->pushButton_save_param_2_eeprom->clicked(false);
        if (!operation.wait(kProfileSaveWaitMs))
            return profileUpgradeStopped();
        written = i + 1;
        ui->progressBar_profile_upgrade->setValue((i + 1) * 100 / n);
    }
    resetCameraAndProfile();
    if (!operation.wait(kProfileFinalWaitMs))
        return profileUpgradeStopped();
    emit ui->pushButton_save_param_2_eeprom->clicked(false);
    ui->pushButton_profile_upgrade->setEnabled(true);
    if (notWritten > 0)
        QMessageBox::warning(this, tr("Upgrade Profile"),
                             tr("The profile upgrade is incomplete: %n profile(s) could not be written to the "
                                "device. The others were written and saved.",
                                nullptr, notWritten));
    else
        QMessageBox::about(this, tr("Success"), tr("Your parameters is upgrade Success!"));
}

void ParamWindow::profileUpgradeStopped()
{
    ui->pushButton_profile_upgrade->setEnabled(true);
    // Stopped either by a close (nothing to show) or by the device going away.
    if (!closeRequested_)
        QMessageBox::warning(this, tr("Upgrade Profile"),
                             tr("The device was disconnected: the profile upgrade stopped. Upgrade the profiles again "
                                "once it is back."));
}

void ParamWindow::resetCameraAndProfile()
{
    // After an upgrade the device is set to camera 0 and, where it keeps
    // profiles of its own, to slot 0. The boxes may already show 0 while the
    // device holds something else (the profile box was set to 0 before the
    // files were written, and each file was written with its own slot), so the
    // requests follow what the device was last told, not the boxes: the
    // boxes, the stored values and the device end up agreeing.
    {
        const QSignalBlocker block(ui->comboBox_camera);
        ui->comboBox_camera->setCurrentIndex(0);
    }
    session_->selectCamera(0);
    if (model_ && model_->bootDelay) {
        {
            const QSignalBlocker block(ui->comboBox_profile);
            ui->comboBox_profile->setCurrentIndex(0);
        }
        session_->selectProfile(0);
    }
}

// ---------------------------------------------------------------------- close

void ParamWindow::closeEvent(QCloseEvent *event)
{
    if (operations_ > 0 && !session_->isReplaced()) {
        // An operation is waiting. The user decides, knowing what stopping
        // leaves the device in (the default keeps it going); a stopped
        // operation stops at its next step, then closes the window (see
        // Operation). The operation waits while the question is open.
        event->ignore();
        if (closeRequested_)
            return;
        QMessageBox box(QMessageBox::Question, tr("Close"),
                        operationStopText_ ? operationStopText_() : QString(), QMessageBox::NoButton, this);
        box.setInformativeText(tr("Stop it and close the window?"));
        QPushButton *stop = box.addButton(tr("Stop and Close"), QMessageBox::DestructiveRole);
        QPushButton *keep = box.addButton(tr("Keep Going"), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.exec();
        if (box.clickedButton() == stop && operations_ > 0)
            closeRequested_ = true;
        return;
    }
    if (session_->isClosing()) {
        event->ignore();  // a second click while the closing requests go out
        return;
    }
    // Changes the device would forget at power-off: Save, Discard or Cancel
    // (not asked again after "Stop and Close" of a running operation).
    if (!closeRequested_
        && kivo::BackupDialogs::askUnsavedChanges(this, *session_) == kivo::BackupDialogs::CloseAnswer::Cancel) {
        event->ignore();
        return;
    }
    // The monitor stream off and "console closing", with a moment for them
    // to go out; nothing when the port never opened or another device is on
    // it.
    session_->close();
    event->accept();
}
