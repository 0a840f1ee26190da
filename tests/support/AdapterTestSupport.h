#pragma once

#include "core/runtime/Cp949.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A program folder for the card-network adapter tests: the scripted client stand-ins are
// installed under the clients' names, and what they recorded is read back.
class StandinProgramFolder : public TestProgramFolder
{
public:
    // Copies the built stand-in library (its file name in the build's bin folder) to <base>.so.
    void install(const char *base, const char *builtLibrary) const
    {
        write(QString::fromLatin1(base) + QStringLiteral(".so"), readFile(builtFile(builtLibrary)));
    }

    // One script line per call: result, delay in ms, answer bytes.
    struct Line
    {
        int result = 1;
        QByteArray answer;
        int delayMs = 0;
    };
    static constexpr int kHeld = -1; // a delay: the call answers once release() lets it

    // Lets the held call `n` of the stand-in under `base` answer.
    void release(const char *base, int n) const
    {
        write(QString::fromLatin1(base) + QStringLiteral(".go.%1").arg(n), QByteArray());
    }

    // The script of the stand-in under `base`, one line per call: result, delay in ms, answer bytes
    // with line breaks, NULs and backslashes escaped.
    void script(const char *base, const QList<Line> &lines) const
    {
        QByteArray text;
        for (const Line &l : lines)
            text += QByteArray::number(l.result) + '|' + QByteArray::number(l.delayMs) + '|' + escape(l.answer) + '\n';
        write(QString::fromLatin1(base) + QStringLiteral(".script"), text);
    }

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

private:
    static QByteArray escape(const QByteArray &a)
    {
        QByteArray out;
        for (char c : a) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n' || c == '\r' || c == 0)
                out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
        return out;
    }
};

// Writes `value` (CP949) into `answer` at the 1-based position `pos`, growing it with blanks.
inline void put(QByteArray &answer, int pos, const QString &value)
{
    const QByteArray b = cp949::encode(value);
    if (answer.size() < pos - 1 + b.size())
        answer.append(QByteArray(pos - 1 + b.size() - answer.size(), ' '));
    answer.replace(pos - 1, b.size(), b);
}

// CP949 items joined by FS.
inline QByteArray fsJoin(const QStringList &items)
{
    QByteArray out;
    for (int i = 0; i < items.size(); ++i) {
        if (i)
            out += '\x1c';
        out += cp949::encode(items[i]);
    }
    return out;
}

// A Tavrin daemon answer: STX, length, a 62-byte header, then the FS-separated items and ETX.
inline QByteArray tavrinFrame(const QStringList &items)
{
    const QByteArray body = QByteArray(62, 'H') + '\x1c' + fsJoin(items) + '\x03';
    return '\x02' + QByteArray::number(body.size()).rightJustified(4, '0') + body;
}

// KSNET: length digits, STX, the fields at their positions.
inline QByteArray ksnetAnswer(const QString &code, const QString &message1 = QStringLiteral("정상승인"))
{
    QByteArray a = "0451\x02";
    put(a, 6, QStringLiteral("IC"));
    put(a, 10, QStringLiteral("0210"));
    put(a, 15, QStringLiteral("DPT0TEST01"));
    put(a, 42, code);
    put(a, 50, QStringLiteral("240305142530"));
    put(a, 63, message1);
    put(a, 79, QStringLiteral("감사합니다"));
    put(a, 95, QStringLiteral("30012345"));
    put(a, 142, QStringLiteral("01"));
    put(a, 144, QStringLiteral("KB국민체크"));
    put(a, 160, QStringLiteral("02"));
    put(a, 162, QStringLiteral("신한카드"));
    put(a, 337, QStringLiteral("9411123456781234"));
    put(a, 456, QStringLiteral(" "));
    return a;
}
