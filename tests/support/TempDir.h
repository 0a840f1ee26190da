#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary program folder for one test: sets the program folder to it and restores
// the previous one (and the real clock) when it goes away.
class TestProgramFolder
{
public:
    explicit TestProgramFolder(bool withLogFolder = true);
    ~TestProgramFolder();

    QString path() const;                        // ends with '/'
    QString file(const QString &relative) const; // path() + relative
    void write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;
    QString todaysLog() const; // contents of today's log file, decoded

private:
    QTemporaryDir m_dir;
};
