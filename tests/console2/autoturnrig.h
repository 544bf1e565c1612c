#pragma once
// A second-generation console on the simulated gimbal: the console opens the
// simulator's port after its one-second wait and fills its controls from the
// device's block.

#include "autoturnwindow.h"
#include "autoturnworker.h"
#include "devicesim.h"
#include "gen2gimbal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtEndian>
#include <QtTest>
#include <memory>

inline QByteArray hexBytes(const char *h) { return QByteArray::fromHex(h); }

inline QByteArray floatBytes(float f)
{
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(f, out.data());
    return out;
}

// Clicks a check box on its indicator.
inline void clickIndicator(QWidget *box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Lets the event loop run for ms (timers of 1 ms included; QTest::qWait
// sleeps between its rounds).
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct AutoturnRig {
    sim::DeviceSim device;
    std::unique_ptr<AutoturnWindow> window;
    quint8 type;

    static sim::SimConfig config(quint8 type, bool orbSpan, int monitorHz)
    {
        sim::SimConfig cfg;
        cfg.personality = sim::Personality::Gen2Gimbal;
        cfg.typeCode = type;
        cfg.orbSpan = orbSpan;
        cfg.monitorHz = monitorHz;
        cfg.calibrationDelayMs = 50;
        return cfg;
    }
    // No live data unless a test asks for it: records it injects stay shown.
    explicit AutoturnRig(quint8 deviceType = 0x21, bool orbSpan = false, int monitorHz = 0)
        : device(config(deviceType, orbSpan, monitorHz)), type(deviceType)
    {
    }

    bool open(bool waitForBlock = true)
    {
        if (!device.start())
            return false;
        window.reset(new AutoturnWindow(device.portPath(), type));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        QApplication::setActiveWindow(window.get());
        return !waitForBlock || waitFilled();
    }
    // The console's mirror holds the device's block.
    bool waitFilled(int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const QByteArray block = device.paramBlock();
            if (QByteArray(reinterpret_cast<const char *>(window->autoturnParams().bytes), block.size()) == block)
                return true;
            runFor(10);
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
    void showPageOf(QWidget *control) const
    {
        auto *tabs = get<QTabWidget>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
        QTest::qWait(30);
    }
    // 0x9A requests the device received, payloads in order.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const auto &f : device.received())
            if (f.kind == 0x55 && f.func == 0x9A)
                out.append(f.payload);
        return out;
    }
    int count(const QByteArray &payload) const { return commands().count(payload); }
    // Waits until the device has received this request.
    bool waitCommand(const QByteArray &payload, int ms = 2000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (commands().contains(payload))
                return true;
            runFor(5);
        }
        return false;
    }
    // Edits a spin box as a user does: select all, type, leave with Enter.
    void typeInto(QAbstractSpinBox *box, const QString &text)
    {
        showPageOf(box);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void report(const QByteArray &payload) { device.sendFrame(0x55, 0x9A, payload); }
};
