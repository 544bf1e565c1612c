// The parameter table as data: every row's offset, type and code, and the
// encodings on the wire.

#include "gen1fields.h"
#include "paramtable.h"

#include <QSet>
#include <QtEndian>
#include <QtTest>

using namespace gen1;

// Checks the console's parameter table as plain data, with no window or device: its rows against
// each other, against the protocol's own table, against a few literal rows, and the byte encoding
// and decoding of each field type.
class TestParamTable : public QObject
{
    Q_OBJECT
private slots:
    // Walks every row once. It fails on a repeated write code, a repeated control name, a byte
    // claimed by two fields, or a field that runs past the end of the block. It then pins the row
    // count.
    void rowsAreConsistent()
    {
        // The sets collect what earlier rows have claimed, so a duplicate is caught when its
        // second row arrives. Each failure message carries the control name of the offending row.
        QSet<int> codes, offsets;
        QSet<QByteArray> controls;
        for (int i = 0; i < kParamFieldCount; ++i) {
            const ParamField &f = kParamFields[i];
            QVERIFY2(!codes.contains(f.code), f.control);
            QVERIFY2(!controls.contains(f.control), f.control);
            // Every byte of the field's span is recorded. A Float at 122 claims 122 through 125,
            // so a one-byte field placed at 124 fails here even though its offset differs.
            for (int b = 0; b < fieldSize(f.type); ++b) {
                QVERIFY2(!offsets.contains(f.offset + b), f.control);  // fields never overlap
                offsets.insert(f.offset + b);
            }
            // The last byte must lie inside the block. With offset + size equal to
            // kParamBlockSize, the field ends exactly on the block's final byte.
            QVERIFY(f.offset + fieldSize(f.type) <= kParamBlockSize);
            codes.insert(f.code);
            controls.insert(f.control);
        }
        // The codes between the pitch and yaw follow fields are never sent.
        for (int never : {0x17, 0x19, 0x1A, 0x1B, 0x1D, 0x20, 0x23})
            QVERIFY(!codes.contains(never));
        // Pinning the count makes a row that is added or dropped fail here as well as in the
        // comparison with the protocol's table.
        QCOMPARE(kParamFieldCount, 47);
    }

    // Every row of the console's table against the protocol's table, written
    // out independently: the same 47 controls, each with the protocol's
    // offset, type and write code; the same six radio buttons.
    void tableMatchesTheProtocol()
    {
        // Maps the test table's kinds onto the console's field types. The fallback after the
        // switch is reached only for a value outside the four listed kinds.
        const auto typeOf = [](gen1test::Kind k) {
            switch (k) {
            case gen1test::Kind::S8: return FieldType::Int8;
            case gen1test::Kind::U8: return FieldType::UInt8;
            case gen1test::Kind::F32: return FieldType::Float;
            case gen1test::Kind::Switch: return FieldType::Switch;
            }
            return FieldType::UInt8;
        };
        // The counts are compared first. With equal counts, and names proven unique in
        // rowsAreConsistent, finding every expected name also means the console has no extra row.
        QCOMPARE(kParamFieldCount, gen1test::fields().size());
        for (const gen1test::Field &expected : gen1test::fields()) {
            // A linear search by control name. A later match would replace an earlier one, but
            // names are unique, so there is at most one.
            const ParamField *row = nullptr;
            for (int i = 0; i < kParamFieldCount; ++i)
                if (QByteArray(kParamFields[i].control) == expected.control)
                    row = &kParamFields[i];
            // A null row means the console has no control of that name. The remaining checks then
            // stop at the first failure.
            QVERIFY2(row, expected.control);
            QVERIFY2(int(row->offset) == expected.offset, expected.control);
            QVERIFY2(row->type == typeOf(expected.kind), expected.control);
            QVERIFY2(int(row->code) == expected.code, expected.control);
        }
        // The radio buttons are matched the same way. Each expected button must exist in
        // kRadioChoices with the same offset, write code and number.
        for (const gen1test::Radio &expected : gen1test::radios()) {
            const RadioChoice *row = nullptr;
            for (const RadioChoice &c : kRadioChoices)
                if (QByteArray(c.control) == expected.control)
                    row = &c;
            QVERIFY2(row, expected.control);
            QVERIFY2(int(row->offset) == expected.offset, expected.control);
            QVERIFY2(int(row->code) == expected.code, expected.control);
            QVERIFY2(int(row->number) == expected.number, expected.control);
        }
    }

    // A few rows pinned by literal values, independent of both tables. One of them, the yaw follow
    // acceleration float at offset 122, does not start on a multiple of four.
    void knownRows_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("code");
        QTest::newRow("power yaw") << QByteArray("spinBox_power_yaw") << 75 << 0x15;
        QTest::newRow("follow accel yaw, unaligned float") << QByteArray("doubleSpinBox_follow_accel_yaw") << 122 << 0x18;
        QTest::newRow("end point rol max") << QByteArray("spinBox_end_point_rol_max") << 160 << 0x3B;
        QTest::newRow("ctrl speed slow yaw") << QByteArray("spinBox_ctrl_speed_toggle_presets_slow_yaw") << 183 << 0x51;
        QTest::newRow("angle offset yaw") << QByteArray("doubleSpinBox_angle_offset_yaw") << 208 << 0x58;
        QTest::newRow("yaw follow switch") << QByteArray("checkBox_yaw_enable") << 138 << 0x24;
    }
    // Looks the control up by name and checks the first match. Finding none fails the row instead
    // of passing silently.
    void knownRows()
    {
        QFETCH(QByteArray, control);
        QFETCH(int, offset);
        QFETCH(int, code);
        for (int i = 0; i < kParamFieldCount; ++i)
            if (control == kParamFields[i].control) {
                QCOMPARE(int(kParamFields[i].offset), offset);
                QCOMPARE(int(kParamFields[i].code), code);
                return;
            }
        QFAIL("row missing");
    }

    // Int8 is two's complement, so -100 becomes 256 - 100 = 156 = 0x9C. Floats are little-endian
    // IEEE singles: 1.5 is 0x3FC00000, sent as 00 00 C0 3F, and -1000 is 0xC47A0000, sent as 00 00
    // 7A C4.
    void encodings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("power -100") << int(FieldType::Int8) << -100.0 << QByteArray::fromHex("9C");
        QTest::newRow("power 100") << int(FieldType::Int8) << 100.0 << QByteArray::fromHex("64");
        QTest::newRow("unsigned 180") << int(FieldType::UInt8) << 180.0 << QByteArray::fromHex("B4");
        QTest::newRow("switch on") << int(FieldType::Switch) << 1.0 << QByteArray::fromHex("01");
        QTest::newRow("switch off") << int(FieldType::Switch) << 0.0 << QByteArray::fromHex("00");
        QTest::newRow("float 1.5") << int(FieldType::Float) << 1.5 << QByteArray::fromHex("0000C03F");
        QTest::newRow("float -1000") << int(FieldType::Float) << -1000.0 << QByteArray::fromHex("00007AC4");
    }
    void encodings()
    {
        QFETCH(int, type);
        QFETCH(double, value);
        QFETCH(QByteArray, payload);
        // The type travels through an int column and is cast back to FieldType before encoding.
        QCOMPARE(encodeField(FieldType(type), value), payload);
    }

    // Reads several field types out of one hand-built block, then writes a float into a second
    // block and checks its neighbours.
    void decodeSignExtendsPowerAndReadsUnalignedFloat()
    {
        ParamBlock b;
        // 0x9C in the pitch power byte must come back as -100, not 156. The decoder therefore
        // sign-extends Int8 fields.
        b.set(73, 0x9C);
        // The float is written byte by byte at the unaligned offset 122. decodeField must
        // therefore read it without assuming alignment.
        qToLittleEndian(12.345f, b.bytes + 122);
        // 2 in the pitch follow switch byte is checked below to decode as 0: only the value 1
        // counts as on.
        b.set(104, 2);
        // 200 in an unsigned field decodes as 200, not as the -56 a signed read would give.
        b.set(139, 200);
        // Falls back to row 0 when the name is missing. A misspelt name then gives a wrong
        // comparison instead of a crash.
        const auto row = [](const char *name) -> const ParamField & {
            for (int i = 0; i < kParamFieldCount; ++i)
                if (QByteArray(kParamFields[i].control) == name)
                    return kParamFields[i];
            return kParamFields[0];
        };
        QCOMPARE(decodeField(b, row("spinBox_power_pit")), -100.0);
        // decodeField returns a double, and 12.345 is not exact in binary, so the result is cast
        // to float before it is compared with the stored float.
        QCOMPARE(float(decodeField(b, row("doubleSpinBox_follow_accel_yaw"))), 12.345f);
        QCOMPARE(decodeField(b, row("checkBox_pit_enable")), 0.0);  // only 1 means on
        QCOMPARE(decodeField(b, row("spinBox_deadband_thumb_pit")), 200.0);

        ParamBlock c;
        // storeField places the four encoded bytes at the row's offset, 122. The checks after it
        // confirm that the bytes at 121 and 126, just outside the span, stay 0.
        storeField(c, row("doubleSpinBox_follow_accel_yaw"), encodeField(FieldType::Float, -2.5));
        QCOMPARE(qFromLittleEndian<float>(c.bytes + 122), -2.5f);
        QCOMPARE(c.at(121), quint8(0));
        QCOMPARE(c.at(126), quint8(0));
    }
};

// No application object is created, because these tests build no widgets.
QTEST_APPLESS_MAIN(TestParamTable)
#include "tst_paramtable.moc"
