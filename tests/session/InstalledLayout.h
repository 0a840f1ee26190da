#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This build installed into a temporary root as the package lays it out (prefix /usr), and
// helpers to run what it installed.
class InstalledLayout
{
public:
    // Runs `cmake --install` into the root; false with the reason when that fails.
    bool install(QString *error);
    QString root() const { return m_root.path(); }
    // An absolute path of the installed system, inside the root.
    QString path(const QString &absolute) const { return m_root.path() + absolute; }
    // A command word of a unit file: inside the root when installed there, else as written
    // (the programs of other packages).
    QString resolve(const QString &word) const;

private:
    QTemporaryDir m_root;
};

// The keys of a systemd unit file as written (the last one wins; Environment= lines add up).
class UnitFile
{
public:
    bool read(const QString &file);
    QString value(const QString &key) const;
    QStringList words(const QString &key) const { return value(key).split(QLatin1Char(' '), Qt::SkipEmptyParts); }
    QStringList environment() const { return m_environment; }

private:
    QList<QPair<QString, QString>> m_keys;
    QStringList m_environment;
};

// Runs a program to its end (at most `timeoutMs`); the exit code, or -1 when it did not end
// normally. Its output is merged into `output`.
int runToEnd(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs,
             QByteArray *output = nullptr);

// Every kiosk log file of a program folder, decoded, oldest first.
QString kioskLog(const QString &folder);
