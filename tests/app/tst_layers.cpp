// The libraries stand in layers: each source folder is one library, and a
// library includes headers only of itself and of the libraries it links, so
// nothing reaches up. Read from the source tree as it is: the folders'
// CMakeLists.txt give the libraries and what each links, the sources their
// #include lines.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// One library found in a top-level source folder: folder is the directory name under the source
// root, and links holds every kivo_ name from this target's own target_link_libraries calls, in
// the order written and with duplicates kept.
struct Library {
    QString folder;
    QStringList links;  // the project's own libraries it names in target_link_libraries
};

// Yields an empty string when the file cannot be opened, so a folder without a readable
// CMakeLists.txt fails the add_library match below and is skipped.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linksHaveNoCycle();
    void includesStayInTheirLayer_data();
    void includesStayInTheirLayer();

private:
    // Walks links transitively. The start is in the result only when some chain leads back to it,
    // which is what linksHaveNoCycle checks.
    QSet<QString> closure(const QString &library) const;

    QDir root_{QStringLiteral(KIVO_SOURCE_DIR)};
    QHash<QString, Library> libraries_;  // by library name
    // Keyed by bare file name, not path: if two folders hold a header of the same name, the folder
    // listed later wins.
    QHash<QString, QString> owner_;      // header file name -> library that holds it
};

void TestLayers::initTestCase()
{
    // Only the first add_library in a file counts, so its kivo_ target names the folder's library.
    const QRegularExpression addLibrary(QStringLiteral("add_library\\(\\s*(kivo_\\w+)"));
    // Group 1 is the target and group 2 the arguments up to the first closing parenthesis; `own`
    // then picks only the kivo_ names from them, so keywords like PUBLIC and toolkit libraries
    // drop out.
    const QRegularExpression linkLibraries(QStringLiteral("target_link_libraries\\(\\s*(kivo_\\w+)([^)]*)\\)"));
    const QRegularExpression own(QStringLiteral("\\bkivo_\\w+"));
    for (const QString &folder : root_.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == QLatin1String("tests") || folder == QLatin1String("tools") || folder.startsWith(QLatin1String("build")))
            continue;
        const QString cmake = readText(root_.filePath(folder + QStringLiteral("/CMakeLists.txt")));
        const QRegularExpressionMatch lib = addLibrary.match(cmake);
        if (!lib.hasMatch())
            continue;
        Library library{folder, {}};
        auto links = linkLibraries.globalMatch(cmake);
        while (links.hasNext()) {
            const QRegularExpressionMatch m = links.next();
            // Links declared for another target in the same CMakeLists.txt are not credited to
            // this library.
            if (m.captured(1) != lib.captured(1))
                continue;
            auto names = own.globalMatch(m.captured(2));
            while (names.hasNext())
                library.links << names.next().captured(0);
        }
        libraries_.insert(lib.captured(1), library);
        // Only headers directly in the folder are recorded; subfolders are not searched.
        for (const QString &header : QDir(root_.filePath(folder)).entryList({QStringLiteral("*.h")}, QDir::Files))
            owner_.insert(header, lib.captured(1));
    }
    // The layers this program is built from are all there.
    for (const char *name : {"kivo_settings", "kivo_params", "kivo_link", "kivo_session", "kivo_start", "kivo_help",
                             "kivo_plot", "kivo_backupview", "kivo_console1", "kivo_console2", "kivo_upgrade",
                             "kivo_app"})
        QVERIFY2(libraries_.contains(QLatin1String(name)), name);
}

QSet<QString> TestLayers::closure(const QString &library) const
{
    QSet<QString> reached;
    // value() of an unknown name gives an empty Library, so a linked name with no folder of its
    // own adds nothing further.
    QStringList todo = libraries_.value(library).links;
    while (!todo.isEmpty()) {
        const QString next = todo.takeLast();
        // The reached set makes a cycle end. For a->b and b->a, closure(a) takes b, pushes a,
        // takes a, pushes b, skips b, and returns {a, b}, which contains a.
        if (reached.contains(next))
            continue;
        reached.insert(next);
        todo << libraries_.value(next).links;
    }
    return reached;
}

void TestLayers::linksHaveNoCycle()
{
    for (auto it = libraries_.cbegin(); it != libraries_.cend(); ++it)
        QVERIFY2(!closure(it.key()).contains(it.key()), qPrintable(it.key() + QStringLiteral(" links itself")));
}

void TestLayers::includesStayInTheirLayer_data()
{
    QTest::addColumn<QString>("library");
    // Sorted so the rows come in the same order on every run, which QHash key order does not
    // guarantee.
    QStringList names = libraries_.keys();
    names.sort();
    for (const QString &name : names) {
        const QDir folder(root_.filePath(libraries_.value(name).folder));
        if (!folder.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files).isEmpty())
            QTest::newRow(qPrintable(name)) << name;  // resources has none
    }
}

void TestLayers::includesStayInTheirLayer()
{
    QFETCH(QString, library);
    // The libraries this one may include from.
    const QSet<QString> below = closure(library);
    const QDir folder(root_.filePath(libraries_.value(library).folder));
    // Only quoted includes at the start of a line are checked; MultilineOption makes ^ match at
    // each line, and angle-bracket includes are never examined.
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    QStringList above;
    const QStringList sources = folder.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files);
    for (const QString &source : sources) {
        auto lines = include.globalMatch(readText(folder.filePath(source)));
        while (lines.hasNext()) {
            const QString header = lines.next().captured(1);
            // Lookup is by the text between the quotes, so an include written with a directory
            // part finds no owner and is skipped.
            const QString from = owner_.value(header);
            // A header of that name in this very folder is the one the include reaches, even if
            // owner_ gives the name to another library.
            if (from.isEmpty() || from == library || folder.exists(header))
                continue;  // its own, generated, or not the project's
            if (!below.contains(from))
                above << QStringLiteral("%1/%2 includes %3 of %4").arg(folder.dirName(), source, header, from);
        }
    }
    QVERIFY2(above.isEmpty(), qPrintable(above.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
