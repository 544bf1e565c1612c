// kivo-update-server: a simulated update server on 127.0.0.1 for trying the
// upgrade without the real one. Prints its base URL on the first line and
// runs until it is stopped.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "updateserver.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kivo-update-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated KIVO update server on 127.0.0.1. Prints its base URL on the first line.\n"
        "Both channels are served, each under its own path: BASE/stable/ and BASE/development/\n"
        "(a request without a channel path is a stable one).\n"
        "A folder holds one sub-folder per hardware type (KIVO_Fern2, Thumb_Orb, ...) with\n"
        "firmware.bin, version.txt, note.en.txt and note.zh.txt, for both channels; its sub-folders\n"
        "stable/ and development/ hold the same for one channel each. With --demo the development\n"
        "channel serves a newer version than the stable one."));
    parser.addHelpOption();
    // The default "0" asks the server for any free port; the value is read as text and checked
    // below.
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (default: any free one)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption folderOpt(QStringLiteral("folder"), QStringLiteral("Folder of images and notes."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"),
                                     QStringLiteral("Serve a generated image for every hardware type."));
    const QCommandLineOption faultOpt(
        QStringLiteral("fault"),
        QStringLiteral("Misbehave: refuse, 404, 500, no-firmware, wrong-digest, oversize, stall, trickle "
                       "(one byte every 200 ms), no-length (no Content-Length), huge-text (2 MiB version and "
                       "note), html (HTML version and note), stall-body (half the body after 300 ms, then nothing), "
                       "optionally for one path only (e.g. 404:get_md5). May be repeated."),
        QStringLiteral("KIND[:PATH]"));
    parser.addOptions({portOpt, folderOpt, demoOpt, faultOpt});
    parser.process(app);

    sim::UpdateServer server;
    bool ok = false;
    // toUInt fails on anything but a non-negative whole number, and the upper bound matters
    // because the quint16 cast below would wrap, turning 65536 into 0.
    const uint port = parser.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "kivo-update-server: --port wants a number from 0 to 65535\n");
        return 2;
    }
    QString error;
    // The folder is read before listening, so a bad folder ends the program with status 2 before
    // any URL is printed.
    if (parser.isSet(folderOpt) && !server.loadFolder(parser.value(folderOpt), &error)) {
        std::fprintf(stderr, "kivo-update-server: %s\n", qPrintable(error));
        return 2;
    }
    server.setDemo(parser.isSet(demoOpt));
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "kivo-update-server: cannot listen on 127.0.0.1:%u\n", port);
        return 2;
    }
    for (const QString &value : parser.values(faultOpt)) {
        // A value such as "404:get_md5" splits into kind and path; without a colon parts.value(1)
        // is empty, which applies the fault to every path, and addFault keeps each repetition
        // instead of replacing the earlier ones.
        const QStringList parts = value.split(QLatin1Char(':'));
        sim::UpdateServer::Fault fault;
        if (!sim::UpdateServer::parseFault(parts.value(0), &fault)) {
            // The server already listens here, but no URL has been printed yet, so a caller
            // waiting for the first line sees the process exit instead.
            std::fprintf(stderr, "kivo-update-server: unknown fault '%s'\n", qPrintable(parts.value(0)));
            return 2;
        }
        server.addFault(fault, parts.value(1));
    }
    // The base URL is the first output line; the flush matters because stdout to a pipe is
    // buffered, and a parent process reading it would otherwise wait.
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
