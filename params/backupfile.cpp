/*
 * Turns a device parameter block into a JSON backup and back again. write stores each field's
 * value under its name, decoded from the block by the model table, next to the whole block in hex
 * and the identifying members. read checks in a fixed order: the format name, the version, the
 * presence of every member, their types, the model against the caller's expectation and the known
 * tables, and finally the block and each field. It writes every non-null field value back into the
 * block, so the fields override the hex. Each refusal is a BackupReadResult holding an error kind
 * and a translated message.
 */
#include "backupfile.h"

#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace params {

namespace {
const QString kFormatName = QStringLiteral("KIVO Assistant backup");

// Member names.
const QString kFormat = QStringLiteral("format");
const QString kFormatVersion = QStringLiteral("formatVersion");
const QString kProgramVersion = QStringLiteral("programVersion");
const QString kDate = QStringLiteral("date");
const QString kGeneration = QStringLiteral("generation");
const QString kModel = QStringLiteral("model");
const QString kModelCaption = QStringLiteral("modelCaption");
const QString kFirmware = QStringLiteral("firmware");
const QString kFields = QStringLiteral("fields");
const QString kBlock = QStringLiteral("block");

// JSON numbers are doubles, so a value such as 2.5 fails the trunc comparison, and one outside
// lo..hi fails the range.
bool isWhole(const QJsonValue &v, double lo, double hi)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d == std::trunc(d) && d >= lo && d <= hi;
}

bool isHex(const QString &s)
{
    // Only even-length strings of hex digits pass, so each pair is one byte; fromHex alone would
    // skip other characters.
    if (s.size() % 2 != 0)
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}
} // namespace

double BackupFile::fileNumber(const FieldDescription &field, double value)
{
    // Values of other encodings are written unchanged.
    if (field.encoding != Encoding::Float32 && field.encoding != Encoding::WholeFloat32)
        return value;
    // The device keeps a single-precision real; the file shows the shortest
    // decimal that is the same single-precision value ("0.1", not the double
    // 0.100000001490116...).
    const float f = float(value);
    // For 0.1, the float is about 0.100000001490116, and one digit gives "0.1", whose float is the
    // same, so 0.1 is written. Nine significant digits identify any float, so when 1 through 8 all
    // fail, the float's exact double is written.
    for (int digits = 1; digits < 9; ++digits) {
        const double shorter = QString::number(double(f), 'g', digits).toDouble();
        if (float(shorter) == f)
            return shorter;
    }
    return double(f);
}

QByteArray BackupFile::write(const ModelTable &table, const QByteArray &block, const BackupInfo &info)
{
    QJsonObject fields;
    for (const FieldDescription &f : table.fields) {
        // A field with no value is written as null, and read then keeps the block's own bytes for
        // it.
        const std::optional<double> v = fieldValue(f, block);
        fields.insert(f.name, v ? QJsonValue(fileNumber(f, *v)) : QJsonValue(QJsonValue::Null));
    }
    QJsonObject root;
    root.insert(kFormat, kFormatName);
    root.insert(kFormatVersion, kBackupFormatVersion);
    root.insert(kProgramVersion, info.programVersion);
    // Written in UTC in ISO format; read parses it back with the same format and refuses the file
    // if that fails.
    root.insert(kDate, info.date.toUTC().toString(Qt::ISODate));
    root.insert(kGeneration, int(table.generation));
    root.insert(kModel, int(table.model));
    root.insert(kModelCaption, table.caption);
    // An empty firmware is stored as null, and read turns null back into an empty string.
    root.insert(kFirmware, info.firmware.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(info.firmware));
    root.insert(kFields, fields);
    root.insert(kBlock, QString::fromLatin1(block.toHex()));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString BackupFile::modelName(quint8 model, const QString &caption)
{
    // Without a caption, the model shows as two upper-case hex digits: 10 becomes "model 0x0A".
    return caption.isEmpty()
        ? tr("model 0x%1").arg(QString::number(model, 16).toUpper().rightJustified(2, QLatin1Char('0')))
        : caption;
}

bool BackupFile::readBytes(const QString &path, QByteArray *data, QString *message)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists() || !info.isFile()) {
        *message = tr("%1 is not a file.").arg(shown);
        return false;
    }
    // Refuses an oversized file before opening it; the read below checks the size again.
    if (info.size() > kMaxFileBytes) {
        *message = tr("%1 is too large to be a backup made by KIVO Assistant.").arg(shown);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *message = tr("%1 could not be read: %2").arg(shown, file.errorString());
        return false;
    }
    // Read no more than the limit, should the file grow meanwhile.
    *data = file.read(kMaxFileBytes + 1);
    if (data->size() > kMaxFileBytes) {
        *message = tr("%1 is too large to be a backup made by KIVO Assistant.").arg(shown);
        return false;
    }
    return true;
}

namespace {
QString modelText(Generation generation, quint8 model, const QString &caption)
{
    const QString name = BackupFile::modelName(model, caption);
    return generation == Generation::First ? BackupFile::tr("%1 with first-generation firmware").arg(name)
                                           : BackupFile::tr("%1 with second-generation firmware").arg(name);
}

BackupReadResult refuse(BackupError error, const QString &message)
{
    BackupReadResult r;
    r.error = error;
    r.message = message;
    return r;
}

BackupReadResult corrupt(const QString &detail)
{
    return refuse(BackupError::Corrupt,
                  BackupFile::tr("The backup file is damaged and cannot be used: %1.").arg(detail));
}

BackupReadResult truncated(const QString &detail)
{
    return refuse(BackupError::Truncated,
                  BackupFile::tr("The backup file is incomplete and cannot be used: %1.").arg(detail));
}

BackupReadResult missing(const QString &member)
{
    return truncated(BackupFile::tr("the entry \"%1\" is missing").arg(member));
}

BackupReadResult wrongType(const QString &member)
{
    return corrupt(BackupFile::tr("the entry \"%1\" does not hold what it should").arg(member));
}
} // namespace

BackupReadResult BackupFile::read(const QByteArray &data, const ModelTableLookup &lookup, const ModelTable *expected)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    const QJsonObject root = doc.object();
    // A parse error, a document that is not an object, or a wrong format name all count as
    // foreign; the object of a non-object document is empty, so the format lookup fails.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || root.value(kFormat) != kFormatName)
        return refuse(BackupError::Foreign, tr("This file is not a backup made by KIVO Assistant."));

    // The version first: a newer file may be laid out in any other way.
    if (!root.contains(kFormatVersion))
        return missing(kFormatVersion);
    const QJsonValue version = root.value(kFormatVersion);
    // The version must be a whole number from 1 to 1e9 before it is compared with the version this
    // program reads.
    if (!isWhole(version, 1, 1e9))
        return wrongType(kFormatVersion);
    if (version.toDouble() > kBackupFormatVersion)
        return refuse(BackupError::NewerFormat,
                      tr("This backup was made by a newer version of KIVO Assistant (file format %1; this "
                         "version reads format %2 and older). Please update the program to use it.")
                          .arg(version.toInt())
                          .arg(kBackupFormatVersion));

    // Presence is checked for all members before any type, so a file missing one is reported as
    // incomplete rather than damaged.
    for (const QString &member : {kProgramVersion, kDate, kGeneration, kModel, kModelCaption, kFirmware, kFields, kBlock})
        if (!root.contains(member))
            return missing(member);
    for (const QString &member : {kProgramVersion, kDate, kModelCaption, kBlock})
        if (!root.value(member).isString())
            return wrongType(member);
    const QJsonValue firmware = root.value(kFirmware);
    if (!firmware.isString() && !firmware.isNull())
        return wrongType(kFirmware);
    if (!isWhole(root.value(kGeneration), 1, 2))
        return wrongType(kGeneration);
    if (!isWhole(root.value(kModel), 0, 255))
        return wrongType(kModel);
    if (!root.value(kFields).isObject())
        return wrongType(kFields);
    const QDateTime date = QDateTime::fromString(root.value(kDate).toString(), Qt::ISODate);
    if (!date.isValid())
        return wrongType(kDate);

    BackupInfo info;
    info.formatVersion = version.toInt();
    info.programVersion = root.value(kProgramVersion).toString();
    info.date = date;
    info.generation = Generation(root.value(kGeneration).toInt());
    info.model = quint8(root.value(kModel).toInt());
    info.modelCaption = root.value(kModelCaption).toString();
    info.firmware = firmware.toString();

    const ModelTable table = lookup(info.generation, info.model);
    // The model is named as this program knows it, not as the file says; a
    // reader that knows only the model it expects (a console) names the
    // other one by the file's caption.
    if (expected && (expected->generation != info.generation || expected->model != info.model))
        return refuse(BackupError::OtherModel,
                      tr("This backup was made on a %1 and cannot be used with a %2.")
                          .arg(modelText(info.generation, info.model,
                                         table.isKnown() ? table.caption : info.modelCaption),
                               modelText(expected->generation, expected->model, expected->caption)));
    // Reached only when the model matches the expected one or nothing was expected; a model
    // without a table here is refused and named by the file's caption.
    if (!table.isKnown())
        return refuse(BackupError::OtherModel,
                      tr("This backup was made on a %1, a model this version of KIVO Assistant does not know.")
                          .arg(modelText(info.generation, info.model, info.modelCaption)));

    const QString hex = root.value(kBlock).toString();
    if (!isHex(hex))
        return corrupt(tr("the raw parameter block is not written in hexadecimal"));
    QByteArray block = QByteArray::fromHex(hex.toLatin1());
    // A block of any other size is refused, whether it is shorter or longer.
    if (block.size() != table.blockSize)
        return truncated(tr("the raw parameter block holds %1 bytes instead of %2").arg(block.size()).arg(table.blockSize));

    const QJsonObject fields = root.value(kFields).toObject();
    // Every name in the file must belong to this model before any value is stored.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!table.field(it.key()))
            return corrupt(tr("it names a parameter this model does not have (\"%1\")").arg(it.key()));
    for (const FieldDescription &f : table.fields) {
        if (!fields.contains(f.name))
            return truncated(tr("the parameter \"%1\" is missing").arg(f.name));
        const QJsonValue v = fields.value(f.name);
        // A null value leaves the bytes from the hex block in place for that field.
        if (v.isNull())
            continue;
        if (!v.isDouble())
            return corrupt(tr("the parameter \"%1\" does not hold a number").arg(f.name));
        if (!acceptsValue(f, v.toDouble()))
            return corrupt(tr("the parameter \"%1\" holds %2, which its control does not allow (%3 to %4)")
                               .arg(f.name)
                               .arg(v.toDouble())
                               .arg(QString::number(f.minimum, 'f', f.decimals),
                                    QString::number(f.maximum, 'f', f.decimals)));
        // The value goes into the local copy of the block, so a refusal at a later field returns
        // none of it.
        storeValue(f, block, v.toDouble());
    }

    BackupReadResult r;
    r.backup.info = info;
    r.backup.block = block;
    return r;
}

QVector<FieldDifference> BackupFile::differences(const ModelTable &table, const QByteArray &left,
                                                 const QByteArray &right)
{
    QVector<FieldDifference> out;
    out.reserve(table.fields.size());
    for (const FieldDescription &f : table.fields) {
        FieldDifference d;
        d.field = f;
        d.left = fieldValue(f, left);
        // When either side has no value, the raw field bytes decide whether the two differ.
        d.right = fieldValue(f, right);
        // Equal values are equal even when their bytes are not (0.0 and -0.0).
        d.differs = d.left && d.right ? *d.left != *d.right : fieldBytes(f, left) != fieldBytes(f, right);
        out.append(d);
    }
    return out;
}

QString BackupFile::valueText(const FieldDescription &field, const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("-");
    // A choice field shows the translated label stored for its index.
    if (field.encoding == Encoding::Choice)
        return QCoreApplication::translate(field.context, field.choices.value(int(*value), ""));
    // Other fields show the number with the field's decimals, so 0.5 with 2 decimals shows as
    // "0.50".
    return QString::number(*value, 'f', field.decimals);
}

} // namespace params
