#pragma once

#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

// A speech-dispatcher of the test's own, whose only voice is the logging module of
// peers/heard-voice: each line the kiosk says is written with when it began and when it was
// said whole (a line cut has no end), and nothing is played. The kiosk's voice (Qt
// TextToSpeech's speech-dispatcher plugin) finds it through SPEECHD_ADDRESS, set while this
// lives; the daemon ends with it.
class HeardVoice
{
public:
    struct Line
    {
        QString text;
        QString language;
        qint64 start = 0, end = 0; // ms; end 0: cut before its end
        bool whole() const { return end > 0; }
    };

    // Why it cannot run here (empty: it runs).
    QString start(int msPerChar = 10)
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/speech-dispatcher"))
            || !QFileInfo::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_generic")))
            return QStringLiteral("speech-dispatcher with its generic module is not installed (scripts/install-deps)");
        const QString dir = m_dir.path();
        QDir().mkpath(dir + QStringLiteral("/modules"));
        const QString peer = sourceFile(QStringLiteral("peers/heard-voice/"));
        auto copy = [&](const QString &from, const QString &to, const QString &key, const QString &value) {
            QFile in(peer + from);
            QFile out(dir + to);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return false;
            out.write(QString::fromUtf8(in.readAll()).replace(key, value).toUtf8());
            return true;
        };
        if (!copy(QStringLiteral("speechd.conf"), QStringLiteral("/speechd.conf"), QStringLiteral("@LOG_DIR@"), dir)
            || !copy(QStringLiteral("heard.conf"), QStringLiteral("/modules/heard.conf"), QStringLiteral("@HEARD_SAY@"),
                     peer + QStringLiteral("heard-say")))
            return QStringLiteral("cannot write the voice's settings in ") + dir;
        m_log = dir + QStringLiteral("/lines.log");
        QFile(m_log).open(QIODevice::WriteOnly);
        const QString socket = dir + QStringLiteral("/speechd.sock");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // a locale every machine has
        env.insert(QStringLiteral("HEARD_LOG"), m_log);
        env.insert(QStringLiteral("HEARD_MS_PER_CHAR"), QString::number(msPerChar));
        env.insert(QStringLiteral("HEARD_PACE_FILE"), dir + QStringLiteral("/pace"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("/usr/bin/speech-dispatcher"),
                       {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                        QStringLiteral("--config-dir"), dir, QStringLiteral("--communication-method"),
                        QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), socket,
                        QStringLiteral("--pid-file"), dir + QStringLiteral("/speechd.pid")});
        if (!m_daemon.waitForStarted(10000))
            return QStringLiteral("speech-dispatcher did not start");
        if (!waitUntil([&] { return QFileInfo::exists(socket) || m_daemon.state() == QProcess::NotRunning; }))
            return QStringLiteral("speech-dispatcher made no socket");
        if (m_daemon.state() == QProcess::NotRunning)
            return QStringLiteral("speech-dispatcher ended at its start (its log: %1)").arg(dir);
        qputenv("SPEECHD_ADDRESS", (QStringLiteral("unix_socket:") + socket).toUtf8());
        m_started = QDateTime::currentMSecsSinceEpoch();
        return {};
    }

    ~HeardVoice()
    {
        qunsetenv("SPEECHD_ADDRESS");
        answer();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }

    // The voice's pace from the next line on (a voice that takes its time over one screen).
    void setPace(int msPerChar)
    {
        QFile f(m_dir.path() + QStringLiteral("/pace"));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(msPerChar));
    }

    // The daemon stops answering (an audio device gone) and answers again.
    void stall() { ::kill(pid_t(m_daemon.processId()), SIGSTOP); }
    void answer() { ::kill(pid_t(m_daemon.processId()), SIGCONT); }

    // The lines begun so far, in order, each with its end where it was said whole.
    QList<Line> lines() const
    {
        QList<Line> out;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QStringList cols = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (cols.size() < 4)
                continue; // a line half written
            const QString text = cols.mid(3).join(QLatin1Char('\t'));
            if (cols[0] == QLatin1String("start"))
                out << Line{text, cols[2], cols[1].toLongLong(), 0};
            else if (cols[0] == QLatin1String("end") && !out.isEmpty() && out.last().text == text && !out.last().end)
                out.last().end = cols[1].toLongLong();
        }
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Line &l : lines())
            out << l.text;
        return out;
    }
    // Lines begun and not said whole, and lines begun before the one before them ended.
    QStringList cut() const
    {
        QStringList out;
        const QList<Line> all = lines();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (!all[i].whole() && i + 1 < all.size())
                out << QStringLiteral("cut: ") + all[i].text;
            if (i > 0 && all[i - 1].whole() && all[i].start < all[i - 1].end)
                out << QStringLiteral("over the line before it: ") + all[i].text;
        }
        return out;
    }
    // Every line begun is said whole and nothing waits to be said (the kiosk's voice said all).
    bool quiet() const
    {
        const QList<Line> all = lines();
        return all.isEmpty() || all.last().whole();
    }
    // The voice has said nothing for ms (a listener takes a pause for the end of what is said).
    bool silentFor(int ms) const
    {
        const QList<Line> all = lines();
        if (!all.isEmpty() && !all.last().whole())
            return false;
        const qint64 last = all.isEmpty() ? m_started : all.last().end;
        return QDateTime::currentMSecsSinceEpoch() - last >= ms;
    }
    QString transcript() const
    {
        QStringList out;
        for (const Line &l : lines())
            out << QStringLiteral("%1 %2 %3")
                       .arg(l.start)
                       .arg(l.whole() ? QString::number(l.end) : QStringLiteral("(cut)"), l.text);
        QFile daemonLog(m_dir.path() + QStringLiteral("/speech-dispatcher.log"));
        if (out.isEmpty() && daemonLog.open(QIODevice::ReadOnly)) // nothing heard: what the daemon said
            out << QStringLiteral("(nothing heard; speech-dispatcher's log:)")
                << QString::fromUtf8(daemonLog.readAll().right(3000));
        return out.join(QLatin1Char('\n'));
    }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/heard-XXXXXX")}; // short: a socket path has 108 bytes at most
    QString m_log;
    QProcess m_daemon;
    qint64 m_started = 0;
};
