#include "autoturnwindow.h"

#include "controlvalue.h"
#include "helpbook.h"
#include "linkwatch.h"

#include "autoturnworker.h"
#include "eventwait.h"
#include "appdir.h"
#include "monitorbars.h"
#include "ui_autoturnwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPainter>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>
#include <cstring>

using namespace gen2;

namespace {
constexpr int kOpenDelayMs = 1000;
constexpr int kPollMs = 1;
constexpr int kRepaintMs = 500;
constexpr int kCloseGraceMs = 200;
constexpr int kBlockRetries = 3;

struct ModelInfo {
    quint8 code;
    const char *caption;
    const char *picFolder;
};
const ModelInfo kModels[] = {
    {Fern2, "KIVO Fern2", "./pic/fern2_pic/"},
    {Zen, "KIVO Zen", "./pic/zen_pic/"},
    {Orb, "KIVO Orb", "./pic/orb_pic/"},
    {OrbSpan, "KIVO OrbSpan", "./pic/orbspan_pic/"},
};
const ModelInfo *findModel(quint8 code)
{
    for (const ModelInfo &m : kModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

const char *const kCameraNames[] = {"EOS DSLR", "EOS Cinema", "Alpha", "GH", "BMD", "NIKON", "OTHER"};
constexpr int kCameraCount = 7;
constexpr int kProfileCount = 4;
constexpr int kBootDelayItems = 100;

// Angle calibrations: button, old-type code, axis byte (2 pitch, 3 roll, 4 yaw), start text.
struct AngleButton {
    const char *button;
    quint8 func;
    quint8 axis;
    const char *startText;
};
const AngleButton kAngleButtons[] = {
    {"pushButton_pitMecAngle", 0x79, 2, QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch mechanical angle calibration start.")},
    {"pushButton_rolMecAngle", 0x79, 3, QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll mechanical angle calibration start.")},
    {"pushButton_yawMecAngle", 0x79, 4, QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw mechanical angle calibration start.")},
    {"pushButton_pitElecAngle", 0x7A, 2, QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch electrial angle calibration start.")},
    {"pushButton_rolElecAngle", 0x7A, 3, QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll electrial angle calibration start.")},
    {"pushButton_yawElecAngle", 0x7A, 4, QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw electrial angle calibration start.")},
};

// Angle calibration results by code, axis and the lowest bit of the result.
struct AngleResult {
    quint8 func;
    quint8 axis;
    const char *success;
    const char *failure;
};
const AngleResult kAngleResults[] = {
    {0x79, 2, QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch mechanical angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch mechanical angle calibration failed.")},
    {0x79, 3, QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll mechanical angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll mechanical angle calibration failed.")},
    {0x79, 4, QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw mechanical angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw mechanical angle calibration failed.")},
    {0x7A, 2, QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch electrial angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Pitch electrial angle calibration failed.")},
    {0x7A, 3, QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll electrial angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Roll electrial angle calibration failed.")},
    {0x7A, 4, QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw electrial angle calibration successed."),
     QT_TRANSLATE_NOOP("AutoturnWindow", "  Yaw electrial angle calibration failed.")},
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// Keys of the edits that wait for their slot: sub-code and axis.
constexpr int kNoAxis = 0xFF;
int editKey(quint8 sub, int axis) { return sub << 8 | axis; }
} // namespace

AutoturnWindow::AutoturnWindow(const QString &portName, quint8 deviceType, QWidget *parent)
    : ChromeWindow(parent),
      ui(new Ui::AutoturnWindow),
      worker_(nullptr),
      portName_(portName),
      deviceType_(deviceType),
      helpTexts_(new AutoturnHelper)
{
    ui->setupUi(this);
    fixSize(900, 730);
    // Plain group frames, as on the first console; the style's shaded panel
    // would also tint the bars beneath the monitor group.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #B8B8B8; margin-top: 0.7em; padding-top: 0.3em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; padding: 0 3px; }"
        "QGroupBox#groupBox_moniot_table, QGroupBox#groupBox_help { border: none; }"));
    ui->tabWidget->setCurrentIndex(0);
    worker_ = new AutoturnWorker(this);
    linkWatch_ = new LinkWatch(worker_->serialPort(), this);
    connect(linkWatch_, &LinkWatch::lost, this, &AutoturnWindow::linkLost);
    connect(linkWatch_, &LinkWatch::restored, this, &AutoturnWindow::linkRestored);
    connect(linkWatch_, &LinkWatch::identifying, this,
            [this] { ui->label_link_state->setText(LinkWatch::identifyingText()); });
    connect(linkWatch_, &LinkWatch::replaced, this, &AutoturnWindow::deviceReplaced);
    openedAs_ = deviceType;
    linkWatch_->expectDevice(deviceType, true);
    connectControls();
    fillCombos();
    applyModelLayout();
    installHelpHover();
    setModelCaption();
    loadPicture(true);
    ui->label_cal_pic->setText(tr("  Please turn off the motor before Simple calibration"));
    // The monitor group leaves the band of the bars to the window.
    {
        const QRect band(kBarCentreX - 101, kBarRows[0].y - 26, 203, kBarRows[8].y + 8 - (kBarRows[0].y - 26));
        QRegion mask(ui->groupBox_monitor->rect());
        ui->groupBox_monitor->setMask(mask.subtracted(band.translated(-ui->groupBox_monitor->pos())));
    }
    connect(worker_, SIGNAL(autoturnWorkRebackData(quint8,quint16)), this, SLOT(autoturnWorkRebackData(quint8,quint16)));
    connect(worker_, SIGNAL(autoturnWorkRebackOldTypeData(quint8,QByteArray)), this,
            SLOT(autoturnWorkRebackOldTypeData(quint8,QByteArray)));
    openTimer_ = startTimer(kOpenDelayMs, Qt::CoarseTimer);
    repaintTimer_ = startTimer(kRepaintMs, Qt::CoarseTimer);
}

AutoturnWindow::~AutoturnWindow()
{
    delete helpTexts_;
    delete ui;
}

void AutoturnWindow::connectControls()
{
    fieldWidgets_.assign(size_t(kParamFieldCount), nullptr);
    for (int i = 0; i < kParamFieldCount; ++i) {
        QWidget *w = findChild<QWidget *>(QLatin1String(kParamFields[i].control));
        Q_ASSERT_X(w, "AutoturnWindow", kParamFields[i].control);
        if (!w)
            continue;
        // A control the model hides stays unconnected and is never filled.
        if (!appliesTo(kParamFields[i], deviceType_))
            continue;
        fieldWidgets_[size_t(i)] = w;
        fieldOf_.insert(w, i);
        if (kParamFields[i].type == FieldType::Switch)
            connect(w, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
        else
            connect(w, SIGNAL(editingFinished()), this, SLOT(parameterEditingFinished()));
    }
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(ui->checkBox_motor), static_cast<QAbstractButton *>(ui->checkBox_motor_2),
                               static_cast<QAbstractButton *>(ui->checkBox_monitor), static_cast<QAbstractButton *>(ui->pushButton_autoturn),
                               static_cast<QAbstractButton *>(ui->pushButton_reset), static_cast<QAbstractButton *>(ui->pushButton_default),
                               static_cast<QAbstractButton *>(ui->pushButton_default_2), static_cast<QAbstractButton *>(ui->pushButton_default_3),
                               static_cast<QAbstractButton *>(ui->pushButton_read_all), static_cast<QAbstractButton *>(ui->pushButton_read_all_2),
                               static_cast<QAbstractButton *>(ui->pushButton_read_all_3), static_cast<QAbstractButton *>(ui->pushButton_save),
                               static_cast<QAbstractButton *>(ui->pushButton_save_2), static_cast<QAbstractButton *>(ui->pushButton_save_3),
                               static_cast<QAbstractButton *>(ui->pushButton_advance_option)})
        connect(b, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(ui->pushButton_calibra_gyro1),
                               static_cast<QAbstractButton *>(ui->pushButton_calibra_acc1),
                               static_cast<QAbstractButton *>(ui->pushButton_calibra_acc6)})
        connect(b, SIGNAL(clicked()), this, SLOT(ImuCalibrate()));
    for (const AngleButton &a : kAngleButtons)
        connect(findChild<QAbstractButton *>(QLatin1String(a.button)), SIGNAL(clicked()), this, SLOT(ImuCalibrate()));
}

void AutoturnWindow::fillCombos()
{
    // The first item a filled box selects is no choice of the user's: nothing
    // may reach the device.
    const QSignalBlocker camera(ui->comboBox_camera);
    for (const char *name : kCameraNames)
        ui->comboBox_camera->addItem(QString::fromLatin1(name));
    const QSignalBlocker profile(ui->comboBox_profile);
    if (deviceType_ == Fern2 || deviceType_ == Zen || deviceType_ == Orb)
        for (int i = 1; i <= kProfileCount; ++i)
            ui->comboBox_profile->addItem(QString::number(i));
    const QSignalBlocker delay(ui->comboBox_boot_delay);
    for (int s = 0; s < kBootDelayItems; ++s)
        ui->comboBox_boot_delay->addItem(QString::number(s) + QLatin1Char('s'));
}

void AutoturnWindow::applyModelLayout()
{
    ui->checkBox_mpu6050_ok->setEnabled(false);
    ui->checkBox_acc_calied->setEnabled(false);
    ui->checkBox_gyro_calied->setEnabled(false);
    ui->groupBox_mec_elec_calibration->hide();
    if (hasOrbLayout(deviceType_)) {
        for (QWidget *w : {static_cast<QWidget *>(ui->label_16), static_cast<QWidget *>(ui->doubleSpinBox_min_coeff_rol),
                           static_cast<QWidget *>(ui->doubleSpinBox_min_coeff_pit), static_cast<QWidget *>(ui->doubleSpinBox_min_coeff_yaw),
                           static_cast<QWidget *>(ui->label_17), static_cast<QWidget *>(ui->doubleSpinBox_ctrl_smooth_rol),
                           static_cast<QWidget *>(ui->doubleSpinBox_ctrl_smooth_pit), static_cast<QWidget *>(ui->doubleSpinBox_ctrl_smooth_yaw),
                           static_cast<QWidget *>(ui->label_26), static_cast<QWidget *>(ui->label_27),
                           static_cast<QWidget *>(ui->label_28), static_cast<QWidget *>(ui->groupBox_filter),
                           static_cast<QWidget *>(ui->groupBox_hxahedral_cal)})
            w->hide();
        ui->layoutWidget5->resize(ui->layoutWidget5->width() - 65, ui->layoutWidget5->height());
        ui->groupBox_extern_ctrl->resize(ui->groupBox_extern_ctrl->width() - 60, ui->groupBox_extern_ctrl->height());
        // The Ctrl page's left-hand groups are wide enough for their five-
        // decimal values; the inception group keeps clear of them.
        ui->groupBox_inception->move(ui->groupBox_filter->pos() - QPoint(30, 0));
    } else {
        ui->pushButton_advance_option->hide();
        ui->groupBox_inception->hide();
        ui->checkBox_monitor->hide();
    }
}

void AutoturnWindow::installHelpHover()
{
    helpTexts_->watch(this, this);
}

bool AutoturnWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Pointer enter on a control with help shows its text; leave blanks the
    // pane. The control still gets the event.
    helpTexts_->showFor(watched, event, ui->label_help_title, ui->textEdit_help_content);
    return ChromeWindow::eventFilter(watched, event);
}

void AutoturnWindow::setModelCaption()
{
    const ModelInfo *m = findModel(deviceType_);
    if (!m)
        return;
    ui->label_kivo_type->setText(QString::fromLatin1(m->caption));
    if (deviceType_ == Orb)
        ui->comboBox_boot_delay->setEnabled(false);
    resolvePicDir(m->picFolder);
}

void AutoturnWindow::resolvePicDir(const char *folder)
{
    // Pictures live beside the program, wherever it was started from.
    QDir dir(kivo::applicationDir());
    dir.cd(QString::fromLatin1(folder));
    picDir_ = dir.absolutePath() + QLatin1Char('/');
}

void AutoturnWindow::loadPicture(bool show)
{
    // A missing picture leaves an empty one; no error is shown.
    if (picDir_.isEmpty() || !calPixmap_.load(picDir_ + QString::number(picIndex_) + QStringLiteral(".png")))
        calPixmap_ = QPixmap();
    if (show)
        ui->label_cal_pic->setPixmap(calPixmap_);
}

// ------------------------------------------------------------------- link

void AutoturnWindow::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == repaintTimer_) {
        refreshMonitor();
    } else if (id == openTimer_) {
        killTimer(openTimer_);
        openTimer_ = 0;
        openPort();
    }
}

void AutoturnWindow::pollLink()
{
    worker_->poll();
    if (!deferred_.isEmpty())
        retryDeferred();
}

void AutoturnWindow::openPort()
{
    worker_->setLinkPort(portName_);
    // The poll runs a thousand times a second while the link is up. Its timer
    // lives on a plain object: a timer event addressed to a window takes the
    // application's longer way for widgets.
    auto *timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kPollMs);
    connect(timer, &QTimer::timeout, this, &AutoturnWindow::pollLink);
    pollClock_ = timer;
    if (!linkWatch_->open())
        return;  // the console shows the device as away until the port opens
    sendOpeningRequests();
    timer->start();
}

void AutoturnWindow::sendOpeningRequests()
{
    // The opening and closing requests go out or are dropped as requests do;
    // only edits wait for their slot. The live-data switch follows its box
    // (ticked when the window opens; an Orb's user may have switched the
    // stream off before the device went away).
    send(bytes({ConsoleAttached, 1}));
    send(bytes({MonitorSwitch, ui->checkBox_monitor->isChecked() ? 1 : 0}));
    emit ui->pushButton_read_all->clicked(false);
}

void AutoturnWindow::linkLost()
{
    // What the device had not confirmed is lost with it, and so are the
    // edits still waiting for their slot: say how many. The console keeps
    // showing its values and takes no edits until the device is back.
    int unconfirmed = deferred_.size();
    for (quint8 sub : worker_->busySubCodes())
        unconfirmed += (sub == ReadAll || sub == MonitorSwitch || sub == ConsoleAttached) ? 0 : 1;
    for (auto it = deferred_.constBegin(); it != deferred_.constEnd(); ++it) {
        const quint8 sub = quint8(it.key() >> 8);
        unconfirmed -= (sub == MonitorSwitch || sub == ConsoleAttached) ? 1 : 0;
    }
    deferred_.clear();
    worker_->setLinkDown(true);
    if (auto *timer = qobject_cast<QTimer *>(pollClock_))
        timer->stop();
    ui->tabWidget->setEnabled(false);
    ui->groupBox_profile->setEnabled(false);
    ui->label_link_state->setText(LinkWatch::lostText(unconfirmed));
}

void AutoturnWindow::linkRestored()
{
    ui->tabWidget->setEnabled(true);
    ui->groupBox_profile->setEnabled(true);
    ui->label_link_state->setText(LinkWatch::restoredText());
    reconnecting_ = true;
    modelCheckPending_ = modelKnown_;
    blockRetries_ = 0;
    worker_->setLinkDown(false);
    sendOpeningRequests();
    if (auto *timer = qobject_cast<QTimer *>(pollClock_))
        timer->start();
}

void AutoturnWindow::deviceReplaced(const QString &port, quint8 response, bool secondGeneration)
{
    // Not the device this console was made for: nothing more of this
    // console's conversation may reach it, not even the closing requests.
    replaced_ = true;
    worker_->setLinkDown(true);
    if (auto *timer = qobject_cast<QTimer *>(pollClock_))
        timer->stop();
    if (worker_->serialPort()->isOpen())
        worker_->serialPort()->close();
    whenNoBoxIsOpen([this, port, response, secondGeneration] {
        emit otherDeviceConnected(port, response, secondGeneration);
        close();
    });
}

void AutoturnWindow::send(const QByteArray &payload)
{
    worker_->sendRequest(AutoturnWorker::kFunc, quint16(payload.size()),
                         reinterpret_cast<const quint8 *>(payload.constData()));
}

void AutoturnWindow::sendKept(const QByteArray &payload, int key)
{
    // A value whose sub-code is still pending (a quick edit of another axis,
    // a switch toggled twice) waits for the slot instead of being lost; a
    // later value of the same key replaces the waiting one. Nothing waits
    // while the device is away: it would reach the device when it is back.
    if (worker_->isLinkDown())
        return;
    if (deferred_.contains(key) || !worker_->sendRequest(AutoturnWorker::kFunc, quint16(payload.size()),
                                                         reinterpret_cast<const quint8 *>(payload.constData())))
        deferred_.insert(key, payload);
}

void AutoturnWindow::retryDeferred()
{
    for (auto it = deferred_.begin(); it != deferred_.end();) {
        const QByteArray &p = it.value();
        if (worker_->sendRequest(AutoturnWorker::kFunc, quint16(p.size()), reinterpret_cast<const quint8 *>(p.constData())))
            it = deferred_.erase(it);
        else
            ++it;
    }
}

// ------------------------------------------------------------ live edits

void AutoturnWindow::parameterEditingFinished()
{
    QObject *s = sender();
    const auto field = fieldOf_.constFind(s);
    if (field != fieldOf_.constEnd()) {
        const ParamField &f = kParamFields[*field];
        QWidget *w = fieldWidgets_[size_t(*field)];
        const double value = kivo::controlValue(w);
        if (std::isnan(value))
            return;  // a value the box cannot show, and the user entered none: the device keeps its own
        storeEdit(params_, f, value);
        const bool axis = f.type != FieldType::RealNoAxis && f.type != FieldType::Speed;
        sendKept(encodeEdit(f, value), editKey(f.sub, axis ? f.axis : kNoAxis));
        return;
    }
    if (s == ui->pushButton_autoturn) {
        send(bytes({StartAutoturn}));
    } else if (s == ui->pushButton_reset) {
        // One click must not wipe a tuned gimbal: ask first, Cancel by default.
        if (QMessageBox::question(this, tr("Factory Reset"),
                                  tr("Reset the gimbal to its factory settings? Every parameter you changed is "
                                     "lost and cannot be read back."),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok)
            send(bytes({FactoryReset}));
    } else if (s == ui->pushButton_default || s == ui->pushButton_default_2 || s == ui->pushButton_default_3) {
        send(bytes({RestoreDefaults}));
    } else if (s == ui->pushButton_read_all || s == ui->pushButton_read_all_2 || s == ui->pushButton_read_all_3) {
        blockRetries_ = 0;
        send(bytes({ReadAll}));
    } else if (s == ui->pushButton_save || s == ui->pushButton_save_2 || s == ui->pushButton_save_3) {
        send(bytes({SaveAll}));
    } else if (s == ui->checkBox_motor || s == ui->checkBox_motor_2) {
        const bool on = static_cast<QCheckBox *>(s)->isChecked();
        (s == ui->checkBox_motor ? ui->checkBox_motor_2 : ui->checkBox_motor)->setChecked(on);
        sendKept(bytes({MotorSwitch, on ? 1 : 0}), editKey(MotorSwitch, kNoAxis));
    } else if (s == ui->checkBox_monitor) {
        sendKept(bytes({MonitorSwitch, ui->checkBox_monitor->isChecked() ? 1 : 0}), editKey(MonitorSwitch, kNoAxis));
    } else if (s == ui->pushButton_advance_option) {
        const auto answer = QMessageBox::information(
            this, tr("Calibration"),
            tr("This function is used to repair faulty machines.\nPlease use it under the guidance of professional "
               "after-sales personnel of KIVO."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) {
            ui->pushButton_advance_option->hide();
            ui->groupBox_hxahedral_cal->show();
        }
    }
}

// --------------------------------------------------------- device reports

void AutoturnWindow::autoturnWorkRebackData(quint8 func, quint16 length)
{
    // Exactly length bytes belong to this report, used or not.
    const QByteArray p = worker_->rxPayload().take(length);
    if (func != AutoturnWorker::kFunc || p.size() != length || p.isEmpty())
        return;
    const quint8 sub = quint8(p.at(0));
    const QByteArray data = p.mid(1);
    switch (sub) {
    case BlockReport:
        if (params_.accept(data)) {
            blockRetries_ = 0;
            showAutoturnParams();
            if (reconnecting_) {
                reconnecting_ = false;
                ui->label_link_state->clear();
            }
        } else if (blockRetries_ < kBlockRetries) {
            // A block of a length we cannot read has still ended the read-all
            // request: ask again, a few times, rather than stay empty.
            ++blockRetries_;
            send(bytes({ReadAll}));
        }
        return;
    case Calibration:
        if (length == 3)
            showCalibrationResult(quint8(p.at(1)), quint8(p.at(2)));
        return;
    case MonitorReport:
        if (data.size() == kMonitorSize)
            std::memcpy(monitor_.bytes, data.constData(), kMonitorSize);
        return;
    case InfoReport:
        if (data.size() == kInfoSize) {
            std::memcpy(info_.bytes, data.constData(), kInfoSize);
            showAutoturnInfo();
        }
        return;
    default:
        return;
    }
}

void AutoturnWindow::showAutoturnParams()
{
    for (int i = 0; i < kParamFieldCount; ++i) {
        QWidget *w = fieldWidgets_[size_t(i)];
        if (!w)
            continue;
        const double v = controlValue(params_, kParamFields[i]);
        kivo::setControlValue(w, v);
    }
}

void AutoturnWindow::showAutoturnInfo()
{
    const InfoBlock &r = info_;
    ui->label_battery_scale->setText(QString::number(r.bytes[InfoBlock::Battery]) + QLatin1Char('%'));
    if (modelCheckPending_) {
        // An Orb and an OrbSpan answer the probe alike: only this record
        // tells whether the same model came back.
        modelCheckPending_ = false;
        if (r.isOrbSpan() != (deviceType_ == OrbSpan)) {
            deviceReplaced(portName_, openedAs_, true);
            return;
        }
    }
    modelKnown_ = true;
    if (r.isOrbSpan() && deviceType_ != OrbSpan) {
        deviceType_ = OrbSpan;
        const ModelInfo *m = findModel(OrbSpan);
        ui->label_kivo_type->setText(QString::fromLatin1(m->caption));
        resolvePicDir(m->picFolder);
    }
    // An index the box has no item for leaves it alone: a cleared box would
    // send its -1 back.
    if (r.bytes[InfoBlock::Camera] < kCameraCount)
        ui->comboBox_camera->setCurrentIndex(r.bytes[InfoBlock::Camera]);
    ui->label_firmware_version->setText(kivo::firmwareText(r.firmware()));
    const quint8 delay = r.bytes[InfoBlock::BootDelay];
    if (delay < kBootDelayItems) {
        ui->comboBox_boot_delay->setCurrentIndex(delay);
    } else {
        // A delay the box cannot show is shown as 2 s but not written back:
        // the device keeps its own value until the user picks one.
        const QSignalBlocker block(ui->comboBox_boot_delay);
        ui->comboBox_boot_delay->setCurrentIndex(2);
    }
}

// ---------------------------------------------------------------- monitor

void AutoturnWindow::refreshMonitor()
{
    MonitorBlock &m = monitor_;
    m.clamp();
    if (params_.bytes[0] < ui->comboBox_profile->count())
        ui->comboBox_profile->setCurrentIndex(params_.bytes[0]);
    ui->label_imu_temp->setText(QString::number(double(m.real(MonitorBlock::ImuTemperature)), 'f', 1));
    QLabel *const rows[5][3] = {
        {ui->label_monitor_acc_rol, ui->label_monitor_acc_pit, ui->label_monitor_acc_yaw},
        {ui->label_monitor_gyro_rol, ui->label_monitor_gyro_pit, ui->label_monitor_gyro_yaw},
        {ui->label_monitor_acc_bias_rol, ui->label_monitor_acc_bias_pit, ui->label_monitor_acc_bias_yaw},
        {ui->label_monitor_gyro_bias_rol, ui->label_monitor_gyro_bias_pit, ui->label_monitor_gyro_bias_yaw},
        {ui->label_monitor_euler_rol, ui->label_monitor_euler_pit, ui->label_monitor_euler_yaw},
    };
    for (int r = 0; r < 5; ++r)
        for (int a = 0; a < 3; ++a)
            rows[r][a]->setText(QString::number(double(m.real(MonitorBlock::Acc + 12 * r + 4 * a)), 'f', 3));
    const quint8 status = m.status();
    ui->checkBox_mpu6050_ok->setChecked(status & MonitorBlock::SensorReady);
    ui->checkBox_acc_calied->setChecked(status & MonitorBlock::AccCalibrated);
    ui->checkBox_gyro_calied->setChecked(status & MonitorBlock::GyroCalibrated);
    const quint8 motors = (status & MonitorBlock::MotorsOn) ? 1 : 0;
    if (motors != motorState_) {
        ui->checkBox_motor->setChecked(motors);
        ui->checkBox_motor_2->setChecked(motors);
        motorState_ = motors;
    }
    ui->pushButton_calibra_acc1->setEnabled(!motors);
    ui->pushButton_calibra_gyro1->setEnabled(!motors);
    // The bars are drawn by the paint event; only their band is repainted.
    update(QRect(kBarCentreX - 101, kBarRows[0].y - 26, 203, kBarRows[8].y + 8 - (kBarRows[0].y - 26)));
}

void AutoturnWindow::paintEvent(QPaintEvent *event)
{
    ChromeWindow::paintEvent(event);
    QPainter p(this);
    QFont small = p.font();
    small.setPointSize(9);
    p.setFont(small);
    for (const BarRow &row : kBarRows) {
        // Shown clamped also when a record arrived since the last refresh.
        const float v = monitor_.real(row.offset);
        const kivo::BarGeometry g =
            kivo::barGeometry(kBarCentreX, row.y, barValue(v, row.range), row.range, kBarCaptionWidth);
        kivo::paintBarBody(p, g);
        p.setPen(kivo::kBarCaption);
        p.drawText(g.captionRect, Qt::AlignCenter, tr(row.caption) + barValueText(v, row.range));
    }
}

// ------------------------------------------------------------ calibration

void AutoturnWindow::ImuCalibrate()
{
    QObject *s = sender();
    if (s == ui->pushButton_calibra_gyro1) {
        send(bytes({Calibration, 3}));
        picIndex_ = 0;
        loadPicture(true);
        ui->label_cal_pic->setText(tr("  Gyroscope calibration start."));
    } else if (s == ui->pushButton_calibra_acc1) {
        picIndex_ = 1;
        loadPicture(true);
        const auto answer = QMessageBox::information(
            this, tr("Calibration"), tr("Please keep the device stable as shown in the picture before clicking \"OK\"."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok)
            send(bytes({Calibration, 2}));
    } else if (s == ui->pushButton_calibra_acc6) {
        picIndex_ = 0;
        loadPicture(true);
        ui->label_cal_pic->setText(tr("  The Hexahedral calibration start."));
        send(bytes({Calibration, 1}));
    } else {
        for (const AngleButton &a : kAngleButtons) {
            if (s->objectName() != QLatin1String(a.button))
                continue;
            picIndex_ = 1;
            loadPicture(false);
            ui->label_cal_pic->setText(tr(a.startText));
            worker_->sendRequest(a.func, 1, &a.axis);
            return;
        }
    }
}

void AutoturnWindow::showCalibrationResult(quint8 kind, quint8 result)
{
    const bool ok = result == 1;
    QString text;
    switch (kind) {
    case 1: text = ok ? tr("  The Hexahedral calibration success.") : tr("  The Hexahedral calibration failure."); break;
    case 2: text = ok ? tr("  Accelerometer calibration success.") : tr("  Accelerometer calibration failure."); break;
    case 3: text = ok ? tr("  Gyroscope calibration success.") : tr("  Gyroscope calibration failure."); break;
    default: return;
    }
    ui->label_cal_pic->setText(text);
}

void AutoturnWindow::autoturnWorkRebackOldTypeData(quint8 func, QByteArray array)
{
    if (array.isEmpty())
        return;
    const quint8 axis = quint8(array.at(0));
    const quint8 result = array.size() > 1 ? quint8(array.at(1)) : 0;
    for (const AngleResult &r : kAngleResults)
        if (r.func == func && r.axis == axis) {
            ui->label_cal_pic->setText(tr((result & 1) ? r.success : r.failure));
            return;
        }
}

// -------------------------------------------------------------- selectors

void AutoturnWindow::on_comboBox_camera_currentIndexChanged(int index)
{
    if (index < 0 || quint8(index) == info_.bytes[InfoBlock::Camera])
        return;
    info_.bytes[InfoBlock::Camera] = quint8(index);
    sendKept(bytes({SelectCamera, index}), editKey(SelectCamera, kNoAxis));
}

void AutoturnWindow::on_comboBox_profile_currentIndexChanged(int index)
{
    if (index < 0 || quint8(index) == params_.bytes[0])
        return;
    params_.bytes[0] = quint8(index);
    sendKept(bytes({SelectProfile, index}), editKey(SelectProfile, kNoAxis));
}

void AutoturnWindow::on_comboBox_boot_delay_currentIndexChanged(int index)
{
    if (index < 0 || quint8(index) == info_.bytes[InfoBlock::BootDelay])
        return;
    info_.bytes[InfoBlock::BootDelay] = quint8(index);
    sendKept(bytes({BootDelay, index}), editKey(BootDelay, kNoAxis));
}

// ------------------------------------------------------------------ close

void AutoturnWindow::closeEvent(QCloseEvent *event)
{
    // A second close while the first one waits is the same close.
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    if (replaced_ || openTimer_) {
        // The port was never opened (closed within the console's first
        // second), or another device is on it: nothing to tell anyone.
        if (openTimer_)
            killTimer(openTimer_);
        openTimer_ = 0;
        event->accept();
        return;
    }
    // The window's last word wins over its first: an opening request still
    // waiting for its answer would make the device drop the closing one.
    for (quint8 sub : {quint8(ConsoleAttached), quint8(MonitorSwitch)}) {
        worker_->withdrawRequest(AutoturnWorker::kFunc, sub);
        deferred_.remove(editKey(sub, kNoAxis));
    }
    send(bytes({ConsoleAttached, 0}));
    send(bytes({MonitorSwitch, 0}));
    kivo::waitProcessingEvents(kCloseGraceMs);
    event->accept();
}
