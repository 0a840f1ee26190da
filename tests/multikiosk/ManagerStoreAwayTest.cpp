// A manager screen on a store server that stops: it says in words what it could not read or
// save, writes nothing half, and works again once the server is back.
#include "manager/ManagerFixture.h"
#include "support/Finger.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/text/Message.h"
#include "manager/menu/TfmMNG_05.h"
#include "manager/sales/TfmMNG03.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

struct SoldOutOnAStoppedServer
    : ::testing::Test
    , ManagerFixture
{
    void SetUp() override
    {
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
        ASSERT_TRUE(store.ok()) << store.error().toStdString();
        for (const char *code : {"A01", "A02"})
            ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT, QTY, NOWMAEIP) "
                                                  "VALUES (?, 'Item', 4500, 0, 5)"),
                                   {QString::fromLatin1(code)}));
        TestDatabase::closeConnection(store.connectionName());
        QString error; // the test moves the reconnect itself
        ASSERT_TRUE(openStoreOnServer(dm, fb, store.path(), kFarMs, &error)) << error.toStdString();
        setMessageListener([this](const QString &text) { told << text; });
    }
    void TearDown() override
    {
        setMessageListener({});
        screen.reset();
    }
    void open()
    {
        screen = std::make_unique<TfmMNG_05>(nullptr, dm.DB);
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
        screen->Timer2Timer();
    }
    QStringList stored()
    {
        QStringList rows;
        QSqlQuery q(dm.DB);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT STOCKCODE, QTY, NOWMAEIP FROM HSTOCK ORDER BY STOCKCODE")));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
    // Both rows edited: the first mark and day stock, the second day stock.
    void edit()
    {
        screen->rows[0]->lQTYClick();
        screen->rows[0]->Edit1->setText(QStringLiteral("50"));
        screen->rows[1]->Edit1->setText(QStringLiteral("7"));
    }

    static constexpr int kFarMs = 10 * 60 * 1000;
    FirebirdServer fb;
    TDM dm;
    std::unique_ptr<TfmMNG_05> screen;
    QStringList told;
};

TEST_F(SoldOutOnAStoppedServer, SaysWhatItCouldNotSaveOrReadAndSavesWholeOnceTheServerIsBack)
{
    open();
    ASSERT_EQ(screen->rows.size(), 2);
    const QStringList before = stored();
    edit();
    fb.stop();
    ASSERT_TRUE(fingerTouch(screen->BitBtn1));
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(u("품절·재고 설정 저장에 실패했습니다. 바뀐 것은 없습니다.")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u("매장 서버가 응답하지 않습니다."))) << told[0].toStdString();
    EXPECT_FALSE(dm.storeAnswers());

    // Opened again while the server is away: the list it could not read is named.
    told.clear();
    open();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(u("품절 설정 목록 읽기에 실패했습니다."))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u("매장 서버가 응답하지 않습니다."))) << told[0].toStdString();

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm.tDBTimer();
    ASSERT_TRUE(dm.storeAnswers());
    EXPECT_EQ(stored(), before); // nothing of the failed save is there

    told.clear();
    open();
    ASSERT_EQ(screen->rows.size(), 2);
    edit();
    ASSERT_TRUE(fingerTouch(screen->BitBtn1));
    EXPECT_EQ(stored(), (QStringList{"A01|1|50", "A02|0|7"}));
    EXPECT_FALSE(told.join('|').contains(u("실패"))) << told.join('|').toStdString();
}

// The sales list searched while the server is away names the list it could not read; once the
// server is back the same touch reads it without a word.
TEST_F(SoldOutOnAStoppedServer, TheSalesListSaysWhatItCouldNotRead)
{
    TfmMNG03 list(nullptr, dm.DB);
    list.show();
    ASSERT_TRUE(waitExposed(&list));
    told.clear();
    fb.stop();
    ASSERT_TRUE(fingerTouch(list.BitBtn1));
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(u("매출 목록 읽기에 실패했습니다."))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(u("매장 서버가 응답하지 않습니다."))) << told[0].toStdString();

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm.tDBTimer();
    ASSERT_TRUE(dm.storeAnswers());
    told.clear();
    ASSERT_TRUE(fingerTouch(list.BitBtn1));
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
}

} // namespace
