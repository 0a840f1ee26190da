/*
 * Gives each test its own program folder. The constructor points Paths at a fresh QTemporaryDir,
 * optionally with a log subfolder, and the destructor clears the program folder and the test
 * clock. Files are named relative to path().
 */
#include "support/TempDir.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestProgramFolder::TestProgramFolder(bool withLogFolder)
{
    if (withLogFolder)
        QDir(m_dir.path()).mkpath(QStringLiteral("log"));
    Paths::setProgramFolder(m_dir.path());
}

TestProgramFolder::~TestProgramFolder()
{
    Paths::setProgramFolder(QString());
    Clock::setTestNow(QDateTime());
}

QString TestProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestProgramFolder::file(const QString &relative) const
{
    return path() + relative;
}

void TestProgramFolder::write(const QString &relative, const QByteArray &bytes) const
{
    const QString p = file(relative);
    // Creates missing parent folders, so "a/b.txt" can be written directly. A failed open writes
    // nothing and reports nothing.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TestProgramFolder::read(const QString &relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestProgramFolder::todaysLog() const
{
    // Uses Clock::now(), so a test clock picks that day's file; the bytes are decoded as CP949.
    return cp949::decode(read(QStringLiteral("log/K_ErrLog") + Clock::now().toString(QStringLiteral("yyyyMMdd"))
                              + QStringLiteral(".txt")));
}
