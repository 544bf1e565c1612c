#pragma once
// The first-generation parameter vocabulary: the 274-byte parameter block, the
// function codes the console sends and handles, and one table row per editable
// field (offset, type, write code, control). Encoding an edit, decoding the
// block into the controls and finding the edited control are driven by the
// table; the radio groups, the motor twins and the buttons are the few rows
// handled on their own.

#include "fielddescription.h"

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

namespace gen1 {

constexpr int kParamBlockSize = 274;

// Function codes.
enum Code : quint8 {
    SelectProfile = 0x59,
    MotorSwitch = 0x5E,
    WriteBlock = 0x60,
    ReadAll = 0x61,
    StartCalibration = 0x62,
    SystemCommand = 0x63,
    CalibrationResult = 0x68,
    MonitorRecordCode = 0x6A,
    InfoRecordCode = 0x71,
    CameraPreset = 0x74,
    BootDelay = 0x75,
    MonitorSwitch = 0x76,
    FollowSpeedSelect = 0x3E,
    CtrlSpeedSelect = 0x48,
};

// Sub-codes of the system command 0x63 (first payload byte).
enum SystemSubCode : quint8 { RestoreDefaults = 1, SaveAll = 2, ConsoleOpened = 4, ConsoleClosing = 5 };

// Offsets of the fields handled outside the table.
constexpr int kFollowSpeedSelectOffset = 164;
constexpr int kCtrlSpeedSelectOffset = 174;
constexpr int kProfileSlotOffset = 212;
constexpr int kMotorOffset = 240;

// The console's copy of the device's parameter block. Bytes no row names are
// kept exactly as they arrived.
struct ParamBlock {
    quint8 bytes[kParamBlockSize] = {};

    quint8 at(int offset) const { return bytes[offset]; }
    void set(int offset, quint8 v) { bytes[offset] = v; }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char *>(bytes), kParamBlockSize); }
    // Copies up to 274 bytes from the front of data; returns how many.
    int assign(const QByteArray &data);
    bool motorsOff() const { return bytes[kMotorOffset] == 1; }
};

// A profile file: the 274-byte block image as the device sends it (a longer
// file counts with its first 274 bytes). Loads it into block with the given
// profile slot in byte 212 and returns true; a shorter file leaves the bytes
// it had in block (as they were read) and returns false.
bool loadProfile(QIODevice &file, ParamBlock &block, quint8 slot);

enum class FieldType : quint8 {
    Int8,    // spin box, two's complement byte
    UInt8,   // spin box, unsigned byte
    Float,   // double spin box, IEEE single, little-endian
    Switch,  // check box: 1 when checked; shown checked only for 1
};

struct ParamField {
    const char *control;  // object name of the control in the form
    quint16 offset;
    FieldType type;
    quint8 code;          // write code
    params::ControlLook look;  // caption and range as the form gives them
};

// Every regular editable field, in the console's order.
extern const ParamField kParamFields[];
extern const int kParamFieldCount;

int fieldSize(FieldType type);

// The payload of a field's write request for a control value.
QByteArray encodeField(FieldType type, double value);
// The control value a field holds in the block.
double decodeField(const ParamBlock &block, const ParamField &field);
// Stores a payload made by encodeField into the block.
void storeField(ParamBlock &block, const ParamField &field, const QByteArray &payload);

// A speed-preset radio button: the group's selection offset and code, and the
// number the button stands for (fast 2, normal 1, slow 0).
struct RadioChoice {
    const char *control;
    quint16 offset;
    quint8 code;
    quint8 number;
    const char *caption;  // the button's caption
    const char *group;    // its group's title
};
extern const RadioChoice kRadioChoices[6];

// What a backup of a first-generation device holds, by device type code: the
// table's fields and the two speed-preset selections, with the model's
// caption. Every code the first console is opened for has the same fields
// (the console shows them all); other codes are not known. Not held, by
// design: the motor switch (the motors' live state, switched for
// calibrations; a restore must never start or stop the motors) and the
// active profile slot (it chooses which of the device's stored profiles is
// live; a backup holds the values of the profile that was active, and a
// restore writes them into the one active now).
params::ModelTable modelTable(quint8 deviceType);

} // namespace gen1
