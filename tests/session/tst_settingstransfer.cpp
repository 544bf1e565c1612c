// Backup, restore and compare against the simulated gimbals of both
// generations, through the same device sessions as the consoles.

#include "backupfile.h"
#include "devicesim.h"
#include "sessionfactory.h"
#include "settingstransfer.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QtTest>
#include "waitfor.h"
#include <cmath>
#include <memory>

using kivo::SettingsTransfer;

namespace {

using testsupport::waitFor;

// A gimbal of one model on a pty with its session attached.
struct Bench {
    sim::DeviceSim device;
    std::unique_ptr<kivo::DeviceSession> session;
    bool secondGeneration;
    quint8 response;

    static sim::SimConfig config(bool second, quint8 type, bool orbSpan)
    {
        sim::SimConfig cfg;
        cfg.personality = second ? sim::Personality::Gen2Gimbal : sim::Personality::Gen1Gimbal;
        cfg.typeCode = type;
        cfg.orbSpan = orbSpan;
        cfg.monitorHz = 0;
        return cfg;
    }
    Bench(bool second, quint8 type, bool orbSpan = false)
        : device(config(second, type, orbSpan)), secondGeneration(second), response(type)
    {
    }
    bool open()
    {
        if (!device.start())
            return false;
        session = kivo::makeSession(device.portPath(), response, secondGeneration);
        if (!session)
            return false;
        session->open();
        return waitFor([this] { return session->hasBlock() && session->modelKnown(); });
    }
    // Edit requests the device received (function code and payload), in order.
    QList<QPair<quint8, QByteArray>> requests() const
    {
        QList<QPair<quint8, QByteArray>> out;
        for (const auto &f : device.received())
            if (f.kind == 0x55 && !sim::isProbe(f))
                out.append({f.func, f.payload});
        return out;
    }
};

// Another value the field's control could hold: the far end of its range,
// the other switch position, another choice. Whatever the block held, the
// result differs from it.
double otherValue(const params::FieldDescription &f, const std::optional<double> &now)
{
    switch (f.encoding) {
    case params::Encoding::Switch:
        return now && *now == 1.0 ? 0.0 : 1.0;
    case params::Encoding::Choice:
        return now && *now == 0.0 ? double(f.choices.size() - 1) : 0.0;
    default:
        break;
    }
    const double step = std::pow(10.0, -f.decimals);
    const double near = now ? *now : f.minimum;
    // Not the end the value sits at; a step inside the range so that single
    // precision cannot round it out.
    return std::abs(near - f.maximum) > std::abs(near - f.minimum) ? f.maximum - step : f.minimum + step;
}

// The block with every named field it holds set to another value.
QByteArray tuned(const params::ModelTable &table, QByteArray block)
{
    for (const params::FieldDescription &f : table.fields)
        if (f.offset + f.size() <= block.size())
            params::storeValue(f, block, otherValue(f, params::fieldValue(f, block)));
    return block;
}

// A device block as a backup holds it: what a shorter block (a
// second-generation Fern2's) does not reach is unknown, 0xFF.
QByteArray asBackedUp(const params::ModelTable &table, QByteArray block)
{
    return block.append(QByteArray(table.blockSize - block.size(), '\xFF'));
}

void addModels()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("orbSpan");
    QTest::newRow("gen1 Fern2") << false << 0x12 << false;
    QTest::newRow("gen1 Zen") << false << 0x21 << false;
    QTest::newRow("gen1 DuoA") << false << 0x31 << false;
    QTest::newRow("gen1 DuoB") << false << 0x41 << false;
    QTest::newRow("gen1 Orb") << false << 0x51 << false;
    QTest::newRow("gen2 Fern2") << true << 0x12 << false;
    QTest::newRow("gen2 Zen") << true << 0x21 << false;
    QTest::newRow("gen2 Orb") << true << 0x51 << false;
    QTest::newRow("gen2 OrbSpan") << true << 0x51 << true;
}

// Every named field holds the same value (or, where the console cannot show
// it, the same bytes) in both blocks.
QStringList fieldsThatDiffer(const params::ModelTable &table, const QByteArray &a, const QByteArray &b)
{
    QStringList out;
    for (const params::FieldDifference &d : params::BackupFile::differences(table, a, b))
        if (d.differs)
            out << d.field.name;
    return out;
}

} // namespace

class TestSettingsTransfer : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data() { addModels(); }
    void roundTrip();
    void restoreOfWhatTheDeviceHoldsWritesNothing();
    void fieldTheDeviceRefusesIsReported_data();
    void fieldTheDeviceRefusesIsReported();
    void otherModelsFileIsRefused();
    void nothingBeyondAShortBlockIsWritten();
    void differencesNoneCanTake_data();
    void differencesNoneCanTake();
    void deviceGoneBeforeRestore();
};

// Backup, Default, restore: every named value is back, in the device's
// working memory and in what it saved; exactly the differing fields went
// out, one edit each, in the table's order, before the save.
void TestSettingsTransfer::roundTrip()
{
    QFETCH(bool, second);
    QFETCH(int, type);
    QFETCH(bool, orbSpan);
    Bench bench(second, quint8(type), orbSpan);
    // A tuned gimbal: every field away from what Default gives.
    const params::ModelTable table =
        kivo::lookupModelTable(second ? params::Generation::Second : params::Generation::First,
                               orbSpan ? 0x81 : quint8(type));
    QVERIFY(table.isKnown());
    QVERIFY(bench.device.start());
    const QByteArray factory = bench.device.paramBlock();
    bench.device.setParamBlock(tuned(table, factory));
    const QByteArray tunedBlock = asBackedUp(table, bench.device.paramBlock());
    bench.session = kivo::makeSession(bench.device.portPath(), bench.response, second);
    QVERIFY(bench.session);
    bench.session->open();
    QVERIFY(waitFor([&] { return bench.session->hasBlock() && bench.session->modelKnown(); }));
    QCOMPARE(bench.session->modelTable().model, table.model);

    SettingsTransfer::Outcome outcome;
    const QByteArray file = SettingsTransfer::backup(*bench.session, &outcome);
    QVERIFY2(outcome.ok(), qPrintable(outcome.message));
    const params::BackupReadResult read = SettingsTransfer::readFile(*bench.session, file);
    QVERIFY2(read.ok(), qPrintable(read.message));
    QCOMPARE(fieldsThatDiffer(table, read.backup.block, tunedBlock), QStringList());

    // Default, as the console's button does, and read what it left.
    bench.session->restoreDefaults();
    QTest::qWait(600);
    const SettingsTransfer::Outcome afterDefault = SettingsTransfer::readBlock(*bench.session);
    QVERIFY(afterDefault.ok());
    const QStringList changed = fieldsThatDiffer(table, afterDefault.block, read.backup.block);
    QVERIFY(!changed.isEmpty());

    bench.device.clearReceived();
    QStringList steps;
    const SettingsTransfer::Outcome restored = SettingsTransfer::restore(
        *bench.session, read.backup, [&steps](const QString &line) { steps << line; });
    QVERIFY2(restored.status == SettingsTransfer::Status::Done, qPrintable(restored.message));
    QCOMPARE(restored.notTaken.size(), 0);
    QCOMPARE(restored.written.size(), changed.size());
    QCOMPARE(fieldsThatDiffer(table, asBackedUp(table, bench.device.paramBlock()), tunedBlock), QStringList());
    QCOMPARE(fieldsThatDiffer(table, asBackedUp(table, bench.device.nvBlock()), tunedBlock), QStringList());

    // On the wire: the fresh read, one edit per differing field in the
    // table's order (the requests of the console's own edits), the save, the
    // read back.
    QList<QPair<quint8, QByteArray>> expected;
    for (const params::FieldDescription &f : table.fields)
        if (changed.contains(f.name)) {
            const params::EditRequest r = params::editRequest(f, *params::fieldValue(f, tunedBlock));
            expected.append({r.code, r.payload});
        }
    QList<QPair<quint8, QByteArray>> edits;
    for (const auto &r : bench.requests()) {
        const bool readAll = second ? r.first == 0x9A && r.second == QByteArray(1, '\x15') : r.first == 0x61;
        const bool save = second ? r.first == 0x9A && r.second == QByteArray(1, '\x19')
                                 : r.first == 0x63 && r.second == QByteArray("\x02\x00", 2);
        if (!readAll && !save && expected.contains(r))
            edits.append(r);
    }
    // A resend repeats a frame; what matters is each edit once, in order.
    edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
    QCOMPARE(edits, expected);
    QCOMPARE(steps.size(), changed.size() + 3);
    bench.session->close();
}

void TestSettingsTransfer::restoreOfWhatTheDeviceHoldsWritesNothing()
{
    Bench bench(true, 0x21);
    QVERIFY(bench.open());
    SettingsTransfer::Outcome outcome;
    const QByteArray file = SettingsTransfer::backup(*bench.session, &outcome);
    const params::BackupReadResult read = SettingsTransfer::readFile(*bench.session, file);
    QVERIFY(read.ok());
    bench.device.clearReceived();
    const SettingsTransfer::Outcome restored = SettingsTransfer::restore(*bench.session, read.backup);
    QCOMPARE(int(restored.status), int(SettingsTransfer::Status::NoDifferences));
    QVERIFY(restored.ok());
    for (const auto &r : bench.requests())
        QVERIFY2(r.first == 0x9A && (r.second == QByteArray(1, '\x15') || r.second.startsWith('\x25')),
                 qPrintable(QString::fromLatin1(r.second.toHex())));
}

void TestSettingsTransfer::fieldTheDeviceRefusesIsReported_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("field");
    QTest::newRow("gen1 pitch power") << false << QStringLiteral("spinBox_power_pit");
    QTest::newRow("gen2 Cp K") << true << QStringLiteral("doubleSpinBox_ahrs_cp_k");
}

// The device answers an edit but keeps its old value: the restore writes,
// saves, reads back and names that field alone.
void TestSettingsTransfer::fieldTheDeviceRefusesIsReported()
{
    QFETCH(bool, second);
    QFETCH(QString, field);
    Bench bench(second, 0x21);
    const params::ModelTable table =
        kivo::lookupModelTable(second ? params::Generation::Second : params::Generation::First, 0x21);
    const params::FieldDescription *refused = table.field(field);
    QVERIFY(refused);
    QVERIFY(bench.open());
    SettingsTransfer::Outcome outcome;
    const params::BackupReadResult read =
        SettingsTransfer::readFile(*bench.session, SettingsTransfer::backup(*bench.session, &outcome));
    QVERIFY(read.ok());
    // The device changes two fields, then refuses edits of one of them.
    QByteArray changed = bench.device.paramBlock();
    const params::FieldDescription *other = table.field(QStringLiteral("spinBox_power_rol"));
    QVERIFY(other);
    params::storeValue(*refused, changed, otherValue(*refused, params::fieldValue(*refused, changed)));
    params::storeValue(*other, changed, otherValue(*other, params::fieldValue(*other, changed)));
    bench.device.setParamBlock(changed);
    bench.device.setUnstoredCodes({second ? refused->sub : refused->code});

    const SettingsTransfer::Outcome restored = SettingsTransfer::restore(*bench.session, read.backup);
    QCOMPARE(int(restored.status), int(SettingsTransfer::Status::NotTaken));
    QCOMPARE(restored.written.size(), 2);
    QCOMPARE(restored.notTaken.size(), 1);
    QCOMPARE(restored.notTaken.first().field.name, field);
    QVERIFY(restored.message.contains(refused->translatedCaption()));
    QCOMPARE(fieldsThatDiffer(table, bench.device.paramBlock(), read.backup.block), QStringList{field});
}

// A second-generation Fern2 sends a shorter block than its table: a file
// that holds values for the fields beyond it (made with a firmware that sent
// them, or edited by hand) writes only the fields the device sent, and the
// session refuses the others outright.
void TestSettingsTransfer::nothingBeyondAShortBlockIsWritten()
{
    Bench bench(true, 0x12);
    QVERIFY(bench.open());
    const params::ModelTable table = bench.session->modelTable();
    const int sent = bench.device.paramBlock().size();
    QVERIFY(sent < table.blockSize);
    QStringList beyond;
    for (const params::FieldDescription &f : table.fields)
        if (f.offset + f.size() > sent)
            beyond << f.name;
    QVERIFY(!beyond.isEmpty());

    SettingsTransfer::Outcome outcome;
    const QByteArray json = SettingsTransfer::backup(*bench.session, &outcome);
    QVERIFY(outcome.ok());
    params::BackupReadResult read = SettingsTransfer::readFile(*bench.session, json);
    QVERIFY(read.ok());
    params::Backup file = read.backup;
    // Every field another value: those the device sent, and those beyond.
    file.block = tuned(table, file.block);
    for (const params::FieldDescription &f : table.fields)
        if (f.offset + f.size() > sent)
            params::storeValue(f, file.block, otherValue(f, std::nullopt));

    bench.device.clearReceived();
    QStringList steps;
    const SettingsTransfer::Outcome restored =
        SettingsTransfer::restore(*bench.session, file, [&steps](const QString &line) { steps << line; });
    QVERIFY2(restored.status == SettingsTransfer::Status::Done, qPrintable(restored.message));
    // The user is told which differences stay.
    QVERIFY2(steps.join(QLatin1Char('\n')).contains(QStringLiteral("Left as they are: %1 differing").arg(beyond.size())),
             qPrintable(steps.join(QLatin1Char('\n'))));
    QVERIFY(!restored.written.isEmpty());
    for (const params::FieldDifference &d : restored.written)
        QVERIFY2(!beyond.contains(d.field.name), qPrintable(d.field.name));
    // On the wire: no edit whose sub-code and axis belong to a field beyond.
    for (const params::FieldDescription &f : table.fields) {
        if (!beyond.contains(f.name))
            continue;
        const QByteArray edit = params::editRequest(f, otherValue(f, std::nullopt)).payload;
        for (const auto &r : bench.requests())
            QVERIFY2(!(r.first == 0x9A && r.second.left(2) == edit.left(2)), qPrintable(f.name));
        QCOMPARE(bench.session->writeField(f, otherValue(f, std::nullopt)), kivo::DeviceSession::EditResult::Refused);
    }
    QCOMPARE(fieldsThatDiffer(table, asBackedUp(table, bench.device.paramBlock()), file.block), beyond);
}

void TestSettingsTransfer::differencesNoneCanTake_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kind");
    QTest::newRow("gen2 Fern2: only fields beyond its short block") << true << 0x12 << "beyond";
    QTest::newRow("gen1 Zen: a switch value no control holds") << false << 0x21 << "unshowable";
}

// Every difference between the file and the device is one a restore leaves
// as it is: nothing is written or saved, and the outcome says that the
// differences remain instead of calling the device equal to the file.
void TestSettingsTransfer::differencesNoneCanTake()
{
    QFETCH(bool, second);
    QFETCH(int, type);
    QFETCH(QString, kind);
    Bench bench(second, quint8(type));
    QVERIFY(bench.open());
    const params::ModelTable table = bench.session->modelTable();
    SettingsTransfer::Outcome outcome;
    const params::BackupReadResult read =
        SettingsTransfer::readFile(*bench.session, SettingsTransfer::backup(*bench.session, &outcome));
    QVERIFY(read.ok());
    params::Backup file = read.backup;
    QStringList differing;
    for (const params::FieldDescription &f : table.fields) {
        if (kind == "beyond" && f.offset + f.size() > bench.device.paramBlock().size()) {
            params::storeValue(f, file.block, otherValue(f, std::nullopt));
            differing << f.name;
        } else if (kind == "unshowable" && f.name == QLatin1String("checkBox_pit_enable")) {
            file.block[f.offset] = char(7);
            differing << f.name;
        }
    }
    QVERIFY(!differing.isEmpty());
    QCOMPARE(fieldsThatDiffer(table, asBackedUp(table, bench.device.paramBlock()), file.block), differing);

    const QByteArray nv = bench.device.nvBlock();
    bench.device.clearReceived();
    QStringList steps;
    const SettingsTransfer::Outcome restored =
        SettingsTransfer::restore(*bench.session, file, [&steps](const QString &line) { steps << line; });
    QCOMPARE(int(restored.status), int(SettingsTransfer::Status::NothingWritable));
    QVERIFY(restored.written.isEmpty());
    QVERIFY2(restored.message.contains(QStringLiteral("Nothing written")), qPrintable(restored.message));
    QVERIFY2(restored.message.contains(QString::number(differing.size())), qPrintable(restored.message));
    QVERIFY(!steps.join(QLatin1Char('\n')).contains(QLatin1String("already holds")));
    // On the wire: neither an edit of any field nor a save.
    for (const auto &r : bench.requests()) {
        const QString text = QString::number(r.first, 16) + QLatin1Char(' ') + QString::fromLatin1(r.second.toHex());
        const quint8 sub = r.second.isEmpty() ? 0 : quint8(r.second.at(0));
        const bool save = second ? r.first == 0x9A && sub == 0x19 : r.first == 0x63 && sub == 0x02;
        QVERIFY2(!save, qPrintable(text));
        for (const params::FieldDescription &f : table.fields)
            QVERIFY2(second ? !(r.first == 0x9A && sub == f.sub) : r.first != f.code, qPrintable(text));
    }
    QCOMPARE(bench.device.nvBlock(), nv);
}

void TestSettingsTransfer::otherModelsFileIsRefused()
{
    Bench zen(true, 0x21);
    QVERIFY(zen.open());
    Bench orb(true, 0x51);
    QVERIFY(orb.open());
    SettingsTransfer::Outcome outcome;
    const QByteArray orbFile = SettingsTransfer::backup(*orb.session, &outcome);
    QVERIFY(outcome.ok());
    const params::BackupReadResult read = SettingsTransfer::readFile(*zen.session, orbFile);
    QCOMPARE(int(read.error), int(params::BackupError::OtherModel));
    QVERIFY(read.message.contains(QLatin1String("Orb")));
}

void TestSettingsTransfer::deviceGoneBeforeRestore()
{
    auto bench = std::make_unique<Bench>(false, 0x21);
    QVERIFY(bench->open());
    SettingsTransfer::Outcome outcome;
    const params::BackupReadResult read =
        SettingsTransfer::readFile(*bench->session, SettingsTransfer::backup(*bench->session, &outcome));
    QVERIFY(read.ok());
    // Unplugged: the pty goes away with the simulator.
    std::unique_ptr<kivo::DeviceSession> session = std::move(bench->session);
    bench.reset();
    QVERIFY(waitFor([&] { return !session->isLinkUp(); }, 3000));
    const SettingsTransfer::Outcome restored = SettingsTransfer::restore(*session, read.backup);
    QCOMPARE(int(restored.status), int(SettingsTransfer::Status::DeviceGone));
    QVERIFY(!restored.message.isEmpty());
}

QTEST_MAIN(TestSettingsTransfer)
#include "tst_settingstransfer.moc"
