/*
 * Creates a new database file by calling the client library directly. client() loads the library
 * once and resolves its entry points. createFromScript runs CREATE DATABASE through
 * execute-immediate, which also attaches the new file, then runs the statements from
 * splitStatements in transactions grouped by kind. On any error it drops the database and removes
 * the file. Errors come back as text that statusText builds from the status vector, and
 * createFromSchema only reads a file as UTF-8 and passes it on.
 */
#include "core/store/DatabaseCreate.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <dlfcn.h>

namespace {

// The few entry points of the Firebird client we need (ibase.h is not installed).
using ISC_STATUS = intptr_t;
using FbHandle = unsigned int; // FB_API_HANDLE on 64-bit platforms

using ExecImmediateFn = ISC_STATUS (*)(ISC_STATUS *, FbHandle *, FbHandle *, unsigned short, const char *,
                                       unsigned short, const void *);
using StartTransactionFn = ISC_STATUS (*)(ISC_STATUS *, FbHandle *, short, ...);
using EndTransactionFn = ISC_STATUS (*)(ISC_STATUS *, FbHandle *);
using DetachFn = ISC_STATUS (*)(ISC_STATUS *, FbHandle *);
using DropFn = ISC_STATUS (*)(ISC_STATUS *, FbHandle *);
using InterpretFn = long (*)(char *, unsigned int, const ISC_STATUS **);

// Either loaded with every pointer set, or error set with loaded false; both empty means loading
// has not been tried yet.
struct FbClient
{
    bool loaded = false;
    QString error;
    ExecImmediateFn executeImmediate = nullptr;
    StartTransactionFn startTransaction = nullptr;
    EndTransactionFn commit = nullptr;
    EndTransactionFn rollback = nullptr;
    DetachFn detach = nullptr;
    DropFn drop = nullptr;
    InterpretFn interpret = nullptr;
};

// The mutex makes the first load happen once across threads. A failed load is cached through
// error, so later calls return the same text without calling dlopen again. The library is never
// closed, so the pointers stay valid.
const FbClient &client()
{
    static FbClient fb;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (fb.loaded || !fb.error.isEmpty())
        return fb;
    void *lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib)
        lib = dlopen("libfbclient.so", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        fb.error = QStringLiteral("Firebird client library not found");
        return fb;
    }
    fb.executeImmediate = reinterpret_cast<ExecImmediateFn>(dlsym(lib, "isc_dsql_execute_immediate"));
    fb.startTransaction = reinterpret_cast<StartTransactionFn>(dlsym(lib, "isc_start_transaction"));
    fb.commit = reinterpret_cast<EndTransactionFn>(dlsym(lib, "isc_commit_transaction"));
    fb.rollback = reinterpret_cast<EndTransactionFn>(dlsym(lib, "isc_rollback_transaction"));
    fb.detach = reinterpret_cast<DetachFn>(dlsym(lib, "isc_detach_database"));
    fb.drop = reinterpret_cast<DropFn>(dlsym(lib, "isc_drop_database"));
    fb.interpret = reinterpret_cast<InterpretFn>(dlsym(lib, "fb_interpret"));
    if (!fb.executeImmediate || !fb.startTransaction || !fb.commit || !fb.rollback || !fb.detach || !fb.drop
        || !fb.interpret) {
        fb.error = QStringLiteral("Firebird client library lacks an entry point");
        return fb;
    }
    fb.loaded = true;
    return fb;
}

bool failed(const ISC_STATUS *status)
{
    // A status vector reports an error when its first cell is 1 and its second holds a non-zero
    // code; a zeroed vector counts as success.
    return status[0] == 1 && status[1] != 0;
}

QString statusText(const FbClient &fb, const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    // fb_interpret writes one message per call and advances vector past it, returning 0 once the
    // vector is used up, so the loop joins every message with spaces.
    while (fb.interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromLocal8Bit(buffer);
    }
    return text.isEmpty() ? QStringLiteral("Firebird error") : text;
}

bool isDefinition(const QString &statement)
{
    // Only the first word decides, after simplified() folds leading spaces and line breaks, so "\n
    // create table" counts as a definition.
    const QString head = statement.simplified().section(QLatin1Char(' '), 0, 0).toUpper();
    return head == QLatin1String("CREATE") || head == QLatin1String("ALTER") || head == QLatin1String("DROP")
           || head == QLatin1String("RECREATE") || head == QLatin1String("DECLARE") || head == QLatin1String("COMMENT");
}

QString quoted(const QString &text)
{
    QString out = text;
    // Single quotes are doubled so a path or password fits whole inside an SQL string literal:
    // it's becomes 'it''s'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

namespace DatabaseCreate {

// Walks the script once, copying characters into current. Quoted text is copied whole so a ';'
// inside it does not split, and a block comment becomes a space and a line comment a line break,
// so the words around them stay apart. For "INSERT INTO T VALUES ('a;b'); COMMIT;" the result is
// only the INSERT, since COMMIT and the trailing empty piece are dropped.
QStringList splitStatements(const QString &script)
{
    QStringList out;
    QString current;
    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            current += c;
            for (++i; i < n; ++i) {
                current += script.at(i);
                if (script.at(i) == c) {
                    // Two quotes in a row inside a literal are an escaped quote rather than its
                    // end, so both are copied and the scan goes on.
                    if (i + 1 < n && script.at(i + 1) == c) { // doubled quote
                        current += script.at(++i);
                        continue;
                    }
                    break;
                }
            }
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            // i lands on the comment's closing '/', and the loop's ++i steps past it; an unclosed
            // comment swallows the rest of the script.
            i = end < 0 ? n : end + 1;
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const int end = script.indexOf(QLatin1Char('\n'), i);
            // i lands on the newline itself, which the loop's ++i then skips, so the line break is
            // added by hand.
            i = end < 0 ? n : end;
            current += QLatin1Char('\n');
        } else if (c == QLatin1Char(';')) {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    out << current.trimmed();
    QStringList statements;
    for (const QString &s : out) {
        if (s.isEmpty())
            continue;
        const QString head = s.simplified().section(QLatin1Char(' '), 0, 0).toUpper();
        // createFromScript commits on its own, so COMMIT statements from the script are not run.
        if (head == QLatin1String("COMMIT") || head == QLatin1String("SET"))
            continue;
        statements << s;
    }
    return statements;
}

QString createFromScript(const QString &databaseFile, const QString &script, const QString &user,
                         const QString &password)
{
    const FbClient &fb = client();
    if (!fb.loaded)
        return fb.error;
    // An existing file is refused before anything is created, so the clean-up below only ever
    // removes a file this call made.
    if (QFile::exists(databaseFile))
        return QStringLiteral("database file exists already: ") + databaseFile;

    ISC_STATUS status[20] = {};
    FbHandle db = 0;
    FbHandle tr = 0;
    const QByteArray create = (QStringLiteral("CREATE DATABASE ") + quoted(databaseFile) + QStringLiteral(" USER ")
                               + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password)
                               + QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"))
                                  .toUtf8();
    // With both handles 0, execute-immediate of CREATE DATABASE creates and attaches the file and
    // fills db; the 3 is the SQL dialect, passed with every statement.
    fb.executeImmediate(status, &db, &tr, 0, create.constData(), 3, nullptr);
    if (failed(status))
        return statusText(fb, status);

    // Consecutive definitions run in one transaction and consecutive data statements in
    // another: a commit per statement costs a disk flush each.
    QString error;
    const QStringList statements = splitStatements(script);
    int i = 0;
    // Each pass starts one transaction and runs the statements that follow while they stay of one
    // kind: definitions, then data, then definitions again give three transactions.
    while (error.isEmpty() && i < statements.size()) {
        const bool ddl = isDefinition(statements.at(i));
        tr = 0;
        fb.startTransaction(status, &tr, 1, &db, 0, nullptr);
        if (failed(status)) {
            error = statusText(fb, status);
            break;
        }
        for (; i < statements.size() && isDefinition(statements.at(i)) == ddl; ++i) {
            const QByteArray sql = statements.at(i).toUtf8();
            // The length reaches the call as an unsigned short, so a longer statement is refused
            // here rather than passed on cut short.
            if (sql.size() > 65535) {
                error = QStringLiteral("statement too long");
            } else {
                fb.executeImmediate(status, &db, &tr, static_cast<unsigned short>(sql.size()), sql.constData(), 3,
                                    nullptr);
                if (failed(status))
                    error = statusText(fb, status) + QStringLiteral(" [") + statements.at(i).simplified().left(80)
                            + QLatin1Char(']');
            }
            if (!error.isEmpty())
                break;
        }
        if (!error.isEmpty()) {
            // A separate status vector keeps the rollback's own outcome apart; only the first
            // error recorded is returned.
            ISC_STATUS ignore[20] = {};
            fb.rollback(ignore, &tr);
            break;
        }
        fb.commit(status, &tr);
        if (failed(status))
            error = statusText(fb, status);
    }
    if (!error.isEmpty()) {
        ISC_STATUS ignore[20] = {};
        // The check on db relies on a successful drop clearing the handle, so detach runs only
        // when the drop left it set. QFile::remove covers a file the drop did not remove.
        fb.drop(ignore, &db); // removes the file
        if (db != 0)
            fb.detach(ignore, &db);
        QFile::remove(databaseFile);
        return error;
    }
    // On success the file is left detached, ready to be opened through the Qt driver; a failed
    // detach returns its error text even though the file exists.
    fb.detach(status, &db);
    return failed(status) ? statusText(fb, status) : QString();
}

QString createFromSchema(const QString &databaseFile, const QString &schemaFile, const QString &user,
                         const QString &password)
{
    // The schema is read whole and decoded as UTF-8; an unreadable file fails before anything is
    // created.
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("schema file not readable: ") + schemaFile;
    return createFromScript(databaseFile, QString::fromUtf8(file.readAll()), user, password);
}

} // namespace DatabaseCreate
