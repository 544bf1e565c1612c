#pragma once
// Which device session talks to a gimbal that answered the scan's probe, and
// the field tables of every model both generations know: the one place that
// knows both consoles.

#include "devicesession.h"
#include "fielddescription.h"

#include <QString>
#include <memory>

namespace kivo {

// A session for the gimbal that answered with response (null for anything
// that is no gimbal the program has a console for).
std::unique_ptr<DeviceSession> makeSession(const QString &port, quint8 response, bool secondGeneration);

// The field table of a model of either generation (unknown: isKnown() false).
params::ModelTable lookupModelTable(params::Generation generation, quint8 model);

} // namespace kivo
