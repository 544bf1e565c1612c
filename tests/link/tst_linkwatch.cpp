// The watch on a window's serial port, through a real QSerialPort on a
// pseudo-terminal. The device is unplugged by closing the terminal's master
// end (the port hangs up, and a read from it fails) and plugged in again as a
// new terminal behind the same name, a symbolic link as udev makes one.

#include "linkwatch.h"
#include "ptypair.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// A device on a port name that stays the same across unplugs.
struct PluggedDevice {
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("ttyKIVO"));
    std::unique_ptr<PtyPair> pty;

    bool plugIn()
    {
        pty = std::make_unique<PtyPair>();
        return pty->isValid() && QFile::link(pty->slavePath(), name);
    }
    void unplug()
    {
        QFile::remove(name);
        pty.reset();
    }
};
} // namespace

class TestLinkWatch : public QObject
{
    Q_OBJECT
private slots:
    // Each way an unplug shows itself is noticed without the other. A
    // hung-up port reads nothing and reports nothing while nothing is written
    // to it: the 200 ms look at the port finds it. Writing to it (the owner
    // sends a request) makes the port report a resource error, which is
    // noticed with the look switched off.
    void eachWayOfUnpluggingIsNoticedOnItsOwn_data()
    {
        QTest::addColumn<bool>("lookAtThePort");
        QTest::addColumn<bool>("writeAfterTheUnplug");
        QTest::newRow("resource error from a write") << false << true;
        QTest::newRow("hang-up found by the look") << true << false;
    }
    void eachWayOfUnpluggingIsNoticedOnItsOwn()
    {
        QFETCH(bool, lookAtThePort);
        QFETCH(bool, writeAfterTheUnplug);
        PluggedDevice device;
        QVERIFY(device.plugIn());
        QSerialPort port;
        port.setPortName(device.name);
        LinkWatch watch(&port);
        if (!lookAtThePort)
            watch.setHangupCheck(false);
        QSignalSpy lost(&watch, SIGNAL(lost(QString)));
        QVERIFY(watch.open());
        QVERIFY(!lost.wait(300));  // nothing to notice while the device is there

        device.unplug();
        if (writeAfterTheUnplug) {
            QTest::qWait(300);
            QCOMPARE(lost.count(), 0);  // the look is off: nothing has shown the unplug yet
            port.write("\x01", 1);
        }
        QVERIFY(lost.wait(2000));
        QCOMPARE(lost.count(), 1);
        QVERIFY(watch.isLost());
        QVERIFY(!port.isOpen());
    }

    // The watch goes on after the device came back: the second unplug is
    // noticed too, and the port is opened again when the device returns
    // again.
    void watchesOnAfterTheDeviceReturns()
    {
        PluggedDevice device;
        QVERIFY(device.plugIn());
        QSerialPort port;
        port.setPortName(device.name);
        LinkWatch watch(&port);
        QSignalSpy lost(&watch, SIGNAL(lost(QString)));
        QSignalSpy restored(&watch, SIGNAL(restored()));
        QVERIFY(watch.open());
        for (int round = 1; round <= 2; ++round) {
            device.unplug();
            QVERIFY2(lost.wait(2000), qPrintable(QStringLiteral("unplug %1 not noticed").arg(round)));
            QCOMPARE(lost.count(), round);
            QVERIFY(!port.isOpen());
            QTest::qWait(2 * LinkWatch::kRetryMs);  // still away: nothing is opened
            QCOMPARE(restored.count(), round - 1);

            QVERIFY(device.plugIn());
            QVERIFY2(restored.wait(3000), qPrintable(QStringLiteral("return %1 not noticed").arg(round)));
            QCOMPARE(restored.count(), round);
            QVERIFY(port.isOpen());
            QVERIFY(!watch.isLost());
            // The port reopened is the returned device's.
            device.pty->write(QByteArray("\x42", 1));
            QByteArray got;
            QTRY_COMPARE((got += port.readAll()), QByteArray("\x42", 1));
        }
        QCOMPARE(watch.lossCount(), 2);
    }
};

QTEST_MAIN(TestLinkWatch)
#include "tst_linkwatch.moc"
