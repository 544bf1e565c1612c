#pragma once
// The second-generation parameter table as the device's record layout and the
// console's form give it, written out row by row for the tests: control,
// block offset, kind, edit sub-code and axis byte, the range and decimals of
// its control, and which models show it. Kept apart from the console's own
// table on purpose, so a wrong offset, code or range there is caught.

#include <QList>
#include <QString>

namespace gen2test {

enum class Kind { U8, F32, WholeF32, Switch };
// Which models' consoles show the control: every model, only the Orb layout
// (Orb, OrbSpan), or all but the Orb layout.
enum class On { All, Orb, NotOrb };

struct Field {
    QString control;
    int offset;
    Kind kind;
    int sub;
    int axis;  // -1: no axis byte
    double minimum;
    double maximum;
    int decimals;
    On on;
};

inline const QList<Field> &fields()
{
    static const QList<Field> rows = [] {
        QList<Field> out;
        const char *axes[3] = {"_rol", "_pit", "_yaw"};
        struct Triple {
            const char *prefix;
            int first;
            int step;
            Kind kind;
            int sub;
            double minimum;
            double maximum;
            int decimals;
            On on;
        };
        const Triple triples[] = {
            {"doubleSpinBox_pid_speed_p", 4, 4, Kind::F32, 0x01, 0, 100000, 0, On::All},
            {"doubleSpinBox_pid_speed_i", 16, 4, Kind::F32, 0x02, 0, 100000, 0, On::All},
            {"doubleSpinBox_pid_speed_d", 28, 4, Kind::F32, 0x03, 0, 100000, 0, On::All},
            {"doubleSpinBox_pid_speed_f", 40, 4, Kind::F32, 0x04, 0, 1, 2, On::All},
            {"doubleSpinBox_pid_angle_p", 52, 4, Kind::F32, 0x06, 0, 10, 2, On::All},
            {"doubleSpinBox_pid_angle_i", 64, 4, Kind::F32, 0x07, 0, 10, 2, On::All},
            {"doubleSpinBox_pid_angle_d", 76, 4, Kind::F32, 0x08, 0, 10, 2, On::All},
            {"doubleSpinBox_pid_angle_f", 88, 4, Kind::F32, 0x09, 0, 1, 2, On::All},
            {"doubleSpinBox_filter", 100, 4, Kind::F32, 0x31, 0, 1, 2, On::NotOrb},
            {"spinBox_power", 112, 1, Kind::U8, 0x0B, 0, 100, 0, On::All},
            {"checkBox_follow_enable", 116, 1, Kind::Switch, 0x0C, 0, 1, 0, On::All},
            {"spinBox_deadband", 120, 4, Kind::WholeF32, 0x2A, 0, 30, 0, On::All},
            {"doubleSpinBox_follow_smooth", 132, 4, Kind::F32, 0x2B, 0, 0.001, 5, On::All},
            {"doubleSpinBox_min_coeff", 144, 4, Kind::F32, 0x32, 0, 1, 2, On::NotOrb},
            {"checkBox_motion_enable", 172, 1, Kind::Switch, 0x33, 0, 1, 0, On::All},
            {"doubleSpinBox_motion_smooth", 176, 4, Kind::F32, 0x34, 0, 1, 3, On::All},
            {"checkBox_manual_pos_enable", 188, 1, Kind::Switch, 0x37, 0, 1, 0, On::All},
            {"doubleSpinBox_manual_pos_sens", 192, 4, Kind::F32, 0x38, 1, 10, 2, On::All},
        };
        for (const Triple &t : triples)
            for (int a = 0; a < 3; ++a)
                out.append({QLatin1String(t.prefix) + QLatin1String(axes[a]), t.first + a * t.step, t.kind, t.sub, a,
                            t.minimum, t.maximum, t.decimals, t.on});
        // External-control smoothing: roll has a range of its own.
        out.append({"doubleSpinBox_ctrl_smooth_rol", 156, Kind::F32, 0x2E, 0, 0, 180, 5, On::NotOrb});
        out.append({"doubleSpinBox_ctrl_smooth_pit", 160, Kind::F32, 0x2E, 1, 0, 0.001, 5, On::NotOrb});
        out.append({"doubleSpinBox_ctrl_smooth_yaw", 164, Kind::F32, 0x2E, 2, 0, 0.001, 5, On::NotOrb});
        out.append({"doubleSpinBox_ahrs_cp_k", 168, Kind::F32, 0x12, -1, 0, 10, 3, On::All});
        out.append({"doubleSpinBox_inception_speed", 144, Kind::F32, 0x39, 2, 0, 180, 2, On::Orb});
        return out;
    }();
    return rows;
}

// The derived speed boxes: shown on every model, stored nowhere in the block.
inline QStringList derivedControls()
{
    return {QStringLiteral("spinBox_follow_speed"), QStringLiteral("spinBox_ctrl_speed")};
}

inline bool isOrbLayout(int model) { return model == 0x51 || model == 0x81; }

inline bool shownOn(On on, int model)
{
    return on == On::All || (on == On::Orb) == isOrbLayout(model);
}

} // namespace gen2test
