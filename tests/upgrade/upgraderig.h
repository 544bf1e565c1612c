#pragma once
// The upgrade worker in its own thread, the way the window runs it, with a
// recorder of everything it reports (in the test's thread, through queued
// connections), and the simulated update server on 127.0.0.1.

#include "bootworker.h"
#include "updateconfig.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QThread>
#include <atomic>

class WorkerRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QPair<int, QString>> reports;
    QString hwType;
    quint32 version = 0;
    int boards = -1;
    QString newest;
    QString note;

    bool has(BootWork2WinCmd cmd, const QString &text = QString()) const
    {
        for (const auto &r : reports)
            if (r.first == cmd && (text.isNull() || r.second == text))
                return true;
        return false;
    }
    QStringList texts(BootWork2WinCmd cmd) const
    {
        QStringList out;
        for (const auto &r : reports)
            if (r.first == cmd)
                out << r.second;
        return out;
    }

public slots:
    void report(BootWork2WinCmd cmd, QString text) { reports.append({int(cmd), text}); }
    void board(QString hw, quint32 ver, quint8 b)
    {
        hwType = hw;
        version = ver;
        boards = b;
    }
    void newestVersion(QString v) { newest = v; }
    void releaseNote(QString n) { note = n; }
};

// A clock the test steps by hand while the worker reads it from its thread.
struct SharedClock {
    std::atomic<qint64> now{1000000};
    kivo::LinkClock fn()
    {
        return [this] { return now.load(); };
    }
};

class WorkerRig : public QObject
{
    Q_OBJECT
public:
    // baseUrl replaces the channel's server; family as the start window hands it.
    WorkerRig(const QString &family, const QString &baseUrl, std::function<void(BootWorker *)> setup = {},
              quint8 channel = 1)
    {
        boot::setUpdateServerOverride(baseUrl);
        worker = new BootWorker(family, channel);
        boot::setUpdateServerOverride(QString());
        if (setup)
            setup(worker);
        worker->moveToThread(&thread);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(this, SIGNAL(command(BootWin2WorkCmd,QString)), worker, SLOT(bootWin2WorkerSlot(BootWin2WorkCmd,QString)));
        connect(worker, SIGNAL(bootWorker2WinSignal(BootWork2WinCmd,QString)), &rec, SLOT(report(BootWork2WinCmd,QString)));
        connect(worker, SIGNAL(board_info_show(QString,quint32,quint8)), &rec, SLOT(board(QString,quint32,quint8)));
        connect(worker, SIGNAL(newest_version_show(QString)), &rec, SLOT(newestVersion(QString)));
        connect(worker, SIGNAL(release_note_show(QString)), &rec, SLOT(releaseNote(QString)));
        thread.start();
    }
    ~WorkerRig() override
    {
        thread.quit();
        thread.wait();
        delete worker.data();  // normally already gone with the thread
    }
    void open(const QString &port)
    {
        emit command(CreatePort, QString());
        emit command(OpenPort, port);
    }
    void startUpgrade() { emit command(StartUpgrade, QString()); }

    WorkerRecorder rec;
    QThread thread;
    QPointer<BootWorker> worker;

signals:
    void command(BootWin2WorkCmd cmd, QString text);
};
