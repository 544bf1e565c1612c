#pragma once
// The port scan: enumerates the serial ports, keeps the USB-serial bridges the
// devices use (descriptions beginning "ST", "CP" or "Si") plus any ports named
// on the command line, probes them one after another and reports the first
// device that identifies itself.

#include "serialworker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct PortCandidate {
    QString name;         // as QSerialPort::setPortName takes it
    QString description;  // as the system describes the port
    bool listed = true;   // the system lists it (false: only named on the command line)
};

// Timers behind a seam so tests can fire them by hand. The default starts
// coarse QObject timers on the scanner.
class ScanTimers
{
public:
    virtual ~ScanTimers() = default;
    virtual int start(QObject *owner, int ms) = 0;
    virtual void kill(QObject *owner, int id) = 0;
};

// The system's port list, asked of the system at most every 200 ms. With no
// device attached the scan enumerates on every 5 ms tick; asking the system
// that often kept a core busy, and a list at most 200 ms old finds a newly
// plugged device as quickly for the user. Clock and lister are seams for tests.
class PortListCache
{
public:
    using Lister = std::function<QList<PortCandidate>()>;
    using Clock = std::function<qint64()>;

    PortListCache(Lister lister, Clock clock, int maxAgeMs)
        : lister_(std::move(lister)), clock_(std::move(clock)), maxAgeMs_(maxAgeMs) {}

    QList<PortCandidate> ports();

private:
    Lister lister_;
    Clock clock_;
    int maxAgeMs_;
    bool valid_ = false;
    qint64 takenAt_ = 0;
    QList<PortCandidate> ports_;
};

class ConnectSerial : public QObject
{
    Q_OBJECT
public:
    // Why a candidate port could not be opened.
    enum PortProblem {
        NoProblem = 0,
        PermissionDenied,  // the user may not open it (Linux: dialout group, udev rule)
        Busy,              // another program holds it
        Vanished,          // listed by the system, gone when it was opened (unplugged)
        OtherProblem,      // anything else, for instance a file that is no serial port
        NotFound,          // named on the command line, and no such port exists
    };
    Q_ENUM(PortProblem)

    static constexpr int kFirstScanMs = 5;
    static constexpr int kRescanMs = 500;
    static constexpr int kProbeWaitMs = 400;
    static constexpr int kPollMs = 1;
    static constexpr int kEnumerationReuseMs = 200;

    using Enumerator = std::function<QList<PortCandidate>()>;

    // timers may be null (real timers); it is not owned.
    explicit ConnectSerial(QObject *parent = nullptr, ScanTimers *timers = nullptr);
    ~ConnectSerial() override;

    // Replaces the system enumeration (tests).
    void setEnumerator(Enumerator e) { enumerate_ = std::move(e); }
    // Probes this one port only, whatever the system lists or the command
    // line names, and also watches it for the old loader's signature: used to
    // tell what came back on a console's port after an unplug.
    void setOnlyPort(const QString &name);
    // Ports named on the command line: probed whatever their description says.
    static void setExtraPorts(const QStringList &names);
    static QStringList extraPorts();
    // The system's ports, as QSerialPortInfo lists them.
    static QList<PortCandidate> systemPorts();
    // The same, asked of the system at most every 200 ms (the default).
    static QList<PortCandidate> recentSystemPorts();
    // Tells why opening a port failed, from the port's error and what the
    // system says of its device node now. A missing port the system had
    // listed was unplugged; one it never listed does not exist.
    static PortProblem classifyOpenFailure(const QString &name, int serialPortError, bool listedBySystem = true);
    // True when a description marks a bridge the devices use.
    static bool isCandidateDescription(const QString &description);
    // One name for one port however it is written: "ttyUSB0", "/dev/ttyUSB0"
    // and a symbolic link to it all give "/dev/ttyUSB0".
    static QString canonicalPortPath(const QString &name);

    SerialWorker *worker() const { return worker_; }
    int scanCount() const { return scanCount_; }
    bool isIdentified() const { return identified_; }

    // Serves one timer by id (timerEvent calls it; fake timers in tests too).
    void onTimer(int id);

signals:
    void hw_connected(QString port, quint8 response);
    void Fern2017_connected(QString port, quint8 response);
    void serial_list_signal(quint32 serialNum, QList<QString> serialPortNameList, QList<QString> serialDesc);
    // state "Start_Scan" (info: scan count), "Connect_Port" (info: the port
    // about to be opened) or "Open_Failed" (info: the port that did not open;
    // the scan waits for its next tick).
    void connect_state_singale(QString state, QString info);
    // A candidate port could not be opened (problem is a PortProblem), or
    // opened again after it could not (NoProblem). Sent when it changes, not
    // on every attempt; the scan goes on meanwhile.
    // detail is the system's own words, for the log; windows say what the
    // problem means in their own words.
    void port_problem_signal(QString port, int problem, QString detail);

public slots:
    void serialworkRebackData(quint8 func, quint16 length);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void scanTick();
    void probeTimeout();
    // (Re)starts the scan tick with this interval unless it runs with it.
    void setScanInterval(int ms);
    void identified(quint8 response, bool secondGeneration);
    int startTimerMs(int ms);
    void killTimerId(int &id);

    SerialWorker *worker_;
    ScanTimers *timers_;
    Enumerator enumerate_;
    int scanTimer_ = 0;
    int scanInterval_ = kFirstScanMs;
    int probeTimer_ = 0;
    int pollTimer_ = 0;
    int scanCount_ = 0;
    quint32 candidateCount_ = 0;
    QList<PortCandidate> candidatePorts_;
    bool identified_ = false;
    QHash<QString, int> problems_;  // port -> last PortProblem reported
    bool onlyPort_ = false;
    QString lastEnumeration_;       // what the log said of the last enumeration
};
