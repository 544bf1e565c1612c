/*
 * Routes a device found by the serial scan to the window that handles it. The constructor creates
 * a ConnectSerial scanner and connects its signals. Port lists and port problems are kept in
 * members, and showPortList redraws them together. Scan states go to the bottom bar. An
 * identification, from hw_connected, Fern2017_connected or deviceIdentified, picks a factory from
 * WindowRoutes. A window built by that factory is shown and this window closes. An empty factory
 * leaves this window open with a note of what was found, and a response byte that fits no route
 * closes it.
 */
#include "startwindow.h"

#include "connectserial.h"
#include "ui_startwindow.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

enum class Target { FirstGeneration, BootLoader };

// Which window a response byte of the identification probe opens.
struct Route {
    quint8 response;
    Target target;
    const char *deviceType;  // for the boot loaders: the family the upgrade window is told
};

// findRoute searches this table front to back, and each byte appears once. Only the BootLoader
// entries carry a deviceType, which hw_connected passes on to the upgrade factory as written.
const Route kRoutes[] = {
    {0x12, Target::FirstGeneration, nullptr},
    {0x21, Target::FirstGeneration, nullptr},
    {0x31, Target::FirstGeneration, nullptr},
    {0x41, Target::FirstGeneration, nullptr},
    {0x51, Target::FirstGeneration, nullptr},
    {0x61, Target::FirstGeneration, nullptr},
    {0x71, Target::FirstGeneration, nullptr},
    {0x11, Target::BootLoader, "KIVO_Old"},
    {0xB1, Target::BootLoader, "KIVO"},
    {0xC1, Target::BootLoader, "Dovad"},
};

// Returns a pointer into the static table, so it stays valid for the whole run; nullptr means the
// byte has no route.
const Route *findRoute(quint8 response)
{
    for (const Route &r : kRoutes)
        if (r.response == response)
            return &r;
    return nullptr;
}

// Only used on the second-generation path; any other byte makes Fern2017_connected close the
// window.
bool isSecondGenerationType(quint8 type)
{
    return type == 0x12 || type == 0x21 || type == 0x51;
}

QString hex(quint8 b)
{
    // Always two upper-case digits after the prefix: 0x0B gives "0x0B", 0xB1 gives "0xB1" (the
    // digits are raised to upper case before the prefix is added).
    return QStringLiteral("0x") + QString::number(b, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

// clock_ starts as the monotonic clock; setClock can replace it so that the Linux hint's wait can
// be stepped.
StartWindow::StartWindow(const WindowRoutes &routes, QWidget *parent, ScanTimers *timers)
    : ChromeWindow(parent), ui(new Ui::StartWindow), routes_(routes), clock_(&kivo::monotonicMs)
{
    fixSize(370, 230);
    ui->setupUi(this);
    // The scanner is a child of this window, so it is deleted with the window.
    scanner_ = new ConnectSerial(this, timers);
    // String-based SIGNAL/SLOT connections are only checked at run time: a changed parameter list
    // breaks the link with just a warning, so these signatures must match ConnectSerial's exactly,
    // including the signal names as spelled there.
    connect(scanner_, SIGNAL(hw_connected(QString,quint8)), this, SLOT(hw_connected(QString,quint8)));
    connect(scanner_, SIGNAL(Fern2017_connected(QString,quint8)), this, SLOT(Fern2017_connected(QString,quint8)));
    connect(scanner_, SIGNAL(serial_list_signal(quint32,QList<QString>,QList<QString>)), this,
            SLOT(serial_list_slot(quint32,QList<QString>,QList<QString>)));
    connect(scanner_, SIGNAL(connect_state_singale(QString,QString)), this,
            SLOT(connect_state_slot(QString,QString)));
    connect(scanner_, SIGNAL(port_problem_signal(QString,int,QString)), this,
            SLOT(port_problem_slot(QString,int,QString)));
}

StartWindow::~StartWindow()
{
    delete ui;
}

void StartWindow::closeButtonClicked()
{
    // Ends the whole application with code 0, not just this window, because nothing else is open
    // yet.
    QCoreApplication::exit(0);
}

void StartWindow::serial_list_slot(quint32 serialNum, QList<QString> serialPortNameList, QList<QString> serialDesc)
{
    listCount_ = serialNum;
    listNames_ = serialPortNameList;
    listDescriptions_ = serialDesc;
    // The time is taken only at the first empty list in a row. Later empty lists keep it, and any
    // non-empty list resets it to -1, so the hint's wait counts from the start of the current
    // empty run.
    if (serialNum != 0)
        nothingFoundSince_ = -1;
    else if (nothingFoundSince_ < 0)
        nothingFoundSince_ = clock_();
    // The hint appears only when the list is redrawn. With a first empty list at 1000 ms, a redraw
    // at 4000 ms shows no hint (3000 ms elapsed), and one at 6500 ms shows it (5500 ≥ 5000).
    showPortList();
}

void StartWindow::port_problem_slot(QString port, int problem, QString detail)
{
    Q_UNUSED(detail)  // the system's words: in the scan log, not in the window
    if (problem == ConnectSerial::NoProblem)
        problems_.remove(port);
    else
        problems_.insert(port, problem);
    showPortList();
}

QString StartWindow::problemText(int problem)
{
    // Our own words for each kind of problem, in the interface's language.
    switch (problem) {
    case ConnectSerial::PermissionDenied:
        return tr("no permission: join the dialout group, or install the udev rule");
    case ConnectSerial::Busy:
        return tr("busy: another program holds it (ModemManager?)");
    case ConnectSerial::Vanished:
        return tr("unplugged while it was being opened");
    case ConnectSerial::NotFound:
        return tr("not found");
    // Any other non-zero code falls back to this generic text.
    default:
        return tr("cannot be opened as a serial port");
    }
}

QString StartWindow::linuxHint()
{
    return tr("On Linux:") + QStringLiteral("\r\n") + tr(" - join the dialout group, or install the package's udev rule")
           + QStringLiteral("\r\n") + tr(" - stop ModemManager, which may hold the port") + QStringLiteral("\r\n")
           + tr(" - name the port: --port /dev/ttyUSB0") + QStringLiteral("\r\n");
}

void StartWindow::showPortList()
{
    QString text;
    if (listCount_ != 0) {
        text = tr("Devices found as below: ") + QStringLiteral("\r\n\n");
        // Takes the smallest of the reported count and the two list sizes, so uneven lists cannot
        // be read past their end. For example, a count of 3 with 2 names and 3 descriptions gives
        // 2 lines.
        const int n = int(qMin<quint32>(listCount_, quint32(qMin(listNames_.size(), listDescriptions_.size()))));
        for (int i = 0; i < n; ++i) {
            // Descriptions are cut to 20 characters to keep each line short in the fixed-size
            // window.
            text += listNames_.at(i) + QLatin1Char('(') + listDescriptions_.at(i).left(20) + QStringLiteral(")\r\n");
            // A port the scan cannot open says why, under its name; the scan
            // goes on trying it and the others.
            const auto problem = problems_.constFind(listNames_.at(i));
            if (problem != problems_.constEnd())
                text += QStringLiteral("   \u21B3 ") + problemText(*problem) + QStringLiteral("\r\n");
        }
    } else {
        text = tr("   No KIVO device found!") + QStringLiteral("\r\n\n")
               + tr("Please make sure the driver has been installed.") + QStringLiteral("\r\n");
#ifdef Q_OS_LINUX
        // Design choice: after a while without any port, what usually keeps
        // a device from being found or opened on Linux.
        if (nothingFoundSince_ >= 0 && clock_() - nothingFoundSince_ >= kLinuxHintAfterMs)
            text += QStringLiteral("\n") + linuxHint();
#endif
    }
    ui->label_serial->setText(text);
}

void StartWindow::connect_state_slot(QString state, QString info)
{
    if (state == QLatin1String("Start_Scan")) {
        // Integer division, so "0" to "99" show 1 and "250" shows 3. A non-numeric info gives 0,
        // which shows 1.
        scanText_ = tr("Scanning: ") + QString::number(info.toInt() / 100 + 1);
        // Kept in scanText_ so that Open_Failed can bring this text back after a "Connecting"
        // message.
        ui->label_info->setText(scanText_);
    } else if (state == QLatin1String("Connect_Port")) {
        ui->label_info->setText(tr("Connecting ") + info);
    } else if (state == QLatin1String("Open_Failed")) {
        // The port did not open: the list says why, and the scan goes on.
        ui->label_info->setText(scanText_);
    }
}

int StartWindow::selectUpgradeChannel(QWidget *parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(QObject::tr("Select upgrade version"));
    QPushButton *stable = box.addButton(QObject::tr("Stable"), QMessageBox::ActionRole);
    box.addButton(QObject::tr("Development"), QMessageBox::ActionRole);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    box.exec();
    // Only a click on Stable gives 1. Development, or closing the box without a choice, gives 0.
    return box.clickedButton() == stable ? 1 : 0;
}

void StartWindow::hw_connected(QString port, quint8 response)
{
    const Route *route = findRoute(response);
    if (!route) {
        // No route at all closes the window; a route whose factory is empty only reports and keeps
        // it open.
        close();  // nothing fits: the application has no other window and ends
        return;
    }
    if (route->target == Target::FirstGeneration) {
        if (!routes_.firstGeneration) {
            reportUnrouted(tr("KIVO gimbal %1").arg(hex(response)), port);
            return;
        }
        openWindow(routes_.firstGeneration(port, response));
        return;
    }
    const QString deviceType = QString::fromLatin1(route->deviceType);
    if (!routes_.bootLoader) {
        reportUnrouted(tr("%1 boot loader").arg(deviceType), port);
        return;
    }
    // The modal channel question is asked only when a boot-loader factory exists, and before the
    // factory is called.
    const int channel = selectUpgradeChannel(this);
    openWindow(routes_.bootLoader(port, deviceType, channel));
}

void StartWindow::Fern2017_connected(QString port, quint8 response)
{
    if (!isSecondGenerationType(response)) {
        close();
        return;
    }
    if (!routes_.secondGeneration) {
        reportUnrouted(tr("KIVO gimbal (2nd generation) %1").arg(hex(response)), port);
        return;
    }
    openWindow(routes_.secondGeneration(port, response));
}

void StartWindow::openWindow(QWidget *window)
{
    // The window is shown before this one closes. Qt quits when its last visible window closes, so
    // closing first would end the program.
    if (window)
        window->show();
    // Closes even when the factory returned nullptr.
    close();
}

void StartWindow::reportUnrouted(const QString &what, const QString &port)
{
    // The window for this device is not part of this build yet: say what was
    // found where, and stay open.
    ui->label_info->setText(tr("Found %1 on %2").arg(what, port));
}

void StartWindow::deviceIdentified(QString port, quint8 response, bool secondGeneration)
{
    // The flag chooses the same path the scanner's two signals take, so the byte is checked
    // exactly as in a scan.
    if (secondGeneration)
        Fern2017_connected(port, response);
    else
        hw_connected(port, response);
}
