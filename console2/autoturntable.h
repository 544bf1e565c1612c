#pragma once
// The second-generation parameter vocabulary: the sub-codes of the 0x9A
// command set, the 204-byte parameter block, and one table row per editable
// control (block offset, type, sub-code, axis). Encoding an edit, updating the
// mirror, showing the block and finding the edited control are driven by the
// table. Multi-byte values are little-endian; reals are IEEE single precision.

#include "fielddescription.h"

#include <QByteArray>
#include <QtGlobal>

namespace gen2 {

// Sub-codes of the 0x9A command set (first payload byte).
enum Sub : quint8 {
    MotorSwitch = 0x14,
    ReadAll = 0x15,
    BlockReport = 0x16,
    SelectProfile = 0x17,
    RestoreDefaults = 0x18,
    SaveAll = 0x19,
    StartAutoturn = 0x1B,
    Calibration = 0x1C,
    MonitorReport = 0x1E,
    MonitorSwitch = 0x1F,
    InfoReport = 0x20,
    ConsoleAttached = 0x21,
    SelectCamera = 0x22,
    BootDelay = 0x23,
    FactoryReset = 0x35,
};

// Device type codes.
enum Model : quint8 { Fern2 = 0x12, Zen = 0x21, Orb = 0x51, OrbSpan = 0x81 };
inline bool hasOrbLayout(quint8 type) { return type == Orb || type == OrbSpan; }

constexpr int kBlockSize = 204;
constexpr int kShortBlockSize = 189;

// The console's mirror of the device's parameter block.
struct ParamBlock {
    quint8 bytes[kBlockSize] = {};

    float real(int offset) const;
    void setReal(int offset, float v);
    // Takes a block report's data (after its sub-code): 204 bytes, or the
    // short form of 189 whose missing tail keeps what the mirror held.
    // Returns false, changing nothing, for any other length.
    bool accept(const QByteArray &data);
};

enum class FieldType : quint8 {
    Real,       // double spin box; sub-code, axis, float
    RealNoAxis, // double spin box; sub-code, float (the attitude filter gain)
    Power,      // spin box; sub-code, axis, byte
    Switch,     // check box; sub-code, axis, 1 or 0; shown checked only for 1
    Deadband,   // integer spin box over a real field; the integer sent as a real
    Speed,      // integer spin box derived from a real field; sub-code, byte; mirror untouched
};

// Which models show a row.
enum class Shown : quint8 { All, OrbOnly, NotOrb, Nowhere };

struct ParamField {
    const char *control;  // object name in the form
    quint16 offset;       // block offset (for a speed box: the real it is derived from)
    FieldType type;
    quint8 sub;           // edit sub-code
    quint8 axis;          // 0 roll, 1 pitch, 2 yaw (unused for RealNoAxis and Speed)
    Shown shown;
    double speedScale;    // Speed rows: control = trunc(real × 100 × scale)
    Shown held;           // which models' backups hold the field
    params::ControlLook look;  // caption and range as the form gives them
};

// Every editable control of the three parameter pages, in the order the
// block is shown.
extern const ParamField kParamFields[];
extern const int kParamFieldCount;

bool appliesTo(const ParamField &field, quint8 deviceType);

// What a backup of a second-generation device holds, by model code: every
// field the model's console shows from the block, with the model's caption.
// Not held, by design: the two speed boxes (derived from the smoothing
// reals, which are held), the selected profile (it chooses which of the
// device's stored profiles is live; a restore writes the values into the one
// active now) and the motor switch (not a setting: the motors' live state).
// Codes other than the four models are not known.
params::ModelTable modelTable(quint8 deviceType);
// The complete edit payload, sub-code first, for a control value.
QByteArray encodeEdit(const ParamField &field, double value);
// Writes an edit into the mirror (speed rows leave it alone).
void storeEdit(ParamBlock &block, const ParamField &field, double value);
// The value the control shows for the block.
double controlValue(const ParamBlock &block, const ParamField &field);
// False when the control shows the block's value only cut to a whole number
// (a deadband with a fraction, a speed derived from its smoothing): written
// back as it stands, it would change the device's value.
bool shownExactly(const ParamBlock &block, const ParamField &field);

} // namespace gen2
