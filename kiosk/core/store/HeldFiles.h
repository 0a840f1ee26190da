#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the kiosk must not lose while its store cannot take it (a cash row the machine paid, an
// approval the network made): each is a file of its own in one folder, written and flushed to
// disk with its folder entry before anything else happens, and removed once the store has it.
// The folder is read in the order the files were held.
class HeldFiles
{
public:
    struct File
    {
        QString path;
        QByteArray content;
    };

    // `folder` the files' own; `suffix` their ending (".row"); `what` names them in the log.
    HeldFiles(QString folder, QString suffix, QString what);

    // Durable on return: true with the file's path, false (logged) when it could not be made so.
    // `stamp` orders the file among the others (the time it is for, sortable).
    bool hold(const QByteArray &content, const QString &stamp, QString *path) const;
    // The same for a file the caller names (`path`, in the folder, with its ending), written
    // again in place of its older content: durable on return, or false (logged) as it was.
    bool put(const QString &path, const QByteArray &content) const;
    // Its content is in the store: the file goes, and its name with it.
    void release(const QString &path) const;
    // Every held file, oldest first; one that cannot be read is logged and left where it is.
    QList<File> pending() const;

private:
    QString m_folder, m_suffix, m_what;
};
