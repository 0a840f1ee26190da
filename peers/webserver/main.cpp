// Hand-run web stand-in: serves every request path from a file under the answers folder
// (for example answers/mem_json/m_ggno_hp_list.asp) and prints what it received.
//   kiosk-webserver [--port N] [--answers DIR]
#include "WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint16 port = 0;
    QString answers = QDir::currentPath();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--port"))
            port = quint16(args[++i].toUInt());
        else if (args[i] == QLatin1String("--answers"))
            answers = args[++i];
    }
    const QString root = QDir(answers).canonicalPath();

    WebStandIn server;
    server.setFallback([root](const RecordedRequest &r) {
        const QString rel = QString::fromUtf8(QByteArray::fromPercentEncoding(r.path));
        const QString file = QDir::cleanPath(root + QLatin1Char('/') + rel);
        if (root.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
            return ScriptedAnswer::text("not found", 404);
        QFile f(file);
        if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
            return ScriptedAnswer::text("not found", 404);
        return ScriptedAnswer::text(f.read(WebStandIn::kMaxRequestBytes * 16));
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
