// Every text the program passes through tr() (in code and in forms) has a
// finished Chinese translation in the catalogue. lupdate reads the sources
// into a fresh catalogue of its own; each of its messages must appear in
// resources/translations/zh.ts with a translation that is neither empty nor
// marked unfinished. The failure lists every text that still needs one.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTranslator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type;  // "", "unfinished", "obsolete", "vanished"
    bool numerus = false;  // a text that counts something (%n)
    QStringList forms;     // its translated singular and plural forms
    QString key() const { return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment; }
};

// Reads the messages of a Qt Linguist catalogue.
bool readCatalogue(const QString &path, QList<Message> *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return false;
    }
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("context")) {
                context.clear();
            } else if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                m = Message();
                m.context = context;
                m.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                inMessage = true;
            } else if (inMessage && name == QLatin1String("source")) {
                m.source = xml.readElementText();
            } else if (inMessage && name == QLatin1String("comment")) {
                m.comment = xml.readElementText();
            } else if (inMessage && name == QLatin1String("translation")) {
                m.type = xml.attributes().value(QLatin1String("type")).toString();
                // Plural forms are finished when every form is filled.
                QString text;
                bool allForms = true;
                bool plural = false;
                while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                        plural = true;
                        const QString form = xml.readElementText();
                        m.forms << form;
                        allForms &= !form.isEmpty();
                        text += form;
                    } else if (xml.isCharacters() && !plural) {
                        text += xml.text();
                    }
                }
                m.translation = (plural && !allForms) ? QString() : text;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            out->append(m);
            inMessage = false;
        }
    }
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return false;
    }
    return true;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void catalogueIsWellFormed();
    void everyTextHasAFinishedChineseTranslation();
    void everyCountHasItsEnglishForms();
    void messageBoxButtonsSpeakChinese();
};

void TestTranslations::catalogueIsWellFormed()
{
    QList<Message> catalogue;
    QString error;
    QVERIFY2(readCatalogue(QStringLiteral(KIVO_TS_FILE), &catalogue, &error), qPrintable(error));
    QVERIFY(catalogue.size() > 50);
    // One entry per text: a second one would leave the compiled catalogue's choice to chance.
    QSet<QString> keys;
    for (const Message &m : catalogue) {
        QVERIFY2(!keys.contains(m.key()), qPrintable(m.context + QStringLiteral(": ") + m.source));
        keys.insert(m.key());
    }
}

// The program's texts as lupdate reads them from the sources.
static bool scanSources(QList<Message> *found)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString scanned = dir.filePath(QStringLiteral("scanned.ts"));

    // The program's own source folders; those a branch does not have yet are skipped.
    QStringList args = {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                        QStringLiteral("-extensions"), QStringLiteral("cpp,h,ui")};
    const QDir root(QStringLiteral(KIVO_SOURCE_DIR));
    for (const char *folder : {"app", "settings", "link", "session", "backupview", "plot", "start", "upgrade", "console1", "console2", "help", "params"})
        if (root.exists(QLatin1String(folder)))
            args << root.filePath(QLatin1String(folder));
    args << QStringLiteral("-ts") << scanned;
    QProcess lupdate;
    lupdate.start(QStringLiteral(KIVO_LUPDATE), args);
    [&] {
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
                 lupdate.readAllStandardError().constData());
        QString error;
        QVERIFY2(readCatalogue(scanned, found, &error), qPrintable(error));
        QVERIFY2(found->size() > 50, "lupdate found hardly any texts");
    }();
    return !QTest::currentTestFailed();
}

void TestTranslations::everyTextHasAFinishedChineseTranslation()
{
    QList<Message> found, catalogue;
    QVERIFY(scanSources(&found));
    QString error;
    QVERIFY2(readCatalogue(QStringLiteral(KIVO_TS_FILE), &catalogue, &error), qPrintable(error));

    QHash<QString, Message> byKey;
    for (const Message &m : catalogue)
        byKey.insert(m.key(), m);

    QStringList missing;
    for (const Message &m : found) {
        const auto it = byKey.constFind(m.key());
        QString why;
        if (it == byKey.constEnd())
            why = QStringLiteral("not in the catalogue");
        else if (it->type == QLatin1String("obsolete") || it->type == QLatin1String("vanished"))
            why = QStringLiteral("marked ") + it->type;
        else if (it->type == QLatin1String("unfinished"))
            why = QStringLiteral("unfinished");
        else if (it->translation.isEmpty())
            why = QStringLiteral("empty translation");
        else
            continue;
        QString line = m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        if (!m.comment.isEmpty())
            line += QStringLiteral(" (") + m.comment + QLatin1Char(')');
        missing << line + QStringLiteral(" - ") + why;
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 text(s) need a Chinese translation in resources/translations/zh.ts:\n  ")
                            .arg(missing.size())
                        + missing.join(QStringLiteral("\n  "))));
}

// English is the source text, and a text that counts something says
// "field(s)" there: the English catalogue gives each such text its singular
// and its plural, both with the count, and holds nothing else.
void TestTranslations::everyCountHasItsEnglishForms()
{
    QList<Message> found, english;
    QVERIFY(scanSources(&found));
    QString error;
    QVERIFY2(readCatalogue(QStringLiteral(KIVO_EN_TS_FILE), &english, &error), qPrintable(error));
    QHash<QString, Message> byKey;
    for (const Message &m : english)
        byKey.insert(m.key(), m);
    QSet<QString> counting;
    QStringList wrong;
    for (const Message &m : found) {
        if (!m.numerus)
            continue;
        counting.insert(m.key());
        const auto it = byKey.constFind(m.key());
        if (it == byKey.constEnd() || !it->type.isEmpty() || it->forms.size() != 2
            || !it->forms.at(0).contains(QLatin1String("%n")) || !it->forms.at(1).contains(QLatin1String("%n"))
            || it->forms.at(0) == it->forms.at(1))
            wrong << m.context + QStringLiteral(": ") + m.source;
    }
    QVERIFY(counting.size() >= 6);
    for (const Message &m : english)
        if (!counting.contains(m.key()))
            wrong << m.context + QStringLiteral(": ") + m.source + QStringLiteral(" (not a counting text of the program)");
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("resources/translations/en.ts needs its singular and plural "
                                                        "for:\n  ")
                                         + wrong.join(QStringLiteral("\n  "))));
}

// The buttons of the program's message boxes come from the toolkit; the
// catalogue carries their Chinese texts, so a Chinese box does not offer
// English buttons.
void TestTranslations::messageBoxButtonsSpeakChinese()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("zh.qm"), QStringLiteral(":/language/language/")));
    QCoreApplication::installTranslator(&translator);
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    const QString ok = box.button(QMessageBox::Ok)->text();
    const QString cancel = box.button(QMessageBox::Cancel)->text();
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(ok, QStringLiteral("确定"));
    QCOMPARE(cancel, QStringLiteral("取消"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
