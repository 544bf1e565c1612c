#include "ptyport.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

void setRaw(int fd)
{
    termios tio;
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(fd, TCSANOW, &tio);
}

void setFlags(int fd, int add)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | add);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

PtyPort::PtyPort(QObject *parent)
    : QObject(parent)
{
    clock_.start();
}

PtyPort::~PtyPort()
{
    closeAll();
}

void PtyPort::closeAll()
{
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    delete watchNotifier_;
    watchNotifier_ = nullptr;
    if (watchFd_ >= 0)
        ::close(watchFd_);
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    if (masterFd_ >= 0)
        ::close(masterFd_);
    watchFd_ = slaveFd_ = masterFd_ = -1;
    queue_.clear();
    queuedBytes_ = 0;
}

bool PtyPort::open(QString *error)
{
    auto fail = [&](const char *what) {
        const int e = errno;
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(e)));
        closeAll();
        return false;
    };

    if (isOpen())
        return true;
    if (::openpty(&masterFd_, &slaveFd_, nullptr, nullptr, nullptr) != 0)
        return fail("openpty");
    char name[128] = {};
    if (::ptsname_r(masterFd_, name, sizeof name) != 0)
        return fail("ptsname_r");
    slavePath_ = QString::fromLocal8Bit(name);

    setFlags(masterFd_, O_NONBLOCK);
    setFlags(slaveFd_, O_NONBLOCK);
    setRaw(slaveFd_);
    // Whatever the pair may hold from its creation is not ours to deliver.
    ::tcflush(slaveFd_, TCIOFLUSH);

    // Without the watch the port still works; it then always sends.
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0
        && ::inotify_add_watch(watchFd_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(watchFd_);
        watchFd_ = -1;
    }

    readNotifier_ = new QSocketNotifier(masterFd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyPort::readMaster);
    writeNotifier_ = new QSocketNotifier(masterFd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyPort::pump);
    if (watchFd_ >= 0) {
        watchNotifier_ = new QSocketNotifier(watchFd_, QSocketNotifier::Read, this);
        connect(watchNotifier_, &QSocketNotifier::activated, this, &PtyPort::readWatch);
    }

    paceTimer_ = new QTimer(this);
    paceTimer_->setTimerType(Qt::PreciseTimer);
    paceTimer_->setInterval(1);
    connect(paceTimer_, &QTimer::timeout, this, &PtyPort::pump);
    return true;
}

void PtyPort::readWatch()
{
    if (watchFd_ < 0 || inWatch_)
        return;
    inWatch_ = true;
    const auto done = qScopeGuard([this] { inWatch_ = false; });
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(watchFd_, buf, sizeof buf);
        if (n <= 0)
            return;
        // Whether a new session opens later in this batch: its bytes may be
        // waiting already, and belong after the reset.
        const auto opensAfter = [&](ssize_t from) {
            for (ssize_t o = from; o + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + o);
                if (e->mask & IN_OPEN)
                    return true;
                o += ssize_t(sizeof(inotify_event)) + e->len;
            }
            return false;
        };
        for (ssize_t off = 0; off + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buf + off);
            off += ssize_t(sizeof(inotify_event)) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                // Lost track: assume someone listens rather than go mute.
                peers_ = qMax(peers_, 1);
                continue;
            }
            if (ev->mask & IN_OPEN) {
                ++peers_;
                resetLine();
                emit peerOpened();
            }
            if (ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                // What the last opener wrote before it closed (a program
                // that exits right after its last bytes) is its session's:
                // it is taken before the line is reset.
                if (peers_ == 1 && !opensAfter(off))
                    readAvailable();
                peers_ = qMax(0, peers_ - 1);
                if (peers_ == 0) {
                    resetLine();
                    // The opener may have left exclusive mode or its own
                    // settings behind; the tty lives on because we hold it.
#ifdef TIOCNXCL
                    ::ioctl(slaveFd_, TIOCNXCL);
#endif
                    setRaw(slaveFd_);
                }
                emit peerClosed();
            }
        }
    }
}

void PtyPort::resetLine()
{
    // A session starts and ends with an empty line: what we queued or what sits
    // unread on the slave side belongs to nobody now.
    dropQueued();
    if (slaveFd_ >= 0)
        ::tcflush(slaveFd_, TCIFLUSH);
}

void PtyPort::readMaster()
{
    // Opens and closes that happened before these bytes arrived come first.
    readWatch();
    readAvailable();
}

void PtyPort::readAvailable()
{
    if (masterFd_ < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0) {
            emit bytesReceived(QByteArray(buf, int(n)));
            if (masterFd_ < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;  // EAGAIN, or EIO while nothing holds the slave (never, we hold it)
    }
}

void PtyPort::write(const QByteArray &bytes, bool atomic)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    readWatch();
    if (!peerPresent())
        return;  // nobody listens: the bytes are lost on the wire
    if (queuedBytes_ + bytes.size() > kMaxQueuedBytes)
        return;
    if (queue_.isEmpty() && lineRate_) {
        // An idle line starts counting from now.
        const qint64 now = clock_.nsecsElapsed();
        if (lineFreeNs_ < now)
            lineFreeNs_ = now;
    }
    queue_.append({bytes, atomic});
    queuedBytes_ += bytes.size();
    schedulePump();
}

void PtyPort::schedulePump()
{
    if (lineRate_) {
        if (!paceTimer_->isActive())
            paceTimer_->start();
    } else {
        pump();
    }
}

bool PtyPort::writeNow(const char *data, int size, int *written)
{
    *written = 0;
    while (*written < size) {
        const ssize_t n = ::write(masterFd_, data + *written, size_t(size - *written));
        if (n > 0) {
            *written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;  // EAGAIN: the slave's input queue is full
    }
    return true;
}

void PtyPort::dropQueued()
{
    queue_.clear();
    queuedBytes_ = 0;
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (paceTimer_)
        paceTimer_->stop();
}

void PtyPort::pump()
{
    if (!isOpen())
        return;
    writeNotifier_->setEnabled(false);

    // Bytes the line may carry by now. The line is a FIFO at the line rate;
    // lineFreeNs_ is when the bytes already written have been transmitted.
    qint64 allowance = std::numeric_limits<qint64>::max();
    const qint64 now = clock_.nsecsElapsed();
    if (lineRate_)
        allowance = (now - lineFreeNs_) * kLineBytesPerSecond / 1000000000;

    while (!queue_.isEmpty() && allowance > 0) {
        Chunk &c = queue_.first();
        int want = c.data.size();
        if (!c.atomic && want > allowance)
            want = int(allowance);
        if (c.atomic && want > allowance)
            break;  // wait until the whole chunk is due
        int written = 0;
        const bool all = writeNow(c.data.constData(), want, &written);
        if (lineRate_)
            lineFreeNs_ += qint64(written) * 1000000000 / kLineBytesPerSecond;
        allowance -= written;
        queuedBytes_ -= written;
        if (written == c.data.size())
            queue_.removeFirst();
        else
            c.data.remove(0, written);
        if (!all) {
            writeNotifier_->setEnabled(true);
            break;
        }
    }
    if (queue_.isEmpty() && paceTimer_)
        paceTimer_->stop();
}

} // namespace sim
