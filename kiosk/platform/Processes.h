#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Companion programs are found by process name in /proc and asked to end (SIGTERM);
// session commands run as a program with arguments, never through a shell.
namespace Processes {

// Processes of this user whose name (comm, or the file name of argv[0]) is exactly `name`;
// this process is never listed.
QList<qint64> findByName(const QString &name);

// Asks every process named `name` to end and waits up to `timeoutMs` for them to go.
// Returns how many were asked; 0 when none runs.
int askToEnd(const QString &name, int timeoutMs);

// Starts `commandLine` (program and arguments, split as QProcess::splitCommand does) without
// a shell and without waiting for it. False when it is empty or cannot be started.
bool runDetached(const QString &commandLine);

} // namespace Processes
