#pragma once
// A simulated update server: a small HTTP server on 127.0.0.1 that answers the
// four queries of the upgrade (newest version, release note, MD5 digest,
// firmware) per hardware type, from images given in code or read from a
// folder, with faults on demand.

#include <QByteArray>
#include <QHash>
#include <QObject>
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

    void setFirmware(const QString &hwType, const Firmware &fw);
    // Reads DIR/<hardware type>/firmware.bin, version.txt, note.en.txt and
    // note.zh.txt (the notes may be missing).
    bool loadFolder(const QString &dir, QString *error = nullptr);
    // Serves a generated image for every hardware type not given otherwise.
    void setDemo(bool on) { demo_ = on; }
    static Firmware demoFirmware(const QString &hwType);

    // A fault for one request path ("get_md5", ...) or, with an empty path, all.
    void setFault(Fault fault, const QString &path = QString());
    static bool parseFault(const QString &name, Fault *fault);

    // "path?query" of every request, in order.
    QStringList requests() const { return requests_; }

signals:
    void requested(QString pathAndQuery);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path, const QHash<QString, QString> &query);
    void send(QTcpSocket *socket, int status, const QByteArray &body);
    bool firmwareFor(const QString &hwType, Firmware *fw) const;

    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
    QHash<QString, Firmware> firmware_;
    bool demo_ = false;
    Fault fault_ = Fault::None;
    QString faultPath_;
    QStringList requests_;
    QList<QTcpSocket *> stalled_;
};

} // namespace sim
