#pragma once
// The serial-port edge both link workers share: the link settings, reading
// what a port holds and writing a worker's output queue.

#include <QByteArray>
#include <QString>

class QSerialPort;

namespace kivo {

// Points port at name with the link settings: 115200 baud both ways, 8 data
// bits, no parity, one stop bit, no flow control. The owner opens it.
void setUpLinkPort(QSerialPort *port, const QString &name);
// Everything the port holds. read(bytesAvailable()) rather than readAll(),
// which prepares a 16 KiB buffer for every few bytes a read delivers.
QByteArray readAvailable(QSerialPort *port);
// Writes the queue to the port byte by byte and empties it; a closed port
// discards the queue whole.
void flushTo(QSerialPort *port, QByteArray &queue);

// Writes the queue straight to the port's descriptor when the port holds
// nothing of its own to write, leaving in the queue what the line does not take
// now; otherwise hands it to the port. One system call and no write
// notification per pass: for a link written to every millisecond. A closed
// port, or one that fails, discards the queue.
void writeAtOnce(QSerialPort *port, QByteArray &queue);

} // namespace kivo
