// Hand-run web stand-in: serves every request path from a file under the answers folder
// (for example answers/mem_json/m_ggno_hp_list.asp) and prints what it received.
//   kiosk-webserver [--port N] [--answers DIR] [--ledger FILE]
// An answer file's "{n}" is the number of the request on its path (1 for the first), so each
// answer can carry a transaction number of its own. While a file of the answer's name with
// ".hold" after it exists, the answer waits (the request is taken, its answer held until the
// file goes). --ledger: each answer that went out is a line "<target>" of FILE, written at once:
// what the service did for a caller who heard it.
#include "WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint16 port = 0;
    QString answers = QDir::currentPath();
    QString ledger;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--port"))
            port = quint16(args[++i].toUInt());
        else if (args[i] == QLatin1String("--answers"))
            answers = args[++i];
        else if (args[i] == QLatin1String("--ledger"))
            ledger = args[++i];
    }
    const QString root = QDir(answers).canonicalPath();

    WebStandIn server;
    QHash<QByteArray, int> turns;
    server.setFallback([root, &turns](const RecordedRequest &r) {
        const QString rel = QString::fromUtf8(QByteArray::fromPercentEncoding(r.path));
        const QString file = QDir::cleanPath(root + QLatin1Char('/') + rel);
        if (root.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
            return ScriptedAnswer::text("not found", 404);
        QFile f(file);
        if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
            return ScriptedAnswer::text("not found", 404);
        QByteArray body = f.read(WebStandIn::kMaxRequestBytes * 16);
        body.replace("{n}", QByteArray::number(++turns[r.path]));
        ScriptedAnswer a = ScriptedAnswer::text(body);
        const QString hold = file + QStringLiteral(".hold");
        a.heldWhile = [hold] { return QFileInfo::exists(hold); };
        return a;
    });
    if (!ledger.isEmpty())
        QObject::connect(&server, &WebStandIn::answered, [ledger](const RecordedRequest &r) {
            QFile f(ledger);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
                f.write(r.target + '\n');
                f.flush();
            }
        });
    QTextStream out(stdout);
    QObject::connect(&server, &WebStandIn::requestReceived, [&out](const RecordedRequest &r) {
        out << r.method << ' ' << r.target << '\n';
        if (!r.body.isEmpty())
            out << "  body: " << r.body << '\n';
        out.flush();
    });
    if (!server.start(port)) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    out << "listening on " << server.baseUrl() << ", answers from " << root << '\n';
    out.flush();
    return app.exec();
}
