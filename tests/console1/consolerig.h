#pragma once
// A first-generation console on the simulated gimbal: the console opens the
// simulator's port after its one-second wait and fills its controls from the
// device's block.

#include "devicesim.h"
#include "linkstate.h"
#include "paramwindow.h"
#include "serialworker.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

inline QByteArray hexBytes(const char *h) { return QByteArray::fromHex(h); }

inline QByteArray floatBytes(float f)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(f, out.data());
    return out;
}

// Clicks a check box or radio button on its indicator (a box stretched by its
// layout only reacts on the indicator and its text).
inline void clickIndicator(QWidget *box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

struct ConsoleRig {
    sim::DeviceSim device;
    std::unique_ptr<ParamWindow> window;
    quint8 type;

    static sim::SimConfig withType(sim::SimConfig cfg, quint8 type)
    {
        cfg.typeCode = type;
        return cfg;
    }
    explicit ConsoleRig(quint8 deviceType = 0x12, sim::SimConfig cfg = quietConfig())
        : device(withType(cfg, deviceType)), type(deviceType)
    {
        kivo::portScanning = false;
    }
    // No monitor stream unless a test asks for one: records it sends itself
    // stay on screen.
    static sim::SimConfig quietConfig()
    {
        sim::SimConfig cfg;
        cfg.monitorHz = 0;
        cfg.calibrationDelayMs = 100;
        return cfg;
    }

    // Starts the device (with this block, if given), opens the console and
    // waits until its controls hold the device's block.
    bool open(const QByteArray &block = QByteArray())
    {
        if (!device.start())
            return false;
        if (!block.isEmpty())
            device.setParamBlock(block);
        window.reset(new ParamWindow(device.portPath(), type));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        QApplication::setActiveWindow(window.get());
        return waitFilled();
    }
    bool waitFilled(int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (window->paramBlock().toByteArray() == device.paramBlock())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    template <typename T> T *get(const char *name) const
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // Brings the tab page holding this control to the front.
    void showPageOf(QWidget *control) const
    {
        auto *tabs = get<QTabWidget>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
        QTest::qWait(30);  // laid out and shown before it is clicked
    }
    // Frames of one function code the device received, in order.
    QList<sim::DeviceSim::Frame> frames(int func) const
    {
        QList<sim::DeviceSim::Frame> out;
        for (const auto &f : device.received())
            if (f.func == func)
                out.append(f);
        return out;
    }
    QList<int> funcs() const
    {
        QList<int> out;
        for (const auto &f : device.received())
            out.append(f.func);
        return out;
    }
    // Waits for the event loop to carry requests out (and resends to stop).
    void settle(int ms = 150) { QTest::qWait(ms); }
};

// A simulated gimbal plugged in behind the link at port, a symbolic link
// that stays while the device behind it is unplugged and another plugged in
// (its own block, if given); null when it cannot be started.
inline std::unique_ptr<sim::DeviceSim> plugIn(const QString &port,
                                              const sim::SimConfig &cfg = ConsoleRig::quietConfig(),
                                              const QByteArray &block = QByteArray())
{
    auto device = std::make_unique<sim::DeviceSim>(cfg);
    if (!device->start())
        return nullptr;
    if (!block.isEmpty())
        device->setParamBlock(block);
    return device->makeLink(port) ? std::move(device) : nullptr;
}

// A port name that stays while the device behind it is unplugged and another
// plugged in.
struct SwapPort {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ttyKIVO"));
    std::unique_ptr<sim::DeviceSim> device;

    explicit SwapPort(bool plugged = true)
    {
        kivo::portScanning = false;
        if (plugged)
            plug();
    }
    bool plug(const sim::SimConfig &cfg = ConsoleRig::quietConfig(), const QByteArray &block = QByteArray())
    {
        device = plugIn(path, cfg, block);
        return device != nullptr;
    }
    void unplug() { device.reset(); }
};

// What may come back on a Fern2's port in its place, as the rows of a data
// table: the simulator's personality and type code, and what the probe tells
// of it (its response byte, whether it answered as a second-generation
// gimbal).
inline void addOtherDeviceRows()
{
    QTest::addColumn<int>("personality");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("response");
    QTest::addColumn<bool>("secondGeneration");
    QTest::newRow("a Zen") << int(sim::Personality::Gen1Gimbal) << 0x21 << 0x21 << false;
    QTest::newRow("a second-generation Fern2") << int(sim::Personality::Gen2Gimbal) << 0x12 << 0x12 << true;
    QTest::newRow("the Dovad's boot loader") << int(sim::Personality::LoaderDovad) << 0x12 << 0xC1 << false;
}
// The simulated device of the current row.
inline sim::SimConfig otherDeviceConfig()
{
    QFETCH(int, personality);
    QFETCH(int, code);
    sim::SimConfig cfg = ConsoleRig::quietConfig();
    cfg.personality = sim::Personality(personality);
    cfg.typeCode = quint8(code);
    return cfg;
}
