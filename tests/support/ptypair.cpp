/*
 * Gives a test a raw pseudo-terminal: the code under test opens the slave path as a serial port,
 * and the test talks through the non-blocking master descriptor. read and readExactly both loop
 * over readNow and process Qt events between short polls, so the other side's queued writes reach
 * the line. drain just discards whatever readNow finds at once.
 */
#include "ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    int master = -1, slave = -1;
    char name[256] = {};
    // On failure both descriptors stay -1 and isValid reports false.
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    tcgetattr(slave, &tio);
    // Raw mode stops the line discipline from echoing or translating bytes, so each side sees
    // exactly what the other wrote.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // Non-blocking, so readNow stops as soon as nothing is pending instead of stalling.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    // Keeping a slave descriptor open means the master never sees a hang-up
    // while the code under test closes and reopens its port.
    slaveKeep_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A full pty buffer gives a short write or -1; the loop sleeps briefly and sends the rest.
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else
            QThread::usleep(200);
    }
}

QByteArray PtyPair::readNow()
{
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, int(n));
    }
    return out;
}

QByteArray PtyPair::read(int waitMs, int quietMs)
{
    QByteArray out;
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QByteArray got = readNow();
        if (!got.isEmpty()) {
            out += got;
            quiet.restart();
        }
        if (out.isEmpty() && total.elapsed() >= waitMs)
            break;
        if (!out.isEmpty() && quiet.elapsed() >= quietMs)
            break;
        // Waits at most 1 ms for input so the loop does not spin.
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    return out;
}

QByteArray PtyPair::readExactly(int n, int waitMs)
{
    QByteArray out;
    QElapsedTimer total;
    total.start();
    while (out.size() < n && total.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        out += readNow();
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    return out;
}

void PtyPair::drain()
{
    readNow();
}
