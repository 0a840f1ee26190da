#pragma once

#include <QByteArray>
#include <QString>

#include "support/WaitUntil.h"

// A pseudo-terminal pair in raw mode: the kiosk opens slavePath() as its serial port, the
// test plays the device on the master side.
class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; } // for a test that watches it from its own thread

    void write(const QByteArray &bytes);
    // Collects what the kiosk wrote until n bytes arrived or the time is up (events run).
    QByteArray read(int n, int msecs = int(kWaitLimit.count()));
    QByteArray readAvailable(int msecs = 50); // whatever comes within msecs
    // What the kiosk wrote when `due` bytes are owed: waits for that many (however slow the
    // machine), then takes what else comes within thenMs. More than `due` shows an extra
    // write; fewer, a missing one.
    QByteArray readDue(qsizetype due, int thenMs = 50);
    // The device is unplugged: both ends on the device's side close, the kiosk's port stays open.
    void vanish();

private:
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the slave side alive between the kiosk's opens
    QString m_slavePath;
};
