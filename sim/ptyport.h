#pragma once
// The simulated device's side of a serial line: a pseudo-terminal pair whose
// slave end is what the assistant opens as its serial port, and whose master end
// is the device's wire.
//
// The port keeps a slave descriptor open itself, so the master never sees a
// hang-up (EIO) while the assistant closes and reopens its end between probes.
// It watches the slave node with inotify to learn when another party opens or
// closes it: while nobody else has the port open the device's output is dropped
// (a USB bridge whose port is closed loses the device's bytes too), and every
// open and close flushes what is still queued, so a new opener never reads
// another session's leftovers.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace sim {

class PtyPort : public QObject
{
    Q_OBJECT
public:
    // 115200 baud, 8N1: ten bit times per byte.
    static constexpr int kLineBytesPerSecond = 11520;
    // Output is dropped beyond this many queued bytes (a device cannot buffer
    // without limit either).
    static constexpr int kMaxQueuedBytes = 64 * 1024;

    explicit PtyPort(QObject *parent = nullptr);
    ~PtyPort() override;

    bool open(QString *error = nullptr);
    bool isOpen() const { return masterFd_ >= 0; }
    QString slavePath() const { return slavePath_; }

    // Pace output at the line rate instead of writing it at once.
    void setLineRate(bool on) { lineRate_ = on; }
    bool lineRate() const { return lineRate_; }

    // Queues bytes for the wire. An atomic chunk reaches the master in one
    // single write (the old boot loader's signature relies on that).
    void write(const QByteArray &bytes, bool atomic = false);

    // Number of other parties that have the slave open, as far as the watch
    // tells; -1 when the watch could not be set up (output is then always sent).
    int peerCount() const { return watchFd_ >= 0 ? peers_ : -1; }
    bool peerPresent() const { return watchFd_ < 0 || peers_ > 0; }

signals:
    void bytesReceived(const QByteArray &bytes);
    void peerOpened();
    void peerClosed();

private:
    struct Chunk {
        QByteArray data;
        bool atomic;
    };

    void readMaster();
    void readWatch();
    void readAvailable();  // every byte the master has now, without looking at opens and closes
    void pump();
    void schedulePump();
    bool writeNow(const char *data, int size, int *written);
    void dropQueued();
    void resetLine();
    void closeAll();

    int masterFd_ = -1;
    int slaveFd_ = -1;
    int watchFd_ = -1;
    int peers_ = 0;
    bool inWatch_ = false;  // events are taken in order, never from a nested call
    QString slavePath_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QSocketNotifier *watchNotifier_ = nullptr;
    QTimer *paceTimer_ = nullptr;
    QList<Chunk> queue_;
    int queuedBytes_ = 0;
    bool lineRate_ = false;
    QElapsedTimer clock_;
    qint64 lineFreeNs_ = 0;  // when the bytes already sent have left the line
};

} // namespace sim
