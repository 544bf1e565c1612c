#pragma once
// A conversation with one connected gimbal, without any window: the link
// worker and its watch, the parameter block as last read, the model's field
// table, and the operations a console, a headless command or the backup code
// asks of the device (read all, write a field, save, restore defaults, the
// opening and closing requests). Each generation derives its own session;
// backup, restore, compare, the live plot and the recorder are written once
// against this class.
//
// Wire rules stay with the generation: which requests open and close the
// conversation, how edits are paced, how the live data is decoded. What every
// session shares is said here:
// - open() waits the opening delay, opens the port and sends the opening
//   requests; close() sends the closing ones (nothing when the port never
//   opened or another device took its place).
// - An edit is never lost silently: writeField() says whether it went out,
//   waits for its slot, or was refused (the device is away, or the value is
//   one the field's control could not hold).
// - hasUnsavedChanges() is true from an edit or a restore of defaults until
//   the next save: the device forgets such changes at its next power-off.

#include "fielddescription.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <optional>

namespace kivo {

// One quantity of the live data as the console shows it: a column of a
// recording, a curve of the plot. Texts are English source texts, translated
// in the "LiveData" context.
struct LiveChannel {
    const char *name;      // stable column name, e.g. "attitude_pitch"
    const char *quantity;  // the group the plot's check boxes are grouped by, e.g. "Attitude"
    const char *axis;      // "Pitch", "Roll", "Yaw", or "" for a single value
    const char *unit;      // "deg", "%", "degC"; "" where the console knows no unit
    // Decimals of the value as the console shows it; -1: a real the device
    // sends as single precision, written as the shortest decimal that reads
    // back to the same single-precision value.
    int decimals;
};

class DeviceSession : public QObject
{
    Q_OBJECT
public:
    // What became of an edit.
    enum class EditResult {
        Sent,     // the request is out
        Waiting,  // its slot is busy: it goes out when the slot frees (a later value replaces it)
        Refused,  // not sent: the device is away, or the value is not one the field's control could hold
    };

    ~DeviceSession() override;

    QString portName() const { return portName_; }
    // The byte the device answered the scan's probe with.
    quint8 response() const { return response_; }

    virtual params::Generation generation() const = 0;
    // The model as far as it is known (a second-generation Orb becomes an
    // OrbSpan with its first information record: modelKnown() tells).
    virtual quint8 modelCode() const = 0;
    virtual bool modelKnown() const { return true; }
    // The fields of the model (see params::ModelTable).
    virtual params::ModelTable modelTable() const = 0;
    // The raw parameter block as last read and edited since; empty until a
    // block has arrived.
    virtual QByteArray block() const = 0;
    bool hasBlock() const { return !block().isEmpty(); }
    // The firmware version from the information record, once one arrived
    // (major * 1000000 + minor * 1000 + patch).
    virtual std::optional<quint32> firmware() const = 0;

    // The conversation.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void readAll() = 0;
    virtual EditResult writeField(const params::FieldDescription &field, double value) = 0;
    virtual void save() = 0;
    virtual void restoreDefaults() = 0;
    // Requests out and not yet answered (or given up), edits waiting for
    // their slot included.
    virtual bool isBusy() const = 0;
    // The port is open and the device is there (not lost, not identifying,
    // not replaced).
    virtual bool isLinkUp() const = 0;

    bool hasUnsavedChanges() const { return unsaved_; }

    // The live data, in the order of the values liveRecord() carries.
    virtual QVector<LiveChannel> liveChannels() const = 0;

signals:
    // The port is open and the opening requests are out.
    void opened();
    // A parameter block arrived; block() holds it.
    void blockRead();
    // An information record arrived (firmware, model variant).
    void infoRead();
    // One live record: a value per channel, as received and scaled as the
    // console shows it (not clamped).
    void liveRecord(const QVector<double> &values);
    // The device went away (with how many changes it had not confirmed),
    // came back, is being identified, or another device answered instead.
    void linkLost(int unconfirmedChanges);
    void linkRestored();
    void identifying();
    void replaced(QString port, quint8 response, bool secondGeneration);
    void unsavedChangesChanged(bool unsaved);

protected:
    DeviceSession(const QString &portName, quint8 response, QObject *parent);
    void setUnsavedChanges(bool unsaved);

private:
    QString portName_;
    quint8 response_;
    bool unsaved_ = false;
};

} // namespace kivo
