// scripts/demo-store run as on a machine where no locale is set (an empty environment but
// PATH): the database it makes holds the sample menu's text whole, and a database that lost
// its Korean text on the way in is refused.
#include "core/store/Database.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kScript = kioskSourceDir() + QStringLiteral("/scripts/demo-store");
const QString kMenu = kioskSourceDir() + QStringLiteral("/kiosk/store/demo-menu.sql");
const QStringList kBareDirs = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                               QStringLiteral("/bin")};

// "a, 'b, c', NULL" -> {"a", "'b, c'", "NULL"}: commas inside quotes do not split.
QStringList splitValues(const QString &list)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : list) {
        if (c == QLatin1Char('\''))
            quoted = !quoted; // a doubled quote flips twice
        if (c == QLatin1Char(',') && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

// The quoted values the menu file gives, by "TABLE.COLUMN", in file order; only columns that
// every INSERT into their table gives as a quoted text, so the database holds no other rows
// or defaults in them. `statements` counts the INSERTs read, `inserts` those in the file.
QMap<QString, QStringList> menuTexts(int *statements, int *inserts)
{
    QFile f(kMenu);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString sql = QString::fromUtf8(f.readAll());
    *inserts = int(sql.count(QStringLiteral("INSERT INTO")));
    static const QRegularExpression line(QStringLiteral(R"(^INSERT INTO (\w+) \(([^)]*)\) VALUES \((.*)\);\s*$)"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QStringList> texts;
    QMap<QString, int> rows, quotedRows;
    *statements = 0;
    for (auto it = line.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++*statements;
        const QString table = m.captured(1);
        const QStringList columns = m.captured(2).split(QLatin1Char(','));
        const QStringList values = splitValues(m.captured(3));
        ++rows[table];
        for (int i = 0; i < columns.size() && i < values.size(); ++i) {
            const QString &v = values[i];
            if (v.size() < 2 || !v.startsWith(QLatin1Char('\'')) || !v.endsWith(QLatin1Char('\'')))
                continue;
            const QString key = table + QLatin1Char('.') + columns[i].trimmed();
            texts[key] << v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            ++quotedRows[key];
        }
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (quotedRows[it.key()] != rows[it.key().section(QLatin1Char('.'), 0, 0)])
            it = texts.erase(it);
        else
            ++it;
    }
    return texts;
}

// Runs the script with nothing in its environment but PATH (`firstDir` before the usual ones).
QProcess::ExitStatus makeStore(const QString &store, QProcess &p, const QString &firstDir = {})
{
    QStringList dirs = kBareDirs;
    if (!firstDir.isEmpty())
        dirs.prepend(firstDir);
    QProcessEnvironment env; // empty: no LANG, no LC_*
    env.insert(QStringLiteral("PATH"), dirs.join(QLatin1Char(':')));
    p.setProcessEnvironment(env);
    p.start(kScript, {store});
    if (!p.waitForFinished(300000))
        p.kill();
    return p.exitStatus();
}

TEST(DemoStore, MadeWithoutALocaleItHoldsEveryTextOfTheMenuFile)
{
    int statements = 0, inserts = 0;
    const QMap<QString, QStringList> want = menuTexts(&statements, &inserts);
    ASSERT_GT(statements, 0);
    ASSERT_EQ(statements, inserts) << "an INSERT of the menu file is not in the one-line form read here";
    ASSERT_FALSE(want.value(QStringLiteral("HSTOCK.STOCKNAME")).isEmpty());
    ASSERT_FALSE(want.value(QStringLiteral("HMENUGUBUN.GUBUNNM")).isEmpty());

    QTemporaryDir store;
    QProcess p;
    ASSERT_EQ(makeStore(store.path(), p), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString name = QStringLiteral("demo-store-test");
    {
        QSqlDatabase db = StoreDatabase::addConnection(name, store.filePath(QStringLiteral("database/POS")),
                                                       QStringLiteral("masterkey"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (auto it = want.cbegin(); it != want.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QSqlQuery q(db);
            ASSERT_TRUE(
                q.exec(QStringLiteral("SELECT %1 FROM %2")
                           .arg(it.key().section(QLatin1Char('.'), 1), it.key().section(QLatin1Char('.'), 0, 0))))
                << q.lastError().text().toStdString();
            QStringList have;
            while (q.next())
                have << q.value(0).toString();
            QStringList expected = it.value();
            expected.sort();
            have.sort();
            EXPECT_EQ(have.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// isql that drops every byte above 127 of what it reads: what it did under the C locale.
TEST(DemoStore, ADatabaseThatLostItsKoreanTextIsRefusedAndNotLeftBehind)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"), kBareDirs);
    ASSERT_FALSE(isql.isEmpty());
    QTemporaryDir bin;
    QFile wrapper(bin.filePath(QStringLiteral("isql-fb")));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("#!/bin/sh\nLC_ALL=C tr -d '\\200-\\377' | exec '" + isql.toUtf8() + "' \"$@\"\n");
    wrapper.close();
    wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QTemporaryDir store;
    QProcess p;
    ASSERT_EQ(makeStore(store.path(), p, bin.path()), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("does not hold the sample menu"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("< item "))) << err.toStdString(); // the names it misses
    EXPECT_EQ(QDir(store.filePath(QStringLiteral("database"))).entryList(QDir::Files), QStringList());
}

} // namespace
