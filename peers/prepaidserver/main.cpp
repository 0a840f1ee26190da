// Stand-in prepaid meal-card server for the demo and for trying the dialog by hand.
//   prepaidserver [--port 0] [--reply FILE]... [--chunk N[,N...]] [--pause MS] [--close] [--silent]
// Without --reply every request is approved.
#include "PrepaidServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in prepaid meal-card server (127.0.0.1 only)"));
    parser.addHelpOption();
    QCommandLineOption replyOpt(QStringLiteral("reply"),
                                QStringLiteral("File with one reply (CP949); repeat for more."),
                                QStringLiteral("file"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                               QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption chunkOpt(QStringLiteral("chunk"), QStringLiteral("Chunk sizes, comma-separated."),
                                QStringLiteral("sizes"), QStringLiteral("4096"));
    QCommandLineOption pauseOpt(QStringLiteral("pause"), QStringLiteral("Pause between chunks in ms."),
                                QStringLiteral("ms"), QStringLiteral("10"));
    QCommandLineOption closeOpt(QStringLiteral("close"), QStringLiteral("Close the connection after each reply."));
    QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Record requests, never answer."));
    parser.addOptions({replyOpt, portOpt, chunkOpt, pauseOpt, closeOpt, silentOpt});
    // process() deals with --help and unknown options on its own, printing and ending the program
    // before any script is built.
    parser.process(app);

    PrepaidServer::Script script;
    // Each --reply file becomes one reply, in the order given; a single unreadable file ends
    // start-up with exit code 2 before anything listens.
    for (const QString &file : parser.values(replyOpt)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << file << "\n";
            return 2;
        }
        script.replies << f.readAll();
    }
    // The default size is dropped so that the parsed list replaces it. A size that is zero,
    // negative or not a number becomes 1, so "0,abc,512" gives 1, 1, 512.
    script.chunkSizes.clear();
    for (const QString &s : parser.value(chunkOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        script.chunkSizes << qMax(1, s.toInt());
    // A pause that is not a number reads as 0.
    script.pauseMs = parser.value(pauseOpt).toInt();
    script.closeAfterReply = parser.isSet(closeOpt);
    script.silent = parser.isSet(silentOpt);

    PrepaidServer server;
    server.setScript(script);
    // With port 0 the system picks one, and the line printed below shows which one from
    // server.port(). A failure to listen ends the program with exit code 1.
    if (!server.listen(quint16(parser.value(portOpt).toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << parser.value(portOpt) << "\n";
        return 1;
    }
    // Connecting after listen() loses nothing, because requests are only delivered once app.exec()
    // runs the event loop.
    QObject::connect(&server, &PrepaidServer::requestReceived, [](const QByteArray &request) {
        // The card id (positions 21-60) stays out of the console, like the kiosk's log.
        QByteArray shown = request;
        // Bytes 20 to 59 (counted from 0) become '*' as far as the request reaches. A 30-byte
        // request gets 10 stars, and one of 20 bytes or fewer is shown unchanged.
        shown.replace(20, qMin<qsizetype>(40, qMax<qsizetype>(0, shown.size() - 20)),
                      QByteArray(qMin<qsizetype>(40, qMax<qsizetype>(0, shown.size() - 20)), '*'));
        QTextStream(stdout) << "request: " << shown << Qt::endl;
    });
    QTextStream(stdout) << "listening on 127.0.0.1:" << server.port() << Qt::endl;
    return app.exec();
}
