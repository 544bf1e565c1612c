// The second-generation console against the simulated gimbal: opening, the
// controls filled per model, live edits on the wire, the buttons of every
// page, the model layouts, the selectors and the closing requests.

#include "autoturnrig.h"
#include "autoturnsession.h"
#include "combopick.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include "modalanswer.h"

#include "connectserial.h"
#include "controlvalue.h"
#include "linkstate.h"
#include "linkwatch.h"
#include "startwindow.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QSignalSpy>

#include <limits>

namespace {
float mirrorReal(const AutoturnWindow &w, int offset)
{
    return qFromLittleEndian<float>(w.autoturnParams().bytes + offset);
}

// A device behind a port name that stays when the device is unplugged and
// another one is plugged in (a symbolic link to the simulator's terminal).
struct SwapRig {
    QTemporaryDir dir;
    QString port = dir.filePath(QStringLiteral("ttyKIVO2"));
    std::unique_ptr<sim::DeviceSim> device;

    bool plugIn(const sim::SimConfig &cfg)
    {
        device = std::make_unique<sim::DeviceSim>(cfg);
        return device->start() && device->makeLink(port);
    }
};
} // namespace

class TestAutoturnWindow : public QObject
{
    Q_OBJECT
private slots:
    void openingRequestsFollowTheSlotWalk()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open(false));
        runFor(700);
        QVERIFY(rig.commands().isEmpty());  // the console waits a second first
        QVERIFY(rig.waitFilled());
        // Queued as console attached, live data on, read all; served in
        // sub-code order.
        const QList<QByteArray> cmds = rig.commands();
        QVERIFY(cmds.size() >= 3);
        QCOMPARE(cmds.mid(0, 3), (QList<QByteArray>{hexBytes("15"), hexBytes("1F01"), hexBytes("2101")}));
        // Filling the controls sent nothing back.
        runFor(300);
        QCOMPARE(rig.commands().size(), 3);
    }

    void blockFillsTheControlsPerModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Fern2 (short block)") << 0x12;
        QTest::newRow("Zen") << 0x21;
        QTest::newRow("Orb") << 0x51;
    }
    void blockFillsTheControlsPerModel()
    {
        QFETCH(int, type);
        AutoturnRig rig{quint8(type)};
        QVERIFY(rig.open());
        // Values of the simulated device's factory block.
        QCOMPARE(rig.get<QSpinBox>("spinBox_power_pit")->value(), 55);
        QCOMPARE(rig.get<QSpinBox>("spinBox_deadband_yaw")->value(), 8);
        QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_pid_speed_p_rol")->value(), 3200.0);
        QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_pid_angle_p_yaw")->value(), 1.75);
        QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_ahrs_cp_k")->value(), 0.125);
        QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_follow_smooth_pit")->value(), 0.0003);
        QCOMPARE(rig.get<QSpinBox>("spinBox_follow_speed")->value(), 99);  // 0.0004 stored
        QCOMPARE(rig.get<QSpinBox>("spinBox_ctrl_speed")->value(), 59);    // 0.00012 stored
        QVERIFY(!rig.get<QCheckBox>("checkBox_follow_enable_rol")->isChecked());
        QVERIFY(rig.get<QCheckBox>("checkBox_follow_enable_yaw")->isChecked());
        QVERIFY(rig.get<QCheckBox>("checkBox_manual_pos_enable_rol")->isChecked() == false);
        const bool orb = type == 0x51;
        if (orb) {
            QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_inception_speed")->value(), 45.0);
            QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_min_coeff_rol")->value(), 0.0);  // hidden, untouched
        } else {
            QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_min_coeff_rol")->value(), 0.2);
            QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_inception_speed")->value(), 0.0);
        }
        // The short block ends after the roll manual-position switch.
        const bool shortBlock = type == 0x12;
        QCOMPARE(rig.get<QCheckBox>("checkBox_manual_pos_enable_pit")->isChecked(), !shortBlock);
        QCOMPARE(rig.get<QDoubleSpinBox>("doubleSpinBox_manual_pos_sens_yaw")->value(), shortBlock ? 1.0 : 7.5);
    }

    // A real the box cannot show (not a number, infinite, outside the box's
    // range) is shown as a dash, and passing through the box leaves the
    // device's value alone; it would otherwise write the box's nearest value.
    void valueTheBoxCannotShow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("offset");
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("control");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("NaN Cp K") << 0x21 << 168 << nan << "doubleSpinBox_ahrs_cp_k";
        QTest::newRow("+inf speed P") << 0x21 << 4 << inf << "doubleSpinBox_pid_speed_p_rol";
        QTest::newRow("-inf speed P") << 0x21 << 8 << -inf << "doubleSpinBox_pid_speed_p_pit";
        QTest::newRow("NaN smoothing (and the speed it drives)") << 0x21 << 140 << nan << "spinBox_follow_speed";
        QTest::newRow("an Orb's inception speed as Min Coeff") << 0x21 << 144 << 45.0f << "doubleSpinBox_min_coeff_rol";
    }
    void valueTheBoxCannotShow()
    {
        QFETCH(int, type);
        QFETCH(int, offset);
        QFETCH(float, stored);
        QFETCH(QString, control);
        AutoturnRig rig{quint8(type)};
        QByteArray block = rig.device.paramBlock();
        block.replace(offset, 4, floatBytes(stored));
        rig.device.setParamBlock(block);
        QVERIFY(rig.open());
        auto *box = rig.get<QAbstractSpinBox>(qPrintable(control));
        QVERIFY(kivo::showsNoValue(box));
        QCOMPARE(box->text(), QStringLiteral("\u2014"));
        const int before = rig.commands().size();
        rig.showPageOf(box);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Tab);
        runFor(300);
        if (rig.commands().size() != before)
            qWarning() << rig.commands();
        QCOMPARE(rig.commands().size(), before);
        QCOMPARE(rig.device.paramBlock().mid(offset, 4), floatBytes(stored));
        // A value the user enters goes out as any edit.
        rig.typeInto(box, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.commands().size() > before, 2000);
        QVERIFY(!kivo::showsNoValue(box));
        QCOMPARE(box->text().isEmpty(), false);
        QVERIFY(box->text() != QStringLiteral("\u2014"));
    }

    // A whole-number box showing a real cut to a whole number (a deadband
    // with a fraction, a speed derived from its smoothing, as the factory
    // block holds them) writes nothing when the user passes through it: it
    // would replace the device's value with the cut one. A whole deadband
    // goes out as it always did, and so does a value the user steps to.
    void wholeNumberCutFromARealIsNotWrittenBack_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("offset");  // -1: the factory block's own value
        QTest::addColumn<float>("stored");
        QTest::addColumn<int>("sub");
        QTest::addColumn<bool>("passingSends");
        QTest::newRow("follow speed from 0.0004") << "spinBox_follow_speed" << -1 << 0.0f << 0x0D << false;
        QTest::newRow("ctrl speed from 0.00012") << "spinBox_ctrl_speed" << -1 << 0.0f << 0x0F << false;
        QTest::newRow("deadband 4.9") << "spinBox_deadband_rol" << 120 << 4.9f << 0x2A << false;
        QTest::newRow("deadband 5") << "spinBox_deadband_rol" << 120 << 5.0f << 0x2A << true;
    }
    void wholeNumberCutFromARealIsNotWrittenBack()
    {
        QFETCH(QString, control);
        QFETCH(int, offset);
        QFETCH(float, stored);
        QFETCH(int, sub);
        QFETCH(bool, passingSends);
        AutoturnRig rig{0x21};
        if (offset >= 0) {
            QByteArray block = rig.device.paramBlock();
            block.replace(offset, 4, floatBytes(stored));
            rig.device.setParamBlock(block);
        }
        QVERIFY(rig.open());
        const QByteArray before = rig.device.paramBlock();
        auto *box = rig.get<QSpinBox>(qPrintable(control));
        QVERIFY(!kivo::showsNoValue(box));
        const auto edits = [&] {
            int n = 0;
            for (const QByteArray &c : rig.commands())
                n += !c.isEmpty() && quint8(c.at(0)) == sub ? 1 : 0;
            return n;
        };
        rig.showPageOf(box);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Tab);
        runFor(300);
        QCOMPARE(edits() > 0, passingSends);
        if (passingSends)
            return;
        QCOMPARE(rig.device.paramBlock(), before);
        QVERIFY(!rig.window->session()->hasUnsavedChanges());
        // Stepping the box is a value the user chose.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(edits() > 0, 2000);
    }

    void liveEditsOnTheWire_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("angle P roll") << 0x21 << "doubleSpinBox_pid_angle_p_rol" << "1.5" << hexBytes("06000000C03F");
        QTest::newRow("deadband pitch") << 0x21 << "spinBox_deadband_pit" << "5" << hexBytes("2A010000A040");
        QTest::newRow("power yaw") << 0x12 << "spinBox_power_yaw" << "100" << hexBytes("0B0264");
        QTest::newRow("Cp K") << 0x21 << "doubleSpinBox_ahrs_cp_k" << "0.5" << hexBytes("120000003F");
        QTest::newRow("inception on Orb") << 0x51 << "doubleSpinBox_inception_speed" << "90" << hexBytes("39020000B442");
        QTest::newRow("speed PID D yaw") << 0x12 << "doubleSpinBox_pid_speed_d_yaw" << "1" << hexBytes("03020000803F");
    }
    void liveEditsOnTheWire()
    {
        QFETCH(int, type);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QByteArray, payload);
        AutoturnRig rig{quint8(type)};
        QVERIFY(rig.open());
        rig.typeInto(rig.get<QAbstractSpinBox>(qPrintable(control)), typed);
        QVERIFY(rig.waitCommand(payload));
        // The device took it, and the console's mirror holds the same bytes.
        runFor(100);
        const QByteArray block = rig.device.paramBlock();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rig.window->autoturnParams().bytes), block.size()), block);
    }

    void speedBoxLeavesTheMirrorToTheDevice()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        const float before = mirrorReal(*rig.window, 140);
        rig.typeInto(rig.get<QSpinBox>("spinBox_follow_speed"), QStringLiteral("60"));
        QVERIFY(rig.waitCommand(hexBytes("0D3C")));
        QCOMPARE(mirrorReal(*rig.window, 140), before);
        // The next block shows the smoothing the device derived.
        QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all_2"), Qt::LeftButton);
        QVERIFY(rig.waitFilled());
        QCOMPARE(mirrorReal(*rig.window, 140), 60.0f / 100.0f / 2500.0f);
        QCOMPARE(rig.get<QSpinBox>("spinBox_follow_speed")->value(), 60);
    }

    void checkBoxEditsAndQuickEditsOfOneGroup()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *motion = rig.get<QCheckBox>("checkBox_motion_enable_pit");
        rig.showPageOf(motion);
        clickIndicator(motion);
        QVERIFY(rig.waitCommand(hexBytes("330101")));
        // Two axes of one group in quick succession share a sub-code: the
        // second waits for the first to be answered and then goes out too.
        rig.typeInto(rig.get<QSpinBox>("spinBox_power_rol"), QStringLiteral("11"));
        rig.typeInto(rig.get<QSpinBox>("spinBox_power_pit"), QStringLiteral("22"));
        QVERIFY(rig.waitCommand(hexBytes("0B000B")));
        QVERIFY(rig.waitCommand(hexBytes("0B0116")));
        runFor(100);
        QCOMPARE(int(quint8(rig.device.paramBlock().at(112))), 11);
        QCOMPARE(int(quint8(rig.device.paramBlock().at(113))), 22);
    }

    void motorTwins()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *motor = rig.get<QCheckBox>("checkBox_motor");
        auto *motor2 = rig.get<QCheckBox>("checkBox_motor_2");
        motor->setChecked(true);
        motor2->setChecked(true);
        rig.showPageOf(motor2);
        clickIndicator(motor2);
        QVERIFY(!motor2->isChecked());
        QVERIFY(!motor->isChecked());
        QVERIFY(rig.waitCommand(hexBytes("1400")));
        runFor(50);
    }

    void buttonsOfEveryPage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("payload");
        for (const char *suffix : {"", "_2", "_3"}) {
            QTest::newRow(qPrintable(QStringLiteral("default%1").arg(QLatin1String(suffix))))
                << QStringLiteral("pushButton_default%1").arg(QLatin1String(suffix)) << hexBytes("18");
            QTest::newRow(qPrintable(QStringLiteral("save%1").arg(QLatin1String(suffix))))
                << QStringLiteral("pushButton_save%1").arg(QLatin1String(suffix)) << hexBytes("19");
            QTest::newRow(qPrintable(QStringLiteral("read all%1").arg(QLatin1String(suffix))))
                << QStringLiteral("pushButton_read_all%1").arg(QLatin1String(suffix)) << hexBytes("15");
        }
        QTest::newRow("autoturn") << "pushButton_autoturn" << hexBytes("1B");
    }
    void buttonsOfEveryPage()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, payload);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        const int before = rig.count(payload);
        auto *b = rig.get<QPushButton>(qPrintable(button));
        rig.showPageOf(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.count(payload), before + 1, 2000);
    }

    // Factory Reset wipes every tuned value: it goes out only when the user
    // confirms, and the box's default (Enter, Escape) keeps the gimbal as it is.
    void factoryResetAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("sent");
        QTest::newRow("OK") << int(QMessageBox::Ok) << 1;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 0;
        QTest::newRow("the box's default") << int(QMessageBox::NoButton) << 0;
    }
    void factoryResetAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, sent);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *reset = rig.get<QPushButton>("pushButton_reset");
        rig.showPageOf(reset);
        ModalAnswerer answers;
        if (answer != QMessageBox::NoButton)
            answers.answer(QMessageBox::StandardButton(answer));
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("Factory Reset"));
        runFor(300);
        QCOMPARE(rig.count(hexBytes("35")), sent);
    }

    // Whenever the window closes, the device ends detached with its live data
    // off: also when the close comes before the console's one-second wait
    // ran out (the port never opened: nothing at all is sent), within its
    // last 200 ms (the wait runs out during the closing grace), or while the
    // opening requests still wait for their answers.
    void closingDetachesWhateverTheMoment_data()
    {
        QTest::addColumn<int>("closeAtMs");  // after the window opened; -1 once filled, -2 right after 21 01
        QTest::newRow("before the opening wait") << 500;
        QTest::newRow("in the opening wait's last 200 ms") << 900;
        QTest::newRow("right after the opening requests") << -2;
        QTest::newRow("once the block is shown") << -1;
    }
    void closingDetachesWhateverTheMoment()
    {
        QFETCH(int, closeAtMs);
        AutoturnRig rig(0x21, false, 20);
        QElapsedTimer sinceOpened;
        sinceOpened.start();
        QVERIFY(rig.open(false));
        if (closeAtMs >= 0) {
            runFor(int(qMax<qint64>(0, closeAtMs - sinceOpened.elapsed())));
        } else if (closeAtMs == -2) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.commands().contains(hexBytes("2101")), 3000);
        } else {
            QVERIFY(rig.waitFilled());
            QTRY_VERIFY_WITH_TIMEOUT(rig.device.monitorOn(), 2000);
        }
        rig.window->close();
        QVERIFY(rig.window->isHidden());
        runFor(1200);  // anything still queued would go out now
        const auto last = [&rig](char sub) {
            QByteArray out;
            for (const QByteArray &c : rig.commands())
                if (c.size() == 2 && c.at(0) == sub)
                    out = c;
            return out;
        };
        if (closeAtMs == 500) {
            QCOMPARE(rig.commands(), QList<QByteArray>());  // the port never opened
        } else {
            // Whatever went out, the last word to each switch is "off" (no
            // word at all when the port did not open in time).
            QVERIFY(last(0x21).isEmpty() || last(0x21) == hexBytes("2100"));
            QVERIFY(last(0x1F).isEmpty() || last(0x1F) == hexBytes("1F00"));
            QCOMPARE(last(0x21).isEmpty(), last(0x1F).isEmpty());
            if (closeAtMs < 0)
                QVERIFY(!last(0x21).isEmpty());
        }
        QVERIFY(!rig.device.monitorOn());
    }

    void defaultAndSaveReachTheDevice()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        rig.typeInto(rig.get<QSpinBox>("spinBox_power_yaw"), QStringLiteral("9"));
        QVERIFY(rig.waitCommand(hexBytes("0B0209")));
        QTest::mouseClick(rig.get<QPushButton>("pushButton_save"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(quint8(rig.device.nvBlock().at(114))), 9, 2000);
        // Default: the device restores and reports its block, which the
        // console shows.
        QTest::mouseClick(rig.get<QPushButton>("pushButton_default"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.get<QSpinBox>("spinBox_power_yaw")->value(), 70, 2000);
    }

    void layoutsPerModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Fern2") << 0x12 << "KIVO Fern2";
        QTest::newRow("Zen") << 0x21 << "KIVO Zen";
        QTest::newRow("Orb") << 0x51 << "KIVO Orb";
    }
    void layoutsPerModel()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        AutoturnRig rig{quint8(type)};
        QVERIFY(rig.open(false));
        const bool orb = type == 0x51;
        QCOMPARE(rig.get<QLabel>("label_kivo_type")->text(), caption);
        auto hidden = [&rig](const char *name) { return rig.get<QWidget>(name)->isHidden(); };
        QCOMPARE(hidden("checkBox_monitor"), !orb);
        QCOMPARE(hidden("groupBox_inception"), !orb);
        QCOMPARE(hidden("pushButton_advance_option"), !orb);
        QCOMPARE(hidden("groupBox_filter"), orb);
        QCOMPARE(hidden("doubleSpinBox_min_coeff_yaw"), orb);
        QCOMPARE(hidden("label_16"), orb);
        QCOMPARE(hidden("doubleSpinBox_ctrl_smooth_rol"), orb);
        QCOMPARE(hidden("label_26"), orb);
        QCOMPARE(hidden("groupBox_hxahedral_cal"), orb);
        QVERIFY(hidden("groupBox_mec_elec_calibration"));
        QVERIFY(!rig.get<QWidget>("checkBox_acc_calied")->isEnabled());
        QCOMPARE(rig.get<QWidget>("comboBox_boot_delay")->isEnabled(), !orb);
        QCOMPARE(rig.get<QComboBox>("comboBox_boot_delay")->count(), 100);
        QCOMPARE(rig.get<QComboBox>("comboBox_boot_delay")->itemText(99), QStringLiteral("99s"));
        QCOMPARE(rig.get<QComboBox>("comboBox_profile")->count(), 4);
        QCOMPARE(rig.get<QComboBox>("comboBox_camera")->itemText(5), QStringLiteral("NIKON"));
        if (orb) {
            QCOMPARE(rig.get<QWidget>("groupBox_extern_ctrl")->width(), 160);
            QCOMPARE(rig.get<QWidget>("layoutWidget5")->width(), 145);
            // Moved left into the place of the hidden filter group, clear of
            // the widened Follow and Motion groups.
            QCOMPARE(rig.get<QWidget>("groupBox_inception")->pos(),
                     rig.get<QWidget>("groupBox_filter")->pos() - QPoint(30, 0));
        }
    }

    void advanceOption_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }
    void advanceOption()
    {
        QFETCH(bool, confirm);
        AutoturnRig rig(0x51);
        QVERIFY(rig.open());
        auto *button = rig.get<QPushButton>("pushButton_advance_option");
        rig.showPageOf(button);
        const int sent = rig.commands().size();
        ModalAnswerer answers;
        answers.answer(confirm ? QMessageBox::Ok : QMessageBox::Cancel);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).title, QStringLiteral("Calibration"));
        QVERIFY(answers.seen.at(0).text.startsWith(QStringLiteral("This function is used to repair faulty machines.\n")));
        QCOMPARE(button->isHidden(), confirm);
        QCOMPARE(rig.get<QWidget>("groupBox_hxahedral_cal")->isHidden(), !confirm);
        runFor(100);
        QCOMPARE(rig.commands().size(), sent);
    }

    void selectorsSendOnlyUserChanges()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *camera = rig.get<QComboBox>("comboBox_camera");
        QTRY_COMPARE_WITH_TIMEOUT(camera->currentIndex(), 2, 2000);  // from the information report
        QCOMPARE(rig.get<QComboBox>("comboBox_boot_delay")->currentIndex(), 3);
        camera->setCurrentIndex(5);  // the user picks NIKON
        QVERIFY(rig.waitCommand(hexBytes("2205")));
        // The device reports camera 5 back: nothing more is sent.
        runFor(300);
        QCOMPARE(rig.count(hexBytes("2205")), 1);
        auto *delay = rig.get<QComboBox>("comboBox_boot_delay");
        delay->setCurrentIndex(7);
        QVERIFY(rig.waitCommand(hexBytes("2307")));
        auto *profile = rig.get<QComboBox>("comboBox_profile");
        profile->setCurrentIndex(2);
        QVERIFY(rig.waitCommand(hexBytes("1702")));
        QCOMPARE(int(rig.window->autoturnParams().bytes[0]), 2);
        runFor(600);  // a monitor refresh sets the box from the mirror: no echo
        QCOMPARE(rig.count(hexBytes("1702")), 1);
        for (const QByteArray &c : rig.commands())
            QVERIFY2(quint8(c.at(0)) != 0x17 || c == hexBytes("1702"), c.toHex().constData());
    }

    void bootDelayTheBoxCannotShowIsNotWrittenBack()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        QByteArray info = rig.device.infoRecord();
        info[2] = char(150);
        info[0] = char(9);  // no such camera either
        rig.report(hexBytes("20") + info);
        auto *delay = rig.get<QComboBox>("comboBox_boot_delay");
        QTRY_COMPARE_WITH_TIMEOUT(delay->currentIndex(), 2, 2000);
        runFor(300);
        for (const QByteArray &c : rig.commands()) {
            QVERIFY2(quint8(c.at(0)) != 0x23, c.toHex().constData());
            QVERIFY2(quint8(c.at(0)) != 0x22, c.toHex().constData());
        }
        QCOMPARE(rig.get<QComboBox>("comboBox_camera")->currentIndex(), 2);
        // The user's own pick of the camera shown does go out, and so does
        // the 2 s shown (each after the record that the box cannot show: the
        // device answers a pick with its own record).
        pickShownItem(rig.get<QComboBox>("comboBox_camera"));
        QVERIFY(rig.waitCommand(hexBytes("2202")));
        runFor(300);
        rig.report(hexBytes("20") + info);
        QTRY_COMPARE_WITH_TIMEOUT(delay->currentIndex(), 2, 2000);
        runFor(300);
        pickShownItem(delay);
        QVERIFY(rig.waitCommand(hexBytes("2302")));
        QCOMPARE(rig.count(hexBytes("2302")), 1);
    }

    void blockReportsOfOtherLengths()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        const int readAlls = rig.count(hexBytes("15"));
        QByteArray odd = hexBytes("16") + rig.device.paramBlock() + 'x';  // 206 bytes
        odd[1 + 112] = char(1);
        rig.report(odd);
        // Ignored, and since it ended the read-all request the console asks again.
        QTRY_COMPARE_WITH_TIMEOUT(rig.count(hexBytes("15")), readAlls + 1, 2000);
        runFor(200);
        QCOMPARE(rig.get<QSpinBox>("spinBox_power_rol")->value(), 60);
        QVERIFY(rig.window->worker()->rxPayload().isEmpty());
    }

    // A block of a length the console cannot read still ends the read-all:
    // it asks again, three times in a row at most, then waits for the user.
    void unreadableBlockIsAskedForThreeTimesMore()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        rig.device.setIgnoredCodes({0x15});  // the test answers every read-all itself
        QByteArray odd = hexBytes("16") + rig.device.paramBlock() + 'x';
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&rig, odd](quint8 kind, quint8 func, QByteArray p) {
            if (kind == 0x55 && func == 0x9A && p == hexBytes("15"))
                QTimer::singleShot(5, &rig.device, [&rig, odd] { rig.report(odd); });
        });
        const int before = rig.count(hexBytes("15"));
        QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.count(hexBytes("15")), before + 1 + 3, 3000);
        runFor(800);  // long enough for a fifth ask and its resends
        QCOMPARE(rig.count(hexBytes("15")), before + 1 + 3);
    }

    // Edits waiting for their slot belong to the device that went away:
    // none of them reaches the device that comes back.
    void waitingEditsAreDroppedWhenTheDeviceGoesAway()
    {
        SwapRig swap;
        QVERIFY(swap.plugIn(AutoturnRig::config(0x21, false, 0)));
        const QString &port = swap.port;
        auto &device = swap.device;
        AutoturnWindow w(port, 0x21);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray(reinterpret_cast<const char *>(w.autoturnParams().bytes),
                                            device->paramBlock().size()) == device->paramBlock(),
                                 5000);
        runFor(300);
        device->setIgnoredCodes({0x2A});  // the deadband edit stays unanswered
        auto *deadband = w.findChild<QSpinBox *>(QStringLiteral("spinBox_deadband_pit"));
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(deadband))
                tabs->setCurrentIndex(i);
        for (const char *value : {"5", "6"}) {
            deadband->setFocus();
            deadband->selectAll();
            QTest::keyClicks(deadband, QLatin1String(value));
            QTest::keyClick(deadband, Qt::Key_Return);
        }
        auto *state = w.findChild<QLabel *>(QStringLiteral("label_link_state"));
        device.reset();  // unplugged with 6 still waiting for the slot
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);
        QVERIFY(state->text().contains(QLatin1String("2 change(s)")));

        QVERIFY(swap.plugIn(AutoturnRig::config(0x21, false, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled() && state->text().isEmpty(),
                                 5000);
        runFor(600);
        for (const auto &f : device->received())
            QVERIFY2(!(f.func == 0x9A && f.payload.startsWith('\x2A')), "an edit of the device that went away was sent");
    }

    // A camera the box has no item for leaves the box as it is (a cleared
    // box would send its -1 back), and nothing goes out.
    void cameraTheBoxCannotShow_data()
    {
        QTest::addColumn<int>("camera");
        QTest::newRow("7") << 7;
        QTest::newRow("255") << 255;
    }
    void cameraTheBoxCannotShow()
    {
        QFETCH(int, camera);
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        auto *box = rig.get<QComboBox>("comboBox_camera");
        QTRY_COMPARE_WITH_TIMEOUT(box->currentIndex(), 2, 2000);
        const int sent = rig.commands().size();
        QByteArray info = rig.device.infoRecord();
        info[0] = char(camera);
        rig.device.setInfoRecord(info);
        rig.device.sendInfoRecord();
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.window->autoturnInfo().bytes[gen2::InfoBlock::Camera]), camera, 2000);
        runFor(600);  // a repaint from the mirror included
        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(rig.commands().size(), sent);
    }

    void closingDetachesAndStopsLiveData()
    {
        AutoturnRig rig(0x21, false, 20);
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.monitorOn(), 2000);
        rig.window->close();
        QVERIFY(rig.waitCommand(hexBytes("2100")));
        QVERIFY(rig.waitCommand(hexBytes("1F00")));
        rig.window.reset();
        QVERIFY(!rig.device.monitorOn());
    }

    void silentDeviceResendsAndWaitingEdits()
    {
        sim::SimConfig cfg = AutoturnRig::config(0x21, false, 0);
        cfg.silent = true;
        sim::DeviceSim silent(cfg);
        QVERIFY(silent.start());
        AutoturnWindow window(silent.portPath(), 0x21);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer t;
        t.start();
        auto sent = [&silent](const QByteArray &payload) {
            int n = 0;
            for (const auto &f : silent.received())
                n += f.func == 0x9A && f.payload == payload;
            return n;
        };
        while (sent(hexBytes("15")) == 0 && t.elapsed() < 3000)
            runFor(5);
        const qint64 first = t.elapsed();
        // Unanswered, read-all goes out four times, 500 ms apart.
        while (sent(hexBytes("15")) < 4 && t.elapsed() < 5000)
            runFor(5);
        QCOMPARE(sent(hexBytes("15")), 4);
        const qint64 span = t.elapsed() - first;
        QVERIFY2(span >= 1400 && span < 2200, qPrintable(QString::number(span)));
        // Two edits of one group: the second waits for the first to expire
        // (four transmissions 100 ms apart), then goes out itself.
        auto *rol = window.findChild<QSpinBox *>(QStringLiteral("spinBox_power_rol"));
        auto *pit = window.findChild<QSpinBox *>(QStringLiteral("spinBox_power_pit"));
        rol->setValue(11);
        emit rol->editingFinished();
        pit->setValue(22);
        emit pit->editingFinished();
        runFor(900);
        QCOMPARE(sent(hexBytes("0B000B")), 4);
        QCOMPARE(sent(hexBytes("0B0116")), 4);
        runFor(100);
    }

    void startWindowOpensTheConsole_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Fern2") << 0x12;
        QTest::newRow("Orb") << 0x51;
    }
    void startWindowOpensTheConsole()
    {
        QFETCH(int, type);
        sim::DeviceSim device(AutoturnRig::config(quint8(type), false, 0));
        QVERIFY(device.start());
        AutoturnWindow *console = nullptr;
        WindowRoutes routes;
        routes.secondGeneration = [&console](const QString &port, quint8 code) -> QWidget * {
            console = new AutoturnWindow(port, code);
            return console;
        };
        kivo::portScanning = true;
        ConnectSerial::setExtraPorts({device.portPath()});
        StartWindow start(routes);
        start.scanner()->setEnumerator([] { return QList<PortCandidate>(); });
        start.show();
        QTRY_VERIFY_WITH_TIMEOUT(console != nullptr, 5000);
        const std::unique_ptr<AutoturnWindow> owned(console);
        ConnectSerial::setExtraPorts({});
        QCOMPARE(console->deviceType(), quint8(type));
        const QByteArray block = device.paramBlock();
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray(reinterpret_cast<const char *>(console->autoturnParams().bytes), block.size()) == block, 5000);
    }

    // The help pane explains what the pointer is on; the sweep over every
    // key and control of both consoles is in the help tests.
    void helpPaneFollowsThePointer()
    {
        AutoturnRig rig(0x51);
        QVERIFY(rig.open(false));
        auto *title = rig.get<QLabel>("label_help_title");
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rig.get<QWidget>("groupBox_inception"), &enter);
        QCOMPARE(title->text(), QStringLiteral("Inspection speed"));
        QCoreApplication::sendEvent(rig.get<QWidget>("groupBox_inception"), &leave);
        QCOMPARE(title->text(), QString());
        QCoreApplication::sendEvent(rig.get<QWidget>("pushButton_save_3"), &enter);
        QCOMPARE(title->text(), QStringLiteral("Save all"));
    }

    // The gimbal is unplugged while the console is open, then plugged in
    // again on the same port: noticed at once, said plainly, values kept, no
    // edits meanwhile, and everything read again once the device is back.
    void unplugAndReplug()
    {
        SwapRig swap;
        QVERIFY(swap.plugIn(AutoturnRig::config(0x21, false, 0)));
        const QString &port = swap.port;
        auto &device = swap.device;
        AutoturnWindow w(port, 0x21);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto mirrors = [&w](const QByteArray &block) {
            return QByteArray(reinterpret_cast<const char *>(w.autoturnParams().bytes), block.size()) == block;
        };
        QTRY_VERIFY_WITH_TIMEOUT(mirrors(device->paramBlock()), 5000);
        auto *state = w.findChild<QLabel *>(QStringLiteral("label_link_state"));
        QCOMPARE(state->text(), QString());

        device.reset();  // unplugged
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled());
        QVERIFY(!w.worker()->serialPort()->isOpen());
        // Requests made while the device is away (a box confirmed after the
        // unplug, a switch's signal) are refused, not kept for its return.
        emit w.findChild<QPushButton *>(QStringLiteral("pushButton_calibra_gyro1"))->clicked(false);
        emit w.findChild<QCheckBox *>(QStringLiteral("checkBox_motor"))->clicked(false);
        runFor(700);

        device = std::make_unique<sim::DeviceSim>(AutoturnRig::config(0x21, false, 0));
        QVERIFY(device->start());
        QByteArray changed = device->paramBlock();
        changed[112] = char(quint8(changed[112]) ^ 0x05);
        device->setParamBlock(changed);
        QVERIFY(device->makeLink(port));  // plugged in again
        QTRY_VERIFY_WITH_TIMEOUT(mirrors(changed), 5000);
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled());
        QCOMPARE(state->text(), QString());
        runFor(300);
        for (const auto &f : device->received()) {
            QVERIFY2(!f.payload.startsWith(hexBytes("1c")), "a calibration asked for while unplugged was sent");
            QVERIFY2(!f.payload.startsWith(hexBytes("14")), "a motor switch asked for while unplugged was sent");
        }
    }

    // A service bench swaps gimbals on one port: whatever comes back is a new
    // device until it has identified itself. Only the scan's probe reaches
    // it; anything but the same model hands the port on (to the window that
    // fits) and closes the console without a word of its conversation.
    void anotherDeviceComesBack_data()
    {
        QTest::addColumn<int>("personality");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("orbSpan");
        QTest::addColumn<int>("response");
        QTest::addColumn<bool>("secondGeneration");
        QTest::addColumn<int>("openedAs");  // the console's device
        QTest::addColumn<bool>("openedOrbSpan");
        const int gen1 = int(sim::Personality::Gen1Gimbal), gen2 = int(sim::Personality::Gen2Gimbal);
        QTest::newRow("Zen, then an Orb") << gen2 << 0x51 << false << 0x51 << true << 0x21 << false;
        QTest::newRow("Zen, then a first-generation Zen") << gen1 << 0x21 << false << 0x21 << false << 0x21 << false;
        QTest::newRow("Zen, then a boot loader") << int(sim::Personality::LoaderCurrent) << 0x12 << false << 0xB1
                                                 << false << 0x21 << false;
        QTest::newRow("Zen, then the old boot loader") << int(sim::Personality::LoaderOld) << 0x12 << false << 0x11
                                                       << false << 0x21 << false;
        // An Orb and an OrbSpan answer the probe alike; the information
        // record tells them apart.
        QTest::newRow("OrbSpan, then an Orb") << gen2 << 0x51 << false << 0x51 << true << 0x51 << true;
        QTest::newRow("Orb, then an OrbSpan") << gen2 << 0x51 << true << 0x51 << true << 0x51 << false;
    }
    void anotherDeviceComesBack()
    {
        QFETCH(int, personality);
        QFETCH(int, code);
        QFETCH(bool, orbSpan);
        QFETCH(int, response);
        QFETCH(bool, secondGeneration);
        QFETCH(int, openedAs);
        QFETCH(bool, openedOrbSpan);
        SwapRig swap;
        QVERIFY(swap.plugIn(AutoturnRig::config(quint8(openedAs), openedOrbSpan, 0)));
        const QString &port = swap.port;
        auto &device = swap.device;
        AutoturnWindow w(port, quint8(openedAs));
        QSignalSpy handedOn(&w, &AutoturnWindow::otherDeviceConnected);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QByteArray block = device->paramBlock();
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray(reinterpret_cast<const char *>(w.autoturnParams().bytes), block.size()) == block,
                                 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.deviceType(), quint8(openedOrbSpan ? 0x81 : openedAs), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.worker()->busySubCodes().isEmpty(), 5000);
        runFor(300);

        device.reset();  // unplugged
        auto *state = w.findChild<QLabel *>(QStringLiteral("label_link_state"));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);
        sim::SimConfig other = AutoturnRig::config(quint8(code), orbSpan, 20);
        other.personality = sim::Personality(personality);
        QVERIFY(swap.plugIn(other));  // another device plugged in
        QTRY_COMPARE_WITH_TIMEOUT(handedOn.size(), 1, 5000);
        QCOMPARE(handedOn.at(0).at(0).toString(), port);
        QCOMPARE(handedOn.at(0).at(1).value<quint8>(), quint8(response));
        QCOMPARE(handedOn.at(0).at(2).toBool(), secondGeneration);
        QVERIFY(w.isHidden());
        QVERIFY(!w.worker()->serialPort()->isOpen());
        runFor(500);
        // Nothing but the probe (and, for the Orb told from an OrbSpan, the
        // opening requests that fetched its information record).
        for (const auto &f : device->received()) {
            const bool probe = f.kind == 0x55 && f.func == 0 && f.payload == hexBytes("F1");
            const bool opening = openedAs == code && secondGeneration
                                 && (f.payload == hexBytes("2101") || f.payload == hexBytes("1F01")
                                     || f.payload == hexBytes("15"));
            QVERIFY2(probe || opening, qPrintable(QStringLiteral("sent to the other device: %1 %2")
                                                      .arg(f.func, 2, 16, QLatin1Char('0'))
                                                      .arg(QString::fromLatin1(f.payload.toHex()))));
        }
    }

    // A box still open when another device has identified itself: the
    // window is handed on only once the box is answered (it must not close
    // under the box's own code), and the answer reaches no device.
    void anotherDeviceWaitsForAnOpenBox()
    {
        SwapRig swap;
        QVERIFY(swap.plugIn(AutoturnRig::config(0x21, false, 0)));
        const QString &port = swap.port;
        auto &device = swap.device;
        AutoturnWindow w(port, 0x21);
        QSignalSpy handedOn(&w, &AutoturnWindow::otherDeviceConnected);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray(reinterpret_cast<const char *>(w.autoturnParams().bytes),
                                            device->paramBlock().size()) == device->paramBlock(),
                                 5000);
        auto *reset = w.findChild<QPushButton *>(QStringLiteral("pushButton_reset"));
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(reset))
                tabs->setCurrentIndex(i);
        auto *watch = w.findChild<LinkWatch *>();
        QVERIFY(watch);
        // The Factory Reset question stays open while the device is swapped.
        bool heldBack = false;
        QTimer::singleShot(300, this, [&device] { device.reset(); });
        QTimer::singleShot(1200, this, [&device, port] {
            device = std::make_unique<sim::DeviceSim>(AutoturnRig::config(0x51, false, 0));
            if (device->start())
                device->makeLink(port);
        });
        QTimer::singleShot(5000, this, [&] {
            heldBack = handedOn.isEmpty() && w.isVisible() && watch->isLost() && !watch->isIdentifying();
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(reset, Qt::LeftButton);  // returns once the box is answered
        QVERIFY2(heldBack, "the console was handed on under an open box");
        QTRY_COMPARE_WITH_TIMEOUT(handedOn.size(), 1, 2000);
        QVERIFY(w.isHidden());
        runFor(300);
        for (const auto &f : device->received())
            QVERIFY2(!(f.func == 0x9A && f.payload == hexBytes("35")), "the answer reached the other device");
    }

    // The Orb's live-data switch: the user switched the stream off before the
    // unplug; on the device's return the console asks for what the box says.
    void liveDataSwitchAgreesWithItsBoxAfterAReturn()
    {
        SwapRig swap;
        QVERIFY(swap.plugIn(AutoturnRig::config(0x51, false, 20)));
        const QString &port = swap.port;
        auto &device = swap.device;
        AutoturnWindow w(port, 0x51);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(device->monitorOn(), 5000);
        auto *box = w.findChild<QCheckBox *>(QStringLiteral("checkBox_monitor"));
        QVERIFY(box->isVisible());
        clickIndicator(box);
        QVERIFY(!box->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!device->monitorOn(), 2000);

        device.reset();
        auto *state = w.findChild<QLabel *>(QStringLiteral("label_link_state"));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);
        QVERIFY(swap.plugIn(AutoturnRig::config(0x51, false, 20)));
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled()
                                     && state->text().isEmpty(),
                                 5000);
        runFor(300);
        QVERIFY(!box->isChecked());
        QVERIFY(!device->monitorOn());
        bool askedOn = false;
        for (const auto &f : device->received())
            askedOn = askedOn || (f.func == 0x9A && f.payload == hexBytes("1F01"));
        QVERIFY(!askedOn);
    }

    // The device unplugged in the second between the scan and the console
    // opening its port: the console says so and opens it once it is back.
    void portMissingWhenTheConsoleOpens()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("ttyKIVO2"));
        AutoturnWindow w(port, 0x21);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *state = w.findChild<QLabel *>(QStringLiteral("label_link_state"));
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 3000);
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled());

        auto device = std::make_unique<sim::DeviceSim>(AutoturnRig::config(0x21, false, 0));
        QVERIFY(device->start());
        QVERIFY(device->makeLink(port));
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray(reinterpret_cast<const char *>(w.autoturnParams().bytes),
                                            device->paramBlock().size())
                                     == device->paramBlock(),
                                 5000);
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("tabWidget"))->isEnabled());
    }

    void secondCloseDuringTheWaitIsHarmless()
    {
        AutoturnRig rig(0x21);
        QVERIFY(rig.open());
        QTimer::singleShot(50, rig.window.get(), [&rig] { rig.window->close(); });
        rig.window->close();
        QVERIFY(rig.window->isHidden());
        QCOMPARE(rig.count(hexBytes("2100")), 1);
    }
};

QTEST_MAIN(TestAutoturnWindow)
#include "tst_autoturnwindow.moc"
