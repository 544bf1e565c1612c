#pragma once
// Watches a link's serial port while its window is open. When the device goes
// away (unplugged: the port hangs up, or reports an error it cannot recover
// from) it is noticed at once: the port is closed and lost() is emitted. From
// then on the port is opened again every 500 ms, as soon as its device node is
// back, and restored() is emitted when that succeeds (unless the owner opens
// it again itself: reopen false). The owner stops sending on lost() and starts
// its conversation anew on restored().
//
// A hung-up port reads nothing and reports no error until something is
// written to it, so the watch also looks at the port every 200 ms.
//
// Whatever comes back on the port is a new device until it has identified
// itself: a service bench swaps gimbals on one USB port. When the owner names
// the device it talks to (expectDevice), the returned port is probed as the
// scan does, with the port closed to the owner; restored() follows only when
// the same device answers, and replaced() tells of anything else.

#include <QObject>
#include <QSerialPort>
#include <QString>

class ConnectSerial;
class QTimer;

class LinkWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 500;
    static constexpr int kHangupCheckMs = 200;

    // port is not owned; it stays configured (name and settings) across the
    // close and the new open.
    explicit LinkWatch(QSerialPort *port, QObject *parent = nullptr, bool reopen = true);

    bool isLost() const { return lost_; }
    // Switches the 200 ms look at the port off and on again, so a test can
    // show that a port's own error is noticed without it.
    void setHangupCheck(bool on);
    // How often the device went away since the watch began: an operation that
    // spans several waits tells by it that the link dropped in between, even
    // when the device is back by the time it looks.
    int lossCount() const { return losses_; }

    // Opens the port for the owner's first conversation. Design choice: a port
    // that does not open (the device unplugged in the moment before, or held
    // by another program) is handled as a device that went away: lost() now
    // (false is returned), and the port is tried again until it opens.
    bool open();

    // The device the owner talks to, as the scan identified it: its response
    // byte and whether it answered as a second-generation gimbal.
    void expectDevice(quint8 response, bool secondGeneration);
    bool isIdentifying() const { return scanner_ != nullptr; }

    // What a window says meanwhile: the device is gone (and how many changes
    // it had not confirmed), and the device is back.
    static QString lostText(int unconfirmedChanges);
    static QString restoredText();
    static QString identifyingText();

signals:
    void lost(QString reason);
    void restored();
    // The port is back; what answers on it is being identified.
    void identifying();
    // Another device answered on the port (response byte, generation). The
    // port stays closed and the watch does nothing more.
    void replaced(QString port, quint8 response, bool secondGeneration);

private slots:
    void portError(QSerialPort::SerialPortError error);
    void retry();
    void checkHangup();

private:
    void loseLink();
    void identified(quint8 response, bool secondGeneration);
    void reopen();

    QSerialPort *port_;
    QTimer *retryTimer_;
    QTimer *hangupTimer_;
    bool reopen_;
    bool lost_ = false;
    bool pending_ = false;
    int losses_ = 0;
    bool expecting_ = false;
    quint8 expectedResponse_ = 0;
    bool expectedSecondGeneration_ = false;
    ConnectSerial *scanner_ = nullptr;  // while what came back is identified
};
