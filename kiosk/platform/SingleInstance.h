#pragma once

#include <QString>

// One running kiosk per user: a lock file held with flock() for the life of the process.
// The kernel drops the lock when the process dies, so a crash never blocks the next start.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("Briola_K"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock; false when another holds it or the
    // lock file cannot be opened (both mean: do not start).
    bool acquire();
    QString lockPath() const { return m_path; }

    // Runtime folder: KIOSK_RUNTIME_DIR, else XDG_RUNTIME_DIR, else /tmp.
    static QString runtimeFolder();

private:
    QString m_path;
    int m_fd = -1;
};
