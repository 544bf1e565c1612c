/*
 * Keeps what every session shares: its port name, the probe's response byte, and an
 * unsaved-changes flag that is signalled only when it changes.
 */
#include "devicesession.h"

namespace kivo {

DeviceSession::DeviceSession(const QString &portName, quint8 response, QObject *parent)
    : QObject(parent), portName_(portName), response_(response)
{
}

DeviceSession::~DeviceSession() = default;

void DeviceSession::setUnsavedChanges(bool unsaved)
{
    // Setting the same value again emits nothing, so repeated edits notify listeners only once.
    if (unsaved == unsaved_)
        return;
    unsaved_ = unsaved;
    emit unsavedChangesChanged(unsaved);
}

} // namespace kivo
