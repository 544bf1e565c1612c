#include "updateserver.h"

#include "firmwareimage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace sim {

namespace {
constexpr int kImageBuffer = 1572864;  // the host's image buffer
constexpr int kMaxRequest = 16 * 1024;

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}
} // namespace

UpdateServer::UpdateServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &UpdateServer::onConnection);
}

UpdateServer::~UpdateServer() = default;

bool UpdateServer::listen(quint16 port)
{
    if (!server_->listen(QHostAddress::LocalHost, port))
        return false;
    port_ = server_->serverPort();
    return true;
}

quint16 UpdateServer::port() const
{
    return port_;
}

QString UpdateServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

void UpdateServer::setFirmware(const QString &hwType, const Firmware &fw)
{
    firmware_.insert(hwType, fw);
}

bool UpdateServer::loadFolder(const QString &dir, QString *error)
{
    const QDir root(dir);
    if (!root.exists()) {
        if (error)
            *error = QStringLiteral("no folder %1").arg(dir);
        return false;
    }
    for (const QString &ht : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile bin(root.filePath(ht + QStringLiteral("/firmware.bin")));
        if (!bin.open(QIODevice::ReadOnly))
            continue;
        Firmware fw;
        fw.image = bin.readAll();
        fw.version = readText(root.filePath(ht + QStringLiteral("/version.txt")));
        fw.noteEn = readText(root.filePath(ht + QStringLiteral("/note.en.txt")));
        fw.noteZh = readText(root.filePath(ht + QStringLiteral("/note.zh.txt")));
        firmware_.insert(ht, fw);
    }
    return true;
}

UpdateServer::Firmware UpdateServer::demoFirmware(const QString &hwType)
{
    Firmware fw;
    fw.version = QStringLiteral("1.3.0");
    fw.noteEn = QStringLiteral("%1 firmware 1.3.0 (simulated)\n- Smoother following on the pan axis\n"
                               "- Faster start-up\n- Battery level shown while charging")
                    .arg(hwType);
    fw.noteZh = QStringLiteral("%1 固件 1.3.0(模拟)\n- 航向轴跟随更平滑\n- 开机更快\n- 充电时显示电量").arg(hwType);
    fw.image = makeFirmwareImage({{0, 4}, {1, 24}, {2, 6}}, qHash(hwType) | 1u);
    return fw;
}

void UpdateServer::setFault(Fault fault, const QString &path)
{
    fault_ = fault;
    faultPath_ = path;
    if (fault == Fault::Refuse)
        server_->close();
}

bool UpdateServer::parseFault(const QString &name, Fault *fault)
{
    static const struct {
        const char *name;
        Fault fault;
    } kNames[] = {{"none", Fault::None},           {"refuse", Fault::Refuse},
                  {"404", Fault::NotFound},        {"500", Fault::ServerError},
                  {"no-firmware", Fault::NoFirmware}, {"wrong-digest", Fault::WrongDigest},
                  {"oversize", Fault::Oversize},   {"stall", Fault::Stall}};
    for (const auto &n : kNames)
        if (name == QLatin1String(n.name)) {
            *fault = n.fault;
            return true;
        }
    return false;
}

void UpdateServer::onConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            stalled_.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void UpdateServer::onReadable(QTcpSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kMaxRequest) {
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->setProperty("request", QByteArray());
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    if (line.size() < 2 || line[0] != "GET") {
        send(socket, 400, "bad request");
        return;
    }
    const QString target = QString::fromUtf8(line[1]);
    requests_.append(target.mid(1));
    emit requested(target.mid(1));
    const int q = target.indexOf(QLatin1Char('?'));
    const QString path = target.mid(1, q < 0 ? -1 : q - 1);
    QHash<QString, QString> query;
    if (q >= 0)
        for (const auto &item : QUrlQuery(target.mid(q + 1)).queryItems())
            query.insert(item.first, item.second);
    answer(socket, path, query);
}

bool UpdateServer::firmwareFor(const QString &hwType, Firmware *fw) const
{
    if (firmware_.contains(hwType)) {
        *fw = firmware_.value(hwType);
    } else if (demo_ && !hwType.isEmpty()) {
        *fw = demoFirmware(hwType);
    } else {
        return false;
    }
    if (fault_ == Fault::Oversize)
        fw->image += QByteArray(kImageBuffer + 1 - fw->image.size() + 4096, '\0');
    return true;
}

void UpdateServer::answer(QTcpSocket *socket, const QString &path, const QHash<QString, QString> &query)
{
    const bool faulty = faultPath_.isEmpty() || faultPath_ == path;
    if (faulty && fault_ == Fault::Stall) {
        stalled_.append(socket);
        return;
    }
    if (faulty && fault_ == Fault::NotFound) {
        send(socket, 404, "not found");
        return;
    }
    if (faulty && fault_ == Fault::ServerError) {
        send(socket, 500, "server error");
        return;
    }
    Firmware fw;
    const bool known = firmwareFor(query.value(QStringLiteral("ht")), &fw);
    if (path == QLatin1String("get_newest_version")) {
        known ? send(socket, 200, fw.version.toUtf8()) : send(socket, 404, "unknown hardware type");
    } else if (path == QLatin1String("get_release_note")) {
        const bool zh = query.value(QStringLiteral("lan")) == QLatin1String("zh");
        known ? send(socket, 200, (zh ? fw.noteZh : fw.noteEn).toUtf8()) : send(socket, 404, "unknown hardware type");
    } else if (path == QLatin1String("get_md5")) {
        if (!known || (faulty && fault_ == Fault::NoFirmware))
            send(socket, 200, "no firmware for this hardware");
        else if (faulty && fault_ == Fault::WrongDigest)
            send(socket, 200, QCryptographicHash::hash(fw.image + "x", QCryptographicHash::Md5).toHex());
        else
            send(socket, 200, QCryptographicHash::hash(fw.image, QCryptographicHash::Md5).toHex());
    } else if (path == QLatin1String("download_firmware")) {
        known ? send(socket, 200, fw.image) : send(socket, 404, "unknown hardware type");
    } else {
        send(socket, 404, "not found");
    }
}

void UpdateServer::send(QTcpSocket *socket, int status, const QByteArray &body)
{
    const char *reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 400 ? "Bad Request" : "Internal Server Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(body);
    socket->disconnectFromHost();
}

} // namespace sim
