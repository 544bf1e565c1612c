#include "updateconfig.h"

#include "bootimage.h"

#ifndef KIVO_UPDATE_HOST
#define KIVO_UPDATE_HOST "update.kivo.example"
#endif

namespace boot {

namespace {
QString &overrideUrl()
{
    static QString url;
    return url;
}
} // namespace

QString updateServerHost()
{
    return QStringLiteral(KIVO_UPDATE_HOST);
}

void setUpdateServerOverride(const QString &baseUrl)
{
    overrideUrl() = baseUrl.isEmpty() ? QString() : normalisedBaseUrl(baseUrl);
}

QString updateServerOverride()
{
    return overrideUrl();
}

QString updateBaseUrl(quint8 channel)
{
    const QString o = overrideUrl();
    if (o.isEmpty())
        return channelBaseUrl(updateServerHost(), channel);
    // Design choice: one address given by the user serves both channels, each
    // under its own path, so the channel the user picked is the one asked:
    // a user who chose Stable never gets Development firmware.
    return o + channelPath(channel);
}

QString channelPath(quint8 channel)
{
    return channel != 0 ? QStringLiteral("stable/") : QStringLiteral("development/");
}

} // namespace boot
