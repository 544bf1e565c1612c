#pragma once
// Logging categories of the serial links. Off by default (only messages of
// info level and above pass); `kivo-assistant --log FILE` switches them on.
//   kivo.link  frames in and out, in hex, with their direction
//   kivo.scan  the port scan: enumerations, ports opened, answers

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcScan)
