// One stand-in per executable, chosen at build time:
//   localserver    the local communication server (cash commands from a script, kitchen jobs)
//   noticereceiver the order-notice receiver
//   netprinter     a network kitchen printer
// Each records what it receives (one line per frame or text line) in the --record file or
// on standard output.
#include "FramePeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

// Builds one peer, chosen at compile time, and listens on the given address and port. Exit code 2
// means the script could not be read, 1 that listening failed; otherwise the event loop runs until
// the process ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    QCommandLineOption addressOpt(QStringLiteral("address"), QStringLiteral("Listen address (127.0.0.1)."),
                                  QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Listen port."), QStringLiteral("port"));
    QCommandLineOption recordOpt(QStringLiteral("record"), QStringLiteral("File that receives the records."),
                                 QStringLiteral("file"));
    QCommandLineOption scriptOpt(QStringLiteral("script"), QStringLiteral("Reply script (localserver)."),
                                 QStringLiteral("file"));
    QCommandLineOption notesOpt(QStringLiteral("notes"),
                                QStringLiteral("localserver: a cash machine whose customer puts in these notes after "
                                               "each accept, \"<delay ms>:<won>,...\"."),
                                QStringLiteral("notes"));
    QCommandLineOption hopperOpt(QStringLiteral("hopper-ms"), QStringLiteral("The machine's pay-out time."),
                                 QStringLiteral("ms"), QStringLiteral("1500"));
    QCommandLineOption ledgerOpt(QStringLiteral("ledger"), QStringLiteral("The machine's ledger of money."),
                                 QStringLiteral("file"));
    QCommandLineOption payoutsOpt(QStringLiteral("payout-answers"),
                                  QStringLiteral("localserver with --notes: how the n-th pay-out is made and answered, "
                                                 "in turn, \"<mode>,...\" (ok, short, garbled, split, late, latepart, "
                                                 "missing, absurd, doubled); later pay-outs are ok."),
                                  QStringLiteral("modes"));
    QCommandLineOption acceptsOpt(
        QStringLiteral("accept-answers"),
        QStringLiteral("localserver with --notes: how the first note's count of the n-th accept "
                       "is answered, in turn (same modes but short)."),
        QStringLiteral("modes"));
    cli.addOptions({addressOpt, portOpt, recordOpt, scriptOpt, notesOpt, hopperOpt, ledgerOpt, payoutsOpt, acceptsOpt});
    cli.process(app);

#if defined(PEER_LOCALSERVER)
    // KIOSK_CASH_PORT, when set to a valid port, replaces 9010 as the default.
    const quint16 fixed = peerPortFromEnv("KIOSK_CASH_PORT", 9010);
    std::unique_ptr<FramePeer> made;
    // --notes makes a cash machine, whose --script is not read. Without --notes the peer answers
    // from the script, or sends nothing if no script is given.
    if (cli.isSet(notesOpt)) {
        auto machine = std::make_unique<CashMachinePeer>();
        // "500:10000,800:5000" gives two notes: 10000 won after 500 ms, then 5000 won 800 ms after
        // that. A missing or non-numeric part gives 0.
        for (const QString &n : cli.value(notesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
            machine->notes.append(
                {n.section(QLatin1Char(':'), 0, 0).toInt(), n.section(QLatin1Char(':'), 1, 1).toInt()});
        machine->hopperMs = cli.value(hopperOpt).toInt();
        // Without --ledger the path is empty and ledger writes nothing.
        machine->setLedger(cli.value(ledgerOpt));
        // No --payout-answers or --accept-answers gives an empty list, so every answer is "ok".
        machine->payoutAnswers = cli.value(payoutsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
        machine->acceptAnswers = cli.value(acceptsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
        made = std::move(machine);
    } else {
        auto server = std::make_unique<CashServerPeer>();
        if (cli.isSet(scriptOpt) && !server->loadScript(cli.value(scriptOpt))) {
            std::fprintf(stderr, "cannot read script %s\n", qPrintable(cli.value(scriptOpt)));
            return 2;
        }
        made = std::move(server);
    }
    // made owns the peer until main returns, which keeps it alive for the whole event loop.
    FramePeer &peer = *made;
#elif defined(PEER_NOTICERECEIVER)
    // The notice receiver and the printer take their default ports from KIOSK_NOTICE_PORT and
    // KIOSK_KITPRN_PORT.
    const quint16 fixed = peerPortFromEnv("KIOSK_NOTICE_PORT", 17856);
    FramePeer peer;
#else
    const quint16 fixed = peerPortFromEnv("KIOSK_KITPRN_PORT", 10101);
    FramePeer peer;
#endif
    // --port overrides the default port; 0, or text that is not a number, lets the system choose.
    const quint16 port = cli.isSet(portOpt) ? quint16(cli.value(portOpt).toUInt()) : fixed;
    // Without --record, only frames are printed, to standard output; lines and garbage are not
    // shown.
    if (cli.isSet(recordOpt))
        peer.setRecordFile(cli.value(recordOpt));
    else
        QObject::connect(&peer, &FramePeer::frameReceived, [](const ReceivedFrame &f) {
            QTextStream(stdout) << "FRAME " << f.declaredLength << ' ' << f.characters << ' ' << f.payload << Qt::endl;
        });
    if (!peer.listen(QHostAddress(cli.value(addressOpt)), port)) {
        std::fprintf(stderr, "cannot listen on %s:%u\n", qPrintable(cli.value(addressOpt)), unsigned(port));
        return 1;
    }
    // Prints the port actually bound, which matters when the system chose it.
    std::fprintf(stderr, "listening on %s:%u\n", qPrintable(cli.value(addressOpt)), unsigned(peer.port()));
    return app.exec();
}
