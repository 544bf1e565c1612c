#include "linkport.h"

#include <QSerialPort>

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

} // namespace kivo
