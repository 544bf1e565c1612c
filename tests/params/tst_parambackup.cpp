// The backup file: every model of both generations survives block → file →
// read unchanged (named values and every other byte); bad files of each kind
// are refused with their own error; the differences name exactly the fields
// whose values differ.

#include "autoturntable.h"
#include "backupfile.h"
#include "paramtable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace params;

// Checks the backup format end to end. Blocks from validBlock hold every named field in range, and
// with seed 3 some fields also hold deliberately unshowable bytes; they are written with
// BackupFile::write and read back with BackupFile::read, which gets lookup as its table resolver
// and, optionally, the table the file must match. Damaged files are built by parsing goodFile's
// JSON, applying one edit closure from setField, setMember, removeMember or editBlock, and
// re-serialising it, so each file differs from a good one in one place. The metatype declaration
// lets BackupError serve as a QFETCH column type.
Q_DECLARE_METATYPE(params::BackupError)

namespace {

// Resolves a generation and model code to its table; BackupFile::read takes this as its resolver,
// and the data-driven tests use it to pick each row's table.
ModelTable lookup(Generation generation, quint8 model)
{
    return generation == Generation::First ? gen1::modelTable(model) : gen2::modelTable(model);
}

// Model codes round-tripped for each generation; 0x31 appears only in the first list, and
// readFiles uses it as a code the second generation does not know.
const int kGen1Codes[] = {0x12, 0x21, 0x31, 0x41, 0x51, 0x61, 0x71};
const int kGen2Codes[] = {0x12, 0x21, 0x51, 0x81};

// Four little-endian bytes of a float, the form in which these tests plant reals at field offsets.
QByteArray f32(float v)
{
    uchar b[4];
    qToLittleEndian(v, b);
    return QByteArray(reinterpret_cast<const char *>(b), 4);
}

// Overwrites in place starting at offset; the block keeps its size as long as offset plus
// bytes.size() stays within it.
void put(QByteArray &block, int offset, const QByteArray &bytes)
{
    block.replace(offset, bytes.size(), bytes);
}

// A block of random bytes in which every named field holds a value its
// control allows: the minimum, the maximum or one between, in the control's
// decimals.
QByteArray validBlock(const ModelTable &t, quint32 seed)
{
    // The seed makes the block reproducible, so goodFile and each roundTrip seed give the same
    // bytes on every run.
    QRandomGenerator rng(seed);
    // Random bytes first, so bytes that no field names also carry varied content through the round
    // trip.
    QByteArray block(t.blockSize, Qt::Uninitialized);
    for (char &c : block)
        c = char(rng.bounded(256));
    // i cycles the fields through minimum, maximum and a value between: field 0 gets its minimum,
    // field 1 its maximum, field 2 a drawn value, and field 3 its minimum again.
    int i = 0;
    for (const FieldDescription &f : t.fields) {
        const double scale = std::pow(10.0, f.decimals);
        double v = 0.0;
        switch (i++ % 3) {
        case 0: v = f.minimum; break;
        case 1: v = f.maximum; break;
        default:
            // Rounded to the field's decimals: with minimum 0, maximum 99.99, 2 decimals and a
            // draw of 0.25, 24.9975 × 100 = 2499.75 rounds to 2500, giving 25.
            v = std::round((f.minimum + (f.maximum - f.minimum) * rng.generateDouble()) * scale) / scale;
        }
        // Reals take four bytes and every other encoding takes one; a whole value goes through
        // qint8 and then quint8, so -20 becomes byte 0xEC and 200 stays 200.
        const bool real = f.encoding == Encoding::Float32 || f.encoding == Encoding::WholeFloat32;
        put(block, f.offset, real ? f32(float(v)) : QByteArray(1, char(quint8(qint8(int(v))))));
    }
    return block;
}

// The bytes of a value the field's control cannot show, or nothing when the
// encoding has none (an unsigned byte field that allows 0 to 255).
QByteArray unshowable(const FieldDescription &f)
{
    // Each case picks a value outside its control: a switch of 2, a choice of 7, NaN, a fraction
    // in a whole-number real, or -128 for signed bytes. roundTrip skips any field for which this
    // returns empty bytes.
    switch (f.encoding) {
    case Encoding::Switch: return QByteArray(1, char(2));
    case Encoding::Choice: return QByteArray(1, char(7));
    case Encoding::Float32: return f32(std::numeric_limits<float>::quiet_NaN());
    case Encoding::WholeFloat32: return f32(4.5f);
    case Encoding::Int8: return QByteArray(1, char(-128));
    // An unsigned byte field whose maximum is 255 accepts every byte, so it has no unshowable
    // value.
    case Encoding::UInt8: return f.maximum < 255 ? QByteArray(1, char(255)) : QByteArray();
    }
    return QByteArray();
}

BackupInfo someInfo()
{
    // Fixed values, so roundTrip can compare each member of the info it reads back with what was
    // written.
    BackupInfo info;
    info.programVersion = QStringLiteral("1.0.0");
    info.date = QDateTime(QDate(2026, 12, 13), QTime(3, 20, 45), Qt::UTC);
    info.firmware = QStringLiteral("2.1.7");
    return info;
}

const ModelTable &zen2()
{
    // Built once and kept, because readFiles and messages pass its address as the expected table;
    // on success readFiles expects this table's 204-byte block.
    static const ModelTable t = gen2::modelTable(0x21);
    return t;
}

QByteArray goodFile()
{
    // Seed 7 makes every call return the same bytes, which the truncation row relies on when it
    // calls this twice.
    return BackupFile::write(zen2(), validBlock(zen2(), 7), someInfo());
}

QByteArray edited(const std::function<void(QJsonObject &)> &edit)
{
    // Parses the good file, lets one edit change the root object, then re-serialises it; each
    // damaged file therefore differs from a good one only where the edit touched.
    QJsonObject root = QJsonDocument::fromJson(goodFile()).object();
    edit(root);
    return QJsonDocument(root).toJson();
}

std::function<void(QJsonObject &)> setField(const char *name, const QJsonValue &v)
{
    return [=](QJsonObject &root) {
        // QJsonObject::value returns a copy, so the changed fields object must be inserted back
        // into root or the edit is lost.
        QJsonObject fields = root.value(QStringLiteral("fields")).toObject();
        fields.insert(QLatin1String(name), v);
        root.insert(QStringLiteral("fields"), fields);
    };
}

std::function<void(QJsonObject &)> setMember(const char *name, const QJsonValue &v)
{
    return [=](QJsonObject &root) { root.insert(QLatin1String(name), v); };
}

std::function<void(QJsonObject &)> removeMember(const char *name)
{
    return [=](QJsonObject &root) { root.remove(QLatin1String(name)); };
}

std::function<void(QJsonObject &)> editBlock(const std::function<QString(QString)> &change)
{
    return [=](QJsonObject &root) {
        // The block is a hex string with two characters per byte: dropping two characters makes it
        // one byte short, and dropping one makes its length odd.
        root.insert(QStringLiteral("block"), change(root.value(QStringLiteral("block")).toString()));
    };
}

} // namespace

class TestParamBackup : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        // One row per model of each generation, named by its code in hex, for example "second 21".
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("model");
        for (int code : kGen1Codes)
            QTest::newRow(qPrintable(QStringLiteral("first %1").arg(code, 0, 16))) << 1 << code;
        for (int code : kGen2Codes)
            QTest::newRow(qPrintable(QStringLiteral("second %1").arg(code, 0, 16))) << 2 << code;
    }
    // Block → file → read gives the same bytes, the same identity, and the
    // file names every field with the value the block holds; fields the
    // console cannot show are null and their bytes still come back.
    void roundTrip()
    {
        QFETCH(int, generation);
        QFETCH(int, model);
        const ModelTable t = lookup(Generation(generation), quint8(model));
        QVERIFY(t.isKnown());
        // Seeds 1 and 2 keep every field showable; seed 3 also plants unshowable bytes.
        for (quint32 seed : {1u, 2u, 3u}) {
            QByteArray block = validBlock(t, seed);
            int unshown = 0;
            if (seed == 3) {
                // Every other field holds what its control cannot show.
                for (int i = 0; i < t.fields.size(); i += 2) {
                    const QByteArray bad = unshowable(t.fields[i]);
                    if (!bad.isEmpty()) {
                        put(block, t.fields[i].offset, bad);
                        ++unshown;
                    }
                }
                // Requiring more than five makes every model exercise the null path on a fair
                // number of fields.
                QVERIFY(unshown > 5);
            }
            const BackupInfo info = someInfo();
            const QByteArray file = BackupFile::write(t, block, info);
            // The table the file was written with is given as the expected one, so this read has
            // to succeed.
            const BackupReadResult r = BackupFile::read(file, lookup, &t);
            QVERIFY2(r.ok(), qPrintable(r.message));
            QCOMPARE(r.backup.block.toHex(), block.toHex());
            QCOMPARE(int(r.backup.info.generation), generation);
            QCOMPARE(int(r.backup.info.model), model);
            QCOMPARE(r.backup.info.modelCaption, t.caption);
            QCOMPARE(r.backup.info.firmware, info.firmware);
            QCOMPARE(r.backup.info.programVersion, info.programVersion);
            QCOMPARE(r.backup.info.date, info.date);
            QCOMPARE(r.backup.info.formatVersion, kBackupFormatVersion);

            // Reads the fields object straight from the file's JSON, checking what a reader of the
            // file sees apart from what BackupFile::read reports.
            const QJsonObject fields = QJsonDocument::fromJson(file).object().value(QStringLiteral("fields")).toObject();
            QCOMPARE(fields.size(), t.fields.size());
            int nulls = 0;
            for (const FieldDescription &f : t.fields) {
                // fieldValue gives nothing for a value its control cannot show, and such a field
                // must appear as null in the file.
                const std::optional<double> v = fieldValue(f, block);
                const QJsonValue inFile = fields.value(f.name);
                if (!v) {
                    QVERIFY2(inFile.isNull(), qPrintable(f.name));
                    ++nulls;
                    continue;
                }
                QVERIFY2(inFile.isDouble(), qPrintable(f.name));
                // Compares re-encoded bytes rather than doubles, so the decimal written in the
                // file must map back to the exact stored bytes, float bits included.
                QCOMPARE(encodeValue(f, inFile.toDouble()).toHex(), fieldBytes(f, block).toHex());
            }
            // Equality means every value validBlock wrote was readable, and only the planted
            // values became null.
            QCOMPARE(nulls, unshown);
            // Nothing differs between a block and its own file.
            for (const FieldDifference &d : BackupFile::differences(t, block, r.backup.block))
                QVERIFY2(!d.differs, qPrintable(d.field.name));
        }
    }

    // Reals are written as the shortest decimal of the value the device
    // keeps, so the file reads as the console shows it.
    void realsAreShort()
    {
        QByteArray block = validBlock(zen2(), 4);
        // 0.1f is not exactly 0.1 as a float, so a naive print would give more digits; the file
        // must still show 0.1.
        put(block, 52, f32(0.1f));   // angle-loop P, roll
        put(block, 132, f32(0.0005f)); // follow smoothing, roll
        const QByteArray file = BackupFile::write(zen2(), block, someInfo());
        // The value may be followed by a newline or a comma, depending on whether toJson places
        // the member last in the object.
        QVERIFY2(file.contains("\"doubleSpinBox_pid_angle_p_rol\": 0.1\n")
                     || file.contains("\"doubleSpinBox_pid_angle_p_rol\": 0.1,"),
                 file.constData());
        QVERIFY2(file.contains("\"doubleSpinBox_follow_smooth_rol\": 0.0005"), file.constData());
    }

    void readFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<params::BackupError>("error");
        using E = BackupError;
        // row adds one data row. The groups below list accepted files first, then one group for
        // each BackupError kind.
        const auto row = [](const char *name, const QByteArray &file, E e) { QTest::newRow(name) << file << e; };

        row("good", goodFile(), E::None);
        // Null is accepted both for firmware and for a field value.
        row("firmware unknown", edited(setMember("firmware", QJsonValue::Null)), E::None);
        row("field that cannot be shown", edited(setField("checkBox_follow_enable_rol", QJsonValue::Null)), E::None);
        // Together with "real just above its maximum", this row brackets the maximum: 0.001 passes
        // and 0.0011 is refused.
        row("real at its maximum as the device keeps it", edited(setField("doubleSpinBox_follow_smooth_rol", 0.001)), E::None);
        row("real at its minimum", edited(setField("doubleSpinBox_manual_pos_sens_rol", 1)), E::None);

        row("not JSON", QByteArray("power=50\n"), E::Foreign);
        row("empty", QByteArray(), E::Foreign);
        row("JSON array", QByteArray("[1, 2]"), E::Foreign);
        row("another program's JSON", QByteArray("{\"name\": \"x\", \"formatVersion\": 1}"), E::Foreign);
        row("format marker of another kind", edited(setMember("format", QStringLiteral("KIVO profile"))), E::Foreign);
        // Half a file is no longer valid JSON, so it reads as Foreign; the Truncated rows below
        // are all parseable files that lack a member or bytes.
        row("cut in the middle", goodFile().left(goodFile().size() / 2), E::Foreign);

        row("newer format", edited(setMember("formatVersion", 2)), E::NewerFormat);
        // The version is judged before the layout: a newer version with unrelated members is still
        // NewerFormat.
        row("newer format laid out otherwise",
            QByteArray("{\"format\": \"KIVO Assistant backup\", \"formatVersion\": 7, \"devices\": []}"), E::NewerFormat);

        row("format version missing", edited(removeMember("formatVersion")), E::Truncated);
        row("block missing", edited(removeMember("block")), E::Truncated);
        row("fields missing", edited(removeMember("fields")), E::Truncated);
        row("firmware missing", edited(removeMember("firmware")), E::Truncated);
        row("model missing", edited(removeMember("model")), E::Truncated);
        // Two hex characters fewer is a whole byte missing, hence Truncated; one character fewer
        // gives an odd length and is Corrupt.
        row("block one byte short", edited(editBlock([](QString s) { return s.left(s.size() - 2); })), E::Truncated);
        row("block one byte long", edited(editBlock([](QString s) { return s + QStringLiteral("00"); })), E::Truncated);
        row("field missing", edited([](QJsonObject &root) {
                QJsonObject fields = root.value(QStringLiteral("fields")).toObject();
                fields.remove(QStringLiteral("spinBox_power_rol"));
                root.insert(QStringLiteral("fields"), fields);
            }),
            E::Truncated);

        row("format version as text", edited(setMember("formatVersion", QStringLiteral("1"))), E::Corrupt);
        row("format version with a fraction", edited(setMember("formatVersion", 1.5)), E::Corrupt);
        row("block of odd length", edited(editBlock([](QString s) { return s.left(s.size() - 1); })), E::Corrupt);
        row("block not hex", edited(editBlock([](QString s) { return QStringLiteral("zz") + s.mid(2); })), E::Corrupt);
        row("block not text", edited(setMember("block", 12)), E::Corrupt);
        row("fields not an object", edited(setMember("fields", QJsonArray())), E::Corrupt);
        // A field name the table does not have is refused as Corrupt rather than ignored.
        row("unknown field", edited(setField("spinBox_power_all", 50)), E::Corrupt);
        row("field as text", edited(setField("spinBox_power_rol", QStringLiteral("50"))), E::Corrupt);
        row("field as true", edited(setField("checkBox_motion_enable_rol", true)), E::Corrupt);
        row("field above its range", edited(setField("spinBox_power_rol", 101)), E::Corrupt);
        row("field below its range", edited(setField("doubleSpinBox_manual_pos_sens_yaw", 0.99)), E::Corrupt);
        row("real just above its maximum", edited(setField("doubleSpinBox_follow_smooth_pit", 0.0011)), E::Corrupt);
        row("fraction in a whole byte", edited(setField("spinBox_power_pit", 50.5)), E::Corrupt);
        row("fraction in a deadband", edited(setField("spinBox_deadband_yaw", 4.5)), E::Corrupt);
        row("switch of 2", edited(setField("checkBox_follow_enable_rol", 2)), E::Corrupt);
        row("generation 3", edited(setMember("generation", 3)), E::Corrupt);
        // 300 does not fit in a quint8 model code, so it is Corrupt; 0x31 below fits but is
        // unknown to the second generation, so it is OtherModel.
        row("model code 300", edited(setMember("model", 300)), E::Corrupt);
        row("date not a date", edited(setMember("date", QStringLiteral("yesterday"))), E::Corrupt);
        row("caption not text", edited(setMember("modelCaption", 5)), E::Corrupt);

        row("other model", edited(setMember("model", 0x51)), E::OtherModel);
        // Same code with the other generation is another model, so identity is the pair of
        // generation and code.
        row("same model of the other generation", edited(setMember("generation", 1)), E::OtherModel);
        row("model this program does not know", edited(setMember("model", 0x31)), E::OtherModel);
    }
    // Each file read against a second-generation Zen: refused with its own
    // kind and a message, and nothing handed back.
    void readFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(params::BackupError, error);
        // Every row is read against the zen2() table, so a file of any other model is refused as
        // OtherModel.
        const BackupReadResult r = BackupFile::read(file, lookup, &zen2());
        QVERIFY2(r.error == error, qPrintable(QStringLiteral("%1: %2").arg(int(r.error)).arg(r.message)));
        if (error == BackupError::None) {
            QVERIFY(r.message.isEmpty());
            // 204 is the second-generation block size, which the descriptions test's
            // secondGeneration also checks.
            QCOMPARE(r.backup.block.size(), 204);
        } else {
            QVERIFY(!r.message.isEmpty());
            QVERIFY(r.backup.block.isEmpty());
        }
    }

    // The kinds speak differently, and the newer format has its own words.
    void messages()
    {
        const auto messageOf = [](const QByteArray &file) { return BackupFile::read(file, lookup, &zen2()).message; };
        const QStringList all = {
            messageOf("nonsense"),
            messageOf(edited(setMember("formatVersion", 2))),
            messageOf(edited(removeMember("block"))),
            messageOf(edited(setField("spinBox_power_rol", 101))),
            messageOf(edited(setMember("model", 0x51))),
        };
        // The five messages, for foreign, newer format, truncated, corrupt and other model, must
        // all differ.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
        QVERIFY2(all[1].contains(QLatin1String("newer version")), qPrintable(all[1]));
        // A corrupt message names the offending field, and an other-model message names both
        // models' captions.
        QVERIFY2(all[3].contains(QLatin1String("spinBox_power_rol")), qPrintable(all[3]));
        QVERIFY2(all[4].contains(QLatin1String("KIVO Orb")) && all[4].contains(QLatin1String("KIVO Zen")),
                 qPrintable(all[4]));

        QTranslator zh;
        // Loads the translation from the application's resources; the translator is removed right
        // after one read, so only that message is translated.
        QVERIFY(zh.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")));
        QCoreApplication::installTranslator(&zh);
        const QString chinese = messageOf("nonsense");
        QCoreApplication::removeTranslator(&zh);
        QVERIFY2(chinese != all[0] && !chinese.isEmpty(), qPrintable(chinese));
    }

    // Without an expected model, any model the tables know is read.
    void readAnyModel()
    {
        // A first-generation block is read with no expected table, so the file's own generation
        // and model pick the table through lookup.
        const ModelTable duoB = gen1::modelTable(0x41);
        const QByteArray block = validBlock(duoB, 9);
        const BackupReadResult r = BackupFile::read(BackupFile::write(duoB, block, someInfo()), lookup);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.backup.info.generation, Generation::First);
        QCOMPARE(int(r.backup.info.model), 0x41);
        QCOMPARE(r.backup.block, block);
    }

    // A value edited by hand in the file is what counts; the raw block gives
    // every byte no field names.
    void namedValuesWin()
    {
        QByteArray block = validBlock(zen2(), 5);
        put(block, 112, QByteArray(1, char(40)));  // power, roll
        // The lambda ignores the good file and replaces root with a file written from this block,
        // then changes only the roll power value.
        const QByteArray file = edited([&](QJsonObject &root) {
            root = QJsonDocument::fromJson(BackupFile::write(zen2(), block, someInfo())).object();
            setField("spinBox_power_rol", 77)(root);
        });
        const BackupReadResult r = BackupFile::read(file, lookup, &zen2());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QByteArray expected = block;
        // Only byte 112 moves, from 40 to 77; every other byte, named or not, comes from the raw
        // block.
        expected[112] = char(77);
        QCOMPARE(r.backup.block.toHex(), expected.toHex());
    }

    void differences_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QString>("field");     // empty: no field differs
        QTest::addColumn<QString>("leftText");
        QTest::addColumn<QString>("rightText");
        // Whether the differing value may be restored, as FieldDifference::restorable reports.
        QTest::addColumn<bool>("restorable");
        const QByteArray b0(1, char(0)), b1(1, char(1)), b2(1, char(2));
        QTest::newRow("power") << 2 << 0x21 << 112 << QByteArray(1, char(50)) << QByteArray(1, char(60))
                               << "spinBox_power_rol" << "50" << "60" << true;
        // Reals print with their field's decimals, so 0.0005 shows as 0.00050.
        QTest::newRow("real") << 2 << 0x21 << 136 << f32(0.0005f) << f32(0.0002f)
                              << "doubleSpinBox_follow_smooth_pit" << "0.00050" << "0.00020" << true;
        QTest::newRow("switch") << 2 << 0x21 << 174 << b0 << b1 << "checkBox_motion_enable_yaw" << "0" << "1" << true;
        // Going by the row names, left stands for the device and right for the file. An unshowable
        // value prints as "-", and restorable is true only when the right side can be shown.
        QTest::newRow("device cannot show, file can") << 2 << 0x21 << 116 << b2 << b1
                                                      << "checkBox_follow_enable_rol" << "-" << "1" << true;
        QTest::newRow("file cannot show") << 2 << 0x21 << 189 << b1 << QByteArray(1, char(3))
                                          << "checkBox_manual_pos_enable_pit" << "1" << "-" << false;
        QTest::newRow("both cannot show, same bytes") << 2 << 0x21 << 118 << QByteArray(1, char(5))
                                                      << QByteArray(1, char(5)) << "" << "" << "" << false;
        // The row expects -0 and 0 to count as the same value, even though their bytes differ.
        QTest::newRow("minus zero is zero") << 2 << 0x21 << 100 << f32(-0.0f) << f32(0.0f) << "" << "" << "" << false;
        // No field names offset 1, so changing that byte produces no differing entry.
        QTest::newRow("byte no field names") << 2 << 0x21 << 1 << b0 << b1 << "" << "" << "" << false;
        QTest::newRow("Orb filter, not held") << 2 << 0x51 << 100 << f32(0.5f) << f32(0.25f) << "" << "" << "" << false;
        QTest::newRow("Orb inception speed") << 2 << 0x51 << 144 << f32(90.0f) << f32(45.5f)
                                             << "doubleSpinBox_inception_speed" << "90.00" << "45.50" << true;
        QTest::newRow("choice") << 1 << 0x21 << 164 << b0 << b2 << "radioButton_follow_speed" << "Slow" << "Fast" << true;
        QTest::newRow("signed power") << 1 << 0x21 << 74 << QByteArray(1, char(-20)) << QByteArray(1, char(20))
                                      << "spinBox_power_rol" << "-20" << "20" << true;
        // The first-generation table leaves out offsets 240 and 212, as firstGeneration checks, so
        // changes there show in no field.
        QTest::newRow("motor switch, not held") << 1 << 0x21 << 240 << b0 << b1 << "" << "" << "" << false;
        QTest::newRow("profile slot, not held") << 1 << 0x21 << 212 << b0 << b2 << "" << "" << "" << false;
        // 122 is not a multiple of four, so the real must be read whole from an unaligned offset.
        QTest::newRow("unaligned real") << 1 << 0x31 << 122 << f32(1.5f) << f32(-999.125f)
                                        << "doubleSpinBox_follow_accel_yaw" << "1.500" << "-999.125" << true;
    }
    // One change between two otherwise equal blocks: exactly its field
    // differs (or none), with the values as the console shows them.
    void differences()
    {
        QFETCH(int, generation);
        QFETCH(int, model);
        QFETCH(int, offset);
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QString, field);
        QFETCH(QString, leftText);
        QFETCH(QString, rightText);
        QFETCH(bool, restorable);
        const ModelTable t = lookup(Generation(generation), quint8(model));
        // Both sides start as the same random block and only one offset is overwritten
        // differently, so any difference must come from that offset.
        QByteArray a = validBlock(t, 11);
        QByteArray b = a;
        put(a, offset, left);
        put(b, offset, right);
        const QVector<FieldDifference> diffs = BackupFile::differences(t, a, b);
        // One entry per field in table order, whether it differs or not.
        QCOMPARE(diffs.size(), t.fields.size());
        QStringList differing;
        for (int i = 0; i < diffs.size(); ++i) {
            QCOMPARE(diffs[i].field.name, t.fields[i].name);
            if (!diffs[i].differs)
                continue;
            differing << diffs[i].field.name;
            QCOMPARE(BackupFile::valueText(diffs[i].field, diffs[i].left), leftText);
            QCOMPARE(BackupFile::valueText(diffs[i].field, diffs[i].right), rightText);
            QCOMPARE(diffs[i].restorable(), restorable);
        }
        QCOMPARE(differing, field.isEmpty() ? QStringList() : QStringList{field});
    }
};

QTEST_MAIN(TestParamBackup)
#include "tst_parambackup.moc"
