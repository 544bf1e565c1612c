/*
 * Runs the console window of a second-generation device. It ties each row of kParamFields to the
 * form control of that name and hands edits, buttons and selector picks to an AutoturnSession.
 * When the session reports a parameter block, an info record or a calibration result, the window
 * fills the controls back from it. The session owns the blocks and the link; the window keeps only
 * the control-to-row maps, the model code, the motor state it last showed and a flag set on
 * reconnect. A 500 ms timer refreshes the monitor labels and repaints the band where paintEvent
 * draws the bars.
 */
#include "autoturnwindow.h"

#include "backupdialogs.h"
#include "controlvalue.h"
#include "helpbook.h"
#include "linkwatch.h"

#include "autoturnsession.h"
#include "autoturnworker.h"
#include "appdir.h"
#include "monitorbars.h"
#include "ui_autoturnwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimerEvent>

#include <cmath>

using namespace gen2;

namespace {
// Period of the monitor refresh; the timer started in the constructor calls refreshMonitor at this
// rate, and coarse timing is enough for labels and bars.
constexpr int kRepaintMs = 500;

// Per model: the code the device reports, the caption shown in label_kivo_type, and the picture
// folder, relative to the program's directory, from which resolvePicDir builds picDir_.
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
// Linear search by device code; returns null for a code not in kModels, and each caller checks for
// it before use.
const ModelInfo *findModel(quint8 code)
{
    for (const ModelInfo &m : kModels)
        if (m.code == code)
            return &m;
    return nullptr;
}

// The item order is the camera index: the index selectCamera sends and the camera byte of the info
// record are positions in this list, so reordering it changes what reaches the device.
const char *const kCameraNames[] = {"EOS DSLR", "EOS Cinema", "Alpha", "GH", "BMD", "NIKON", "OTHER"};
// Must equal the number of names above; showAutoturnInfo uses it to ignore a camera byte that has
// no item.
constexpr int kCameraCount = 7;
// Offered as items "1" to "4" at indices 0 to 3, only for Fern2, Zen and Orb; an OrbSpan's profile
// box stays empty.
constexpr int kProfileCount = 4;
// Items "0s" to "99s", so the index equals the delay in seconds; a device value of 100 or more has
// no item.
constexpr int kBootDelayItems = 100;

// Angle calibrations: button, old-type code, axis byte (2 pitch, 3 roll, 4 yaw), start text.
struct AngleButton {
    const char *button;
    // Sent as the calibration code by startAngleCalibration and matched again against a result's
    // code in kAngleResults.
    quint8 func;
    quint8 axis;
    // Translation source text; ImuCalibrate shows its translation in the calibration label when
    // the button is clicked.
    const char *startText;
};
// connectConnects finds these buttons by object name, and ImuCalibrate compares the sender's
// objectName to the same strings; a name missing from the form leaves that button unconnected.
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
    // Shown when bit 0 of the result byte is set, the failure text otherwise.
    const char *success;
    const char *failure;
};
// Looked up by the pair of code and axis in showAngleCalibrationResult; a pair not listed here
// shows no text at all.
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

} // namespace

// Builds the form, then connects session signals, table controls and selectors, and only then
// opens the session. deviceType_ starts as the code the window was opened for; showAutoturnInfo
// may replace it later.
AutoturnWindow::AutoturnWindow(const QString &portName, quint8 deviceType, QWidget *parent)
    : ChromeWindow(parent),
      ui(new Ui::AutoturnWindow),
      session_(new AutoturnSession(portName, deviceType, this)),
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
    // The first tab is current whenever the window opens.
    ui->tabWidget->setCurrentIndex(0);
    connect(session_, &AutoturnSession::linkLost, this, &AutoturnWindow::linkLost);
    connect(session_, &AutoturnSession::linkRestored, this, &AutoturnWindow::linkRestored);
    connect(session_, &AutoturnSession::identifying, this,
            [this] { ui->label_link_state->setText(LinkWatch::identifyingText()); });
    connect(session_, &AutoturnSession::replaced, this, &AutoturnWindow::deviceReplaced);
    connect(session_, &AutoturnSession::blockRead, this, &AutoturnWindow::showAutoturnParams);
    connect(session_, &AutoturnSession::infoRead, this, &AutoturnWindow::showAutoturnInfo);
    connect(session_, &AutoturnSession::calibrationResult, this, &AutoturnWindow::showCalibrationResult);
    connect(session_, &AutoturnSession::angleCalibrationResult, this, &AutoturnWindow::showAngleCalibrationResult);
    // The live-data box shows what the session asks for when it opens.
    ui->checkBox_monitor->setChecked(session_->liveDataWanted());
    // Must run before the first block arrives: it builds fieldWidgets_, which showAutoturnParams
    // indexes for every table row.
    connectControls();
    // Fills the combo boxes with their signals blocked and only then connects their activated
    // signals.
    fillCombos();
    applyModelLayout();
    kivo::BackupDialogs::addConsoleButtons(this, session_);
    installHelpHover();
    // Also disables the boot delay box on an Orb and sets picDir_; for an unknown model picDir_
    // stays empty and loadPicture loads nothing.
    setModelCaption();
    // Picture 0 is loaded first; the text set next replaces it in the same label, since a QLabel
    // shows either text or a pixmap.
    loadPicture(true);
    ui->label_cal_pic->setText(tr("  Please turn off the motor before Simple calibration"));
    // The monitor group leaves the band of the bars to the window.
    {
        // The band spans 101 pixels on each side of kBarCentreX plus the centre column, 203 wide,
        // from 26 above the first bar row to 8 below kBarRows[8]; refreshMonitor repaints the same
        // rectangle.
        const QRect band(kBarCentreX - 101, kBarRows[0].y - 26, 203, kBarRows[8].y + 8 - (kBarRows[0].y - 26));
        QRegion mask(ui->groupBox_monitor->rect());
        // The mask is in the group box's own coordinates, so the band, given in window
        // coordinates, is shifted by the box's position before it is cut out; the bars painted by
        // the window show through.
        ui->groupBox_monitor->setMask(mask.subtracted(band.translated(-ui->groupBox_monitor->pos())));
    }
    // Opened last, so every report the session sends already has its slot connected.
    session_->open();
    // The id is kept so timerEvent can tell this timer from any other.
    repaintTimer_ = startTimer(kRepaintMs, Qt::CoarseTimer);
}

// ui and helpTexts_ are owned here; session_ was created with the window as its parent argument
// and is not deleted here.
AutoturnWindow::~AutoturnWindow()
{
    delete helpTexts_;
    delete ui;
}

AutoturnWorker *AutoturnWindow::worker() const
{
    return session_->worker();
}

const ParamBlock &AutoturnWindow::autoturnParams() const
{
    return session_->params();
}

const InfoBlock &AutoturnWindow::autoturnInfo() const
{
    return session_->info();
}

// Returns the session's model code, which can differ from deviceType_ until showAutoturnInfo has
// caught up with it.
quint8 AutoturnWindow::deviceType() const
{
    return session_->modelCode();
}

// Binds each table row to the form control of the same object name. fieldWidgets_ is indexed by
// row and holds null for a row the model does not show; fieldOf_ maps a widget back to its row for
// parameterEditingFinished.
void AutoturnWindow::connectControls()
{
    fieldWidgets_.assign(size_t(kParamFieldCount), nullptr);
    for (int i = 0; i < kParamFieldCount; ++i) {
        QWidget *w = findChild<QWidget *>(QLatin1String(kParamFields[i].control));
        // In a debug build a table name missing from the form stops here; otherwise the row is
        // skipped and stays null.
        Q_ASSERT_X(w, "AutoturnWindow", kParamFields[i].control);
        if (!w)
            continue;
        // A control the model hides stays unconnected and is never filled.
        if (!appliesTo(kParamFields[i], deviceType_))
            continue;
        fieldWidgets_[size_t(i)] = w;
        fieldOf_.insert(w, i);
        // A check box commits on click, as it has no editingFinished; spin boxes commit only when
        // editing finishes, on Enter or on losing focus, not on each step.
        if (kParamFields[i].type == FieldType::Switch)
            connect(w, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
        else
            connect(w, SIGNAL(editingFinished()), this, SLOT(parameterEditingFinished()));
    }
    // These buttons share the edit slot but are not in fieldOf_, so the slot falls through to its
    // branches that compare the sender.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(ui->checkBox_motor), static_cast<QAbstractButton *>(ui->checkBox_motor_2),
                               static_cast<QAbstractButton *>(ui->checkBox_monitor), static_cast<QAbstractButton *>(ui->pushButton_autoturn),
                               static_cast<QAbstractButton *>(ui->pushButton_reset), static_cast<QAbstractButton *>(ui->pushButton_default),
                               static_cast<QAbstractButton *>(ui->pushButton_default_2), static_cast<QAbstractButton *>(ui->pushButton_default_3),
                               static_cast<QAbstractButton *>(ui->pushButton_read_all), static_cast<QAbstractButton *>(ui->pushButton_read_all_2),
                               static_cast<QAbstractButton *>(ui->pushButton_read_all_3), static_cast<QAbstractButton *>(ui->pushButton_save),
                               static_cast<QAbstractButton *>(ui->pushButton_save_2), static_cast<QAbstractButton *>(ui->pushButton_save_3),
                               static_cast<QAbstractButton *>(ui->pushButton_advance_option)})
        connect(b, SIGNAL(clicked()), this, SLOT(parameterEditingFinished()));
    // The three IMU calibration buttons and the six angle buttons share ImuCalibrate, which also
    // tells them apart by sender.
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
    // An OrbSpan gets no profile items.
    if (deviceType_ == Fern2 || deviceType_ == Zen || deviceType_ == Orb)
        for (int i = 1; i <= kProfileCount; ++i)
            ui->comboBox_profile->addItem(QString::number(i));
    const QSignalBlocker delay(ui->comboBox_boot_delay);
    // Index s is s seconds, which showAutoturnInfo relies on when it selects the device's delay by
    // index.
    for (int s = 0; s < kBootDelayItems; ++s)
        ui->comboBox_boot_delay->addItem(QString::number(s) + QLatin1Char('s'));
    // Picking the item already shown (2 s for a delay the list has no entry
    // for, the previous item for such a camera or profile) changes no index,
    // but is the user's choice all the same. A pick of what the device holds
    // sends nothing.
    connect(ui->comboBox_boot_delay, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { session_->selectBootDelay(index); });
    connect(ui->comboBox_camera, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { session_->selectCamera(index); });
    connect(ui->comboBox_profile, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { session_->selectProfile(index); });
}

// On Orb and OrbSpan, hides the min-coefficient and external-control smoothing columns and the
// filter and hexahedral groups; the advance option button can bring the hexahedral group back.
// Other models hide that button, the inception group and the live-data box instead.
void AutoturnWindow::applyModelLayout()
{
    // The three status boxes only reflect monitor bits set by refreshMonitor; the user cannot
    // toggle them.
    ui->checkBox_mpu6050_ok->setEnabled(false);
    ui->checkBox_acc_calied->setEnabled(false);
    ui->checkBox_gyro_calied->setEnabled(false);
    // Hidden on every model.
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
        // Both are shrunk by fixed widths once the columns above are hidden.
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

// Returns early for an unknown code, which leaves the form's caption and an empty picDir_.
void AutoturnWindow::setModelCaption()
{
    const ModelInfo *m = findModel(deviceType_);
    if (!m)
        return;
    ui->label_kivo_type->setText(QString::fromLatin1(m->caption));
    // Only the Orb, not the OrbSpan, has its boot delay box disabled.
    if (deviceType_ == Orb)
        ui->comboBox_boot_delay->setEnabled(false);
    resolvePicDir(m->picFolder);
}

void AutoturnWindow::resolvePicDir(const char *folder)
{
    // Pictures live beside the program, wherever it was started from.
    QDir dir(kivo::applicationDir());
    // If the folder is missing, cd fails and dir stays at the program's directory, so the pictures
    // are looked for there.
    dir.cd(QString::fromLatin1(folder));
    // Kept with a trailing slash so loadPicture can append the file name directly.
    picDir_ = dir.absolutePath() + QLatin1Char('/');
}

// The file name comes from picIndex_: index 1 loads picDir_ + "1.png". With show false the pixmap
// is loaded but the label keeps what it shows.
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
    // Only the repaint timer is handled; any other timer id is ignored.
    if (event->timerId() == repaintTimer_)
        refreshMonitor();
}

void AutoturnWindow::linkLost(int unconfirmed)
{
    // The console keeps showing its values and takes no edits until the
    // device is back.
    ui->tabWidget->setEnabled(false);
    ui->groupBox_profile->setEnabled(false);
    // unconfirmed is only passed on to LinkWatch to form the text.
    ui->label_link_state->setText(LinkWatch::lostText(unconfirmed));
}

void AutoturnWindow::linkRestored()
{
    ui->tabWidget->setEnabled(true);
    ui->groupBox_profile->setEnabled(true);
    ui->label_link_state->setText(LinkWatch::restoredText());
    // Makes the next block report, which shows the device's values again, clear the restored text;
    // until then that text stays.
    reconnecting_ = true;
}

void AutoturnWindow::deviceReplaced(const QString &port, quint8 response, bool secondGeneration)
{
    // The session has let go of the port; the window that fits the other
    // device takes over once no box of this one waits for an answer.
    whenNoBoxIsOpen([this, port, response, secondGeneration] {
        emit otherDeviceConnected(port, response, secondGeneration);
        // close() still goes through closeEvent, with its question about unsaved changes.
        close();
    });
}

// ------------------------------------------------------------ live edits

void AutoturnWindow::parameterEditingFinished()
{
    // Table controls are found through fieldOf_; any other sender is matched against the fixed
    // buttons below.
    QObject *s = sender();
    const auto field = fieldOf_.constFind(s);
    if (field != fieldOf_.constEnd()) {
        const ParamField &f = kParamFields[*field];
        QWidget *w = fieldWidgets_[size_t(*field)];
        // Reads the value from whichever kind of box w is; NaN means the box shows no value.
        const double value = kivo::controlValue(w);
        if (std::isnan(value))
            return;  // a value the box cannot show, and the user entered none: the device keeps its own
        // The session encodes and sends the edit; the window leaves the mirror to the session.
        session_->editControl(f, value);
        return;
    }
    if (s == ui->pushButton_autoturn) {
        session_->startAutoturn();
    } else if (s == ui->pushButton_reset) {
        // One click must not wipe a tuned gimbal: ask first, Cancel by default.
        if (QMessageBox::question(this, tr("Factory Reset"),
                                  tr("Reset the gimbal to its factory settings? Every parameter you changed is "
                                     "lost and cannot be read back."),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok)
            session_->factoryReset();
    } else if (s == ui->pushButton_default || s == ui->pushButton_default_2 || s == ui->pushButton_default_3) {
        session_->restoreDefaults();
    } else if (s == ui->pushButton_read_all || s == ui->pushButton_read_all_2 || s == ui->pushButton_read_all_3) {
        session_->readAll();
    } else if (s == ui->pushButton_save || s == ui->pushButton_save_2 || s == ui->pushButton_save_3) {
        session_->save();
    } else if (s == ui->checkBox_motor || s == ui->checkBox_motor_2) {
        // Keeps both motor boxes in step before the device is told.
        const bool on = static_cast<QCheckBox *>(s)->isChecked();
        (s == ui->checkBox_motor ? ui->checkBox_motor_2 : ui->checkBox_motor)->setChecked(on);
        session_->switchMotors(on);
    } else if (s == ui->checkBox_monitor) {
        session_->setLiveDataWanted(ui->checkBox_monitor->isChecked());
    } else if (s == ui->pushButton_advance_option) {
        // Only Ok hides the button and shows the hexahedral group; Cancel, the default, changes
        // nothing.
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

void AutoturnWindow::showAutoturnParams()
{
    // Rows with no widget are skipped. shownExactly tells setControlValue whether the box holds
    // the block's value exactly: a deadband real of 2.5 gives trunc 2, which differs from 2.5, so
    // it is flagged as inexact.
    for (int i = 0; i < kParamFieldCount; ++i) {
        QWidget *w = fieldWidgets_[size_t(i)];
        if (!w)
            continue;
        const double v = controlValue(session_->params(), kParamFields[i]);
        kivo::setControlValue(w, v, shownExactly(session_->params(), kParamFields[i]));
    }
    // The first block after a restored link clears the link text.
    if (reconnecting_) {
        reconnecting_ = false;
        ui->label_link_state->clear();
    }
}

void AutoturnWindow::showAutoturnInfo()
{
    const InfoBlock &r = session_->info();
    // The battery byte is shown as a percentage as it stands.
    ui->label_battery_scale->setText(QString::number(r.bytes[InfoBlock::Battery]) + QLatin1Char('%'));
    // The record told an OrbSpan from an Orb.
    if (session_->modelCode() != deviceType_) {
        // From here on deviceType_ follows the session, but the layout, the bound controls and the
        // combo items chosen at construction stay as they were.
        deviceType_ = session_->modelCode();
        if (const ModelInfo *m = findModel(deviceType_)) {
            ui->label_kivo_type->setText(QString::fromLatin1(m->caption));
            resolvePicDir(m->picFolder);
        }
    }
    // An index the box has no item for leaves it alone: a cleared box would
    // send its -1 back.
    if (r.bytes[InfoBlock::Camera] < kCameraCount)
        ui->comboBox_camera->setCurrentIndex(r.bytes[InfoBlock::Camera]);
    // The firmware bytes are formatted by kivo::firmwareText.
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
    // Copies the session's monitor record into shownMonitor_ and clamps the copy; the labels below
    // read the clamped copy.
    MonitorBlock &m = shownMonitor_;
    m = session_->monitor();
    m.clamp();
    // Byte 0 of the parameter block is the profile index. An index the box has no item for leaves
    // the box as it is, and so does any index on an OrbSpan, whose box is empty.
    const quint8 profile = session_->params().bytes[0];
    if (profile < ui->comboBox_profile->count())
        ui->comboBox_profile->setCurrentIndex(profile);
    ui->label_imu_temp->setText(QString::number(double(m.real(MonitorBlock::ImuTemperature)), 'f', 1));
    QLabel *const rows[5][3] = {
        {ui->label_monitor_acc_rol, ui->label_monitor_acc_pit, ui->label_monitor_acc_yaw},
        {ui->label_monitor_gyro_rol, ui->label_monitor_gyro_pit, ui->label_monitor_gyro_yaw},
        {ui->label_monitor_acc_bias_rol, ui->label_monitor_acc_bias_pit, ui->label_monitor_acc_bias_yaw},
        {ui->label_monitor_gyro_bias_rol, ui->label_monitor_gyro_bias_pit, ui->label_monitor_gyro_bias_yaw},
        {ui->label_monitor_euler_rol, ui->label_monitor_euler_pit, ui->label_monitor_euler_yaw},
    };
    // Each row reads three reals 4 bytes apart, and rows start 12 bytes apart from
    // MonitorBlock::Acc: row 2, axis 1 reads Acc + 28.
    for (int r = 0; r < 5; ++r)
        for (int a = 0; a < 3; ++a)
            rows[r][a]->setText(QString::number(double(m.real(MonitorBlock::Acc + 12 * r + 4 * a)), 'f', 3));
    const quint8 status = m.status();
    ui->checkBox_mpu6050_ok->setChecked(status & MonitorBlock::SensorReady);
    ui->checkBox_acc_calied->setChecked(status & MonitorBlock::AccCalibrated);
    ui->checkBox_gyro_calied->setChecked(status & MonitorBlock::GyroCalibrated);
    // The motor boxes are set only when the reported state changes. A box the user just clicked is
    // therefore not pushed back on each tick while the device still reports the old state.
    const quint8 motors = (status & MonitorBlock::MotorsOn) ? 1 : 0;
    if (motors != motorState_) {
        ui->checkBox_motor->setChecked(motors);
        ui->checkBox_motor_2->setChecked(motors);
        motorState_ = motors;
    }
    // Accelerometer and gyroscope calibration are offered only while the motors are off.
    ui->pushButton_calibra_acc1->setEnabled(!motors);
    ui->pushButton_calibra_gyro1->setEnabled(!motors);
    // The bars are drawn by the paint event; only their band is repainted.
    update(QRect(kBarCentreX - 101, kBarRows[0].y - 26, 203, kBarRows[8].y + 8 - (kBarRows[0].y - 26)));
}

// Draws the bars on the window after the base class paints; the monitor group's mask leaves their
// band uncovered.
void AutoturnWindow::paintEvent(QPaintEvent *event)
{
    ChromeWindow::paintEvent(event);
    QPainter p(this);
    QFont small = p.font();
    small.setPointSize(9);
    p.setFont(small);
    for (const BarRow &row : kBarRows) {
        // Shown clamped also when a record arrived since the last refresh.
        const float v = session_->monitor().real(row.offset);
        // Geometry and value text both take the row's range; the caption is the translated row
        // caption followed by the value text.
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
    // The kind codes passed to startCalibration are the cases of showCalibrationResult: 1
    // hexahedral, 2 accelerometer, 3 gyroscope.
    QObject *s = sender();
    if (s == ui->pushButton_calibra_gyro1) {
        session_->startCalibration(3);
        picIndex_ = 0;
        loadPicture(true);
        ui->label_cal_pic->setText(tr("  Gyroscope calibration start."));
    } else if (s == ui->pushButton_calibra_acc1) {
        picIndex_ = 1;
        loadPicture(true);
        // The accelerometer run starts only if the user confirms; picture 1, already shown, is the
        // pose the message refers to.
        const auto answer = QMessageBox::information(
            this, tr("Calibration"), tr("Please keep the device stable as shown in the picture before clicking \"OK\"."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Ok)
            session_->startCalibration(2);
    } else if (s == ui->pushButton_calibra_acc6) {
        picIndex_ = 0;
        loadPicture(true);
        ui->label_cal_pic->setText(tr("  The Hexahedral calibration start."));
        session_->startCalibration(1);
    } else {
        // Any other sender is one of the angle buttons, matched by object name. Picture 1 is
        // loaded but not shown, so the label shows the start text.
        for (const AngleButton &a : kAngleButtons) {
            if (s->objectName() != QLatin1String(a.button))
                continue;
            picIndex_ = 1;
            loadPicture(false);
            ui->label_cal_pic->setText(tr(a.startText));
            session_->startAngleCalibration(a.func, a.axis);
            return;
        }
    }
}

void AutoturnWindow::showCalibrationResult(quint8 kind, quint8 result)
{
    // Only a result of exactly 1 counts as success, and a kind outside 1 to 3 changes nothing.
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

void AutoturnWindow::showAngleCalibrationResult(quint8 func, const QByteArray &array)
{
    if (array.isEmpty())
        return;
    // The first byte is the axis and the second the result; a one-byte payload counts as result 0,
    // which is failure.
    const quint8 axis = quint8(array.at(0));
    const quint8 result = array.size() > 1 ? quint8(array.at(1)) : 0;
    for (const AngleResult &r : kAngleResults)
        if (r.func == func && r.axis == axis) {
            // Only bit 0 decides: a result of 3 shows success, 2 shows failure.
            ui->label_cal_pic->setText(tr((result & 1) ? r.success : r.failure));
            return;
        }
}

// -------------------------------------------------------------- selectors

void AutoturnWindow::on_comboBox_camera_currentIndexChanged(int index)
{
    // setupUi connects this by name, so it runs on every change of the current index, whether from
    // a pick or from setCurrentIndex in this window; only a QSignalBlocker keeps it from running.
    session_->selectCamera(index);
}

void AutoturnWindow::on_comboBox_profile_currentIndexChanged(int index)
{
    // Runs on every index change as the camera slot does, including the one refreshMonitor makes.
    session_->selectProfile(index);
}

void AutoturnWindow::on_comboBox_boot_delay_currentIndexChanged(int index)
{
    // Runs on every index change as the camera slot does, except for the blocked selection of 2 s
    // in showAutoturnInfo.
    session_->selectBootDelay(index);
}

// ------------------------------------------------------------------ close

void AutoturnWindow::closeEvent(QCloseEvent *event)
{
    // A second close while the first one waits is the same close.
    if (closing_) {
        event->ignore();
        return;
    }
    // Changes the device would forget at power-off: Save, Discard or Cancel.
    if (kivo::BackupDialogs::askUnsavedChanges(this, *session_) == kivo::BackupDialogs::CloseAnswer::Cancel) {
        event->ignore();
        return;
    }
    // Set only after the user has agreed, so a Cancel lets a later close ask again.
    closing_ = true;
    // The session tells the device the console is gone (and says nothing
    // when the port never opened or another device is on it).
    session_->close();
    // Accepted after the session is closed, so the device is told before the window goes.
    event->accept();
}
