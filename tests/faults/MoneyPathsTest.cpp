// The table of money paths against the kiosk's sources: every source file that moves money is
// named by a path of the table (so the kill sweep and its answer runs reach it), and every file a
// path names still exists and still moves money (so the table does not keep a path that is gone).
#include "MoneyPaths.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kKioskSources = kioskSourceDir() + QStringLiteral("/kiosk/");

// The markers a text holds, by their patterns; comments are left out.
QStringList markersIn(QString text)
{
    text.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral(R"(//[^\n]*)")));
    QStringList found;
    for (const QString &m : moneypaths::kMoneyMarkers)
        if (QRegularExpression(m).match(text).hasMatch())
            found << m;
    return found;
}

QString readSource(const QString &relative)
{
    QFile f(kKioskSources + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSet<QString> namedByTable()
{
    QSet<QString> named;
    for (const moneypaths::Path &p : moneypaths::paths())
        for (const QString &s : p.sources)
            named.insert(s);
    return named;
}

TEST(MoneyPaths, EveryFileThatMovesMoneyIsOnAPath)
{
    const QSet<QString> named = namedByTable();
    QStringList missing;
    int scanned = 0;
    QDirIterator it(kKioskSources, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(kKioskSources.size());
        ++scanned;
        const QStringList markers = markersIn(readSource(relative));
        if (!markers.isEmpty() && !named.contains(relative))
            missing << relative + QStringLiteral(" (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    ASSERT_GT(scanned, 0) << "no sources under " << kKioskSources.toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "files that move money, on no path of tests/faults/MoneyPaths.h:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

TEST(MoneyPaths, EveryFileOfAPathMovesMoney)
{
    QStringList stale;
    for (const QString &s : namedByTable())
        if (markersIn(readSource(s)).isEmpty())
            stale << s;
    stale.sort();
    EXPECT_TRUE(stale.isEmpty()) << "named by a path, yet missing or moving no money:\n  "
                                 << stale.join(QStringLiteral("\n  ")).toStdString();
}

// A marker that no longer finds what it was made for would let a new path slip by unseen.
TEST(MoneyPaths, EachMarkerFindsItsKnownUse)
{
    const struct
    {
        const char *text;
        bool moves;
    } cases[] = {
        {"m_intent = payintent::open(m_db, i);", true},
        {"const qint64 id = payintent::openIn (db, i, error);", true},
        {"cmd.COMM = QStringLiteral(\"$04\");", true},
        {"{QStringLiteral(\"command\"), QStringLiteral(\"$04,1,%1\").arg(won)}", true},
        {"m_dispense = std::make_unique<CashDispense>(link, window, machineType, limitMs, h);", true},
        {"return adapter->SendProtocol(kind) ? 1 : 0;", true},
        {"auto run = reinterpret_cast<NfcASyncRunFn>(m_lib->symbol(\"NfcASyncRun\"));", true},
        {"if (!member.m_saves_io_c(o.POINT_SEQ_NO, o.MEM_NO, x, y))", true},
        {"TfmCASH_03 dialog(this, sound, m_db);", true},
        {"*id = moneyguard::MoneyGuard(db).beginIn(db, r, error).id;", true},
        {"moneyguard::MoneyGuard guard(m_db);\n    const auto t = guard.begin(request);", true},
        {"const qint64 id = moneyguard::MoneyGuard(db).recordForStaff(request, facts);", true},
        {"if (!painter.begin(&printer)) {", false},
        {"moneyguard::MoneyGuard guard(m_db);\n    for (auto it = rows.begin(); it != rows.end(); ++it)", false},
        {"// payintent::open(db, i) is done by the caller", false},
        {"bool NiceAdapter::SendProtocol(int kind)", false},
        {"QString MemberService::m_saves_io(const QString &ggno)", false},
        {"if (reply.contains(QLatin1String(\"$05\")))", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!markersIn(QString::fromUtf8(c.text)).isEmpty(), c.moves) << c.text;
}

// Each path can be driven: a swept touch among its touches, a sale it needs that is a path of
// its own, and an answer turn that exists.
TEST(MoneyPaths, EachPathCanBeDriven)
{
    QSet<QString> names;
    for (const moneypaths::Path &p : moneypaths::paths()) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_FALSE(names.contains(p.name));
        names.insert(p.name);
        EXPECT_FALSE(p.sources.isEmpty());
        EXPECT_TRUE(p.touches.contains(QLatin1Char(':') + p.swept)) << p.swept.toStdString();
        if (p.end.startsWith(QLatin1String("touch ")))
            EXPECT_TRUE(p.touches.endsWith(QLatin1Char(':') + p.end.mid(6))) << p.end.toStdString();
        if (!p.sale.isEmpty())
            EXPECT_NE(moneypaths::find(p.sale), nullptr) << p.sale.toStdString();
        EXPECT_GE(p.answerTurn, 1);
        EXPECT_GT(p.spanMs, 0);
    }
}

} // namespace
