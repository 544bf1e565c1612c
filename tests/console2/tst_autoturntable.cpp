// The second-generation parameter table: every control's block offset, edit
// sub-code and axis, written out here from the device's record layout, and the
// worked edit payloads and block readings.

#include "autoturnrecords.h"
#include "autoturntable.h"

#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace gen2;

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Searches kParamFields linearly by control name and returns nullptr for an unknown name.
// everyControl and workedEdits check the result before using it, while the other tests dereference
// it directly and so rely on the name being present.
const ParamField *row(const char *control)
{
    for (int i = 0; i < kParamFieldCount; ++i)
        if (qstrcmp(kParamFields[i].control, control) == 0)
            return &kParamFields[i];
    return nullptr;
}

// Writes v as a little-endian float at the given byte offset of a fresh block. This lets a test
// set up one stored real for controlValue without building a whole device record.
ParamBlock blockWithReal(int offset, float v)
{
    ParamBlock b;
    qToLittleEndian(v, b.bytes + offset);
    return b;
}
} // namespace

// QtTest runs each private slot as a test. A slot named X_data supplies rows, and X is then run
// once per row with QFETCH reading that row's columns.
class TestAutoturnTable : public QObject
{
    Q_OBJECT
private slots:
    // Each triple expands to three rows, one per axis, where axis a is 0 rol, 1 pit or 2 yaw and
    // the offset is first + a*step. For example, spinBox_deadband_pit gives offset 120 + 1*4 =
    // 124, sub-code 0x2A and axis byte 1. The four single rows follow; inception has offset 144,
    // the same as doubleSpinBox_min_coeff_rol.
    void everyControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("sub");
        QTest::addColumn<int>("axis");   // -1: no axis byte
        QTest::addColumn<int>("size");   // payload bytes after sub-code and axis
        const char *axes[3] = {"rol", "pit", "yaw"};
        struct Triple { const char *prefix; int first; int step; int sub; int size; };
        const Triple triples[] = {
            {"doubleSpinBox_pid_speed_p_", 4, 4, 0x01, 4},  {"doubleSpinBox_pid_speed_i_", 16, 4, 0x02, 4},
            {"doubleSpinBox_pid_speed_d_", 28, 4, 0x03, 4}, {"doubleSpinBox_pid_speed_f_", 40, 4, 0x04, 4},
            {"doubleSpinBox_pid_angle_p_", 52, 4, 0x06, 4}, {"doubleSpinBox_pid_angle_i_", 64, 4, 0x07, 4},
            {"doubleSpinBox_pid_angle_d_", 76, 4, 0x08, 4}, {"doubleSpinBox_pid_angle_f_", 88, 4, 0x09, 4},
            {"doubleSpinBox_filter_", 100, 4, 0x31, 4},      {"spinBox_power_", 112, 1, 0x0B, 1},
            {"checkBox_follow_enable_", 116, 1, 0x0C, 1},    {"spinBox_deadband_", 120, 4, 0x2A, 4},
            {"doubleSpinBox_follow_smooth_", 132, 4, 0x2B, 4}, {"doubleSpinBox_min_coeff_", 144, 4, 0x32, 4},
            {"doubleSpinBox_ctrl_smooth_", 156, 4, 0x2E, 4}, {"checkBox_motion_enable_", 172, 1, 0x33, 1},
            {"doubleSpinBox_motion_smooth_", 176, 4, 0x34, 4}, {"checkBox_manual_pos_enable_", 188, 1, 0x37, 1},
            {"doubleSpinBox_manual_pos_sens_", 192, 4, 0x38, 4},
        };
        for (const Triple &t : triples)
            for (int a = 0; a < 3; ++a) {
                const QString name = QLatin1String(t.prefix) + QLatin1String(axes[a]);
                QTest::newRow(qPrintable(name)) << name << t.first + a * t.step << t.sub << a << t.size;
            }
        QTest::newRow("Cp K") << "doubleSpinBox_ahrs_cp_k" << 168 << 0x12 << -1 << 4;
        QTest::newRow("inception") << "doubleSpinBox_inception_speed" << 144 << 0x39 << 2 << 4;
        QTest::newRow("follow speed") << "spinBox_follow_speed" << 140 << 0x0D << -1 << 1;
        QTest::newRow("ctrl speed") << "spinBox_ctrl_speed" << 164 << 0x0F << -1 << 1;
    }
    // Builds the payload for an edit to 1.0 and checks only its shape: the sub-code first, then
    // the axis byte when there is one, then size value bytes. For example, spinBox_power_rol must
    // give 1 + 1 + 1 = 3 bytes.
    void everyControl()
    {
        QFETCH(QString, control);
        QFETCH(int, offset);
        QFETCH(int, sub);
        QFETCH(int, axis);
        QFETCH(int, size);
        const ParamField *f = row(qPrintable(control));
        QVERIFY2(f, qPrintable(control));
        QCOMPARE(int(f->offset), offset);
        const QByteArray payload = encodeEdit(*f, 1.0);
        QCOMPARE(int(quint8(payload.at(0))), sub);
        QCOMPARE(payload.size(), 1 + (axis >= 0 ? 1 : 0) + size);
        if (axis >= 0)
            QCOMPARE(int(payload.at(1)), axis);
    }

    void noControlTwice()
    {
        for (int i = 0; i < kParamFieldCount; ++i)
            for (int j = i + 1; j < kParamFieldCount; ++j)
                QVERIFY(qstrcmp(kParamFields[i].control, kParamFields[j].control) != 0);
        // The count is 19 three-axis groups times 3, giving 57, plus the 4 single controls. A row
        // added to the table without a test row here changes the count and fails.
        QCOMPARE(kParamFieldCount, 57 + 4);
    }

    // Each payload is the sub-code, an axis byte when the field has one, then the value. "angle P
    // roll 1.5" is 06, axis 00, then 0000C03F, which is the float 1.5 (0x3FC00000) in
    // little-endian order. One-byte fields carry the value itself, as in 0x3C for 60.
    void workedEdits_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("payload");
        // QByteArray::fromHex skips characters that are not hex digits, so the space in this
        // string does not change the expected bytes.
        QTest::newRow("angle P roll 1.5") << "doubleSpinBox_pid_angle_p_rol" << 1.5 << hex("060000 00C03F");
        QTest::newRow("deadband pitch 5") << "spinBox_deadband_pit" << 5.0 << hex("2A010000A040");
        QTest::newRow("follow speed 60") << "spinBox_follow_speed" << 60.0 << hex("0D3C");
        QTest::newRow("inception 90") << "doubleSpinBox_inception_speed" << 90.0 << hex("39020000B442");
        QTest::newRow("power yaw 100") << "spinBox_power_yaw" << 100.0 << hex("0B0264");
        QTest::newRow("motion enable roll on") << "checkBox_motion_enable_rol" << 1.0 << hex("330001");
        QTest::newRow("follow enable yaw off") << "checkBox_follow_enable_yaw" << 0.0 << hex("0C0200");
        QTest::newRow("Cp K 0.5") << "doubleSpinBox_ahrs_cp_k" << 0.5 << hex("120000003F");
        QTest::newRow("ctrl speed 100") << "spinBox_ctrl_speed" << 100.0 << hex("0F64");
    }
    void workedEdits()
    {
        QFETCH(QString, control);
        QFETCH(double, value);
        QFETCH(QByteArray, payload);
        const ParamField *f = row(qPrintable(control));
        QVERIFY(f);
        QCOMPARE(encodeEdit(*f, value).toHex(), payload.toHex());
    }

    // storeEdit writes the edited value into the block at the field's own offset, with the axis
    // already folded into it. For example, deadband_yaw lands at 120 + 2*4 = 128 and
    // manual_pos_enable_pit lands at 188 + 1 = 189.
    void editsUpdateTheMirror()
    {
        ParamBlock b;
        storeEdit(b, *row("doubleSpinBox_inception_speed"), 90.0);
        QCOMPARE(b.real(144), 90.0f);
        storeEdit(b, *row("spinBox_deadband_yaw"), 7.0);
        QCOMPARE(b.real(128), 7.0f);
        storeEdit(b, *row("checkBox_manual_pos_enable_pit"), 1.0);
        QCOMPARE(int(b.bytes[189]), 1);
        storeEdit(b, *row("spinBox_power_rol"), 55.0);
        QCOMPARE(int(b.bytes[112]), 55);
        // A speed box leaves the smoothing it is derived from alone.
        b.setReal(140, 0.0002f);
        storeEdit(b, *row("spinBox_follow_speed"), 60.0);
        QCOMPARE(b.real(140), 0.0002f);
    }

    // The rows show that a whole-number box cuts the stored real toward zero instead of rounding
    // it: 4.9 shows as 4 and -2.7 as -2. A speed derived from a smoothing is cut the same way, so
    // a float landing just under a whole result, as in the 0.0001 row, shows one less than the
    // whole number.
    void shownValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("offset");
        QTest::addColumn<float>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("deadband 4.9 truncated") << "spinBox_deadband_rol" << 120 << 4.9f << 4.0;
        QTest::newRow("deadband -2.7 toward zero") << "spinBox_deadband_pit" << 124 << -2.7f << -2.0;
        QTest::newRow("follow speed from 0.0004") << "spinBox_follow_speed" << 140 << 0.0004f << 99.0;
        QTest::newRow("follow speed from 0.00025") << "spinBox_follow_speed" << 140 << 0.00025f << 62.0;
        QTest::newRow("ctrl speed from 0.0002") << "spinBox_ctrl_speed" << 164 << 0.0002f << 99.0;
        QTest::newRow("ctrl speed from 0.0001, just below 50") << "spinBox_ctrl_speed" << 164 << 0.0001f << 49.0;
        // Garbage stays garbage: the box shows no value for it (and never
        // writes one back) instead of a made-up 0.
        QTest::newRow("deadband not a number") << "spinBox_deadband_yaw" << 128 << std::numeric_limits<float>::quiet_NaN()
                                               << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("speed from infinity") << "spinBox_ctrl_speed" << 164 << std::numeric_limits<float>::infinity()
                                             << std::numeric_limits<double>::infinity();
        // A derived speed too large for an int is expected to show the fixed cap of 1e9.
        QTest::newRow("speed beyond an int") << "spinBox_ctrl_speed" << 164 << 1e30f << 1e9;
    }
    // The NaN row is checked with isnan, because NaN never equals itself under ==.
    void shownValues()
    {
        QFETCH(QString, control);
        QFETCH(int, offset);
        QFETCH(float, stored);
        QFETCH(double, shown);
        const double value = controlValue(blockWithReal(offset, stored), *row(qPrintable(control)));
        if (std::isnan(shown))
            QVERIFY(std::isnan(value));
        else
            QCOMPARE(value, shown);
    }

    // The stored byte 2 must read as 0.0, unchecked, while the byte 1 next to it reads as 1.0. So
    // any value other than 1 does not count as enabled here.
    void enableByteTwoShowsUnchecked()
    {
        ParamBlock b;
        b.bytes[116] = 2;
        b.bytes[117] = 1;
        QCOMPARE(controlValue(b, *row("checkBox_follow_enable_rol")), 0.0);
        QCOMPARE(controlValue(b, *row("checkBox_follow_enable_pit")), 1.0);
    }

    // accept must take exactly 204 or 189 bytes. Both the 203-byte and the 205-byte reports are
    // rejected, and bytes[0] shows that a rejected report leaves the block unchanged. The 189-byte
    // form fills offsets 0 to 188 only.
    void blockReportLengths()
    {
        ParamBlock b;
        b.bytes[200] = 0x77;
        QByteArray full(204, '\x01');
        QVERIFY(!b.accept(full.left(203)));
        QVERIFY(!b.accept(full + 'x'));
        QCOMPARE(int(b.bytes[0]), 0);
        // The short form leaves the manual-position fields beyond it alone.
        QVERIFY(b.accept(QByteArray(189, '\x02')));
        QCOMPARE(int(b.bytes[188]), 2);
        QCOMPARE(int(b.bytes[189]), 0);
        QCOMPARE(int(b.bytes[200]), 0x77);
        QVERIFY(b.accept(full));
        QCOMPARE(int(b.bytes[203]), 1);
    }

    // barValue clamps to plus or minus range and then cuts toward zero, so -600 in a range of 500
    // gives -500 and -0.7 gives 0. barValueText prints the clamped value with two decimals. NaN
    // shows as 0 and "0.00", and infinity is clamped to the range.
    void barsOfTheMonitor_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("text");
        QTest::newRow("mechanical 12.345") << 12.345f << 180 << 12 << "12.35";
        QTest::newRow("mechanical 90") << 90.0f << 180 << 90 << "90.00";
        QTest::newRow("torque 40000") << 40000.0f << 32767 << 32767 << "32767.00";
        QTest::newRow("joystick -600") << -600.0f << 500 << -500 << "-500.00";
        QTest::newRow("joystick -0.7 toward zero") << -0.7f << 500 << 0 << "-0.70";
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 180 << 0 << "0.00";
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 500 << 500 << "500.00";
    }
    void barsOfTheMonitor()
    {
        QFETCH(float, value);
        QFETCH(int, range);
        QFETCH(int, bar);
        QFETCH(QString, text);
        QCOMPARE(barValue(value, range), bar);
        QCOMPARE(barValueText(value, range), text);
    }

    void barRows()
    {
        // Row captions, y and range of the nine bars; values pitch, roll, yaw
        // at offsets 76, 72, 80 / 88, 84, 92 / 100, 96, 104 of the live record.
        const struct { const char *caption; int y; int range; int offset; } expected[9] = {
            {"Mec Pit:", 320, 180, 76}, {"Mec Rol:", 350, 180, 72}, {"Mec Yaw:", 380, 180, 80},
            {"Torque Pit:", 420, 32767, 88}, {"Torque Rol:", 450, 32767, 84}, {"Torque Yaw:", 480, 32767, 92},
            {"Joy Pit:", 520, 500, 100}, {"Joy Rol:", 550, 500, 96}, {"Joy Yaw:", 580, 500, 104},
        };
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(QString::fromLatin1(kBarRows[i].caption), QString::fromLatin1(expected[i].caption));
            QCOMPARE(kBarRows[i].y, expected[i].y);
            QCOMPARE(kBarRows[i].range, expected[i].range);
            QCOMPARE(kBarRows[i].offset, expected[i].offset);
        }
    }

    // Four bands of the monitor record are checked: offsets 12 to 56 clamp to 10, 60 to 80 to 180,
    // 84 to 92 to 32767, and 96 to 104 to 500. The bar offsets in barRows fall inside the band
    // whose limit matches their range.
    void monitorClampRanges()
    {
        MonitorBlock m;
        for (int offset = 12; offset <= 104; offset += 4)
            m.setReal(offset, 1.0e6f);
        m.setReal(8, 1.0e6f);  // the temperature is not clamped
        m.clamp();
        for (int offset = 12; offset < 60; offset += 4)
            QCOMPARE(m.real(offset), 10.0f);
        for (int offset = 60; offset < 84; offset += 4)
            QCOMPARE(m.real(offset), 180.0f);
        for (int offset = 84; offset < 96; offset += 4)
            QCOMPARE(m.real(offset), 32767.0f);
        for (int offset = 96; offset <= 104; offset += 4)
            QCOMPARE(m.real(offset), 500.0f);
        QCOMPARE(m.real(8), 1.0e6f);
    }

    void orbShowsInceptionInsteadOfMinimumCoefficients_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("orb");
        QTest::newRow("Fern2") << 0x12 << false;
        QTest::newRow("Zen") << 0x21 << false;
        QTest::newRow("Orb") << 0x51 << true;
        QTest::newRow("OrbSpan") << 0x81 << true;
    }
    // Only the rows named Orb and OrbSpan show the inception box in place of the three
    // min-coefficient boxes. The filter box applies to every type in the table.
    void orbShowsInceptionInsteadOfMinimumCoefficients()
    {
        QFETCH(int, type);
        QFETCH(bool, orb);
        QCOMPARE(appliesTo(*row("doubleSpinBox_inception_speed"), quint8(type)), orb);
        for (const char *c : {"doubleSpinBox_min_coeff_rol", "doubleSpinBox_min_coeff_pit", "doubleSpinBox_min_coeff_yaw"})
            QCOMPARE(appliesTo(*row(c), quint8(type)), !orb);
        QVERIFY(appliesTo(*row("doubleSpinBox_filter_rol"), quint8(type)));
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because this Q_OBJECT class is declared
// inside the .cpp file.
QTEST_MAIN(TestAutoturnTable)
#include "tst_autoturntable.moc"
