#pragma once
// The first window: shows the candidate ports and the scan progress, and opens
// the window that fits the device as soon as one has identified itself.

#include "chromewindow.h"
#include "linkclock.h"
#include "windowroutes.h"

#include <QHash>
#include <QList>
#include <QString>

class ConnectSerial;
class ScanTimers;
namespace Ui { class StartWindow; }

class StartWindow : public ChromeWindow
{
    Q_OBJECT
public:
    explicit StartWindow(const WindowRoutes &routes = WindowRoutes(), QWidget *parent = nullptr,
                         ScanTimers *timers = nullptr);
    ~StartWindow() override;

    ConnectSerial *scanner() const { return scanner_; }
    Ui::StartWindow *form() const { return ui; }

    // Asks for the upgrade channel: 1 "Stable", 0 "Development".
    static int selectUpgradeChannel(QWidget *parent);

    // How long nothing has to be found before the window adds what helps on
    // Linux to the driver hint.
    static constexpr qint64 kLinuxHintAfterMs = 5000;
    // The clock of that wait (tests step it by hand).
    void setClock(kivo::LinkClock clock) { clock_ = std::move(clock); }

public slots:
    void hw_connected(QString port, quint8 response);
    void Fern2017_connected(QString port, quint8 response);
    void serial_list_slot(quint32 serialNum, QList<QString> serialPortNameList, QList<QString> serialDesc);
    void connect_state_slot(QString state, QString info);
    void port_problem_slot(QString port, int problem, QString detail);
    // A device identified elsewhere (a console found another device on its
    // port after an unplug): opens the window that fits it, as the scan would.
    void deviceIdentified(QString port, quint8 response, bool secondGeneration);

protected:
    void closeButtonClicked() override;

private:
    void openWindow(QWidget *window);
    void reportUnrouted(const QString &what, const QString &port);
    void showPortList();
    static QString problemText(int problem);
    static QString linuxHint();

    Ui::StartWindow *ui;
    ConnectSerial *scanner_;
    WindowRoutes routes_;
    // The last list the scan reported, and what went wrong opening a port.
    quint32 listCount_ = 0;
    QList<QString> listNames_;
    QList<QString> listDescriptions_;
    QHash<QString, int> problems_;  // port -> ConnectSerial::PortProblem
    QString scanText_;             // the bottom bar's text while the scan looks for ports
    kivo::LinkClock clock_;
    qint64 nothingFoundSince_ = -1;  // clock time of the first empty list in a row; -1 while ports are listed
};
