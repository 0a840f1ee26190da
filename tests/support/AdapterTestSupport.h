#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A program folder for the card-network adapter tests: the scripted client stand-ins are
// installed under the clients' names, and what they recorded is read back.
class StandinProgramFolder : public TestProgramFolder
{
public:
    // Copies the built stand-in library to <base>.so.
    void install(const char *base, const char *builtLibrary) const
    {
        write(QString::fromLatin1(base) + QStringLiteral(".so"), readFile(QString::fromLocal8Bit(builtLibrary)));
    }

    // One script line per call: result, delay in ms, answer bytes.
    struct Line
    {
        int result = 1;
        QByteArray answer;
        int delayMs = 0;
    };

    // The request bytes of the stand-in's call `n`.
    QByteArray request(const char *base, int n) const
    {
        return read(QString::fromLatin1(base) + QStringLiteral(".request.%1").arg(n));
    }
    bool hasRequest(const char *base, int n) const
    {
        return QFile::exists(file(QString::fromLatin1(base) + QStringLiteral(".request.%1").arg(n)));
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
