/*
 * Turns a gimbal's probe response into a console session: the generation picks the field table
 * through lookupModelTable, and only a model that table knows gets a session.
 */
#include "sessionfactory.h"

#include "autoturnsession.h"
#include "autoturntable.h"
#include "paramsession.h"
#include "paramtable.h"

namespace kivo {

std::unique_ptr<DeviceSession> makeSession(const QString &port, quint8 response, bool secondGeneration)
{
    const params::Generation generation = secondGeneration ? params::Generation::Second : params::Generation::First;
    // An unknown model yields null, which callers read as no gimbal to open.
    if (!lookupModelTable(generation, response).isKnown())
        return nullptr;
    if (secondGeneration)
        return std::make_unique<AutoturnSession>(port, response);
    return std::make_unique<ParamSession>(port, response);
}

params::ModelTable lookupModelTable(params::Generation generation, quint8 model)
{
    return generation == params::Generation::First ? gen1::modelTable(model) : gen2::modelTable(model);
}

} // namespace kivo
