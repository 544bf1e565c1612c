#pragma once
// The windows the start window can open once a device has been identified.
// main() fills in the ones that exist; a route left empty makes the start
// window report what it found instead.

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

struct WindowRoutes {
    // First-generation console: port name and response byte.
    std::function<QWidget *(const QString &port, quint8 code)> firstGeneration;
    // Second-generation console: port name and type byte.
    std::function<QWidget *(const QString &port, quint8 code)> secondGeneration;
    // Firmware-upgrade window: port name, device type string, upgrade channel.
    std::function<QWidget *(const QString &port, const QString &deviceType, int channel)> bootLoader;
};
