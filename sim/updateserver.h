#pragma once
// A simulated update server: a small HTTP server on 127.0.0.1 that answers the
// four queries of the upgrade (newest version, release note, MD5 digest,
// firmware) per hardware type, from images given in code or read from a
// folder, with faults on demand.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace sim {

class UpdateServer : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        Refuse,       // stop listening: connections are refused
        NotFound,     // answer 404
        ServerError,  // answer 500
        NoFirmware,   // the MD5 body begins with "no"
        WrongDigest,  // the MD5 body is the digest of something else
        Oversize,     // the image is padded past the host's image buffer (digest matches)
        Stall,        // read the request, never answer
        Trickle,      // answer one byte of the body every 200 ms
        NoLength,     // send no Content-Length: the body ends when the connection closes
        HugeText,     // version and release note are 2 MiB of text
        Html,         // version and release note are HTML with a heading and a picture of a local file
        StallBody,    // send the header, 300 ms later half of the body, then nothing more
    };

    struct Firmware {
        QString version;
        QString noteEn;
        QString noteZh;
        QByteArray image;
    };

    explicit UpdateServer(QObject *parent = nullptr);
    ~UpdateServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const;  // http://127.0.0.1:PORT/

    // The firmware of one channel ("stable" or "development"), or of both when
    // channel is empty. A request without a channel path is a stable one.
    void setFirmware(const QString &hwType, const Firmware &fw, const QString &channel = QString());
    // Reads DIR/<hardware type>/firmware.bin, version.txt, note.en.txt and
    // note.zh.txt (the notes may be missing).
    bool loadFolder(const QString &dir, QString *error = nullptr);
    // Serves a generated image for every hardware type not given otherwise.
    void setDemo(bool on) { demo_ = on; }
    static Firmware demoFirmware(const QString &hwType, const QString &channel = QStringLiteral("stable"));

    // A fault for one request path ("get_md5", ...) or, with an empty path,
    // all. setFault replaces the faults given so far, addFault adds one.
    void setFault(Fault fault, const QString &path = QString());
    void addFault(Fault fault, const QString &path = QString());
    static bool parseFault(const QString &name, Fault *fault);

    // "channel/path?query" of every request, in order (without a channel
    // when none was asked for).
    QStringList requests() const { return requests_; }
    // Connections the clients have open now.
    int openConnections() const { return connections_; }

signals:
    void requested(QString pathAndQuery);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path, const QHash<QString, QString> &query);
    void send(QTcpSocket *socket, int status, const QByteArray &body, const QString &path = QString());
    bool firmwareFor(const QString &channel, const QString &hwType, Firmware *fw) const;
    bool hasFault(Fault fault, const QString &path) const;

    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
    QHash<QString, Firmware> firmware_;  // by "channel/hardware type"
    bool demo_ = false;
    QList<QPair<Fault, QString>> faults_;
    QStringList requests_;
    int connections_ = 0;
    QList<QTcpSocket *> stalled_;
};

} // namespace sim
