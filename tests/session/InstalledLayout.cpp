/*
 * Installs this build into a temporary root with `cmake --install`, using DESTDIR and the /usr
 * prefix, and maps absolute installed paths into that root. It also reads systemd unit files into
 * ordered key/value pairs, runs child processes to their end under a timeout, and gathers the
 * kiosk's log files. `path` and `resolve` only find installed files after `install` has succeeded.
 */
#include "InstalledLayout.h"

#include "core/runtime/Cp949.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "support/TestPaths.h"

bool InstalledLayout::install(QString *error)
{
    if (!m_root.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Readable by the unprivileged user a test may run the installed programs as.
    QFile::setPermissions(m_root.path(), QFile::permissions(m_root.path()) | QFile::ReadGroup | QFile::ExeGroup
                                             | QFile::ReadOther | QFile::ExeOther);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DESTDIR is prepended to the /usr prefix, so files land under root/usr/....
    env.insert(QStringLiteral("DESTDIR"), m_root.path());
    QByteArray out;
    const int rc =
        runToEnd(QStringLiteral(CMAKE_PROGRAM),
                 {QStringLiteral("--install"), kioskBinaryDir(), QStringLiteral("--prefix"), QStringLiteral("/usr")},
                 env, 300000, &out);
    if (rc != 0) {
        *error = QStringLiteral("cmake --install failed (%1): %2").arg(rc).arg(QString::fromLocal8Bit(out.right(2000)));
        return false;
    }
    return true;
}

QString InstalledLayout::resolve(const QString &word) const
{
    // Only absolute words that exist under the root are mapped: an installed "/usr/lib/kiosk/x"
    // becomes root + "/usr/lib/kiosk/x", while "systemctl" or an uninstalled path stays as
    // written.
    if (word.startsWith(QLatin1Char('/')) && QFileInfo::exists(path(word)))
        return path(word);
    return word;
}

bool UnitFile::read(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Sections are ignored, so keys of every section share one list.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('['))
            || !line.contains(QLatin1Char('=')))
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // Everything after the first '=' is kept, so "Environment=A=1 B=2" gives the value "A=1
        // B=2", split below into "A=1" and "B=2".
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        m_keys.append({key, value});
        if (key == QLatin1String("Environment"))
            m_environment += value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return true;
}

QString UnitFile::value(const QString &key) const
{
    // Scanning backwards makes the last assignment of a key win; a missing key gives an empty
    // string.
    for (auto it = m_keys.crbegin(); it != m_keys.crend(); ++it)
        if (it->first == key)
            return it->second;
    return {};
}

int runToEnd(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs,
             QByteArray *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = p.errorString().toLocal8Bit();
        return -1;
    }
    // Output is read even after a timeout, so callers still get what was printed before the kill.
    const bool ended = p.waitForFinished(timeoutMs);
    if (output)
        *output = p.readAll();
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    // A crash returns -1, the same as a failed start or a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString kioskLog(const QString &folder)
{
    const QDir dir(folder + QStringLiteral("/log"));
    QString text;
    // Files are read and concatenated in file-name order.
    for (const QString &name : dir.entryList({QStringLiteral("K_ErrLog*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += cp949::decode(f.readAll());
    }
    return text;
}
