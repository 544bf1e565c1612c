// The field descriptions both consoles fill, against values kept apart from
// their tables: the device's parameter layouts written out in the tests
// (gen1fields.h, gen2fields.h) with the ranges the forms give, and the real
// forms themselves, built offscreen: every description's range and decimals
// must be its control's, its group the control's group box, and a
// second-generation backup must hold exactly the controls its model's form
// shows.

#include "appdir.h"
#include "../console1/gen1fields.h"
#include "../console2/gen2fields.h"
#include "autoturntable.h"
#include "autoturnwindow.h"
#include "paramtable.h"
#include "paramwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>
#include <cmath>
#include <memory>

using params::Encoding;
using params::FieldDescription;
using params::ModelTable;

// Checks the field descriptions from gen1::modelTable and gen2::modelTable against independent
// data: the layout rows in gen1test and gen2test, the ranges in kGen1Ranges, and the real console
// windows built offscreen, where checkAgainstForm matches each description to its widget. It also
// checks which model codes are known and that every caption part has a translation. Another check
// makes params::editRequest produce the same code and payload as each console's own encoder. The
// metatype declaration registers params::Generation with Qt's meta-type system.
Q_DECLARE_METATYPE(params::Generation)

namespace {

// The device type codes the first console is opened for, with the caption it
// shows ("" where the form keeps its placeholder).
const QList<QPair<int, QString>> kGen1Models = {
    {0x12, "KIVO Fern2"}, {0x21, "KIVO Zen"}, {0x31, "KIVO DuoA"}, {0x41, "KIVO DuoB"},
    {0x51, "KIVO Orb"},   {0x61, ""},         {0x71, ""},
};
// Listed in ascending code order; secondGeneration relies on this when it compares a field's
// sorted models with a list built in this order.
const QList<QPair<int, QString>> kGen2Models = {
    {0x12, "KIVO Fern2"}, {0x21, "KIVO Zen"}, {0x51, "KIVO Orb"}, {0x81, "KIVO OrbSpan"}};

// The ranges the first console's form gives its controls, by name prefix.
struct Range {
    // Matched with startsWith, so one row covers every axis of a control, for example
    // spinBox_power_rol and spinBox_power_yaw.
    const char *prefix;
    double minimum;
    double maximum;
    int decimals;
};
// Only double spin box rows have decimals; spin box and checkbox rows carry 0, as firstGeneration
// and checkAgainstForm expect.
const Range kGen1Ranges[] = {
    {"spinBox_power_", -100, 100, 0},
    {"spinBox_end_point_", 0, 180, 0},
    {"doubleSpinBox_follow_", -1000, 1000, 3},
    {"spinBox_follow_speed_toggle_presets_", 0, 100, 0},
    {"spinBox_ctrl_speed_toggle_presets_", 0, 100, 0},
    {"spinBox_deadband_thumb_", 0, 100, 0},
    {"spinBox_max_speed_thumb_", 0, 100, 0},
    {"spinBox_smoothing_thumb_", 0, 100, 0},
    {"doubleSpinBox_angle_offset_", 0, 99.99, 2},
    {"checkBox_", 0, 1, 0},
};

const Range *gen1Range(const QString &control)
{
    // The first row whose prefix starts the name is returned; a name matching no row gives
    // nullptr, which firstGeneration reports as a failure.
    for (const Range &r : kGen1Ranges)
        if (control.startsWith(QLatin1String(r.prefix)))
            return &r;
    return nullptr;
}

Encoding gen1Encoding(gen1test::Kind k)
{
    // Maps the layout's kinds to the encodings the table must carry; the return after the switch
    // covers a value outside the listed kinds.
    switch (k) {
    case gen1test::Kind::S8: return Encoding::Int8;
    case gen1test::Kind::U8: return Encoding::UInt8;
    case gen1test::Kind::F32: return Encoding::Float32;
    case gen1test::Kind::Switch: return Encoding::Switch;
    }
    return Encoding::UInt8;
}

Encoding gen2Encoding(gen2test::Kind k)
{
    // The second generation has a whole-number float kind and no signed byte kind.
    switch (k) {
    case gen2test::Kind::U8: return Encoding::UInt8;
    case gen2test::Kind::F32: return Encoding::Float32;
    case gen2test::Kind::WholeF32: return Encoding::WholeFloat32;
    case gen2test::Kind::Switch: return Encoding::Switch;
    }
    return Encoding::UInt8;
}

QStringList names(const ModelTable &t)
{
    QStringList out;
    for (const FieldDescription &f : t.fields)
        out << f.name;
    // Sorted, so tables can be compared with an expected list whatever their own order.
    out.sort();
    return out;
}

QVector<quint8> codes(const QList<QPair<int, QString>> &models)
{
    QVector<quint8> out;
    for (const auto &m : models)
        out << quint8(m.first);
    return out;
}

QVector<quint8> sorted(QVector<quint8> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

QGroupBox *groupOf(QWidget *w)
{
    // Starts at the parent, so a group box passed in is not its own group; returns the nearest
    // enclosing group box, or nullptr if there is none.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *g = qobject_cast<QGroupBox *>(p))
            return g;
    return nullptr;
}

// Every text of the labels and buttons in a group box.
QStringList textsIn(QGroupBox *group)
{
    QStringList out;
    // findChildren searches all descendants, so labels and buttons nested deeper inside the group
    // count too.
    for (QLabel *l : group->findChildren<QLabel *>())
        out << l->text();
    for (QAbstractButton *b : group->findChildren<QAbstractButton *>())
        out << b->text();
    return out;
}

// Whether a control is shown on its tab page (the pages that are not current
// are hidden by the tab widget itself, so they do not count).
bool shownOnPage(QWidget *w)
{
    // Walks up from the control. Reaching a direct child of a QStackedWidget means the tab page,
    // whose own hidden state is not judged. A widget hidden explicitly on the way there makes the
    // control not shown.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QStackedWidget *>(p->parentWidget()))
            return true;
        if (p->isHidden())
            return false;
    }
    return true;
}

// Compares one description with its control on a real form: range,
// decimals, group title, row and column labels.
void checkAgainstForm(QWidget *window, const FieldDescription &f)
{
    const QString where = f.name;
    // A choice has no single widget, so it is checked through one radio button per choice, named
    // after the field plus the lower-cased choice text; for example, "Slow" gives
    // radioButton_follow_speed_slow.
    if (f.encoding == Encoding::Choice) {
        QCOMPARE(f.minimum, 0.0);
        // Choices are numbered from 0, so the maximum is the last index: three choices give a
        // maximum of 2.
        QCOMPARE(int(f.maximum), f.choices.size() - 1);
        for (int i = 0; i < f.choices.size(); ++i) {
            const QString button = f.name + QLatin1Char('_') + QString::fromLatin1(f.choices[i]).toLower();
            auto *r = window->findChild<QRadioButton *>(button);
            QVERIFY2(r, qPrintable(button));
            QCOMPARE(r->text(), QString::fromLatin1(f.choices[i]));
            QVERIFY2(groupOf(r) && groupOf(r)->title() == QLatin1String(f.group), qPrintable(button));
        }
        return;
    }
    QWidget *w = window->findChild<QWidget *>(f.name);
    QVERIFY2(w, qPrintable(where));
    if (auto *d = qobject_cast<QDoubleSpinBox *>(w)) {
        // qFuzzyCompare fails for values at or near zero, so both sides are shifted by 1.0 first;
        // a minimum of 0 then compares 1.0 with 1.0.
        QVERIFY2(qFuzzyCompare(1.0 + d->minimum(), 1.0 + f.minimum), qPrintable(where));
        QVERIFY2(qFuzzyCompare(1.0 + d->maximum(), 1.0 + f.maximum), qPrintable(where));
        QCOMPARE(d->decimals(), f.decimals);
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        QCOMPARE(double(s->minimum()), f.minimum);
        QCOMPARE(double(s->maximum()), f.maximum);
        QCOMPARE(f.decimals, 0);
    } else if (qobject_cast<QCheckBox *>(w)) {
        QCOMPARE(f.encoding, Encoding::Switch);
        QCOMPARE(f.minimum, 0.0);
        QCOMPARE(f.maximum, 1.0);
    } else {
        // QFAIL returns only from this helper; the callers check QTest::currentTestFailed after
        // each field.
        QFAIL(qPrintable(where + QStringLiteral(" is no value control")));
    }
    QGroupBox *group = groupOf(w);
    QVERIFY2(group, qPrintable(where));
    QCOMPARE(group->title(), QString::fromLatin1(f.group));
    const QStringList texts = textsIn(group);
    // An empty row or column text is skipped; a non-empty one must appear as the text of some
    // label or button in the group.
    for (const char *part : {f.row, f.column})
        if (*part)
            QVERIFY2(texts.contains(QLatin1String(part)), qPrintable(where + QStringLiteral(": ") + QLatin1String(part)));
}

} // namespace

class TestParamDescriptions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before any console window is built in the form tests.
        kivo::setApplicationDir(QCoreApplication::applicationDirPath());
    }

    void firstGeneration_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("caption");
        for (const auto &m : kGen1Models)
            QTest::newRow(qPrintable(QString::number(m.first, 16))) << m.first << m.second;
    }
    // Every row of the device's layout, with the range the form gives it;
    // the two speed-preset selections; nothing else.
    void firstGeneration()
    {
        QFETCH(int, model);
        QFETCH(QString, caption);
        const ModelTable t = gen1::modelTable(quint8(model));
        QVERIFY(t.isKnown());
        QCOMPARE(t.generation, params::Generation::First);
        QCOMPARE(int(t.model), model);
        QCOMPARE(t.caption, caption);
        // Every first-generation model shares the 274-byte block.
        QCOMPARE(t.blockSize, 274);
        QStringList expected;
        // Each layout row needs a description with the same offset, encoding and code.
        // First-generation fields carry no sub or axis (-1) and apply to every listed model.
        for (const gen1test::Field &row : gen1test::fields()) {
            const QString name = QLatin1String(row.control);
            expected << name;
            const FieldDescription *f = t.field(name);
            QVERIFY2(f, row.control);
            QCOMPARE(f->offset, row.offset);
            QCOMPARE(f->encoding, gen1Encoding(row.kind));
            QCOMPARE(int(f->code), row.code);
            QCOMPARE(f->sub, -1);
            QCOMPARE(f->axis, -1);
            const Range *r = gen1Range(name);
            QVERIFY2(r, row.control);
            QCOMPARE(f->minimum, r->minimum);
            QCOMPARE(f->maximum, r->maximum);
            QCOMPARE(f->decimals, r->decimals);
            QCOMPARE(sorted(f->models), sorted(codes(kGen1Models)));
            QVERIFY(f->unit.isEmpty());
        }
        // The radio groups: one field each, its number the checked button.
        struct Selection { const char *name; int offset; int code; };
        // The radio groups are not among the layout rows, so their offsets and codes are listed
        // here.
        for (const Selection &s : {Selection{"radioButton_follow_speed", 164, 0x3E},
                                   Selection{"radioButton_ctrl_speed", 174, 0x48}}) {
            expected << QLatin1String(s.name);
            const FieldDescription *f = t.field(QLatin1String(s.name));
            QVERIFY2(f, s.name);
            QCOMPARE(f->offset, s.offset);
            QCOMPARE(int(f->code), s.code);
            QCOMPARE(f->encoding, Encoding::Choice);
            QCOMPARE(f->choices.size(), 3);
            // For each radio at this offset, the choice at the radio's number, lower-cased and
            // appended to the field name, must give the radio's control name.
            for (const gen1test::Radio &radio : gen1test::radios())
                if (radio.offset == s.offset)
                    QCOMPARE(QString::fromLatin1(s.name) + QLatin1Char('_')
                                 + QString::fromLatin1(f->choices[radio.number]).toLower(),
                             QString::fromLatin1(radio.control));
        }
        expected.sort();
        // Comparing sorted names shows the table holds nothing beyond the layout rows and the two
        // selections.
        QCOMPARE(names(t), expected);
        // Neither the motor switch (240) nor the active profile slot (212).
        for (const FieldDescription &f : t.fields)
            QVERIFY(f.offset != 240 && f.offset != 212);
    }

    void secondGeneration_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("caption");
        for (const auto &m : kGen2Models)
            QTest::newRow(qPrintable(QString::number(m.first, 16))) << m.first << m.second;
    }
    void secondGeneration()
    {
        QFETCH(int, model);
        QFETCH(QString, caption);
        const ModelTable t = gen2::modelTable(quint8(model));
        QVERIFY(t.isKnown());
        QCOMPARE(t.generation, params::Generation::Second);
        QCOMPARE(t.caption, caption);
        QCOMPARE(t.blockSize, 204);
        QStringList expected;
        for (const gen2test::Field &row : gen2test::fields()) {
            const FieldDescription *f = t.field(row.control);
            // A row that this model's form does not show must have no description at all.
            if (!gen2test::shownOn(row.on, model)) {
                QVERIFY2(!f, qPrintable(row.control));
                continue;
            }
            expected << row.control;
            QVERIFY2(f, qPrintable(row.control));
            QCOMPARE(f->offset, row.offset);
            QCOMPARE(f->encoding, gen2Encoding(row.kind));
            // Every second-generation field shares the request code 0x9A; sub and axis come from
            // the layout row.
            QCOMPARE(int(f->code), 0x9A);
            QCOMPARE(f->sub, row.sub);
            QCOMPARE(f->axis, row.axis);
            QCOMPARE(f->minimum, row.minimum);
            QCOMPARE(f->maximum, row.maximum);
            QCOMPARE(f->decimals, row.decimals);
            QVector<quint8> models;
            // Built in kGen2Models order, which is already ascending, so it can be compared with
            // sorted(f->models) directly.
            for (const auto &m : kGen2Models)
                if (gen2test::shownOn(row.on, m.first))
                    models << quint8(m.first);
            QCOMPARE(sorted(f->models), models);
        }
        expected.sort();
        QCOMPARE(names(t), expected);
    }

    void unknownModels()
    {
        // Codes absent from each generation's list; 0x31, 0x41 and 0x61 are first-generation codes
        // that the second generation must not know.
        for (int code : {0x00, 0x11, 0x13, 0xB1, 0xC1})
            QVERIFY2(!gen1::modelTable(quint8(code)).isKnown(), qPrintable(QString::number(code, 16)));
        for (int code : {0x00, 0x31, 0x41, 0x61, 0x13})
            QVERIFY2(!gen2::modelTable(quint8(code)).isKnown(), qPrintable(QString::number(code, 16)));
    }

    // Every caption part has its Chinese translation in the console's context.
    void captionsTranslated()
    {
        QTranslator zh;
        QVERIFY(zh.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")));
        QList<ModelTable> tables;
        for (const auto &m : kGen1Models)
            tables << gen1::modelTable(quint8(m.first));
        for (const auto &m : kGen2Models)
            tables << gen2::modelTable(quint8(m.first));
        for (const ModelTable &t : tables)
            for (const FieldDescription &f : t.fields) {
                QVERIFY2(!f.caption().isEmpty(), qPrintable(f.name));
                // Choice texts count as parts too. Empty parts are skipped, and each part is
                // looked up in the field's own context.
                QVector<const char *> parts = {f.group, f.row, f.column};
                parts += f.choices;
                for (const char *part : parts)
                    if (*part)
                        QVERIFY2(!zh.translate(f.context, part).isEmpty(),
                                 qPrintable(f.name + QStringLiteral(": ") + QLatin1String(part)));
            }
        // No translator is installed here, so the captions come out in English, built from the
        // group and the row and column texts.
        QCOMPARE(gen1::modelTable(0x21).field(QStringLiteral("doubleSpinBox_follow_dead_angle_yaw"))->caption(),
                 QStringLiteral("Follow / Yaw Dead Angle"));
        QCOMPARE(gen2::modelTable(0x21).field(QStringLiteral("doubleSpinBox_pid_angle_p_rol"))->caption(),
                 QStringLiteral("PID Angle / P Rol"));
        QCOMPARE(gen2::modelTable(0x21).field(QStringLiteral("spinBox_power_yaw"))->caption(),
                 QStringLiteral("Power / Yaw"));
    }

    void editRequests_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("payload");
        const auto row = [](const char *name, int gen, int model, const char *field, double value, int code,
                            const char *hex) {
            // The payload is written as hex text and decoded with QByteArray::fromHex, so rows can
            // be compared byte for byte.
            QTest::newRow(name) << gen << model << QString::fromLatin1(field) << value << code
                                << QByteArray::fromHex(hex);
        };
        row("angle P roll", 2, 0x21, "doubleSpinBox_pid_angle_p_rol", 1.5, 0x9A, "06000000c03f");
        row("deadband pitch", 2, 0x21, "spinBox_deadband_pit", 5, 0x9A, "2a010000a040");
        row("inception speed", 2, 0x51, "doubleSpinBox_inception_speed", 90, 0x9A, "39020000b442");
        row("Cp K, no axis", 2, 0x21, "doubleSpinBox_ahrs_cp_k", 1, 0x9A, "120000803f");
        row("power yaw", 2, 0x12, "spinBox_power_yaw", 60, 0x9A, "0b023c");
        row("follow enable pitch", 2, 0x21, "checkBox_follow_enable_pit", 1, 0x9A, "0c0101");
        // First-generation rows expect a different code for each field; all second-generation rows
        // above expect 0x9A.
        row("first power roll", 1, 0x21, "spinBox_power_rol", -20, 0x14, "ec");
        row("first control speed fast", 1, 0x12, "radioButton_ctrl_speed", 2, 0x48, "02");
        row("first follow speed slow", 1, 0x12, "radioButton_follow_speed", 0, 0x3E, "00");
        row("first follow accel yaw", 1, 0x31, "doubleSpinBox_follow_accel_yaw", 1.5, 0x18, "0000c03f");
        row("first yaw follow on", 1, 0x51, "checkBox_yaw_enable", 1, 0x24, "01");
        row("first end point", 1, 0x41, "spinBox_end_point_rol_max", 180, 0x3B, "b4");
    }
    // The request for a value, as the device's protocol has it.
    void editRequests()
    {
        QFETCH(int, generation);
        QFETCH(int, model);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(int, code);
        QFETCH(QByteArray, payload);
        const ModelTable t = generation == 1 ? gen1::modelTable(quint8(model)) : gen2::modelTable(quint8(model));
        const FieldDescription *f = t.field(field);
        QVERIFY(f);
        // editRequest builds the request from the description alone; both the code and the payload
        // must match the row exactly.
        const params::EditRequest r = params::editRequest(*f, value);
        QCOMPARE(int(r.code), code);
        QCOMPARE(r.payload.toHex(), payload.toHex());
    }

    // For every field of every model and a spread of values, the request is
    // the one the console's own edit of the control sends.
    void editRequestsAreTheConsolesEdits()
    {
        for (const auto &m : kGen1Models)
            for (const FieldDescription &f : gen1::modelTable(quint8(m.first)).fields)
                for (double v : {f.minimum, f.maximum, std::round((f.minimum + f.maximum) / 2)}) {
                    const params::EditRequest r = params::editRequest(f, v);
                    QByteArray consolePayload;
                    int consoleCode = -1;
                    // A field found in kParamFields takes its code and encoding from there. A
                    // choice field instead matches a RadioChoice by offset and number; with three
                    // choices, v is 0, 2 or 1. If nothing matches, consoleCode stays -1 and the
                    // check fails.
                    for (int i = 0; i < gen1::kParamFieldCount; ++i)
                        if (f.name == QLatin1String(gen1::kParamFields[i].control)) {
                            consoleCode = gen1::kParamFields[i].code;
                            consolePayload = gen1::encodeField(gen1::kParamFields[i].type, v);
                        }
                    for (const gen1::RadioChoice &c : gen1::kRadioChoices)
                        if (c.offset == f.offset && c.number == int(v)) {
                            consoleCode = c.code;
                            consolePayload = QByteArray(1, char(c.number));
                        }
                    QVERIFY2(consoleCode >= 0, qPrintable(f.name));
                    QCOMPARE(int(r.code), consoleCode);
                    QCOMPARE(r.payload.toHex(), consolePayload.toHex());
                }
        for (const auto &m : kGen2Models)
            for (const FieldDescription &f : gen2::modelTable(quint8(m.first)).fields)
                for (double v : {f.minimum, f.maximum, (f.minimum + f.maximum) / 3}) {
                    const gen2::ParamField *row = nullptr;
                    // The last matching layout row is kept, and a field with no row fails the
                    // check.
                    for (int i = 0; i < gen2::kParamFieldCount; ++i)
                        if (f.name == QLatin1String(gen2::kParamFields[i].control))
                            row = &gen2::kParamFields[i];
                    QVERIFY2(row, qPrintable(f.name));
                    if (f.encoding != Encoding::Float32)
                        v = std::trunc(v);
                    const params::EditRequest r = params::editRequest(f, v);
                    QCOMPARE(int(r.code), 0x9A);
                    // The payload must equal what the console's own encodeEdit gives for the same
                    // row and value.
                    QCOMPARE(r.payload.toHex(), gen2::encodeEdit(*row, v).toHex());
                }
    }

    // Reuses the first-generation model rows, so one form is built for each model code.
    void firstConsoleForm_data() { firstGeneration_data(); }
    void firstConsoleForm()
    {
        QFETCH(int, model);
        // Built with an empty first argument and the model code; the unique_ptr destroys the
        // window when the test ends.
        const std::unique_ptr<ParamWindow> w(new ParamWindow(QString(), quint8(model)));
        for (const FieldDescription &f : gen1::modelTable(quint8(model)).fields) {
            checkAgainstForm(w.get(), f);
            // Stops at the first failure, since a failed check inside the helper only returns from
            // the helper.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void secondConsoleForm_data() { secondGeneration_data(); }
    // Ranges as on the first console's form, and: a backup holds exactly the
    // controls of the table that the model's form shows (the derived speed
    // boxes aside, which are shown but stored nowhere).
    void secondConsoleForm()
    {
        QFETCH(int, model);
        const std::unique_ptr<AutoturnWindow> w(new AutoturnWindow(QString(), quint8(model)));
        const ModelTable t = gen2::modelTable(quint8(model));
        for (const FieldDescription &f : t.fields) {
            checkAgainstForm(w.get(), f);
            if (QTest::currentTestFailed())
                return;
        }
        QStringList shown;
        for (const gen2test::Field &row : gen2test::fields()) {
            // Every layout row must exist as a widget on every model's form, even where this model
            // hides it.
            QWidget *c = w->findChild<QWidget *>(row.control);
            QVERIFY2(c, qPrintable(row.control));
            if (shownOnPage(c))
                shown << row.control;
        }
        // Derived boxes must be shown yet have no description, since nothing stores them.
        for (const QString &derived : gen2test::derivedControls()) {
            QWidget *c = w->findChild<QWidget *>(derived);
            QVERIFY2(c && shownOnPage(c), qPrintable(derived));
            QVERIFY(!t.field(derived));
        }
        shown.sort();
        // The shown controls and the described fields must be the same set.
        QCOMPARE(names(t), shown);
    }
};

QTEST_MAIN(TestParamDescriptions)
#include "tst_paramdescriptions.moc"
