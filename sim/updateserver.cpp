/*
 * Serves a small HTTP/1.1 update service on the loopback interface. Each connection's bytes are
 * collected until the header ends, and the target is split into channel, path and query. answer
 * then picks firmware and replies through send, which closes the connection after the body.
 * Firmware is keyed by channel and hardware type and comes from setFirmware, from loadFolder or,
 * while demo_ is set, from generated demo images. A list of faults, each optionally bound to one
 * path, makes the server refuse, fail, stall, trickle or bend its answers.
 */
#include "updateserver.h"

#include "firmwareimage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace sim {

namespace {
// Under Oversize, images are padded to 4097 bytes more than this buffer.
constexpr int kImageBuffer = 1572864;  // the host's image buffer
// A request that grows past this before its header ends is aborted.
constexpr int kMaxRequest = 16 * 1024;
// The pause between bytes under Trickle: a 10-byte body takes about two seconds.
constexpr int kTrickleMs = 200;
// The length of the version or note text under HugeText: 2M characters.
constexpr int kHugeText = 2 * 1024 * 1024;
// These are the only accepted first path segments; setFirmware with an empty channel stores under
// each of them.
const QStringList kChannels = {QStringLiteral("stable"), QStringLiteral("development")};

// Gives an empty string for a missing or unreadable file, so a folder without version.txt or notes
// serves empty text.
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
    // Binds to loopback only; port 0 lets the system choose, and serverPort reports the choice.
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

void UpdateServer::setFirmware(const QString &hwType, const Firmware &fw, const QString &channel)
{
    // An empty channel stores under both keys, such as stable/G1 and development/G1; a channel not
    // in kChannels stores nothing.
    for (const QString &c : kChannels)
        if (channel.isEmpty() || channel == c)
            firmware_.insert(c + QLatin1Char('/') + hwType, fw);
}

bool UpdateServer::loadFolder(const QString &dir, QString *error)
{
    const QDir root(dir);
    if (!root.exists()) {
        if (error)
            *error = QStringLiteral("no folder %1").arg(dir);
        return false;
    }
    // DIR/<type>/ serves both channels; DIR/stable/<type>/ and
    // DIR/development/<type>/ one channel each, over the former.
    for (const QString &channel : QStringList{QString()} + kChannels) {
        // This is DIR itself, DIR/stable or DIR/development; a missing folder lists no entries and
        // adds nothing.
        const QDir base(channel.isEmpty() ? dir : root.filePath(channel));
        for (const QString &ht : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile bin(base.filePath(ht + QStringLiteral("/firmware.bin")));
            // A type folder without a readable firmware.bin is skipped; the three text files are
            // optional.
            if (!bin.open(QIODevice::ReadOnly))
                continue;
            Firmware fw;
            fw.image = bin.readAll();
            fw.version = readText(base.filePath(ht + QStringLiteral("/version.txt")));
            fw.noteEn = readText(base.filePath(ht + QStringLiteral("/note.en.txt")));
            fw.noteZh = readText(base.filePath(ht + QStringLiteral("/note.zh.txt")));
            setFirmware(ht, fw, channel);
        }
    }
    return true;
}

// Builds made-up firmware for any hardware type. development gets 1.4.0-dev and every other
// channel 1.3.0, each with English and Chinese notes and an image from makeFirmwareImage seeded
// from the type's hash.
UpdateServer::Firmware UpdateServer::demoFirmware(const QString &hwType, const QString &channel)
{
    Firmware fw;
    if (channel == QLatin1String("development")) {
        fw.version = QStringLiteral("1.4.0-dev");
        fw.noteEn = QStringLiteral("%1 development firmware 1.4.0-dev (simulated)\n- Trial: faster pan following\n"
                                   "- Not yet released to everyone")
                        .arg(hwType);
        fw.noteZh = QStringLiteral("%1 开发版固件 1.4.0-dev(模拟)\n- 试用:更快的航向跟随\n- 尚未正式发布").arg(hwType);
        fw.image = makeFirmwareImage({{0, 4}, {1, 26}, {2, 6}}, qHash(hwType) | 2u);
        return fw;
    }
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
    // Replaces the whole list with one fault; None leaves it empty.
    faults_.clear();
    addFault(fault, path);
}

void UpdateServer::addFault(Fault fault, const QString &path)
{
    // None is never stored. Refuse also stops listening, while connections already accepted carry
    // on.
    if (fault != Fault::None)
        faults_.append({fault, path});
    if (fault == Fault::Refuse)
        server_->close();
}

// A fault with an empty path matches every path, including the empty one that error replies use.
bool UpdateServer::hasFault(Fault fault, const QString &path) const
{
    for (const auto &f : faults_)
        if (f.first == fault && (f.second.isEmpty() || f.second == path))
            return true;
    return false;
}

// Returns false and leaves *fault unchanged for an unknown name.
bool UpdateServer::parseFault(const QString &name, Fault *fault)
{
    static const struct {
        const char *name;
        Fault fault;
    } kNames[] = {{"none", Fault::None},           {"refuse", Fault::Refuse},
                  {"404", Fault::NotFound},        {"500", Fault::ServerError},
                  {"no-firmware", Fault::NoFirmware}, {"wrong-digest", Fault::WrongDigest},
                  {"oversize", Fault::Oversize},   {"stall", Fault::Stall},
                  {"trickle", Fault::Trickle},     {"no-length", Fault::NoLength},
                  {"huge-text", Fault::HugeText},  {"html", Fault::Html},
                  {"stall-body", Fault::StallBody}};
    for (const auto &n : kNames)
        if (name == QLatin1String(n.name)) {
            *fault = n.fault;
            return true;
        }
    return false;
}

void UpdateServer::onConnection()
{
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // The socket leaves stalled_ before it is deleted, so the list does not keep a dangling
        // pointer.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --connections_;
            stalled_.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void UpdateServer::onReadable(QTcpSocket *socket)
{
    // Bytes collect in a dynamic property on the socket until the blank line that ends the header
    // arrives.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // Checked before the header end is looked for, so a request over 16 KiB is aborted even when
    // it holds a complete header.
    if (request.size() > kMaxRequest) {
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Cleared before answering: bytes after the header are dropped, and later data on a still-open
    // socket starts a new request.
    socket->setProperty("request", QByteArray());
    // Only the request line is parsed; for 'GET /stable/get_md5?ht=G1 HTTP/1.1', line[1] is the
    // target, and the headers are ignored.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    if (line.size() < 2 || line[0] != "GET") {
        send(socket, 400, "bad request");
        return;
    }
    const QString target = QString::fromUtf8(line[1]);
    // Every GET is recorded and signalled without its leading slash, even one refused below for an
    // unknown channel.
    requests_.append(target.mid(1));
    emit requested(target.mid(1));
    const int q = target.indexOf(QLatin1Char('?'));
    // The path is the part between the leading slash and '?': '/stable/get_md5?ht=G1' gives
    // 'stable/get_md5'.
    QString path = target.mid(1, q < 0 ? -1 : q - 1);
    QHash<QString, QString> query;
    if (q >= 0)
        for (const auto &item : QUrlQuery(target.mid(q + 1)).queryItems())
            query.insert(item.first, item.second);
    // The channel is the first part of the path; none is the stable one.
    QString channel = QStringLiteral("stable");
    // Only the first slash splits: 'get_md5' alone is stable, 'development/get_md5' is
    // development, and 'beta/get_md5' is refused below.
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        channel = path.left(slash);
        path = path.mid(slash + 1);
    }
    if (!kChannels.contains(channel)) {
        send(socket, 404, "no such channel");
        return;
    }
    // This overrides any channel item the client sent.
    query.insert(QStringLiteral("channel"), channel);
    answer(socket, path, query);
}

// Fills *fw with a copy of the stored firmware, or with demo firmware when demo_ is set and a type
// is given. It then bends that copy for the active content faults, leaving stored entries
// unchanged.
bool UpdateServer::firmwareFor(const QString &channel, const QString &hwType, Firmware *fw) const
{
    const QString key = channel + QLatin1Char('/') + hwType;
    if (firmware_.contains(key)) {
        *fw = firmware_.value(key);
    } else if (demo_ && !hwType.isEmpty()) {
        *fw = demoFirmware(hwType, channel);
    } else {
        return false;
    }
    // The digest is of the padded image too, whatever path the fault names.
    const bool oversize = std::any_of(faults_.begin(), faults_.end(),
                                      [](const QPair<Fault, QString> &f) { return f.first == Fault::Oversize; });
    // Padding leaves the image at kImageBuffer + 4097 bytes: a 100-byte image gains 1572865 - 100
    // + 4096 bytes.
    if (oversize)
        fw->image += QByteArray(kImageBuffer + 1 - fw->image.size() + 4096, '\0');
    // A HugeText or Html fault bound to no path replaces both texts; where both faults apply,
    // Html, set last, wins.
    if (hasFault(Fault::HugeText, QStringLiteral("get_newest_version")))
        fw->version = QString(kHugeText, QLatin1Char('9'));
    if (hasFault(Fault::HugeText, QStringLiteral("get_release_note")))
        fw->noteEn = fw->noteZh = QString(kHugeText, QLatin1Char('x'));
    if (hasFault(Fault::Html, QStringLiteral("get_newest_version")))
        fw->version = QStringLiteral("<h1>9.9.9</h1>");
    if (hasFault(Fault::Html, QStringLiteral("get_release_note")))
        fw->noteEn = fw->noteZh = QStringLiteral("<h1>Big news</h1><img src=\"file:///etc/hostname\">");
    return true;
}

void UpdateServer::answer(QTcpSocket *socket, const QString &path, const QHash<QString, QString> &query)
{
    // Stall, NotFound and ServerError are checked before any lookup and in this order. A stalled
    // socket stays open and gets no reply.
    if (hasFault(Fault::Stall, path)) {
        stalled_.append(socket);
        return;
    }
    if (hasFault(Fault::NotFound, path)) {
        send(socket, 404, "not found");
        return;
    }
    if (hasFault(Fault::ServerError, path)) {
        send(socket, 500, "server error");
        return;
    }
    Firmware fw;
    // A request without ht gives an empty type, which demo mode does not serve.
    const bool known = firmwareFor(query.value(QStringLiteral("channel")), query.value(QStringLiteral("ht")), &fw);
    if (path == QLatin1String("get_newest_version")) {
        known ? send(socket, 200, fw.version.toUtf8(), path) : send(socket, 404, "unknown hardware type");
    } else if (path == QLatin1String("get_release_note")) {
        // Any lan other than zh, or none at all, gets the English note.
        const bool zh = query.value(QStringLiteral("lan")) == QLatin1String("zh");
        known ? send(socket, 200, (zh ? fw.noteZh : fw.noteEn).toUtf8(), path)
              : send(socket, 404, "unknown hardware type");
    } else if (path == QLatin1String("get_md5")) {
        // Missing firmware is answered with 200 and a plain-text body rather than a 404;
        // WrongDigest hashes the image with one byte appended.
        if (!known || hasFault(Fault::NoFirmware, path))
            send(socket, 200, "no firmware for this hardware", path);
        else if (hasFault(Fault::WrongDigest, path))
            send(socket, 200, QCryptographicHash::hash(fw.image + "x", QCryptographicHash::Md5).toHex(), path);
        else
            send(socket, 200, QCryptographicHash::hash(fw.image, QCryptographicHash::Md5).toHex(), path);
    } else if (path == QLatin1String("download_firmware")) {
        known ? send(socket, 200, fw.image, path) : send(socket, 404, "unknown hardware type");
    } else {
        // Like the other error replies, this passes no path, so path-bound faults in send do not
        // touch it.
        send(socket, 404, "not found");
    }
}

void UpdateServer::send(QTcpSocket *socket, int status, const QByteArray &body, const QString &path)
{
    // Any status other than 200, 404 or 400 is called Internal Server Error; 500 is the only other
    // status sent.
    const char *reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 400 ? "Bad Request" : "Internal Server Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    // Without Content-Length, the client can only find the body's end at the close.
    if (!hasFault(Fault::NoLength, path))
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // StallBody and Trickle need a path, so error replies are never stalled or trickled.
    if (!path.isEmpty() && hasFault(Fault::StallBody, path)) {
        // Half the body a moment later (a client reports progress at most
        // every so often), then nothing more.
        const QByteArray half = body.left(body.size() / 2);
        // With the socket as context, the write is skipped if the socket is gone first; the server
        // never closes this socket itself.
        QTimer::singleShot(300, socket, [socket, half] { socket->write(half); });
        stalled_.append(socket);
        return;
    }
    if (!path.isEmpty() && hasFault(Fault::Trickle, path)) {
        // One byte at a time, each after a pause: never silent long enough
        // for a time-out of silence, never done.
        auto *timer = new QTimer(socket);
        // Shared, so every copy of the lambda sees one position; the timer is the socket's child
        // and goes with it.
        auto pos = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, pos] {
            // The tick after the last byte closes the socket: a 3-byte body ends after four ticks,
            // about 800 ms.
            if (*pos >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*pos)++, 1));
        });
        timer->start(kTrickleMs);
        return;
    }
    // disconnectFromHost waits until the written bytes are sent before it closes.
    socket->write(body);
    socket->disconnectFromHost();
}

} // namespace sim
