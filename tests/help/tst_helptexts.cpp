// Loading the help texts: every key of both consoles has both halves, every
// text file keeps the agreed format, a missing file is reported once and
// leaves only its own half empty, and an overlong body is cut.

#include "helpbook.h"
#include "keytables.h"
#include "modalanswer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <memory>

namespace {

// A loader over a folder of our own choosing, for the failure paths.
class FolderBook : public HelpBook
{
public:
    FolderBook(const QString &folder, const HelpKey *keys, int count)
        : HelpBook("Helper", folder, keys, count)
    {
    }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const char *const kFirstFolder = ":/helper/helper/";
const char *const kSecondFolder = ":/helper/autoturn_helper/";

} // namespace

class TestHelpTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyLoadsBothHalves_data();
    void everyKeyLoadsBothHalves();
    void fileFormat_data();
    void fileFormat();
    void missingFileIsReportedOnceAndLeavesItsHalfEmpty();
    void longBodyIsCut();

private:
    std::unique_ptr<Helper> first_;
    std::unique_ptr<AutoturnHelper> second_;
    QList<ModalAnswerer::Seen> seenWhileLoading_;
};

void TestHelpTexts::initTestCase()
{
    ModalAnswerer answers;
    first_.reset(new Helper);
    second_.reset(new AutoturnHelper);
    QTest::qWait(100);
    seenWhileLoading_ = answers.seen;
}

void TestHelpTexts::everyKeyLoadsBothHalves_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("enTitle");
    for (const ExpectedKey &k : firstGenerationKeys())
        QTest::addRow("first %s", k.key) << 1 << k.index << QString::fromLatin1(k.key) << QString::fromLatin1(k.enTitle);
    for (const ExpectedKey &k : secondGenerationKeys())
        QTest::addRow("second %s", k.key) << 2 << k.index << QString::fromLatin1(k.key) << QString::fromLatin1(k.enTitle);
}

void TestHelpTexts::everyKeyLoadsBothHalves()
{
    QFETCH(int, generation);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, enTitle);
    // Building either console shows no load message.
    QCOMPARE(seenWhileLoading_.size(), 0);

    const HelpBook &book = generation == 1 ? static_cast<const HelpBook &>(*first_) : *second_;
    QCOMPARE(book.count(), 33);  // the 29 keys of the panes plus Backup, Restore, Compare and Plot
    QCOMPARE(QString::fromLatin1(book.key(index).key), key);
    const HelpEntry &e = book.entry(index);
    QCOMPARE(e.enTitle, enTitle);
    if (key == QLatin1String("leave")) {
        QVERIFY(e.zhTitle.isEmpty() && e.zhBody.isEmpty() && e.enTitle.isEmpty() && e.enBody.isEmpty());
        return;
    }
    QVERIFY(!e.zhTitle.isEmpty());
    QVERIFY2(e.enBody.size() > 80, qPrintable(e.enBody));
    QVERIFY2(e.zhBody.size() > 30, qPrintable(e.zhBody));
    // The Chinese half is Chinese, the English half is not.
    auto hasHan = [](const QString &s) {
        for (QChar c : s)
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                return true;
        return false;
    };
    QVERIFY(hasHan(e.zhBody));
    QVERIFY(!hasHan(e.enBody));
    QVERIFY(!hasHan(e.enTitle));
    // Lines come without their line ends.
    QVERIFY(!e.zhTitle.contains(QLatin1Char('\r')) && !e.enTitle.contains(QLatin1Char('\r')));
    QVERIFY(!e.zhBody.contains(QLatin1Char('\r')) && !e.enBody.contains(QLatin1Char('\r')));
}

void TestHelpTexts::fileFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");  // a control shows it: title and body must not be empty
    QStringList expected;
    auto addFolder = [&](const char *folder, const QList<ExpectedKey> &keys) {
        for (const ExpectedKey &k : keys)
            for (const char *half : {"_zh.txt", "_en.txt"}) {
                const QString path = QLatin1String(folder) + QLatin1String(k.key) + QLatin1String(half);
                expected << path;
                QTest::newRow(qPrintable(path)) << path << (QLatin1String(k.key) != QLatin1String("leave"));
            }
    };
    addFolder(kFirstFolder, firstGenerationKeys());
    addFolder(kSecondFolder, secondGenerationKeys());
    // The second folder also keeps a machine-angle pair no control loads.
    for (const char *half : {"_zh.txt", "_en.txt"}) {
        const QString path = QLatin1String(kSecondFolder) + QLatin1String("gimbal_machine_angle") + QLatin1String(half);
        expected << path;
        QTest::newRow(qPrintable(path)) << path << true;
    }
    // Files nobody loads would be dead texts; list them as failing rows.
    for (const char *folder : {kFirstFolder, kSecondFolder})
        for (const QString &name : QDir(QLatin1String(folder)).entryList(QDir::Files)) {
            const QString path = QLatin1String(folder) + name;
            if (!expected.contains(path))
                QTest::newRow(qPrintable(path + QStringLiteral(" (unexpected)"))) << QString() << true;
        }
}

void TestHelpTexts::fileFormat()
{
    QFETCH(QString, path);
    QFETCH(bool, shown);
    QVERIFY2(!path.isEmpty(), "a text file that no key loads");
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = f.readAll();
    if (!shown) {
        QCOMPARE(bytes.size(), 0);
        return;
    }
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "byte-order mark");
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    QCOMPARE(state.invalidChars, 0);
    // Every line ends in CR LF: no lone CR or LF anywhere, and the last line is ended too.
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() >= 2);
    const QString title = lines.first();
    QVERIFY(!title.trimmed().isEmpty());
    QCOMPARE(title, title.trimmed());
    for (int i = 1; i < lines.size(); ++i) {
        QVERIFY2(!lines[i].trimmed().isEmpty(), "empty line in the body");
        QVERIFY2(lines[i].startsWith(QLatin1String("    ")), qPrintable(QStringLiteral("paragraph not indented: ") + lines[i]));
    }
    QVERIFY(text.size() < HelpBook::kMaxBody);
}

void TestHelpTexts::missingFileIsReportedOnceAndLeavesItsHalfEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(writeFile(folder + "both_zh.txt", "\xe6\xa0\x87\xe9\xa2\x98\r\n    \xe6\xad\xa3\xe6\x96\x87\r\n"));
    QVERIFY(writeFile(folder + "both_en.txt", "Title\r\n    Body one.\r\n    Body two.\r\n"));
    QVERIFY(writeFile(folder + "noZh_en.txt", "English only\r\n    Still here.\r\n"));
    QVERIFY(writeFile(folder + "noEn_zh.txt", "\xe4\xb8\xad\xe6\x96\x87\r\n    \xe5\x9c\xa8\xe3\x80\x82\r\n"));
    static const HelpKey keys[] = {{"leave", {}}, {"both", {}}, {"noZh", {}}, {"noEn", {}}};

    ModalAnswerer answers;
    FolderBook book(folder, keys, 4);
    QTest::qWait(100);
    // leave has no files here either: its two messages come first.
    QCOMPARE(answers.seen.size(), 4);
    const QStringList missing = {"leave_zh.txt", "leave_en.txt", "noZh_zh.txt", "noEn_en.txt"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(answers.seen[i].title, QStringLiteral("Info"));
        QCOMPARE(answers.seen[i].text, QStringLiteral("Error: open file failed. ") + folder + missing[i]);
    }

    QCOMPARE(book.entry(1).zhTitle, QStringLiteral("标题"));
    QCOMPARE(book.entry(1).zhBody, QStringLiteral("    正文\n"));
    QCOMPARE(book.entry(1).enTitle, QStringLiteral("Title"));
    QCOMPARE(book.entry(1).enBody, QStringLiteral("    Body one.\n    Body two.\n"));
    // A missing Chinese file leaves the Chinese half empty and the English one loaded.
    QVERIFY(book.entry(2).zhTitle.isEmpty() && book.entry(2).zhBody.isEmpty());
    QCOMPARE(book.entry(2).enTitle, QStringLiteral("English only"));
    // A missing English file leaves the English half empty.
    QCOMPARE(book.entry(3).zhTitle, QStringLiteral("中文"));
    QVERIFY(book.entry(3).enTitle.isEmpty() && book.entry(3).enBody.isEmpty());
}

void TestHelpTexts::longBodyIsCut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // Chinese characters take three bytes each: the cut counts characters.
    QString zhBody = QStringLiteral("    ");
    while (zhBody.size() < 12000)
        zhBody += QStringLiteral("稳定器");
    QByteArray enBody = "    ";
    while (enBody.size() < 10000)
        enBody += "Gimbal. ";
    enBody = enBody.left(10000);  // exactly at the limit: kept whole
    QVERIFY(writeFile(folder + "long_zh.txt", "T\r\n" + zhBody.toUtf8()));
    QVERIFY(writeFile(folder + "long_en.txt", "T\r\n" + enBody + "tail"));
    // A character outside the basic plane takes two units; one straddling
    // the limit is dropped whole.
    QString wide = QStringLiteral("   ");
    while (wide.size() < 12000)
        wide += QString::fromUcs4(U"\U0001F3A5");
    QVERIFY(writeFile(folder + "wide_zh.txt", "T\r\n" + wide.toUtf8()));
    QVERIFY(writeFile(folder + "wide_en.txt", "T\r\n    short\r\n"));
    static const HelpKey keys[] = {{"long", {}}, {"wide", {}}};
    ModalAnswerer answers;
    FolderBook book(folder, keys, 2);
    QCOMPARE(answers.seen.size(), 0);
    QCOMPARE(book.entry(0).zhBody.size(), HelpBook::kMaxBody);
    QCOMPARE(book.entry(0).zhBody, zhBody.left(HelpBook::kMaxBody));
    QCOMPARE(book.entry(0).enBody, QString::fromLatin1(enBody));
    QCOMPARE(book.entry(1).zhBody, wide.left(HelpBook::kMaxBody - 1));
    QVERIFY(!book.entry(1).zhBody.back().isHighSurrogate());
}

QTEST_MAIN(TestHelpTexts)
#include "tst_helptexts.moc"
