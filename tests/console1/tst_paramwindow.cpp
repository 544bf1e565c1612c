// The first-generation console end to end: the simulated gimbal on a
// pseudo-terminal, the console driven with QTest key and mouse events.

#include "appdir.h"
#include "consolerig.h"
#include "controlvalue.h"
#include "modalanswer.h"
#include "gen1fields.h"
#include "serialworker.h"
#include "ptypair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <limits>
#include <memory>

namespace {
// Types text into a box and leaves it with Tab, as a user does.
void typeAndLeave(QAbstractSpinBox *box, const QString &text)
{
    // Focus goes to the box first so the key events reach it. Ctrl+A selects the current text so
    // the typed text replaces it instead of being appended, and Tab moves focus away, which is
    // what makes the console send the edit.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}
} // namespace

// End-to-end tests of ParamWindow. Most drive it against the simulated device through ConsoleRig;
// some build the window on a bare pseudo-terminal or on a port path that a simulated device is
// plugged into and out of. Key and mouse events stand in for the user.
class TestParamWindow : public QObject
{
    Q_OBJECT
private slots:
    // Checks the timing and order of the opening requests, then the first values the controls
    // show.
    void opensWithMonitorOnConsoleOpenedAndReadAll()
    {
        ConsoleRig rig;
        QElapsedTimer t;
        t.start();
        // The device is started and the window built by hand, instead of through rig.open(), so
        // the time before any request goes out can be observed.
        QVERIFY(rig.device.start());
        rig.window.reset(new ParamWindow(rig.device.portPath(), 0x12));
        rig.window->show();
        // 800 ms is still inside the opening one-second wait, so the device must not have received
        // anything yet.
        QTest::qWait(800);
        QVERIFY(rig.device.received().isEmpty());  // nothing before the one-second wait
        // Waits until the window has been filled from the device's block before the received
        // frames are examined.
        QVERIFY(rig.waitFilled());
        // The three opening requests go out together, in the worker's slot order.
        const auto frames = rig.device.received();
        QVERIFY(frames.size() >= 3);
        QStringList opening;
        // Each frame is formatted as its code in hex, a colon and the payload in hex. For example,
        // "63:0401" is code 0x63 with the payload bytes 04 01.
        for (int i = 0; i < 3; ++i)
            opening << QString::number(frames[i].func, 16) + QLatin1Char(':') + QString::fromLatin1(frames[i].payload.toHex());
        // The read-all (0x61) has no payload, 0x76 carries 01, and 0x63 carries 04 01, in that
        // order.
        QCOMPARE(opening, (QStringList{"61:", "76:01", "63:0401"}));
        // The 0x76 request with payload 01 has switched the device's monitor on;
        // closingSendsMonitorOffThenConsoleClosing shows 00 switching it off.
        QVERIFY(rig.device.monitorOn());
        // The controls show the device's block.
        const QByteArray block = rig.device.paramBlock();
        // The pitch power byte is read as signed (qint8) and the yaw end point as unsigned
        // (quint8), matching how each control shows its byte.
        QCOMPARE(rig.get<QSpinBox>("spinBox_power_pit")->value(), int(qint8(block[73])));
        QCOMPARE(rig.get<QSpinBox>("spinBox_end_point_yaw_max")->value(), int(quint8(block[162])));
        // The caption follows from the model code 0x12 passed to the constructor, as the rows of
        // unknownModelKeepsDefaultsAndHidesBootDelay also show.
        QCOMPARE(rig.get<QLabel>("label_kivo_type")->text(), QStringLiteral("KIVO Fern2"));
    }

    // Each row gives the typed text, the write code, the offset where the device keeps the field,
    // and the encoded bytes. For example, -42 becomes 256 - 42 = 214 = 0xD6, and 170 becomes 0xAA.
    void editReachesTheDevice_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("func");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("negative power") << QByteArray("spinBox_power_pit") << "-42" << 0x13 << 73 << hexBytes("D6");
        QTest::newRow("end point") << QByteArray("spinBox_end_point_yaw_max") << "170" << 0x3C << 162 << hexBytes("AA");
        QTest::newRow("thumb smoothing") << QByteArray("spinBox_smoothing_thumb_rol") << "77" << 0x32 << 152
                                         << hexBytes("4D");
        QTest::newRow("follow accel yaw, unaligned float")
            << QByteArray("doubleSpinBox_follow_accel_yaw") << "12.5" << 0x18 << 122 << floatBytes(12.5f);
        QTest::newRow("follow dead angle, negative")
            << QByteArray("doubleSpinBox_follow_dead_angle_pit") << "-3.125" << 0x1C << 96 << floatBytes(-3.125f);
        QTest::newRow("angle offset") << QByteArray("doubleSpinBox_angle_offset_rol") << "3.25" << 0x57 << 204
                                      << floatBytes(3.25f);
    }
    void editReachesTheDevice()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, text);
        QFETCH(int, func);
        QFETCH(int, offset);
        QFETCH(QByteArray, payload);
        ConsoleRig rig;
        // Opens the console on the simulated device and waits for the opening exchange.
        QVERIFY(rig.open());
        auto *box = rig.get<QAbstractSpinBox>(control.constData());
        // Brings the control's tab page forward so the box can take focus and key events.
        rig.showPageOf(box);
        // Clears what the device has received so frames(func) counts only the frames this edit
        // causes.
        rig.device.clearReceived();
        typeAndLeave(box, text);
        QTRY_COMPARE(rig.frames(func).size(), 1);
        QCOMPARE(rig.frames(func).at(0).payload, payload);
        // Both the device's block and the window's own copy must hold the new bytes at the field's
        // offset, and only for the payload's length.
        QCOMPARE(rig.device.paramBlock().mid(offset, payload.size()), payload);
        QCOMPARE(rig.window->paramBlock().toByteArray().mid(offset, payload.size()), payload);
        // After settling, a second frame with the same code would mean the console resent a
        // request the device had answered.
        rig.settle();
        QCOMPARE(rig.frames(func).size(), 1);  // answered: no resends
    }

    // The console stops polling while the link is idle; a request that the
    // device leaves unanswered must still go out four times, 100 ms apart.
    void unansweredEditIsResentFourTimes()
    {
        // A bare pseudo-terminal with no simulated device behind it, so no request is ever
        // answered.
        PtyPair device;
        kivo::portScanning = false;
        ParamWindow w(device.slavePath(), 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        // 1100 ms lets the opening one-second wait pass and the opening requests go out.
        QTest::qWait(1100);
        // Reads off the opening requests and their resends, then discards whatever is still
        // pending. Only the edit's frames are then left to collect.
        device.read(1500, 600);  // the opening requests and their resends
        QTest::qWait(300);
        device.drain();
        auto *box = w.findChild<QSpinBox *>("spinBox_power_rol");
        typeAndLeave(box, QStringLiteral("12"));
        QElapsedTimer clock;
        clock.start();
        // 12 is one byte, 0x0C. The expected frame is built with the same frame builder, using the
        // write code 0x14 of the roll power box.
        const QByteArray one = kivo::buildFrame(kivo::FrameKind::Request, 0x14, hexBytes("0C"));
        QByteArray got;
        // Collects for 900 ms. Four copies 100 ms apart fit well inside that time, and exact
        // equality rules out a fifth copy or any other frame.
        while (clock.elapsed() < 900)
            got += device.read(10, 5);
        QCOMPARE(got, one + one + one + one);
    }

    // Every editable field end to end, against the protocol's table and the
    // simulated device's own code-to-offset table: editing the control sends
    // the field's code with the encoded value and changes exactly that field
    // in the device.
    void everyFieldEditChangesExactlyThatField()
    {
        // Edits every field in the protocol's table, one after another, on one open console.
        ConsoleRig rig;
        QVERIFY(rig.open());
        // The running index makes each field's test value distinct. For the fifth field, an S8
        // field gets -25 and a U8 field gets 35.
        int i = 0;
        for (const gen1test::Field &f : gen1test::fields()) {
            ++i;
            auto *control = rig.get<QWidget>(f.control);
            QVERIFY2(control, f.control);
            rig.showPageOf(control);
            const QByteArray before = rig.device.paramBlock();
            double value = 0;
            if (f.kind == gen1test::Kind::Switch) {
                auto *box = qobject_cast<QCheckBox *>(control);
                // The expected value is the opposite of the box's current state, so the click
                // always changes the field.
                value = box->isChecked() ? 0 : 1;
                rig.device.clearReceived();
                clickIndicator(box);
            } else {
                QString text;
                // Signed fields get negative values to exercise the sign. The float steps of 0.25
                // and 0.125 are exact in binary, so the test's encoding matches the console's
                // exactly: for i = 10 this gives -(1.5 + 1.25) = -2.75. Angle offsets stay
                // positive because that box starts at 0.
                if (f.kind == gen1test::Kind::S8)
                    value = -(20 + i);
                else if (f.kind == gen1test::Kind::U8)
                    value = 30 + i;
                else if (QByteArray(f.control).contains("angle_offset"))
                    value = 1.5 + 0.25 * i;  // the box allows 0 .. 99.99
                else
                    value = -(1.5 + 0.125 * i);
                rig.device.clearReceived();
                // QString::number gives the shortest form of the value, for example "-2.75", which
                // the box accepts as typed.
                typeAndLeave(qobject_cast<QAbstractSpinBox *>(control), QString::number(value));
            }
            // The expected payload comes from the test's own encoder, not from the console's
            // encodeField.
            const QByteArray bytes = gen1test::bytesOf(f.kind, value);
            // Only the first frame with the field's code is checked. QTRY polls until it arrives.
            QTRY_VERIFY2(!rig.frames(f.code).isEmpty(), f.control);
            QVERIFY2(rig.frames(f.code).first().payload == bytes, f.control);
            // The expected block is the snapshot taken before the edit with only this field's
            // bytes replaced, so any other changed byte fails the row.
            QByteArray expected = before;
            expected.replace(f.offset, bytes.size(), bytes);
            // Polled, because the device applies the frame only after it has arrived.
            QTRY_VERIFY2(rig.device.paramBlock() == expected, f.control);
        }
    }

    // A read-all of a block with a distinct value in every field shows each
    // value in its own control.
    void readAllShowsEveryFieldInItsOwnControl()
    {
        // Starts from the default block and writes a distinct value into every field, so a field
        // read from the wrong offset shows a wrong value.
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        QMap<QByteArray, double> values;
        int i = 0;
        for (const gen1test::Field &f : gen1test::fields()) {
            ++i;
            double v = 0;
            switch (f.kind) {
            // Signed values are -(10 + i) and unsigned values 40 + i. Floats are 2.0 + 0.25 i,
            // which is exact in binary.
            case gen1test::Kind::S8: v = -(10 + i); break;
            case gen1test::Kind::U8: v = 40 + i; break;
            case gen1test::Kind::F32: v = 2.0 + 0.25 * i; break;
            // Only the switch at offset 104 is set to 1; every other switch is set to 0.
            case gen1test::Kind::Switch: v = f.offset == 104 ? 1 : 0; break;
            }
            values.insert(f.control, v);
            // Exactly the field's size is replaced, so neighbouring fields keep their own values.
            block.replace(f.offset, gen1test::sizeOf(f.kind), gen1test::bytesOf(f.kind, v));
        }
        ConsoleRig rig;
        QVERIFY(rig.open());
        // The new block is set after the console has opened, so it can reach the controls only
        // through the read-all click.
        rig.device.setParamBlock(block);
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all"), Qt::LeftButton);
        QVERIFY(rig.waitFilled());
        for (const gen1test::Field &f : gen1test::fields()) {
            QWidget *w = rig.get<QWidget>(f.control);
            double shown = -1;
            // The control's kind is found by cast. If none matches, shown stays -1, which no test
            // value equals: signed values are at most -11, unsigned at least 41, floats at least
            // 2.25, and switches 0 or 1.
            if (auto *box = qobject_cast<QSpinBox *>(w))
                shown = box->value();
            else if (auto *dbox = qobject_cast<QDoubleSpinBox *>(w))
                shown = dbox->value();
            else if (auto *check = qobject_cast<QCheckBox *>(w))
                shown = check->isChecked() ? 1 : 0;
            // qFuzzyCompare fails when one side is exactly zero, so 1 is added to both sides.
            QVERIFY2(qFuzzyCompare(1.0 + shown, 1.0 + values.value(f.control)), f.control);
        }
        rig.settle();
        // The only frame sent is the read-all request itself. Filling the controls wrote nothing
        // back.
        QCOMPARE(rig.funcs(), QList<int>{0x61});  // nothing sent back
    }

    // All six speed-preset buttons: each sends its group's code with its own
    // number; a read-all of each number checks exactly that button; any other
    // number leaves the group as it is.
    void speedPresetButtonsSendAndShowTheirNumber()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        // Shows the page that holds the fast follow speed button before the buttons are clicked.
        rig.showPageOf(rig.get<QWidget>("radioButton_follow_speed_fast"));
        for (const gen1test::Radio &r : gen1test::radios()) {
            rig.device.clearReceived();
            QTest::mouseClick(rig.get<QRadioButton>(r.control), Qt::LeftButton);
            QTRY_VERIFY2(!rig.frames(r.code).isEmpty(), r.control);
            // The payload is one byte holding the button's number.
            QVERIFY2(rig.frames(r.code).first().payload == QByteArray(1, char(r.number)), r.control);
            // The device stores that number at the group's offset.
            QVERIFY2(int(rig.device.paramBlock()[r.offset]) == r.number, r.control);
        }
        // Lists the checked buttons in the group at one offset.
        const auto checkedIn = [&](int offset) {
            QStringList checked;
            for (const gen1test::Radio &r : gen1test::radios())
                if (r.offset == offset && rig.get<QRadioButton>(r.control)->isChecked())
                    checked << QString::fromLatin1(r.control);
            return checked;
        };
        // Writes a number into the device's block and reads it back through the second read-all
        // button.
        const auto readAllWith = [&](int offset, int number) {
            QByteArray block = rig.device.paramBlock();
            block[offset] = char(number);
            rig.device.setParamBlock(block);
            QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all_2"), Qt::LeftButton);
            return rig.waitFilled();
        };
        for (const gen1test::Radio &r : gen1test::radios()) {
            QVERIFY(readAllWith(r.offset, r.number));
            // After the read-all, exactly the button with that number is checked in its group.
            QCOMPARE(checkedIn(r.offset), QStringList{QString::fromLatin1(r.control)});
        }
        // 164 and 174 are the two groups' offsets (follow speed and control speed; see
        // radioButtonsSendTheirNumber). The numbers 3, 7 and 255 belong to no button, and reading
        // them must neither uncheck the current button nor pick another.
        for (int offset : {164, 174}) {
            const QStringList before = checkedIn(offset);
            for (int other : {3, 7, 255}) {
                QVERIFY(readAllWith(offset, other));
                QCOMPARE(checkedIn(offset), before);
            }
        }
    }

    // A system command the device ignores goes out four times one period
    // apart while the console polls as it really does, and afterwards its
    // slot is free again: the next click is sent.
    void ignoredSystemCommandIsResentThenFreed_data()
    {
        // The sub-code is the first payload byte of the 0x63 command: 2 for save and 1 for restore
        // defaults, matching the payloads 0200 and 0100 checked elsewhere.
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("subCode");
        QTest::newRow("Save") << QByteArray("pushButton_save_param_2_eeprom") << 2;
        QTest::newRow("Restore defaults") << QByteArray("pushButton_default") << 1;
    }
    void ignoredSystemCommandIsResentThenFreed()
    {
        QFETCH(QByteArray, button);
        QFETCH(int, subCode);
        // The device is set to ignore both sub-codes, so neither command is ever answered.
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        cfg.ignoredSystemSubCodes = {1, 2};
        ConsoleRig rig(0x12, cfg);
        QVERIFY(rig.open());
        // Lets the opening traffic finish, so that the console is polling as it normally does.
        rig.settle(300);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sent;
        // Records the arrival time of each 0x63 frame that carries this row's sub-code.
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&](quint8, quint8 func, const QByteArray &p) {
            if (func == 0x63 && !p.isEmpty() && p.at(0) == char(subCode))
                sent.append(clock.elapsed());
        });
        QTest::mouseClick(rig.get<QPushButton>(button.constData()), Qt::LeftButton);
        QTest::qWait(900);
        QCOMPARE(sent.size(), 4);
        for (int k = 1; k < sent.size(); ++k) {
            const qint64 gap = sent.at(k) - sent.at(k - 1);
            // Each gap must fall between 80 and 350 ms, a tolerance around one period that allows
            // for scheduling delay.
            QVERIFY2(gap >= 80 && gap <= 350, qPrintable(QString::number(gap)));
        }
        // The second click goes out only if the command's slot was freed after the fourth send.
        // That makes eight frames in total.
        QTest::mouseClick(rig.get<QPushButton>(button.constData()), Qt::LeftButton);
        QTest::qWait(900);
        QCOMPARE(sent.size(), 8);  // the next click went out, four times again
    }

    // A read-all never echoes: a block whose profile slot differs from the one
    // shown moves the box and sends nothing; a slot of 4 or a camera index of
    // 7 leaves the box as it was and sends nothing.
    void receivedValuesAreNeverEchoed()
    {
        // Feeds received values into the profile and camera boxes and checks that none of them is
        // written back.
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        auto *profile = rig.get<QComboBox>("comboBox_profile");
        auto *camera = rig.get<QComboBox>("comboBox_camera");
        const auto readAllWithSlot = [&](int slot) {
            QByteArray block = rig.device.paramBlock();
            // The profile slot is kept in byte 212 of the block.
            block[212] = char(slot);
            rig.device.setParamBlock(block);
            QTest::mouseClick(rig.get<QPushButton>("pushButton_read_all"), Qt::LeftButton);
            return rig.waitFilled();
        };
        // (current + 2) % 4 always differs from the current index and stays within 0..3: 1 becomes
        // 3, and 3 becomes 1.
        const int other = (profile->currentIndex() + 2) % 4;
        rig.device.clearReceived();
        QVERIFY(readAllWithSlot(other));
        QCOMPARE(profile->currentIndex(), other);
        // 4 is outside the four entries, so the box stays where the previous read-all put it.
        QVERIFY(readAllWithSlot(4));
        QCOMPARE(profile->currentIndex(), other);
        // The first argument of setInfo is the camera index; index 5 moves the camera box.
        rig.device.setInfo(5, 3, 80, 1002003);
        rig.device.sendInfoRecord();
        QTRY_COMPARE(camera->currentIndex(), 5);
        rig.device.setInfo(7, 3, 80, 1002003);
        rig.device.sendInfoRecord();
        // Waits until the window holds the record with 7, so the unchanged box below is known to
        // have seen that record.
        QTRY_COMPARE(int(rig.window->infoRecord().bytes[0]), 7);
        QCOMPARE(camera->currentIndex(), 5);
        rig.settle(300);
        // No frame went out with 0x59, 0x74 or 0x75, the same codes checked as free at start in
        // unknownModelKeepsDefaultsAndHidesBootDelay.
        QCOMPARE(rig.frames(0x59).size(), 0);
        QCOMPARE(rig.frames(0x74).size(), 0);
        QCOMPARE(rig.frames(0x75).size(), 0);
    }

    // The gimbal is unplugged while the console is open, then plugged in
    // again on the same port: the console notices at once, says so, keeps its
    // values, takes no edits meanwhile, tells what the device had not
    // confirmed, and reads everything again once the device is back.
    void unplugAndReplug_data()
    {
        // The rows differ in what is still unanswered at the moment of the unplug: a save, a
        // read-all, or nothing.
        QTest::addColumn<bool>("pendingSave");
        QTest::addColumn<bool>("pendingReadAll");
        QTest::newRow("a save the device never confirmed") << true << false;
        QTest::newRow("idle link, nothing written meanwhile") << false << false;
        // Housekeeping is no change of the user's: not counted.
        QTest::newRow("a read-all the device never answered") << false << true;
    }
    void unplugAndReplug()
    {
        QFETCH(bool, pendingSave);
        QFETCH(bool, pendingReadAll);
        kivo::portScanning = false;
        QTemporaryDir dir;
        // The port is a path inside a temporary directory. Plugging a device in creates it there,
        // and resetting the device pointer unplugs it.
        const QString port = dir.filePath(QStringLiteral("ttyKIVO"));
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        // The device ignores sub-code 2, so a save is never confirmed.
        cfg.ignoredSystemSubCodes = {2};  // a save the device never confirms
        auto device = plugIn(port, cfg);
        QVERIFY(device);
        ParamWindow w(port, 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Waits until the opening read-all has filled the window with the device's block.
        QTRY_VERIFY_WITH_TIMEOUT(w.paramBlock().toByteArray() == device->paramBlock(), 5000);
        auto *power = w.findChild<QSpinBox *>("spinBox_power_pit");
        auto *state = w.findChild<QLabel *>("label_link_state");
        const int shown = power->value();
        // The link state label stays empty while the device is connected.
        QCOMPARE(state->text(), QString());

        // In this row the click leaves a save pending when the device disappears.
        if (pendingSave) {
            QTest::mouseClick(w.findChild<QPushButton *>("pushButton_save_param_2_eeprom"), Qt::LeftButton);
        } else if (pendingReadAll) {
            // Waits for the opening exchange to end, then makes the device ignore 0x61, so the
            // read-all stays pending. The slot check proves it is still outstanding.
            QTest::qWait(600);
            device->setIgnoredCodes({0x61});
            QTest::mouseClick(w.findChild<QPushButton *>("pushButton_read_all"), Qt::LeftButton);
            QVERIFY(!w.worker()->pendingSlot(0x61).isFree());
        } else {
            QTest::qWait(600);  // every request answered: the console stops polling
        }
        // Gives the click's frame time to leave before the unplug.
        QTest::qWait(30);
        device.reset();  // unplugged
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);
        // The unconfirmed-change count appears only in the save row. A pending read-all is not
        // counted.
        QCOMPARE(state->text().contains(QLatin1String("1 change(s) the device had not confirmed were not applied.")),
                 pendingSave);
        // While the device is away, the tabs are disabled, the shown values stay, the port is
        // closed and no work is queued.
        QVERIFY(!w.findChild<QWidget *>("tabWidget")->isEnabled());
        QCOMPARE(power->value(), shown);  // the values stay
        QVERIFY(!w.worker()->serialPort()->isOpen());
        QVERIFY(!w.worker()->hasWork());  // nothing is sent meanwhile
        // Requests made while the device is away (a box confirmed after the
        // unplug, a button's signal) are refused, not kept for its return.
        emit w.findChild<QPushButton *>("pushButton_calibra_gyro1")->clicked(false);
        emit w.findChild<QPushButton *>("pushButton_save_param_2_eeprom")->clicked(false);
        QVERIFY(!w.worker()->hasWork());
        // Lets time pass with the device away before it is plugged in again.
        QTest::qWait(700);

        // Writes -33 into the pitch power byte of the returning device. The control can show -33
        // only if the console reads the block again.
        QByteArray changed = sim::DeviceSim::defaultParamBlock();
        changed[73] = char(-33);
        device = plugIn(port, ConsoleRig::quietConfig(), changed);  // plugged in again
        QVERIFY(device);
        QTRY_COMPARE_WITH_TIMEOUT(power->value(), -33, 5000);
        QVERIFY(w.findChild<QWidget *>("tabWidget")->isEnabled());
        QCOMPARE(state->text(), QString());
        QStringList opening;
        for (const auto &f : device->received())
            opening << QString::number(f.func, 16);
        // The opening requests 0x76, 0x63 and 0x61 are sent again after the return.
        QVERIFY2(opening.contains("76") && opening.contains("63") && opening.contains("61"), qPrintable(opening.join(',')));
        // Waits a little longer, then checks that no calibration (0x62) and no save (0x63 starting
        // with 02) refused while unplugged went out.
        QTest::qWait(300);
        for (const auto &f : device->received()) {
            QVERIFY2(f.func != 0x62, "a calibration asked for while unplugged started on the device's return");
            QVERIFY2(!(f.func == 0x63 && f.payload.startsWith('\x02')), "a save asked for while unplugged was sent");
        }
    }

    // Whatever comes back on the port is identified before the console says
    // a word to it: the same model resumes (above); anything else gets the
    // probe only, and is handed on to the window that fits.
    void anotherDeviceComesBack_data() { addOtherDeviceRows(); }
    // The row's response byte and generation flag are what the window is expected to hand on when
    // the other device answers the probe.
    void anotherDeviceComesBack()
    {
        QFETCH(int, response);
        QFETCH(bool, secondGeneration);
        kivo::portScanning = false;
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("ttyKIVO"));
        auto device = plugIn(port);
        QVERIFY(device);
        ParamWindow w(port, 0x12);
        // The spy is attached before the window is shown, so an early hand-over is not missed.
        QSignalSpy handedOn(&w, &ParamWindow::otherDeviceConnected);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.paramBlock().toByteArray() == device->paramBlock(), 5000);
        auto *state = w.findChild<QLabel *>("label_link_state");
        device.reset();  // unplugged
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 2000);

        device = plugIn(port, otherDeviceConfig());  // another device plugged in
        QVERIFY(device);
        QTRY_COMPARE_WITH_TIMEOUT(handedOn.size(), 1, 5000);
        // The signal carries the port, the response byte and the generation flag, in that order.
        QCOMPARE(handedOn.at(0).at(0).toString(), port);
        QCOMPARE(handedOn.at(0).at(1).value<quint8>(), quint8(response));
        QCOMPARE(handedOn.at(0).at(2).toBool(), secondGeneration);
        // After handing on, the window hides and closes its port.
        QVERIFY(w.isHidden());
        QVERIFY(!w.worker()->serialPort()->isOpen());
        QTest::qWait(500);
        // Every frame the other device received must be the probe: kind 0x55, code 0, payload F1.
        for (const auto &f : device->received())
            QVERIFY2(f.kind == 0x55 && f.func == 0 && f.payload == hexBytes("F1"),
                     qPrintable(QStringLiteral("sent to the other device: %1").arg(f.func, 2, 16, QLatin1Char('0'))));
    }

    // The gimbal unplugged during the profile upgrade's wait after the first
    // file: the upgrade stops and says so, whether the device is still away
    // when the wait ends or already back; the later files are not written to
    // the device that returned, and no success is claimed.
    void unplugDuringTheProfileUpgrade_data()
    {
        QTest::addColumn<bool>("backWithinTheWait");
        QTest::newRow("still away") << false;
        QTest::newRow("back before the wait ends") << true;
    }
    void unplugDuringTheProfileUpgrade()
    {
        QFETCH(bool, backWithinTheWait);
        kivo::portScanning = false;
        QTemporaryDir app;
        // Creates three profile files, each a copy of the default block, in the folder the upgrade
        // reads.
        QDir(app.path()).mkpath(QStringLiteral("profile/fern2_profile"));
        for (const char *name : {"a_1", "b_2", "c_3"}) {
            QFile f(app.path() + QStringLiteral("/profile/fern2_profile/") + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sim::DeviceSim::defaultParamBlock());
        }
        // Points the console at the temporary folder for the upgrade; it is reset once the click
        // returns.
        kivo::setApplicationDir(app.path());
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("ttyKIVO"));
        auto device = plugIn(port);
        QVERIFY(device);
        ParamWindow w(port, 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.paramBlock().toByteArray() == device->paramBlock(), 5000);

        // The first file reaches the device: it is unplugged (and, in one
        // row, plugged in again) while the console waits.
        bool unplugged = false;
        std::unique_ptr<sim::DeviceSim> again;
        // Acts on the first 0x60 frame only, the first profile file, and unplugs the device once.
        connect(device.get(), &sim::DeviceSim::frameReceived, this, [&](quint8, quint8 func) {
            if (unplugged || func != 0x60)
                return;
            unplugged = true;
            // Deferred with a zero timer, so the device is destroyed after its frameReceived
            // emission has returned, not inside it.
            QTimer::singleShot(0, this, [&] {
                device.reset();
                if (!backWithinTheWait)
                    return;
                // In the returning row, a new device appears on the same port 200 ms later, within
                // the upgrade's wait.
                QTimer::singleShot(200, this, [&] {
                    again = plugIn(port);
                    QVERIFY(again);
                });
            });
        });
        // Answers each message box with Ok and records its title and text.
        ModalAnswerer answers;
        answers.answer(QMessageBox::Ok);
        // The checks after this click expect the whole upgrade, including the unplug, to have
        // taken place by the time it returns.
        QTest::mouseClick(w.findChild<QPushButton *>("pushButton_profile_upgrade"), Qt::LeftButton);
        kivo::setApplicationDir(QString());
        QVERIFY(unplugged);
        // The button is the upgrade's own again (its group stays disabled
        // while the device is away).
        QVERIFY(!w.findChild<QPushButton *>("pushButton_profile_upgrade")->testAttribute(Qt::WA_ForceDisabled));
        QStringList titles;
        for (const auto &s : answers.seen)
            titles << s.title + QLatin1Char('|') + s.text;
        // Two boxes appear, and the second reports that the upgrade stopped because the device was
        // disconnected.
        QCOMPARE(titles.size(), 2);
        QVERIFY2(titles.at(1).startsWith(QLatin1String("Upgrade Profile|The device was disconnected: the profile upgrade "
                                                       "stopped.")),
                 qPrintable(titles.join('\n')));
        if (backWithinTheWait) {
            QVERIFY(again);
            // Waits long enough for later files to have gone out, then checks that no 0x60 frame
            // reached the returned device.
            QTest::qWait(2500);
            for (const auto &f : again->received())
                QVERIFY2(f.func != 0x60, "a later profile file went to the device that came back");
        }
    }

    // The device unplugged in the second between the scan and the console
    // opening its port: the console says so and opens it once it is back.
    void portMissingWhenTheConsoleOpens()
    {
        kivo::portScanning = false;
        QTemporaryDir dir;
        // No device exists at the port when the window opens.
        const QString port = dir.filePath(QStringLiteral("ttyKIVO"));
        ParamWindow w(port, 0x12);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *state = w.findChild<QLabel *>("label_link_state");
        QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QLatin1String("The device was disconnected.")), 3000);
        QVERIFY(!w.findChild<QWidget *>("tabWidget")->isEnabled());
        QVERIFY(!w.worker()->hasWork());

        // The -21 in the pitch power byte shows that the console opened the port and read the
        // block once the device appeared.
        QByteArray changed = sim::DeviceSim::defaultParamBlock();
        changed[73] = char(-21);
        auto device = plugIn(port, ConsoleRig::quietConfig(), changed);
        QVERIFY(device);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QSpinBox *>("spinBox_power_pit")->value(), -21, 5000);
        QVERIFY(w.findChild<QWidget *>("tabWidget")->isEnabled());
    }

    // Tabbing out of a box without typing still sends the box's current value.
    void leavingAnUnchangedBoxSendsAgain()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        auto *box = rig.get<QSpinBox>("spinBox_power_yaw");
        const int value = box->value();
        rig.device.clearReceived();
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_COMPARE(rig.frames(0x15).size(), 1);
        // The value is sent as one signed byte. For example, -100 goes out as 0x9C.
        QCOMPARE(rig.frames(0x15).at(0).payload, QByteArray(1, char(qint8(value))));
    }

    // The two motor checkboxes mirror each other, send 0x5E, and enable the calibration buttons
    // only while the motors are off.
    void motorBoxesMoveTogether()
    {
        ConsoleRig rig;
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        // Byte 240 set to 0 shows as motors on. By the decoding rows, 1 shows off, while 0 and 7
        // both show on.
        block[240] = 0;  // motors on
        QVERIFY(rig.open(block));
        auto *motor = rig.get<QCheckBox>("checkBox_motor");
        auto *motor2 = rig.get<QCheckBox>("checkBox_motor_2");
        auto *gyro = rig.get<QPushButton>("pushButton_calibra_gyro1");
        QVERIFY(motor->isChecked() && motor2->isChecked());
        // The gyro calibration button is disabled while the motors are on.
        QVERIFY(!gyro->isEnabled());
        rig.device.clearReceived();
        // Clicking one box unchecks the other without a click of its own and sends 01 for off.
        clickIndicator(motor);
        QVERIFY(!motor2->isChecked());
        QTRY_COMPARE(rig.frames(0x5E).size(), 1);
        QCOMPARE(rig.frames(0x5E).at(0).payload, hexBytes("01"));
        QVERIFY(gyro->isEnabled());
        QVERIFY(rig.get<QPushButton>("pushButton_calibra_acc1")->isEnabled());

        // The second box is clicked on its own page. It turns both boxes on again, sends 00 and
        // restores byte 240 to 0.
        rig.showPageOf(motor2);
        clickIndicator(motor2);
        QVERIFY(motor->isChecked());
        QTRY_COMPARE(rig.frames(0x5E).size(), 2);
        QCOMPARE(rig.frames(0x5E).at(1).payload, hexBytes("00"));
        QCOMPARE(int(rig.device.paramBlock()[240]), 0);
        QVERIFY(!gyro->isEnabled());
    }

    // Clicks one button from each group: follow speed fast sends 0x3E with number 2 (offset 164),
    // and control speed slow sends 0x48 with number 0 (offset 174).
    void radioButtonsSendTheirNumber()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.showPageOf(rig.get<QWidget>("radioButton_follow_speed_fast"));
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QRadioButton>("radioButton_follow_speed_fast"), Qt::LeftButton);
        QTest::mouseClick(rig.get<QRadioButton>("radioButton_ctrl_speed_slow"), Qt::LeftButton);
        // Waits for the second click's frame, which is sent after the first click's 0x3E frame.
        QTRY_COMPARE(rig.frames(0x48).size(), 1);
        QCOMPARE(rig.frames(0x3E).at(0).payload, hexBytes("02"));
        QCOMPARE(rig.frames(0x48).at(0).payload, hexBytes("00"));
        QCOMPARE(int(rig.device.paramBlock()[164]), 2);
        QCOMPARE(int(rig.device.paramBlock()[174]), 0);
    }

    void defaultRestoresThenReadsAll()
    {
        ConsoleRig rig;
        QByteArray changed = sim::DeviceSim::defaultParamBlock();
        // The -55 in the pitch power byte is replaced by the default value once the restore and
        // the read-all that follows it are done.
        changed[73] = char(-55);
        QVERIFY(rig.open(changed));
        QCOMPARE(rig.get<QSpinBox>("spinBox_power_pit")->value(), -55);
        QElapsedTimer clock;
        clock.start();
        QMap<int, qint64> firstSeen;
        // Records the time each code first reaches the device.
        connect(&rig.device, &sim::DeviceSim::frameReceived, this, [&](quint8, quint8 func, const QByteArray &) {
            if (!firstSeen.contains(func))
                firstSeen.insert(func, clock.elapsed());
        });
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QPushButton>("pushButton_default"), Qt::LeftButton);
        QVERIFY(rig.waitFilled());
        QCOMPARE(rig.device.paramBlock(), sim::DeviceSim::defaultParamBlock());
        QCOMPARE(rig.get<QSpinBox>("spinBox_power_pit")->value(), int(qint8(sim::DeviceSim::defaultParamBlock()[73])));
        // The restore command is 0x63 with payload 01 00.
        QCOMPARE(rig.frames(0x63).at(0).payload, hexBytes("0100"));
        QVERIFY(firstSeen.contains(0x61));
        // The read-all follows the restore by at least 280 ms and by less than 1.5 s.
        const qint64 gap = firstSeen.value(0x61) - firstSeen.value(0x63);
        QVERIFY2(gap >= 280 && gap < 1500, qPrintable(QString::number(gap)));
    }

    void saveReachesNonVolatileMemory()
    {
        QTemporaryDir dir;
        sim::SimConfig cfg = ConsoleRig::quietConfig();
        cfg.nvFile = dir.filePath(QStringLiteral("nv.bin"));
        // Model code 0x21, which the model rows caption as Zen.
        ConsoleRig rig(0x21, cfg);
        QVERIFY(rig.open());
        // Tab index 1 holds the thumb deadband box.
        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(1);
        // The typed 9 is stored at offset 141. Until the save, the device's non-volatile copy
        // still differs from its working block.
        typeAndLeave(rig.get<QSpinBox>("spinBox_deadband_thumb_yaw"), QStringLiteral("9"));
        QTRY_COMPARE(int(rig.device.paramBlock()[141]), 9);
        QVERIFY(rig.device.nvBlock() != rig.device.paramBlock());
        // The second save button must also send 0x63 with payload 02 00.
        QTest::mouseClick(rig.get<QPushButton>("pushButton_save_param_2_eeprom_2"), Qt::LeftButton);
        QTRY_COMPARE(rig.device.nvBlock(), rig.device.paramBlock());
        QTRY_COMPARE(rig.frames(0x63).last().payload, hexBytes("0200"));
        QFile nv(cfg.nvFile);
        QVERIFY(nv.open(QIODevice::ReadOnly));
        // The non-volatile file on disk holds exactly the working block.
        QCOMPARE(nv.readAll(), rig.device.paramBlock());
    }

    // Closing the window sends 0x76 with 00 (monitor off), then 0x63 with 05 01, and nothing else.
    void closingSendsMonitorOffThenConsoleClosing()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        rig.settle();
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QPushButton>("pushButton_close"), Qt::LeftButton);
        QVERIFY(!rig.window->isVisible());
        rig.settle(300);
        QCOMPARE(rig.funcs(), (QList<int>{0x76, 0x63}));
        QCOMPARE(rig.device.received().at(0).payload, hexBytes("00"));
        QCOMPARE(rig.device.received().at(1).payload, hexBytes("0501"));
        QVERIFY(!rig.device.monitorOn());
    }

    // How the controls show what the block holds, including values they
    // cannot show.
    void decoding_data()
    {
        // Each row writes bytes at an offset and gives what the named control should show. An
        // invalid QVariant means the control shows no value.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QVariant>("shown");
        // 0x9C at offset 75 is -100 in the signed yaw power box.
        QTest::newRow("signed power") << 75 << hexBytes("9C") << QByteArray("spinBox_power_yaw") << QVariant(-100);
        // 0xB4 is 180, read as unsigned.
        QTest::newRow("unsigned end point") << 161 << hexBytes("B4") << QByteArray("spinBox_end_point_yaw_min")
                                            << QVariant(180);
        // A value the box cannot show is shown as a dash (no value): an
        // invalid QVariant below.
        QTest::newRow("unsigned above the box's range") << 139 << hexBytes("C8")
                                                        << QByteArray("spinBox_deadband_thumb_pit") << QVariant();
        QTest::newRow("float at offset 122") << 122 << floatBytes(12.345f)
                                             << QByteArray("doubleSpinBox_follow_accel_yaw") << QVariant(12.345);
        QTest::newRow("1500.0 above the box's range") << 88 << floatBytes(1500.0f)
                                                      << QByteArray("doubleSpinBox_follow_accel_pit") << QVariant();
        // 1000.0004 rounds to 1000.0 at the box's decimals and so falls inside the range, unlike
        // 1500.0.
        QTest::newRow("1000.0004 rounds into the range") << 88 << floatBytes(1000.0004f)
                                                         << QByteArray("doubleSpinBox_follow_accel_pit")
                                                         << QVariant(1000.0);
        // -5.0 is below the angle offset box's lower limit of 0. NaN and infinity are never shown
        // either.
        QTest::newRow("negative angle offset")
            << 200 << floatBytes(-5.0f) << QByteArray("doubleSpinBox_angle_offset_pit") << QVariant();
        QTest::newRow("not a number") << 88 << floatBytes(std::numeric_limits<float>::quiet_NaN())
                                      << QByteArray("doubleSpinBox_follow_accel_pit") << QVariant();
        QTest::newRow("infinite") << 122 << floatBytes(std::numeric_limits<float>::infinity())
                                  << QByteArray("doubleSpinBox_follow_accel_yaw") << QVariant();
        // Only the byte 1 checks a follow switch; 2 shows unchecked.
        QTest::newRow("follow byte 1 checked") << 104 << hexBytes("01") << QByteArray("checkBox_pit_enable")
                                               << QVariant(true);
        QTest::newRow("follow byte 2 unchecked") << 104 << hexBytes("02") << QByteArray("checkBox_pit_enable")
                                                 << QVariant(false);
        // For the motor boxes, only the byte 1 shows off; 0 and 7 both show on.
        QTest::newRow("motor byte 0 on") << 240 << hexBytes("00") << QByteArray("checkBox_motor") << QVariant(true);
        QTest::newRow("motor byte 1 off") << 240 << hexBytes("01") << QByteArray("checkBox_motor_2")
                                          << QVariant(false);
        QTest::newRow("motor byte 7 on") << 240 << hexBytes("07") << QByteArray("checkBox_motor_2") << QVariant(true);
    }
    void decoding()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, control);
        QFETCH(QVariant, shown);
        // The default block with only this row's bytes replaced.
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        block.replace(offset, bytes.size(), bytes);
        ConsoleRig rig;
        QVERIFY(rig.open(block));
        QWidget *w = rig.get<QWidget>(control.constData());
        // The control's no-value state must agree with the row: set exactly when the expected
        // value is invalid.
        QCOMPARE(kivo::showsNoValue(w), !shown.isValid());
        // A box with no value shows an em dash (U+2014) as its text.
        if (!shown.isValid())
            QCOMPARE(qobject_cast<QAbstractSpinBox *>(w)->text(), QStringLiteral("\u2014"));
        else if (auto *box = qobject_cast<QSpinBox *>(w))
            QCOMPARE(box->value(), shown.toInt());
        else if (auto *dbox = qobject_cast<QDoubleSpinBox *>(w))
            QCOMPARE(dbox->value(), shown.toDouble());
        else
            QCOMPARE(qobject_cast<QCheckBox *>(w)->isChecked(), shown.toBool());
    }

    // What a shown-but-not-held value sends when the control is edited.
    void clickingAFollowSwitchShownOffSendsOne()
    {
        // Byte 2 shows the switch unchecked. Clicking it must send 01, not the byte that was read.
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        block[104] = 2;
        ConsoleRig rig;
        QVERIFY(rig.open(block));
        rig.device.clearReceived();
        QTest::mouseClick(rig.get<QCheckBox>("checkBox_pit_enable"), Qt::LeftButton);
        QTRY_COMPARE(rig.frames(0x22).size(), 1);
        QCOMPARE(rig.frames(0x22).at(0).payload, hexBytes("01"));
    }

    // A value the box cannot show (outside its range, or finer than its
    // decimals, shown rounded) never reaches the device by the user passing
    // through the box; a value the user enters does. One the box shows as
    // it is goes out as it always did.
    void valueTheBoxCannotShowIsNotWrittenBack_data()
    {
        // The stored float goes into the pitch angle offset at offset 200; text is what the box
        // shows for it.
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("text");  // what the box shows
        QTest::addColumn<bool>("passingSends");
        // -5 shows as a dash, 12.345 as 12.35 and 0.004 as 0.00. Only 12.34 is shown as it is
        // held, and only that row sends when the box is passed through.
        QTest::newRow("below its range") << -5.0f << QStringLiteral("\u2014") << false;
        QTest::newRow("finer than its two decimals") << 12.345f << QStringLiteral("12.35") << false;
        QTest::newRow("a thousandth below") << 0.004f << QStringLiteral("0.00") << false;
        QTest::newRow("as the box shows it") << 12.34f << QStringLiteral("12.34") << true;
    }
    void valueTheBoxCannotShowIsNotWrittenBack()
    {
        QFETCH(float, stored);
        QFETCH(QString, text);
        QFETCH(bool, passingSends);
        QByteArray block = sim::DeviceSim::defaultParamBlock();
        block.replace(200, 4, floatBytes(stored));
        ConsoleRig rig;
        QVERIFY(rig.open(block));
        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(1);
        rig.device.clearReceived();
        auto *box = rig.get<QDoubleSpinBox>("doubleSpinBox_angle_offset_pit");
        QCOMPARE(box->text(), text);
        box->setFocus(Qt::TabFocusReason);
        // Return and then leaving the box, with nothing typed.
        QTest::keyClick(box, Qt::Key_Return);
        box->clearFocus();  // left without a value entered
        // Gives any frame time to go out.
        QTest::qWait(300);
        if (passingSends) {
            QVERIFY(!rig.frames(0x56).isEmpty());
            // The passing send carries the stored float's bytes unchanged.
            QCOMPARE(rig.frames(0x56).at(0).payload, floatBytes(stored));
            return;
        }
        QCOMPARE(rig.frames(0x56).size(), 0);
        // The device keeps the value it held.
        QCOMPARE(rig.device.paramBlock().mid(200, 4), floatBytes(stored));
        // Stepping up from the dash is a value the user chose.
        box->setFocus(Qt::TabFocusReason);
        // Up from the dash, then Return, sends the box's new value and clears both the no-value
        // and the rounded state.
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(rig.frames(0x56).size(), 1);
        QCOMPARE(rig.frames(0x56).at(0).payload, floatBytes(float(box->value())));
        QVERIFY(!kivo::showsNoValue(box));
        QVERIFY(!kivo::showsRoundedValue(box));
    }

    // Sends five malformed frames, checks that none changed anything, then checks that a good
    // record is still read.
    void badRepliesAreConsumedAndIgnored()
    {
        ConsoleRig rig;
        QVERIFY(rig.open());
        const QByteArray before = rig.window->paramBlock().toByteArray();
        const QString firmware = rig.get<QLabel>("label_firmware_version")->text();
        // All five must be consumed whole, or the good record that follows would be misread.
        rig.device.sendFrame(0x5F, 0x61, QByteArray(10, '\x77'));           // short read-all
        rig.device.sendFrame(0x55, 0x6A, QByteArray(50, '\x10'));           // monitor record of a wrong length
        rig.device.sendFrame(0x55, 0x71, QByteArray(13, '\x20'));           // info record one byte short
        rig.device.sendFrame(0x55, 0x68, hexBytes("0909"));                 // result of two bytes
        rig.device.sendFrame(0x5F, 0x30, hexBytes("010203"));               // a code the console does not use
        rig.settle(200);
        // The block, the firmware label, the partial receive buffer and the monitor record are all
        // unchanged.
        QCOMPARE(rig.window->paramBlock().toByteArray(), before);
        QCOMPARE(rig.get<QLabel>("label_firmware_version")->text(), firmware);
        QCOMPARE(rig.window->worker()->rxPayload().size(), 0);
        QCOMPARE(rig.window->monitorRecord().s16(0), qint16(0));
        // The queue is in step: a good record afterwards is shown.
        rig.device.sendFrame(0x55, 0x71, sim::DeviceSim::makeInfoRecord(1, 5, 64, 3004005));
        QTRY_COMPARE(rig.get<QLabel>("label_firmware_version")->text(), QStringLiteral("3.4.5"));
    }

    void unknownModelKeepsDefaultsAndHidesBootDelay_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bootDelay");
        QTest::newRow("Fern2") << 0x12 << "KIVO Fern2" << true;
        QTest::newRow("Zen") << 0x21 << "KIVO Zen" << true;
        QTest::newRow("DuoA") << 0x31 << "KIVO DuoA" << false;
        QTest::newRow("DuoB") << 0x41 << "KIVO DuoB" << false;
        QTest::newRow("Orb") << 0x51 << "KIVO Orb" << false;
        // Model 0x61 is captioned "KIVO fern2" in lower case and has no boot delay box.
        QTest::newRow("0x61") << 0x61 << "KIVO fern2" << false;
    }
    void unknownModelKeepsDefaultsAndHidesBootDelay()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(bool, bootDelay);
        // The port does not exist, so no device answers; the window keeps its defaults.
        ParamWindow w(QStringLiteral("/dev/kivo-none"), quint8(type));
        w.show();
        // Tab 3 is made current so isVisible reflects the model rather than a hidden page.
        w.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(3);
        QCOMPARE(w.findChild<QLabel *>("label_kivo_type")->text(), caption);
        auto *delay = w.findChild<QComboBox *>("comboBox_boot_delay");
        QCOMPARE(delay->isVisible(), bootDelay);
        // 98 entries, from 2 s to 99 s: 99 - 2 + 1 = 98.
        QCOMPARE(delay->count(), bootDelay ? 98 : 0);
        if (bootDelay) {
            QCOMPARE(delay->itemText(0), QStringLiteral("2s"));
            QCOMPARE(delay->itemText(97), QStringLiteral("99s"));
        }
        // Filling the boxes at start sends nothing, whatever the model.
        QCOMPARE(w.worker()->pendingSlot(0x75).isFree(), true);
        QCOMPARE(w.worker()->pendingSlot(0x74).isFree(), true);
        QCOMPARE(w.worker()->pendingSlot(0x59).isFree(), true);
    }
};

// Unlike the table test, these tests build widgets, so a full application object is created.
QTEST_MAIN(TestParamWindow)
#include "tst_paramwindow.moc"
