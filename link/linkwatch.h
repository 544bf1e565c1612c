#pragma once
// Watches a link's serial port while its window is open. When the device goes
// away (unplugged: the port reports an error it cannot recover from) it is
// noticed at once: the port is closed and lost() is emitted. From then on the
// port is opened again every 500 ms, as soon as its device node is back, and
// restored() is emitted when that succeeds. The owner stops sending on
// lost() and starts its conversation anew on restored().

#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

class LinkWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 500;

    // port is not owned; it stays configured (name and settings) across the
    // close and the new open.
    explicit LinkWatch(QSerialPort *port, QObject *parent = nullptr);

    bool isLost() const { return lost_; }

signals:
    void lost(QString reason);
    void restored();

private slots:
    void portError(QSerialPort::SerialPortError error);
    void retry();

private:
    void loseLink();

    QSerialPort *port_;
    QTimer *retryTimer_;
    bool lost_ = false;
    bool pending_ = false;
};
