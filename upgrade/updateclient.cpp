/*
 * Runs the update-server chain: after a good reply, a 2 ms single-shot timer moves from the newest
 * version to the release note, and from the MD5 digest to the firmware download. Only one reply is
 * awaited at a time. requestName_ says which request it answers and currentReply_ which reply is
 * awaited, so aborted or superseded replies are dropped. Each reply is bounded by a silence
 * time-out, a deadline timer and a size limit per request.
 */
#include "updateclient.h"

#include "appglobals.h"
#include "bootimage.h"
#include "bootmessages.h"
#include "upgradelog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace boot {

namespace {
const QString kNewestVersion = QStringLiteral("get_newest_version");
const QString kReleaseNote = QStringLiteral("get_release_note");
const QString kMd5 = QStringLiteral("get_md5");
const QString kFirmware = QStringLiteral("download_firmware");
} // namespace

UpdateClient::UpdateClient(const QString &baseUrl, QObject *parent)
    : QObject(parent), baseUrl_(baseUrl), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this)),
      next_(new QTimer(this))
{
    // Every reply of the manager arrives here, aborted ones included; kivofinishedSlot tells them
    // apart by comparing with currentReply_.
    connect(network_, SIGNAL(finished(QNetworkReply*)), this, SLOT(kivofinishedSlot(QNetworkReply*)));
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        // The deadline leaves currentReply_ set, so the aborted reply still reaches
        // kivofinishedSlot as an error and is reported under the current request's failure key.
        if (QNetworkReply *reply = currentReply_) {
            qCDebug(lcServer) << requestName_ << "did not finish in time";
            reply->abort();  // ends in the request's own error
        }
    });
    // The chain's next request follows 2 ms after the reply that asks for it.
    next_->setSingleShot(true);
    next_->setInterval(2);
    next_->setTimerType(Qt::CoarseTimer);
    // requestName_ still names the request just answered, because send changes it only when the
    // next request goes out; after the release note or the firmware nothing follows.
    connect(next_, &QTimer::timeout, this, [this] {
        if (requestName_ == kNewestVersion)
            requestReleaseNote();
        else if (requestName_ == kMd5)
            requestFirmware();
    });
}

void UpdateClient::send(const QString &name)
{
    const QString url = requestUrl(baseUrl_, name, hwType_, kivo::languageCode, infoHex(record_));
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(transferTimeoutMs_);
    requestName_ = name;
    // Reset for each request, so an overrun of the previous reply cannot fail this one.
    tooLarge_ = false;
    qCDebug(lcServer) << "GET" << url;
    currentReply_ = network_->get(request);
    // Every reply is watched for its size as it arrives, not only the image.
    connect(currentReply_, SIGNAL(downloadProgress(qint64,qint64)), this, SLOT(updateDownloadProgress(qint64,qint64)));
    deadline_->start(name == kFirmware ? imageDeadlineMs_ : textDeadlineMs_);
}

void UpdateClient::requestNewestVersion()
{
    send(kNewestVersion);
}

void UpdateClient::requestReleaseNote()
{
    send(kReleaseNote);
}

void UpdateClient::requestMd5()
{
    send(kMd5);
    // The window's progress shows zero as soon as the digest is asked for, before any firmware
    // byte arrives.
    emit loadProgress(QStringLiteral("0"));
}

void UpdateClient::requestFirmware()
{
    send(kFirmware);
}

void UpdateClient::abort()
{
    next_->stop();
    deadline_->stop();
    if (QNetworkReply *reply = currentReply_) {
        // Cleared before the abort, so the finished signal the aborted reply still emits is
        // ignored and no failure is reported.
        currentReply_ = nullptr;  // its end is no longer waited for
        reply->abort();
    }
}

qint64 UpdateClient::limitOf(const QString &name) const
{
    if (name == kNewestVersion)
        return kVersionLimit;
    if (name == kReleaseNote)
        return kNoteLimit;
    if (name == kMd5)
        return kMd5Limit;
    // The firmware, and any other name, is bounded by the image capacity.
    return kImageCapacity;
}

void UpdateClient::updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Comparing sender() drops progress from a reply that abort() or a newer send replaced.
    if (!currentReply_ || sender() != currentReply_)
        return;  // a reply we no longer wait for
    const qint64 limit = limitOf(requestName_);
    if (bytesReceived > limit || bytesTotal > limit) {
        // More than such a reply can hold: stop it now rather than keep a
        // body we will refuse anyway.
        if (!tooLarge_) {
            // tooLarge_ makes the abort happen once, however many progress signals still come, and
            // makes kivofinishedSlot treat the reply as failed.
            qCDebug(lcServer) << requestName_ << "reply over its limit of" << limit << "bytes";
            tooLarge_ = true;
            currentReply_->abort();
        }
        return;
    }
    if (requestName_ != kFirmware)
        return;
    const QString percent = downloadPercent(bytesReceived, bytesTotal);
    if (!percent.isEmpty())
        emit loadProgress(percent);
}

void UpdateClient::kivofinishedSlot(QNetworkReply *reply)
{
    // Every finished reply is deleted later, whether current or stale.
    reply->deleteLater();
    if (reply != currentReply_)
        return;  // a reply we no longer wait for
    currentReply_ = nullptr;
    deadline_->stop();
    const bool failed = reply->error() != QNetworkReply::NoError || tooLarge_;
    qCDebug(lcServer) << requestName_ << "reply:" << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                      << (failed ? reply->errorString() : QStringLiteral("ok")) << reply->bytesAvailable() << "bytes";
    if (requestName_ == kNewestVersion) {
        if (failed)
            return fail(kErrorCannotGetVersion);
        emit newestVersion(bodyText(reply->readAll()));
        next_->start();
    } else if (requestName_ == kReleaseNote) {
        if (failed)
            return fail(kErrorCannotGetRelease);
        emit releaseNote(bodyText(reply->readAll()));
    } else if (requestName_ == kMd5) {
        if (failed)
            return fail(kErrorCannotGetMd5);
        expectedMd5_ = reply->readAll();
        if (isNoFirmwareReply(expectedMd5_))
            return fail(kErrorNoSuchFirmware);
        next_->start();
    } else if (requestName_ == kFirmware) {
        // Checked before failed, so an oversized image gets its own key; an oversized text or
        // digest reply gets that request's usual key.
        if (tooLarge_)
            return fail(kErrorImageTooLarge);
        // Reported, so the window does not stay on "Loading Firmware..." for ever.
        if (failed)
            return fail(kErrorCannotGetFirmware);
        const QByteArray body = reply->readAll();
        if (!digestMatches(body, expectedMd5_))
            return fail(kErrorMd5CheckFail);
        emit firmwareVerified(body);
    }
}

void UpdateClient::fail(const char *key)
{
    emit failed(QString::fromLatin1(key));
}

} // namespace boot
