/*
 * The serial settings, reads and output-queue writes of the link workers are kept here. flushTo
 * hands the queue to QSerialPort byte by byte, while writeAtOnce on Unix writes to the descriptor
 * directly and keeps what the line refuses for the next pass.
 */
#include "linkport.h"

#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace kivo {

void setUpLinkPort(QSerialPort *port, const QString &name)
{
    port->setPortName(name);
    port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
}

QByteArray readAvailable(QSerialPort *port)
{
    // Reads exactly what the port has buffered, possibly nothing.
    return port->read(port->bytesAvailable());
}

void flushTo(QSerialPort *port, QByteArray &queue)
{
    if (queue.isEmpty())
        return;
    if (!port->isOpen()) {
        queue.clear();
        return;
    }
    for (char c : qAsConst(queue))
        port->putChar(c);
    queue.clear();
}

void writeAtOnce(QSerialPort *port, QByteArray &queue)
{
    // Bytes the line has not taken for this long are given up.
    constexpr int kMaxBacklog = 64 * 1024;
    if (queue.isEmpty())
        return;
    if (!port->isOpen()) {
        queue.clear();
        return;
    }
#ifdef Q_OS_UNIX
    const int fd = int(port->handle());
    // The direct write only happens when Qt holds no bytes of its own, so queued bytes cannot
    // overtake those.
    if (fd >= 0 && port->bytesToWrite() == 0) {
        const ssize_t n = ::write(fd, queue.constData(), size_t(queue.size()));
        if (n > 0)
            queue.remove(0, int(n));
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            queue.clear();  // the port is gone
        // A backlog over 64 KiB is dropped whole.
        if (queue.size() > kMaxBacklog)
            queue.clear();
        return;
    }
#endif
    // Used where there is no descriptor or Qt still has bytes pending, and on every non-Unix
    // system.
    port->write(queue);
    queue.clear();
}

} // namespace kivo
