#pragma once
// The update-server client: the chain of four GET requests of an upgrade
// (newest version, release note, MD5 digest, firmware) through one network
// access manager, each reply told apart by the name of the request last sent.
// The server is not trusted: every reply has a size limit and a deadline for
// the whole reply besides the time-out for silence, and ends in the request's
// own error key when it breaks either.

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace boot {

class UpdateClient : public QObject
{
    Q_OBJECT
public:
    // A request the server does not answer ends like a network error after this.
    static constexpr int kTransferTimeoutMs = 30000;
    // The whole reply must have come by then, however slowly it trickles in.
    static constexpr int kTextDeadlineMs = 60000;
    static constexpr int kImageDeadlineMs = 600000;
    // Design choice: a version is one short line, a release note some pages
    // of text, a digest 32 digits (or a short "no ..." explanation). Anything
    // longer is no answer of a sound server and is not read further.
    static constexpr int kVersionLimit = 256;
    static constexpr int kNoteLimit = 64 * 1024;
    static constexpr int kMd5Limit = 4096;

    explicit UpdateClient(const QString &baseUrl, QObject *parent = nullptr);

    // Seams for the tests.
    void setTransferTimeoutMs(int ms) { transferTimeoutMs_ = ms; }
    void setDeadlinesMs(int textMs, int imageMs)
    {
        textDeadlineMs_ = textMs;
        imageDeadlineMs_ = imageMs;
    }

    QString baseUrl() const { return baseUrl_; }
    // What the queries carry: the hardware type and the board-information record.
    void setDevice(const QString &hwType, const QByteArray &record)
    {
        hwType_ = hwType;
        record_ = record;
    }

    void requestNewestVersion();
    void requestMd5();
    // Whatever is in flight or waiting to go out ends without a word.
    void abort();

signals:
    void newestVersion(QString text);
    void releaseNote(QString text);
    // The download's percentage, and "0" when the digest is asked for.
    void loadProgress(QString percent);
    // The image passed its digest check.
    void firmwareVerified(QByteArray body);
    void failed(QString key);

public slots:
    void kivofinishedSlot(QNetworkReply *reply);
    void updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    void send(const QString &name);
    void requestReleaseNote();
    void requestFirmware();
    qint64 limitOf(const QString &name) const;
    void fail(const char *key);

    QString baseUrl_;
    QString hwType_;
    QByteArray record_;
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *currentReply_ = nullptr;
    QString requestName_;
    QByteArray expectedMd5_;
    QTimer *deadline_ = nullptr;
    QTimer *next_ = nullptr;  // the 2 ms step to the chain's next request
    bool tooLarge_ = false;
    int transferTimeoutMs_ = kTransferTimeoutMs;
    int textDeadlineMs_ = kTextDeadlineMs;
    int imageDeadlineMs_ = kImageDeadlineMs;
};

} // namespace boot
