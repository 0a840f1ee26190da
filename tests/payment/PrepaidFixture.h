#pragma once
// Shared by the prepaid dialog tests here and the reader tests in tests/payment/prepaid.

#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include "PrepaidServer.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "payment/LoginCheck.h"
#include "payment/prepaid/TfmPAYMENT_PREPHIS_01.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace prepaid_test {

inline const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 34, 56));

// A field of the reply table, CP949, cut or filled with blanks to its width.
inline QByteArray fixedField(const QString &text, int width)
{
    QByteArray b = cp949::encode(text).left(width);
    return b + QByteArray(width - b.size(), ' ');
}

// A 154-byte reply laid out by the table: 1-4 and 19-70 unread (filled here), 5-18 the
// approval time, 71-100 the company, 101-104 the result code, 105-154 the message.
inline QByteArray replyBytes(const QString &approvedAt, const QString &company, const QString &code,
                             const QString &message)
{
    return QByteArray("0150") + fixedField(approvedAt, 14) + QByteArray(52, 'x') + fixedField(company, 30)
           + fixedField(code, 4) + fixedField(message, 50);
}

class PrepaidFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        // The open order the meals pay for: this kiosk's (POS 3) cart.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT) VALUES (3, 1, 19500)")));
        resetSettings();
        Clock::setTestNow(kNow);
        ASSERT_TRUE(server.listen());
        TSettings &s = settings();
        s.PrePhisIP = QStringLiteral("127.0.0.1");
        s.PrePhisPort = server.port();
        s.PrePhisID = QStringLiteral("ST0001");
        s.CurPosNO = QStringLiteral("3");
        businessDay().SALEORIGIN = QStringLiteral("20260313");
        UserID = QStringLiteral("mgr7");
        rec.PAY_AMT = 19500;
        rec.ACCEPT_AMT = 19500;
    }

    void TearDown() override
    {
        dialog.reset();
        UserID.clear();
        resetSettings();
    }

    // Opens the dialog (not modally: the test drives the event loop).
    TfmPAYMENT_PREPHIS_01 &open(int meals = 3)
    {
        dialog = std::make_unique<TfmPAYMENT_PREPHIS_01>(order, nullptr, db.db());
        dialog->iQTY = meals;
        dialog->endShownMs = 0; // the paid end's hold has a test of its own
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        dialog->show();
        return *dialog;
    }

    QString status() const { return dialog->lMsg->text(); }
    bool waitStatus(const QString &text)
    {
        return waitUntil([&] { return status() == text; });
    }
    bool waitLog(const QString &text)
    {
        return waitUntil([&] { return folder.todaysLog().contains(text); });
    }
    bool waitFinished()
    {
        return waitUntil([&] { return finished->count() > 0; });
    }

    QStringList rows() const
    {
        return db.rows(
            QStringLiteral("SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, APPRNO, RTNCD, "
                           "GMZNO, GRDT, GRTM, APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, GPOINT, NPOINT, "
                           "OGPOINT, ONPOINT, VANFEE FROM HPTAPPR ORDER BY REGNO"));
    }

    // ADVSEQ of the open order's header, 0 when none was written.
    int orderAdvSeq() const
    {
        return db.scalar(QStringLiteral("SELECT COALESCE(ADVSEQ, 0) FROM HTABLE_SUB WHERE POSNO = 3 AND TABLENO = 1"))
            .toInt();
    }

    // The row the approval of `cardId` must leave, from the row table.
    static QString expectedRow(int regNo, const QString &cardId, int meals = 3)
    {
        return QStringLiteral(
                   "20260314|%1|||123456|ADV|20260314|123456||00||20260313|123456|08|S|%2|19500||mgr7|%3|0|0|0|0|3")
            .arg(regNo)
            .arg(cardId)
            .arg(meals);
    }

    TestProgramFolder folder;
    TestDatabase db;
    PrepaidServer server;
    OrderInProgress order; // the order the meals pay for
    TORDER_REC_AMT &rec = order.record();
    std::unique_ptr<TfmPAYMENT_PREPHIS_01> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

} // namespace prepaid_test
