// The live data and the information tab of the second-generation console:
// values clamped for display and in the mirror, the nine bars as drawn on the
// window, the status bits, and the information report.

#include "autoturnrig.h"

namespace {
// Builds one live-data report: a 112-byte record with each float written little-endian at its byte
// offset and the status byte at 108, behind the 0x1E code byte, so 113 bytes in all. Offsets not
// listed stay zero.
QByteArray monitorRecord(std::initializer_list<std::pair<int, float>> reals, quint8 status)
{
    QByteArray r(112, '\0');
    for (const auto &[offset, v] : reals)
        qToLittleEndian(v, r.data() + offset);
    r[108] = char(status);
    return hexBytes("1E") + r;
}

// The bar fill colour; pixels are compared against it exactly.
const QColor kFill(120, 150, 200);
} // namespace

class TestAutoturnMonitor : public QObject
{
    Q_OBJECT
private slots:
    // One record carries values beyond each display range. The temperature 36.54 shows one
    // decimal, "36.5". The accelerometer 1.2345 shows three decimals, "1.235", while -12 and 99
    // are held to -10 and 10. The Euler roll 200 is held to 180.
    void valuesClampedAndBarsDrawn()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        rig.report(monitorRecord({{8, 36.54f},
                                  {12, 1.2345f}, {16, -12.0f}, {20, 99.0f},   // accelerometer
                                  {60, 200.0f},                               // Euler roll
                                  {76, 90.0f},                                // mechanical pitch
                                  {88, 40000.0f},                             // torque pitch
                                  {100, -600.0f},                             // joystick pitch
                                  {96, std::numeric_limits<float>::quiet_NaN()}},
                                 0x00));
        // The report is handled asynchronously, so the first label is polled for up to two seconds
        // before the others are read directly.
        QTRY_COMPARE_WITH_TIMEOUT(rig.get<QLabel>("label_imu_temp")->text(), QStringLiteral("36.5"), 2000);
        QCOMPARE(rig.get<QLabel>("label_monitor_acc_rol")->text(), QStringLiteral("1.235"));
        QCOMPARE(rig.get<QLabel>("label_monitor_acc_pit")->text(), QStringLiteral("-10.000"));
        QCOMPARE(rig.get<QLabel>("label_monitor_acc_yaw")->text(), QStringLiteral("10.000"));
        QCOMPARE(rig.get<QLabel>("label_monitor_euler_rol")->text(), QStringLiteral("180.000"));
        // Gyro yaw was never written, so its zero bytes read 0.000.
        QCOMPARE(rig.get<QLabel>("label_monitor_gyro_yaw")->text(), QStringLiteral("0.000"));
        // Clamped in the mirror too.
        const gen2::MonitorBlock &m = rig.window->autoturnMonitor();
        // The stored block is clamped as well: torque 40000 becomes 32767, joystick -600 becomes
        // -500, and the not-a-number at 96 becomes 0.
        QCOMPARE(m.real(88), 32767.0f);
        QCOMPARE(m.real(100), -500.0f);
        QCOMPARE(m.real(20), 10.0f);
        QCOMPARE(m.real(96), 0.0f);

        // The whole window is rendered to an image so the bars can be checked pixel by pixel.
        const QImage img = rig.window->grab().toImage();
        auto fill = [&img](int x, int y) { return img.pixelColor(x, y) == kFill; };
        // Mechanical pitch 90 of 180: 50 pixels right of x = 780, row y = 320.
        QVERIFY(fill(781, 320) && fill(829, 320));  // the centre tick stands at 780
        // 830 is the last filled column, so 831 is empty, and nothing lies left of the centre
        // tick.
        QVERIFY(!fill(831, 320) && !fill(778, 320));
        // Torque pitch clamped: the full 100 pixels to the right, y = 420.
        QVERIFY(fill(879, 420) && !fill(779, 420));
        // Joystick pitch -600: the full bar to the left, y = 520.
        QVERIFY(fill(680, 520) && !fill(781, 520));
        // Roll joystick (not a number) and yaw mechanical (0): empty bars.
        QVERIFY(!fill(781, 550) && !fill(778, 550));
        // Mechanical yaw, offset 80, was left at zero, so its row at y = 380 has no fill.
        QVERIFY(!fill(781, 380) && !fill(778, 380));
    }

    // Status 0x0B sets bits 0, 1 and 3 and clears bit 2; 0x04 is the reverse. Each box therefore
    // flips between the two records, and the gyro calibration button comes back under 0x04.
    void statusBits()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *sensor = rig.get<QCheckBox>("checkBox_mpu6050_ok");
        auto *acc = rig.get<QCheckBox>("checkBox_acc_calied");
        auto *gyro = rig.get<QCheckBox>("checkBox_gyro_calied");
        auto *motor = rig.get<QCheckBox>("checkBox_motor");
        auto *motor2 = rig.get<QCheckBox>("checkBox_motor_2");
        // Taken before the reports, so the final count shows that reflecting the status sent
        // nothing.
        const int sent = rig.commands().size();
        rig.report(monitorRecord({}, 0x0B));
        QTRY_VERIFY_WITH_TIMEOUT(sensor->isChecked(), 1500);
        QVERIFY(acc->isChecked());
        QVERIFY(!gyro->isChecked());
        QVERIFY(motor->isChecked() && motor2->isChecked());
        QVERIFY(!rig.get<QWidget>("pushButton_calibra_gyro1")->isEnabled());
        QVERIFY(!rig.get<QWidget>("pushButton_calibra_acc1")->isEnabled());
        rig.report(monitorRecord({}, 0x04));
        QTRY_VERIFY_WITH_TIMEOUT(gyro->isChecked(), 1500);
        QVERIFY(!sensor->isChecked() && !acc->isChecked());
        QVERIFY(!motor->isChecked() && !motor2->isChecked());
        QVERIFY(rig.get<QWidget>("pushButton_calibra_gyro1")->isEnabled());
        // Shown, not sent.
        QCOMPARE(rig.commands().size(), sent);
    }

    void shortMonitorRecordIgnored()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        QByteArray r = monitorRecord({{12, 5.0f}}, 0x01);
        // Dropping the last byte leaves the code byte plus 111 bytes, one short of a record.
        rig.report(r.left(112));
        // Nothing observable changes, so the test waits a fixed time instead of polling.
        runFor(700);
        QCOMPARE(rig.get<QLabel>("label_monitor_acc_rol")->text(), QStringLiteral("0.000"));
        // The worker keeps no leftover bytes from the short record.
        QVERIFY(rig.window->worker()->rxPayload().isEmpty());
    }

    // Bytes 0, 2 and 4 give the camera index, boot delay and battery percentage. Bytes 6 to 9 hold
    // the firmware number, 1002003, which shows as 1.2.3 (1×1000000 + 2×1000 + 3). The model label
    // follows the rig's type 0x21.
    void informationReport()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        QByteArray info(14, '\0');
        info[0] = 4;      // BMD
        info[2] = 42;     // boot delay
        info[4] = char(88);
        qToLittleEndian(quint32(1002003), info.data() + 6);
        rig.report(hexBytes("20") + info);
        QTRY_COMPARE_WITH_TIMEOUT(rig.get<QLabel>("label_firmware_version")->text(), QStringLiteral("1.2.3"), 2000);
        QCOMPARE(rig.get<QLabel>("label_battery_scale")->text(), QStringLiteral("88%"));
        QCOMPARE(rig.get<QComboBox>("comboBox_camera")->currentText(), QStringLiteral("BMD"));
        QCOMPARE(rig.get<QComboBox>("comboBox_boot_delay")->currentText(), QStringLiteral("42s"));
        QCOMPARE(rig.get<QLabel>("label_kivo_type")->text(), QStringLiteral("KIVO Zen"));
        runFor(200);
        // Filling the camera and boot-delay boxes from the report must not send them back as 0x22
        // or 0x23 commands.
        for (const QByteArray &c : rig.commands())
            QVERIFY2(quint8(c.at(0)) != 0x22 && quint8(c.at(0)) != 0x23, c.toHex().constData());
        // A report of another length changes nothing.
        rig.report(hexBytes("20") + info.left(13));
        runFor(200);
        // A 13-byte report is ignored, so the battery label keeps its earlier value.
        QCOMPARE(rig.get<QLabel>("label_battery_scale")->text(), QStringLiteral("88%"));
    }

    // An Orb rig that streams live data once it is asked to. The check box starts on because
    // opening turns the stream on.
    void liveDataSwitchOnOrb()
    {
        AutoturnRig rig(0x51, false, 20);
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.monitorOn(), 2000);
        auto *box = rig.get<QCheckBox>("checkBox_monitor");
        QVERIFY(box->isVisible() && box->isChecked());
        clickIndicator(box);
        // Unchecking sends 1F00 and the device stops streaming; checking it again restarts the
        // stream.
        QVERIFY(rig.waitCommand(hexBytes("1F00")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.device.monitorOn(), 2000);
        clickIndicator(box);
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.monitorOn(), 2000);
        // Streamed values reach the labels.
        QTRY_VERIFY_WITH_TIMEOUT(rig.get<QLabel>("label_monitor_acc_yaw")->text() == QStringLiteral("9.810"), 2000);
    }
};

// The tests grab and click real widgets, so they run under a full application.
QTEST_MAIN(TestAutoturnMonitor)
#include "tst_autoturnmonitor.moc"
