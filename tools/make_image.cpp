// kivo-make-image: writes a valid firmware image with a given section layout,
// for the simulated update server and for tests.
//   kivo-make-image --sections 0:4,1:24,2:6 --out firmware.bin [--seed N] [--final WORD]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "firmwareimage.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a firmware image for the simulated update server."));
    parser.addHelpOption();
    const QCommandLineOption sectionsOpt(QStringLiteral("sections"),
                                         QStringLiteral("Present sections as SECTION:BLOCKS, comma separated."),
                                         QStringLiteral("LIST"), QStringLiteral("0:4,1:24,2:6"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output file."), QStringLiteral("FILE"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the data bytes."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption finalOpt(QStringLiteral("final"), QStringLiteral("Final word, 4 characters."),
                                      QStringLiteral("WORD"), QStringLiteral("DEMO"));
    parser.addOptions({sectionsOpt, outOpt, seedOpt, finalOpt});
    // process() handles --help and unknown options itself and exits before the rest runs. When an
    // option is absent, its default above applies: sections 0:4,1:24,2:6, seed 1 and final word
    // DEMO.
    parser.process(app);

    QList<sim::ImageSection> sections;
    // Empty items from doubled or trailing commas are skipped, so "0:4,,1:24," yields two
    // sections.
    for (const QString &item : parser.value(sectionsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList p = item.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const int s = p.value(0).toInt(&ok1);
        const int b = p.value(1).toInt(&ok2);
        // Each item must be exactly two integers joined by one colon. "1:24:3" fails the size test
        // and "6:2" fails the range, and either stops the run with exit code 2 before any file
        // exists. A section number given twice is not rejected here.
        if (p.size() != 2 || !ok1 || !ok2 || s < 0 || s > 5 || b < 0 || b > 255) {
            std::fprintf(stderr, "kivo-make-image: bad section '%s' (SECTION 0-5 : BLOCKS 0-255)\n", qPrintable(item));
            return 2;
        }
        sections.append({s, b});
    }
    // --out has no default, so it is checked after parsing but before the image is built.
    if (!parser.isSet(outOpt)) {
        std::fprintf(stderr, "kivo-make-image: --out FILE is needed\n");
        return 2;
    }
    // A seed that is not a number converts to 0. The final word is passed on as Latin-1 bytes at
    // whatever length was typed.
    const QByteArray image = sim::makeFirmwareImage(sections, parser.value(seedOpt).toUInt(),
                                                    parser.value(finalOpt).toLatin1());
    QFile f(parser.value(outOpt));
    // Truncate replaces any existing file, and a short write is treated as a failure just like a
    // failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(image) != image.size()) {
        std::fprintf(stderr, "kivo-make-image: cannot write %s\n", qPrintable(parser.value(outOpt)));
        return 2;
    }
    // Only the byte count goes to stdout, and only on success.
    std::printf("%d bytes\n", int(image.size()));
    return 0;
}
