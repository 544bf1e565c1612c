/*
 * Converts between a parameter block's bytes and the numbers a console shows. fieldBytes cuts a
 * field's slice from the block, fieldValue decodes it by its encoding and keeps it only when
 * acceptsValue passes, and encodeValue gives the reverse bytes, which storeValue copies into a
 * block and editRequest appends after the sub-code and axis bytes. Captions are joined from group,
 * row and column, either as the English source texts or translated in the field's context.
 */
#include "fielddescription.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace params {

int encodingSize(Encoding encoding)
{
    // The two real encodings take four bytes; each other encoding takes one.
    return encoding == Encoding::Float32 || encoding == Encoding::WholeFloat32 ? 4 : 1;
}

namespace {
// Row and column are joined by a space, and the pair follows the group after " / ": group "Power",
// empty row, column "Pitch" gives "Power / Pitch"; with row and column both empty the caption is
// the group alone.
QString joinCaption(const QString &group, const QString &row, const QString &column)
{
    QString item = row;
    if (!column.isEmpty())
        item += (item.isEmpty() ? QString() : QStringLiteral(" ")) + column;
    return item.isEmpty() ? group : group + QStringLiteral(" / ") + item;
}

QString translated(const char *context, const char *text)
{
    // An empty source text stays empty instead of going through translate, so an empty row or
    // column leaves no stray separator in the joined caption.
    return *text ? QCoreApplication::translate(context, text) : QString();
}

bool isReal(Encoding e)
{
    return e == Encoding::Float32 || e == Encoding::WholeFloat32;
}
} // namespace

QString FieldDescription::caption() const
{
    return joinCaption(QString::fromUtf8(group), QString::fromUtf8(row), QString::fromUtf8(column));
}

QString FieldDescription::translatedCaption() const
{
    return joinCaption(translated(context, group), translated(context, row), translated(context, column));
}

FieldDescription describeControl(const char *control, const char *context, const ControlLook &look, int offset,
                                 Encoding encoding, quint8 code)
{
    FieldDescription d;
    d.name = QString::fromLatin1(control);
    d.context = context;
    d.group = look.group;
    d.row = look.row;
    d.column = look.column;
    d.offset = offset;
    d.encoding = encoding;
    d.minimum = look.minimum;
    d.maximum = look.maximum;
    d.decimals = look.decimals;
    d.code = code;
    return d;
}

const FieldDescription *ModelTable::field(const QString &name) const
{
    // A linear search in table order; the first field with that name is returned, and null when
    // none matches.
    for (const FieldDescription &f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

QByteArray fieldBytes(const FieldDescription &field, const QByteArray &block)
{
    // A negative offset or a block shorter than offset plus size gives an empty array, which
    // fieldValue takes as no value.
    if (field.offset < 0 || field.offset + field.size() > block.size())
        return QByteArray();
    return block.mid(field.offset, field.size());
}

bool acceptsValue(const FieldDescription &field, double value)
{
    if (!std::isfinite(value))
        return false;
    if (field.encoding == Encoding::Float32) {
        // Far outside first: narrowing a huge double is not defined.
        if (value < field.minimum - 1.0 || value > field.maximum + 1.0)
            return false;
        // The device keeps a single-precision real: compare what it would hold.
        const float v = float(value);
        return v >= float(field.minimum) && v <= float(field.maximum);
    }
    // Every other control holds whole numbers only.
    return value == std::trunc(value) && value >= field.minimum && value <= field.maximum;
}

std::optional<double> fieldValue(const FieldDescription &field, const QByteArray &block)
{
    const QByteArray raw = fieldBytes(field, block);
    if (raw.isEmpty())
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(raw.constData());
    double v = 0.0;
    switch (field.encoding) {
    // The byte is read as two's complement, so 0xFF gives -1.
    case Encoding::Int8: v = double(qint8(p[0])); break;
    case Encoding::UInt8:
    case Encoding::Switch:
    case Encoding::Choice: v = double(p[0]); break;
    case Encoding::Float32:
    // The float is read little-endian and widened to double; a NaN or infinity is then refused by
    // acceptsValue.
    case Encoding::WholeFloat32: v = double(qFromLittleEndian<float>(p)); break;
    }
    if (!acceptsValue(field, v))
        return std::nullopt;
    return v;
}

QByteArray encodeValue(const FieldDescription &field, double value)
{
    if (isReal(field.encoding)) {
        uchar b[4];
        qToLittleEndian(float(value), b);
        return QByteArray(reinterpret_cast<const char *>(b), 4);
    }
    // A byte encoding keeps the low eight bits of the integer part: -1 becomes 0xFF, which Int8
    // reads back as -1.
    return QByteArray(1, char(quint8(int(value) & 0xFF)));
}

void storeValue(const FieldDescription &field, QByteArray &block, double value)
{
    const QByteArray bytes = encodeValue(field, value);
    // A block too short for the field is left unchanged and nothing reports it.
    if (field.offset >= 0 && field.offset + bytes.size() <= block.size())
        std::memcpy(block.data() + field.offset, bytes.constData(), size_t(bytes.size()));
}

EditRequest editRequest(const FieldDescription &field, double value)
{
    EditRequest r;
    r.code = field.code;
    // The sub-code comes before the axis byte, each only when it is not negative, and the value's
    // bytes come last.
    if (field.sub >= 0)
        r.payload.append(char(quint8(field.sub)));
    if (field.axis >= 0)
        r.payload.append(char(quint8(field.axis)));
    r.payload.append(encodeValue(field, value));
    return r;
}

} // namespace params
