#pragma once
// One description of a device parameter that does not depend on the
// generation of the firmware: where the field lies in the parameter block,
// how it is encoded there, what the console calls it, the range its control
// allows and the request that writes it. Both consoles' tables fill these
// descriptions (gen1::modelTable, gen2::modelTable); backup, compare and
// restore are written once on top of them.
//
// Values are numbers in the units the console shows. Neither console shows a
// unit beside its controls, so the unit of every field is empty: the value is
// the number in the box, exactly as the block holds it (no scaling anywhere).

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace params {

enum class Generation : quint8 { First = 1, Second = 2 };

// How a field is laid out in the block (multi-byte values little-endian).
enum class Encoding : quint8 {
    Int8,          // signed byte (two's complement)
    UInt8,         // unsigned byte
    Float32,       // IEEE single
    WholeFloat32,  // IEEE single shown in an integer box: only whole numbers
    Switch,        // byte, 1 on, 0 off; a check box
    Choice,        // byte, the number of the chosen item of a radio group
};

int encodingSize(Encoding encoding);

struct FieldDescription {
    // Stable key in files: the object name of the field's control (for a
    // radio group, the common prefix of its buttons' names).
    QString name;
    // The caption as the console's form shows it, in its English source
    // texts: the group's title and the row and column labels (either may be
    // empty). They are translated in the console's own context, where the
    // form's translations already live.
    const char *context = "";
    const char *group = "";
    const char *row = "";
    const char *column = "";
    // Items of a Choice field, by number (English source texts, same context).
    QVector<const char *> choices;

    int offset = 0;
    Encoding encoding = Encoding::UInt8;
    QString unit;
    // The range and decimals of the control, as the form sets them.
    double minimum = 0.0;
    double maximum = 0.0;
    int decimals = 0;

    // The write request: the function code; for the second generation the
    // code of its command set and the sub-code and axis byte (-1: none).
    quint8 code = 0;
    int sub = -1;
    int axis = -1;

    // Device type codes of the models whose console shows this field.
    QVector<quint8> models;

    int size() const { return encodingSize(encoding); }
    // "Group / Row Column" in English, or in the interface language.
    QString caption() const;
    QString translatedCaption() const;
};

// The caption and range of a control as its form gives them: the columns
// both consoles' tables carry for each row.
struct ControlLook {
    const char *group;   // the group's title
    const char *row;     // row label (may be empty)
    const char *column;  // column label (may be empty)
    double minimum;
    double maximum;
    quint8 decimals;
};

// A description of a table row's control (models and write sub-code are
// left to the caller).
FieldDescription describeControl(const char *control, const char *context, const ControlLook &look, int offset,
                                 Encoding encoding, quint8 code);

// Everything a backup needs to know of one model.
struct ModelTable {
    Generation generation = Generation::First;
    quint8 model = 0;
    QString caption;         // as the console shows it; may be empty
    int blockSize = 0;       // 0: the model is not known
    QVector<FieldDescription> fields;

    bool isKnown() const { return blockSize > 0; }
    const FieldDescription *field(const QString &name) const;
};

// The consoles' tables, looked up by whoever knows both generations.
using ModelTableLookup = std::function<ModelTable(Generation generation, quint8 model)>;

// The field's bytes in the block (empty when the block is too short).
QByteArray fieldBytes(const FieldDescription &field, const QByteArray &block);

// The value the field holds, when the console can show it as it is. No
// value for what the console cannot show: a switch byte other than 0 and 1,
// a choice without a button, a real that is not a number, a whole-number box
// over a real with a fraction, anything outside the control's range. Such a
// field keeps its bytes in the raw block of a backup and is never written
// back from a value.
std::optional<double> fieldValue(const FieldDescription &field, const QByteArray &block);

// Whether the control could hold the value (reals compared in the single
// precision the device keeps them in, so a stored 0.001 fits a box whose
// maximum is 0.001).
bool acceptsValue(const FieldDescription &field, double value);

// The bytes the block holds for a value the field accepts.
QByteArray encodeValue(const FieldDescription &field, double value);
// Writes them into the block (which must be long enough).
void storeValue(const FieldDescription &field, QByteArray &block, double value);

// The request that writes a value, as the console's own edit of the field
// sends it: the function code and the payload. The payload is the field's
// bytes as the block holds them, after the sub-code and axis byte where the
// generation has them (a first-generation radio group sends the chosen
// number, a second-generation deadband the whole number as a real).
struct EditRequest {
    quint8 code = 0;
    QByteArray payload;
};
EditRequest editRequest(const FieldDescription &field, double value);

} // namespace params
