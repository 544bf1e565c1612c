/*
 * Loads a Chinese and an English help text for each key of a table from the embedded resource
 * files, then shows one of them in a pair of labels when the pointer enters a control. The
 * constructor reads every entry at once. watch() then maps the form's controls to entry numbers
 * and installs the console's filter on them, and showFor(), called from that filter, turns Enter
 * and Leave into show(). Helper and AutoturnHelper add only a translation context, a resource
 * folder and a key table.
 */
#include "helpbook.h"

#include "appglobals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTextStream>
#include <QWidget>

// The help texts are compiled into this library; a static library's resource
// initialiser is only linked when something calls it.
static void initHelpResources()
{
    Q_INIT_RESOURCE(helptexts);
}

namespace {
// The load-failure message, in both helpers' translation contexts.
const char *const kMessages[] = {
    QT_TRANSLATE_NOOP("Helper", "Info"),
    QT_TRANSLATE_NOOP("Helper", "Error: open file failed. "),
    QT_TRANSLATE_NOOP("AutoturnHelper", "Info"),
    QT_TRANSLATE_NOOP("AutoturnHelper", "Error: open file failed. "),
};
} // namespace

HelpBook::HelpBook(const char *context, const QString &folder, const HelpKey *keys, int count)
    : QObject(nullptr), context_(context), folder_(folder), keys_(keys), count_(count), entries_(count)
{
    // The array is only a marker for the translation tools, because loadHalf translates through
    // the runtime context_ and the tools cannot see those strings; naming it here keeps the
    // compiler from calling it unused.
    Q_UNUSED(kMessages);
    // Runs in every constructor, so the ":/" files are registered before the first open below.
    initHelpResources();
    for (int i = 0; i < count_; ++i) {
        HelpEntry &e = entries_[i];
        // For example, the folder ":/helper/autoturn_helper/" and the key "gimbal_power" give the
        // stem ":/helper/autoturn_helper/gimbal_power", read as gimbal_power_zh.txt and
        // gimbal_power_en.txt.
        const QString stem = folder_ + QLatin1String(keys_[i].key);
        // Each half stands alone: a missing Chinese file does not cost the
        // English reader the text (design choice).
        loadHalf(stem + QStringLiteral("_zh.txt"), &e.zhTitle, &e.zhBody);
        // The result is ignored: a half that fails to open leaves its two strings empty.
        loadHalf(stem + QStringLiteral("_en.txt"), &e.enTitle, &e.enBody);
    }
}

bool HelpBook::loadHalf(const QString &path, QString *title, QString *body) const
{
    QFile file(path);
    // A failed open shows one modal box per file while the helper is being built, and leaves title
    // and body untouched.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::information(nullptr, QCoreApplication::translate(context_, "Info"),
                                 QCoreApplication::translate(context_, "Error: open file failed. ") + path,
                                 QMessageBox::Ok);
        return false;
    }
    // The first line is the title. At most kMaxBody UTF-16 units of the rest form the body: a
    // 12000-unit body keeps its first 10000 units, or 9999 when the cut falls inside a surrogate
    // pair.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    *title = in.readLine();
    *body = in.read(kMaxBody);
    // The cut counts UTF-16 units: never keep half of a character beyond the
    // basic plane.
    if (body->size() == kMaxBody && body->at(kMaxBody - 1).isHighSurrogate())
        body->chop(1);
    return true;
}

void HelpBook::watch(QWidget *root, QObject *filter)
{
    for (int i = 0; i < count_; ++i) {
        for (const char *name : keys_[i].controls) {
            // Null marks an unused place among a key's three control names.
            if (!name)
                continue;
            // findChild searches the whole tree below root and takes the first widget with that
            // object name.
            QWidget *w = root->findChild<QWidget *>(QLatin1String(name));
            if (!w || shownBy_.contains(w))  // the first key that names a control wins
                continue;
            // A widget that is already mapped is skipped, so a second watch() over the same form
            // installs no filter twice.
            shownBy_.insert(w, i);
            w->installEventFilter(filter);
        }
    }
}

bool HelpBook::showFor(QObject *watched, QEvent *event, QLabel *title, QLabel *body) const
{
    // Only pointer Enter and Leave matter; every other event passes straight through.
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave)
        return false;
    const auto it = shownBy_.constFind(watched);
    if (it == shownBy_.constEnd())
        return false;
    // Leaving any watched control shows entry 0, whose empty texts blank the pane.
    show(event->type() == QEvent::Enter ? it.value() : kLeave, title, body);
    return false;
}

void HelpBook::show(int index, QLabel *title, QLabel *body) const
{
    // An index outside the table leaves the pane as it is.
    if (index < 0 || index >= count_)
        return;
    const HelpEntry &e = entries_[index];
    // The language is read at every call, so a language switch shows on the next hover.
    const bool zh = kivo::languageCode == QLatin1String("zh");
    title->setText(zh ? e.zhTitle : e.enTitle);
    body->setText(zh ? e.zhBody : e.enBody);
}

// Key tables: the order is the entry number the consoles rely on.

const HelpKey Helper::kKeys[Helper::kKeyCount] = {
    {"leave", {}},
    {"gimbal_function", {"groupBox_function"}},
    {"gimbal_power", {"groupBox_power"}},
    {"gimbal_follow", {"groupBox_follow"}},
    {"gimbal_end_point", {"groupBox_end_point"}},
    {"gimbal_machine_angle", {"groupBox_machine_angle"}},
    {"gimbal_priority", {}},
    {"control_follow_speed_toggle", {"groupBox_follow_speed_toggle_presets"}},
    {"control_thumb_speed_toggle", {"groupBox_ctrl_speed_toggle_presets"}},
    {"control_smoothing", {"groupBox_smoothing"}},
    {"control_deadband", {"groupBox_deadband"}},
    {"control_max_speed", {"groupBox_max_speed"}},
    {"control_angle_offset", {"groupBox_angle_offset"}},
    {"cal_turn_off_motor", {"groupBox_motor"}},
    {"cal_simple_gyro_cal", {"groupBox_simple_gyro_cal"}},
    {"cal_simple_acc_cal", {"groupBox_simple_acc_cal"}},
    {"cal_gyro_cal", {}},
    {"cal_acc_cal", {}},
    {"cal_cal_pic", {"label_cal_pic"}},
    {"cal_monitor", {}},
    {"info_kivo", {"groupBox_kivo_info"}},
    {"info_battery", {"groupBox_battery"}},
    {"info_imu", {"groupBox_imu"}},
    {"info_tarvek", {"groupBox_tarvek"}},
    {"btn_default", {"pushButton_default", "pushButton_default_2"}},
    {"btn_read_all", {"pushButton_read_all", "pushButton_read_all_2"}},
    {"btn_save_all", {"pushButton_save_param_2_eeprom", "pushButton_save_param_2_eeprom_2"}},
    {"camera_lens", {"groupBox_camera_lens"}},
    {"monitor", {"groupBox_monitor"}},
    {"btn_backup", {"pushButton_backup"}},
    {"btn_restore", {"pushButton_restore"}},
    {"btn_compare", {"pushButton_compare"}},
    {"btn_plot", {"pushButton_plot"}},
};

// The context "Helper" matches the marked strings in kMessages, so the load-failure message can be
// translated. Keys with no controls still load their files but are shown by no hover.
Helper::Helper()
    : HelpBook("Helper", QStringLiteral(":/helper/helper/"), kKeys, kKeyCount)
{
}

// Entry numbers differ between the two tables even where the key names match: "monitor" is entry
// 25 here and entry 28 in Helper's table.
const HelpKey AutoturnHelper::kKeys[AutoturnHelper::kKeyCount] = {
    {"leave", {}},
    {"gimbal_function", {"groupBox_function"}},
    {"gimbal_power", {"groupBox_power"}},
    {"gimbal_flag", {"groupBox_flag"}},
    {"gimbal_ahrs", {"groupBox_ahrs"}},
    {"gimbal_deadband", {"groupBox_deadband"}},
    {"gimbal_follow", {"groupBox_follow"}},
    {"gimbal_extern_ctrl", {"groupBox_extern_ctrl"}},
    {"gimbal_motion", {"groupBox_motion"}},
    {"gimbal_filter", {"groupBox_filter"}},
    {"gimbal_manual_pos", {"groupBox_manual_pos"}},
    {"pid_speed", {"groupBox_pid_speed"}},
    {"pid_angle", {"groupBox_pid_angle"}},
    {"cal_motor", {"groupBox_motor"}},
    {"cal_simple", {"groupBox_simple_cal"}},
    {"cal_hxahedral", {"groupBox_hxahedral_cal"}},
    {"cal_pic", {"label_cal_pic"}},
    {"info_kivo", {"groupBox_kivo_info"}},
    {"info_battery", {"groupBox_battery"}},
    {"info_imu", {"groupBox_imu"}},
    {"info_tarvek", {"groupBox_tarvek"}},
    {"btn_default", {"pushButton_default", "pushButton_default_2", "pushButton_default_3"}},
    {"btn_read_all", {"pushButton_read_all", "pushButton_read_all_2", "pushButton_read_all_3"}},
    {"btn_save_all", {"pushButton_save", "pushButton_save_2", "pushButton_save_3"}},
    {"profile", {"groupBox_profile"}},
    {"monitor", {"groupBox_monitor"}},
    {"inspection_speed", {"groupBox_inception"}},
    {"mec_elec_calibration", {"groupBox_mec_elec_calibration"}},
    {"advance_option", {"pushButton_advance_option"}},
    {"btn_backup", {"pushButton_backup"}},
    {"btn_restore", {"pushButton_restore"}},
    {"btn_compare", {"pushButton_compare"}},
    {"btn_plot", {"pushButton_plot"}},
};

AutoturnHelper::AutoturnHelper()
    : HelpBook("AutoturnHelper", QStringLiteral(":/helper/autoturn_helper/"), kKeys, kKeyCount)
{
}
