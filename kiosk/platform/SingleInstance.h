#pragma once

#include <QString>

// One running kiosk per user: a lock file held with flock() for the life of the process.
// The kernel drops the lock when the process dies, so a crash never blocks the next start.
// The file lies in a folder only this user can write in, so that no other local user can
// make it first and keep the kiosk from starting.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("Briola_K"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock; false when another holds it or no lock file
    // of this user's own can be had (both mean: do not start; refusal() says why).
    bool acquire();
    // Empty when no private folder was found.
    QString lockPath() const { return m_path; }
    // Why acquire() refused, in words for the log and the console; empty after a success.
    QString refusal() const { return m_refusal; }
    // The refusal was another running kiosk of this user.
    bool heldByAnother() const { return m_heldByAnother; }

    // The first of these that is a folder (not a link) of this user's own that no one else may
    // write in (created with mode 0700 where named so): KIOSK_RUNTIME_DIR, XDG_RUNTIME_DIR,
    // /run/user/<uid>, ".<name>-lock" in HOME (when HOME itself is such a folder; created),
    // "<name>-<uid>" in the temporary folder (TMPDIR, else /tmp; created). A variable's folder
    // passed over is logged with the reason. Empty when none is; `why` then names every place
    // tried, HOME included, with the reason for each (the error of the call that failed).
    static QString runtimeFolder(const QString &name, QString *why = nullptr);

private:
    QString m_path;
    QString m_refusal;
    bool m_heldByAnother = false;
    int m_fd = -1;
};
