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
    return o.isEmpty() ? channelBaseUrl(updateServerHost(), channel) : o;
}

} // namespace boot
