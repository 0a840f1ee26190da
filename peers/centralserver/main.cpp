// Stand-in central master-data server for the demo and for trying the loader by hand.
//   centralserver --reply FILE [--port 13771] [--chunk N[,N...]] [--pause MS] [--stop-after BYTES] [--silent]
#include "CentralServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in central master-data server (127.0.0.1 only)"));
    parser.addHelpOption();
    QCommandLineOption replyOpt(QStringLiteral("reply"), QStringLiteral("File with the reply bytes (CP949)."),
                                QStringLiteral("file"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                               QStringLiteral("port"), QStringLiteral("13771"));
    QCommandLineOption chunkOpt(QStringLiteral("chunk"), QStringLiteral("Chunk sizes, comma-separated."),
                                QStringLiteral("sizes"), QStringLiteral("4096"));
    QCommandLineOption pauseOpt(QStringLiteral("pause"), QStringLiteral("Pause between chunks in ms."),
                                QStringLiteral("ms"), QStringLiteral("10"));
    QCommandLineOption stopOpt(QStringLiteral("stop-after"), QStringLiteral("Close after this many reply bytes."),
                               QStringLiteral("bytes"), QStringLiteral("-1"));
    QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Accept and never answer."));
    parser.addOptions({replyOpt, portOpt, chunkOpt, pauseOpt, stopOpt, silentOpt});
    parser.process(app);

    CentralServer::Script script;
    // Without --reply the reply is empty, so sendNext has nothing to write. It only closes the
    // connection when --stop-after is 0 or more.
    if (parser.isSet(replyOpt)) {
        QFile f(parser.value(replyOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << f.fileName() << "\n";
            return 2;
        }
        script.reply = f.readAll();
    }
    // Clears the default {4096} so the given list replaces it; if no size survives the split, the
    // empty list makes sendNext use 4096. A size that is not a number, such as "x", gives 0 and is
    // raised to 1.
    script.chunkSizes.clear();
    for (const QString &s : parser.value(chunkOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        script.chunkSizes << qMax(1, s.toInt());
    script.pauseMs = parser.value(pauseOpt).toInt();
    // The default -1 keeps the connection open after the reply. A value past the reply's length
    // sends the whole reply and then closes.
    script.stopAfter = parser.value(stopOpt).toLongLong();
    script.silent = parser.isSet(silentOpt);

    CentralServer server;
    server.setScript(script);
    // Port 0, or text that is not a number, lets the system choose a port; the chosen one is
    // printed below.
    if (!server.listen(quint16(parser.value(portOpt).toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << parser.value(portOpt) << "\n";
        return 1;
    }
    QObject::connect(&server, &CentralServer::requestReceived,
                     [](const QByteArray &frame) { QTextStream(stdout) << "request: " << frame.mid(1) << Qt::endl; });
    QTextStream(stdout) << "listening on 127.0.0.1:" << server.port() << Qt::endl;
    return app.exec();
}
