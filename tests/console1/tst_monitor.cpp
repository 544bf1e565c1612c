// Live data and device information: clamping, the number format, the bar
// geometry (as computed and as painted) and the information page.

#include "combopick.h"
#include "consolerig.h"
#include "monitorview.h"

#include <QComboBox>
#include <QImage>

using namespace gen1;

namespace {
// The bars are painted in exactly these opaque colours.
bool isColour(QRgb pixel, const QColor &c)
{
    // A QColor built from a QRgb is opaque and is compared exactly, so an edge pixel blended with
    // the background does not count as the colour.
    return QColor(pixel) == c;
}

// Builds a raw monitor record. The three joystick values start at 1500, their centre, then each
// pair writes a value at an offset. Offsets Power to Power+2 are single signed bytes. Every other
// offset takes 16 bits through setU16, so a negative value wraps: -12345 is stored as 53191 and
// read back by s16 as -12345.
QByteArray record(std::initializer_list<std::pair<int, int>> s16, int size = 73)
{
    MonitorRecord r;
    for (int i = 0; i < 3; ++i)
        r.setU16(MonitorRecord::Joystick + 2 * i, 1500);
    for (const auto &[offset, value] : s16) {
        if (offset >= MonitorRecord::Power && offset < MonitorRecord::Power + 3)
            r.bytes[offset] = quint8(qint8(value));
        else
            r.setU16(offset, quint16(value));
    }
    // Only the first size bytes are returned, which is how the 67-byte record is made.
    return QByteArray(reinterpret_cast<const char *>(r.bytes), size);
}
} // namespace

class TestMonitor : public QObject
{
    Q_OBJECT
private slots:
    void numberFormat_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        // scaledText reads the raw value as hundredths and shows two decimals: 1234 is 12.34, -50
        // is -0.50.
        QTest::newRow("positive") << 1234 << "12.34";
        QTest::newRow("small negative") << -50 << "-0.50";
        QTest::newRow("zero") << 0 << "0.00";
        QTest::newRow("gyro -12345") << -12345 << "-123.45";
        QTest::newRow("limit") << 18000 << "180.00";
    }
    void numberFormat()
    {
        QFETCH(int, raw);
        QFETCH(QString, text);
        QCOMPARE(scaledText(raw), text);
    }

    void firmwareVersion_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<QString>("text");
        // The version holds three decimal parts, with three digits each below the first part.
        // 10020003 splits into 10, 020 and 003, shown as 10.20.3 without leading zeros; the
        // largest 32-bit value gives 4294.967.295.
        QTest::newRow("10.20.3") << 10020003u << "10.20.3";
        QTest::newRow("1.2.3") << 1002003u << "1.2.3";
        QTest::newRow("zero") << 0u << "0.0.0";
        QTest::newRow("largest") << 4294967295u << "4294.967.295";
    }
    void firmwareVersion()
    {
        QFETCH(quint32, version);
        QFETCH(QString, text);
        QCOMPARE(firmwareText(version), text);
    }

    void clampingWritesBack()
    {
        MonitorRecord r;
        r.setS16(MonitorRecord::Attitude, 20000);
        r.setS16(MonitorRecord::Attitude + 4, -20000);
        r.setS16(MonitorRecord::Gyro + 2, -31000);
        r.setU16(MonitorRecord::Joystick, 900);
        r.setU16(MonitorRecord::Joystick + 4, 2600);
        // clamp writes the limits back into the record: attitude to ±18000, gyro to no less than
        // -30000, and joystick to 1000 through 2000.
        r.clamp();
        QCOMPARE(r.s16(MonitorRecord::Attitude), qint16(18000));
        QCOMPARE(r.s16(MonitorRecord::Attitude + 4), qint16(-18000));
        QCOMPARE(r.s16(MonitorRecord::Gyro + 2), qint16(-30000));
        QCOMPARE(r.u16(MonitorRecord::Joystick), quint16(1000));
        QCOMPARE(r.u16(MonitorRecord::Joystick + 2), quint16(1000));  // zero at start clamps to 1000
        QCOMPARE(r.u16(MonitorRecord::Joystick + 4), quint16(2000));
    }

    void barGeometry_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("range");
        QTest::addColumn<QRect>("fill");
        QTest::newRow("gyro -123 of 300, left of centre") << -123 << 300 << QRect(739, 341, 41, 9);
        QTest::newRow("power 127 clamped to full") << 127 << 100 << QRect(780, 341, 100, 9);
        QTest::newRow("joystick 1000-1500, full left") << -500 << 500 << QRect(680, 341, 100, 9);
        QTest::newRow("zero") << 0 << 100 << QRect(780, 341, 0, 9);
    }
    void barGeometry()
    {
        QFETCH(int, value);
        QFETCH(int, range);
        QFETCH(QRect, fill);
        // The arguments are the bar's centre, 780 by 345, then the value and the range. The
        // outline is 200 px wide, so a full range fills 100 px on one side. -123 of 300 fills 123
        // × 100 / 300 = 41 px, from 739 up to the centre; 127 of 100 is capped at 100 px; zero
        // leaves a zero-width fill at 780. The fill sits one pixel inside the outline, rows 341 to
        // 349.
        const BarGeometry g = gen1::barGeometry(780, 345, value, range);
        QCOMPARE(g.outline, QRect(680, 340, 200, 10));
        QCOMPARE(g.fill, fill);
        QCOMPARE(g.tick, QLine(780, 339, 780, 351));
        QCOMPARE(g.captionRect, QRect(720, 320, 110, 20));
    }

    void startStateBeforeAnyRecord()
    {
        ParamWindow w(QStringLiteral("/dev/kivo-none"), 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        QCOMPARE(w.findChild<QLabel *>("label_monitor_angle_pit")->text(), QStringLiteral("0.00"));
        QCOMPARE(w.findChild<QLabel *>("label_monitor_gyro_yaw")->text(), QStringLiteral("0.00"));
        QCOMPARE(w.findChild<QLabel *>("label_machine_angle_rol")->text(), QStringLiteral("0.00"));
        QCOMPARE(w.findChild<QLabel *>("label_imu_temp")->text(), QString::fromUtf8("0.00 \u2103"));
        QCOMPARE(w.findChild<QLabel *>("label_firmware_version")->text(), QStringLiteral("_._._"));
        QCOMPARE(w.findChild<QLabel *>("label_battery_scale")->text(), QStringLiteral("-.-.-"));
        // Joystick bars stand at their left end (1000 after clamping).
        for (int row : {540, 570, 600}) {
            // Rows 540, 570 and 600 are the three joystick bars. x 690 lies inside a full-left
            // fill (680 to 779), and x 790 lies right of the centre.
            QVERIFY(isColour(shot.pixel(690, row), QColor(120, 150, 200)));
            QVERIFY(!isColour(shot.pixel(790, row), QColor(120, 150, 200)));
        }
        QCOMPARE(w.monitorRecord().u16(MonitorRecord::Joystick), quint16(1000));
    }

    void recordsFromTheDevice()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.device.sendFrame(0x55, 0x6A, record({{MonitorRecord::Attitude, 20000},
                                                 {MonitorRecord::Gyro, -12345},
                                                 {MonitorRecord::Power + 1, 127},
                                                 {MonitorRecord::MachineAngle + 4, -9050},
                                                 {MonitorRecord::ImuTemperature, 3512},
                                                 {MonitorRecord::Joystick, 900}}));
        // The label reads 180.00 and the stored record holds 18000, so the console clamps the
        // record as it arrives, before showing it.
        QTRY_COMPARE(rig.get<QLabel>("label_monitor_angle_pit")->text(), QStringLiteral("180.00"));
        QCOMPARE(rig.window->monitorRecord().s16(MonitorRecord::Attitude), qint16(18000));
        QCOMPARE(rig.get<QLabel>("label_monitor_gyro_pit")->text(), QStringLiteral("-123.45"));
        // Power is shown as a plain integer, not in hundredths.
        QCOMPARE(rig.get<QLabel>("label_monitor_power_rol")->text(), QStringLiteral("127"));
        QCOMPARE(rig.get<QLabel>("label_machine_angle_yaw")->text(), QStringLiteral("-90.50"));
        QCOMPARE(rig.get<QLabel>("label_imu_temp")->text(), QString::fromUtf8("35.12 \u2103"));
        QCOMPARE(rig.window->monitorRecord().u16(MonitorRecord::Joystick), quint16(1000));
        // Joystick captions carry the clamped raw value, with no space.
        QCOMPARE(rig.window->barCaptions(),
                 (QStringList{"Gyro Pit", "Gyro Rol", "Gyro Yaw", "Motor Pit", "Motor Rol", "Motor Yaw",
                              "Joy Pit:1000", "Joy Rol:1500", "Joy Yaw:1500"}));

        const QImage shot = rig.window->grab().toImage();
        const QColor fill(120, 150, 200);
        // Gyro pit: 41 px left of the centre.
        QVERIFY(isColour(shot.pixel(740, 345), fill));
        QVERIFY(!isColour(shot.pixel(737, 345), fill));
        QVERIFY(!isColour(shot.pixel(785, 345), fill));
        // Motor rol: full bar to the right.
        QVERIFY(isColour(shot.pixel(878, 475), fill));
        // Joystick pit at 900: 100 px to the left.
        QVERIFY(isColour(shot.pixel(682, 540), fill));
        // Centre tick and outline colours.
        QVERIFY(isColour(shot.pixel(780, 600), QColor(100, 100, 100)));
        QVERIFY(isColour(shot.pixel(700, 400), QColor(200, 200, 200)));

        // A 67-byte record is accepted too and refreshes what it carries.
        rig.device.sendFrame(0x55, 0x6A, record({{MonitorRecord::Attitude + 2, -4321}}, 67));
        QTRY_COMPARE(rig.get<QLabel>("label_monitor_angle_rol")->text(), QStringLiteral("-43.21"));
        rig.device.sendFrame(0x55, 0x6A, record({{MonitorRecord::Joystick, 1500},
                                                 {MonitorRecord::Joystick + 2, 1999},
                                                 {MonitorRecord::Joystick + 4, 2600}}));
        // 1999 is shown as sent; 2600 is capped at 2000.
        QTRY_COMPARE(rig.window->barCaptions().mid(6),
                     (QStringList{"Joy Pit:1500", "Joy Rol:1999", "Joy Yaw:2000"}));
        // Bars that changed are drawn again: the joystick is back at its centre.
        const QImage after = rig.window->grab().toImage();
        // With the joystick back at 1500, the old full-left fill at 682 is gone, and so is the
        // gyro pit fill from the first record.
        QVERIFY(!isColour(after.pixel(682, 540), fill));
        QVERIFY(!isColour(after.pixel(740, 345), fill));
    }

    // The live labels draw their text from character pictures: the ink
    // stands where an ordinary label puts it.
    void liveLabelDrawsLikeAPlainLabel()
    {
        ParamWindow w(QStringLiteral("/dev/kivo-none"), 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLabel *live = w.findChild<QLabel *>("label_monitor_gyro_pit");
        live->setText(QStringLiteral("-123.45"));
        QLabel plain;
        plain.setFont(live->font());
        plain.setAlignment(live->alignment());
        // The plain label copies the font, alignment, size and palette, so any difference in the
        // ink box comes from how the text is drawn.
        plain.setFixedSize(live->size());
        plain.setAutoFillBackground(true);
        plain.setPalette(live->palette());
        plain.setText(live->text());
        // Takes the top-left pixel as the background and returns the bounding box of every pixel
        // at least 60 grey levels darker. The live label and the plain label must agree within 2
        // px on each side.
        const auto inkBox = [](const QImage &img) {
            QRect box;
            const QColor bg(img.pixel(0, 0));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < qGray(bg.rgb()) - 60)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect a = inkBox(live->grab().toImage());
        const QRect b = inkBox(plain.grab().toImage());
        QVERIFY(!a.isEmpty());
        QVERIFY2(qAbs(a.left() - b.left()) <= 2 && qAbs(a.right() - b.right()) <= 2, qPrintable(QStringLiteral("%1-%2 vs %3-%4").arg(a.left()).arg(a.right()).arg(b.left()).arg(b.right())));
        QVERIFY(qAbs(a.top() - b.top()) <= 2 && qAbs(a.bottom() - b.bottom()) <= 2);
    }

    void streamKeepsTheConsoleLive()
    {
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        // 50 records a second, overriding the quiet configuration.
        cfg.monitorHz = 50;
        ConsoleRig rig(0x12, cfg);
        QVERIFY(rig.open());
        const QString first = rig.get<QLabel>("label_monitor_angle_yaw")->text();
        // A changed text shows that records still arrive after the block has filled; the worker's
        // rxPayload is then expected to be empty.
        QTRY_VERIFY(rig.get<QLabel>("label_monitor_angle_yaw")->text() != first);
        QCOMPARE(rig.window->worker()->rxPayload().size(), 0);
    }

    void infoRecord()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        rig.device.clearReceived();
        // Camera 3, boot delay 7, battery 87 and version 10020003, in the order the assertions
        // below read them back.
        rig.device.sendFrame(0x55, 0x71, sim::DeviceSim::makeInfoRecord(3, 7, 87, 10020003));
        QTRY_COMPARE(rig.get<QLabel>("label_firmware_version")->text(), QStringLiteral("10.20.3"));
        QCOMPARE(rig.get<QLabel>("label_battery_scale")->text(), QStringLiteral("87%"));
        QCOMPARE(rig.get<QComboBox>("comboBox_camera")->currentIndex(), 3);
        QCOMPARE(rig.get<QComboBox>("comboBox_boot_delay")->currentText(), QStringLiteral("7s"));
        rig.settle();
        // Setting the boxes from the record is checked to send neither the camera write (0x74) nor
        // the delay write (0x75).
        QVERIFY(rig.frames(0x74).isEmpty());  // the echo sends nothing
        QVERIFY(rig.frames(0x75).isEmpty());
    }

    // A delay the box has no item for shows the first item (2 s), but is
    // not written back: the device keeps its own delay until the user
    // picks one, and a pick then goes out.
    void bootDelayOutOfRangeIsNotWrittenBack_data()
    {
        QTest::addColumn<int>("delay");
        QTest::newRow("150") << 150;
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }
    void bootDelayOutOfRangeIsNotWrittenBack()
    {
        QFETCH(int, delay);
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.device.sendFrame(0x55, 0x71, sim::DeviceSim::makeInfoRecord(0, 9, 50, 1000000));
        auto *box = rig.get<QComboBox>("comboBox_boot_delay");
        // A valid 9 s is set first, so the later fall to index 0 is a visible change.
        QTRY_COMPARE(box->currentText(), QStringLiteral("9s"));
        rig.settle();
        rig.device.clearReceived();
        // No such camera either: its box keeps the item it shows.
        rig.device.sendFrame(0x55, 0x71, sim::DeviceSim::makeInfoRecord(9, quint8(delay), 50, 1000000));
        QTRY_COMPARE(box->currentIndex(), 0);
        rig.settle(300);
        QVERIFY(rig.frames(0x75).isEmpty());
        QVERIFY(rig.frames(0x74).isEmpty());
        // The user picks the camera shown, then (after the record once more:
        // the device may answer a pick with its own) the 2 s shown: each goes
        // out, once.
        pickShownItem(rig.get<QComboBox>("comboBox_camera"));
        QTRY_COMPARE(rig.frames(0x74).size(), 1);
        // Payload 00: the camera box kept item 0 from the first record, which gave camera 0.
        QCOMPARE(rig.frames(0x74).at(0).payload, hexBytes("00"));
        rig.settle(300);
        rig.device.sendFrame(0x55, 0x71, sim::DeviceSim::makeInfoRecord(9, quint8(delay), 50, 1000000));
        QTRY_COMPARE(box->currentIndex(), 0);
        rig.settle(300);
        pickShownItem(box);
        QTRY_COMPARE(rig.frames(0x75).size(), 1);
        // Item 0 is 2 s, so the delay goes out as 02, not as the out-of-range value the device
        // reported.
        QCOMPARE(rig.frames(0x75).at(0).payload, hexBytes("02"));
        rig.settle(300);
        // After a further 300 ms, each write has still gone out exactly once.
        QCOMPARE(rig.frames(0x75).size(), 1);
        QCOMPARE(rig.frames(0x74).size(), 1);
    }

    void bootDelayChoiceIsSent()
    {
        ConsoleRig rig(0x21);
        QVERIFY(rig.open());
        rig.showPageOf(rig.get<QWidget>("comboBox_boot_delay"));
        rig.device.clearReceived();
        // Items count up from 2 s, so index 13 is 15 s and goes out as 0x0F. A change made through
        // setCurrentIndex is sent just as a pick is.
        rig.get<QComboBox>("comboBox_boot_delay")->setCurrentIndex(13);
        QTRY_COMPARE(rig.frames(0x75).size(), 1);
        QCOMPARE(rig.frames(0x75).at(0).payload, hexBytes("0F"));
        // Byte 2 of the simulated device's information record becomes 15 once the write arrives.
        QTRY_COMPARE(int(quint8(rig.device.infoRecord().at(2))), 15);
    }
};

// Creates the application and runs the private slots, with each _data slot's rows fed to its test.
QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
