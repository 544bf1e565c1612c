#pragma once
// Where the update server is. The host is a build setting (KIVO_UPDATE_HOST);
// the channel picks the port. A base URL given on the command line
// (--update-server: a mirror, the demo's simulated server, the tests) holds
// both channels, each under its own path: BASE/stable/ and BASE/development/.

#include <QString>
#include <QtGlobal>

namespace boot {

QString updateServerHost();
// Process-wide; set before an upgrade starts. Empty: use the configured host.
void setUpdateServerOverride(const QString &baseUrl);
QString updateServerOverride();
// The base URL an upgrade of this channel uses (1 Stable, 0 Development).
QString updateBaseUrl(quint8 channel);
// The channel's path under a given base: "stable/" or "development/".
QString channelPath(quint8 channel);

} // namespace boot
