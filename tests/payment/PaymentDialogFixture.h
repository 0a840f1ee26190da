#pragma once

#include "adapters/TavrinAdapter.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "support/AdapterTestSupport.h"
#include "NiceAnswers.h"
#include "support/TestDatabase.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"
#include "core/widgets/ScreenWidgets.h"

#include <QLabel>
#include <QPushButton>

#include <QDialog>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// The card networks' client stand-ins in a temporary program folder, a store with the kiosk's
// open order (POS 1, table 1) and the settings of one terminal.
class PaymentStandins : public StandinProgramFolder
{
public:
    PaymentStandins()
    {
        install("libtavrinlink", TAVRIN_STANDIN);
        install("NICEVCAT/libNVCAT", NICE_STANDIN);
        install("libksnetcomm", KSNET_STANDIN);
        install("WIN4POS/libWin4POSDll", FIRSTDATA_STANDIN);
        install("libKisPosAgent", KIS_STANDIN);
        install("libSmtSndRcvVCAT", SMARTRO_STANDIN);
        install("KOVAN/libVPOS_Client", KOVAN_STANDIN);
        install("libDaouVP", DAOU_STANDIN);
        install("libJTPosSeqDmDll", JTNET_STANDIN);
    }
    static const char *baseFor(int VANGB)
    {
        switch (VANGB) {
        case 1: return "libksnetcomm";
        case 2: return "WIN4POS/libWin4POSDll";
        case 3: return "NICEVCAT/libNVCAT";
        case 6: return "libKisPosAgent";
        case 4: return "libJTPosSeqDmDll";
        case 9: return "libDaouVP";
        case 11: return "libSmtSndRcvVCAT";
        case 12: return "KOVAN/libVPOS_Client";
        default: return "libtavrinlink";
        }
    }
    // FIRST DATA and KIS read one script of "name=value" lines for the whole run; Smartro's
    // lines are "<result>|<events>".
    void scriptFor(int VANGB, const QList<Line> &lines) const
    {
        if (VANGB == 2 || VANGB == 6) {
            write(QString::fromLatin1(baseFor(VANGB)) + QStringLiteral(".script"), lines.value(0).answer);
            return;
        }
        if (VANGB == 11) {
            QByteArray text;
            for (const Line &l : lines)
                text += QByteArray::number(l.result) + '|' + l.answer + '\n';
            write(QString::fromLatin1(baseFor(VANGB)) + QStringLiteral(".script"), text);
            return;
        }
        script(baseFor(VANGB), lines);
    }
    // What the client was given: FIRST DATA, KIS and Smartro note their calls, the others
    // their requests (all of a run, one after another).
    QByteArray requests(int VANGB) const
    {
        if (VANGB == 2 || VANGB == 6 || VANGB == 11)
            return read(QString::fromLatin1(baseFor(VANGB)) + QStringLiteral(".calls"));
        QByteArray all;
        for (int n = 1; hasRequest(baseFor(VANGB), n); ++n)
            all += request(baseFor(VANGB), n) + '\n';
        return all;
    }
    QByteArray runs(const char *base) const { return read(QString::fromLatin1(base) + QStringLiteral(".run")); }
    // Every stand-in's record of its calls gone: the next call is each one's first again (and
    // reads the first line of its script).
    void forgetCalls() const
    {
        QDirIterator it(path(),
                        {QStringLiteral("*.request.*"), QStringLiteral("*.answer.*"), QStringLiteral("*.calls")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::remove(it.next());
    }
};

// Tavrin: STX, length, header, FS-separated items, ETX; `amount` what it approved.
inline QByteArray tavrinApproval(const QString &acceptNo, const QString &code = QStringLiteral("0000"),
                                 const QString &amount = QStringLiteral("000012000"))
{
    QStringList items(33);
    items[0] = code;
    items[1] = QStringLiteral("정상승인");
    items[2] = QStringLiteral("감사합니다");
    items[5] = QStringLiteral("9411123456781234");
    items[6] = QStringLiteral("0107");
    items[7] = QStringLiteral("KB국민카드");
    items[8] = QStringLiteral("0207");
    items[9] = QStringLiteral("ABC신한카드법인");
    items[11] = QStringLiteral("240305142530");
    items[13] = QStringLiteral("00");
    items[14] = amount;
    items[20] = acceptNo;
    return tavrinFrame(items);
}

// DAOU: a cash-receipt answer, fields at their positions.
inline QByteArray daouCashApproval(const QString &approvalNo)
{
    QByteArray a;
    put(a, 1, QStringLiteral("2000"));
    put(a, 11, QStringLiteral("DPT0TEST"));
    put(a, 23, QStringLiteral("0000"));
    put(a, 43, QStringLiteral("20240305142530"));
    put(a, 69, approvalNo);
    put(a, 81, QStringLiteral("01012345678"));
    put(a, 188, QStringLiteral("현금영수증 승인"));
    return a;
}

// DAOU: a card answer, fields at their positions.
inline QByteArray daouCardApproval(const QString &approvalNo)
{
    QByteArray a;
    put(a, 1, QStringLiteral("1000"));
    put(a, 5, QStringLiteral("0210"));
    put(a, 11, QStringLiteral("DPT0TEST"));
    put(a, 23, QStringLiteral("0000"));
    put(a, 43, QStringLiteral("20240305142530"));
    put(a, 69, approvalNo);
    put(a, 81, QStringLiteral("026"));
    put(a, 84, QStringLiteral("비씨카드"));
    put(a, 101, QStringLiteral("027"));
    put(a, 104, QStringLiteral("우리비씨카드체크"));
    put(a, 136, QStringLiteral("9411123456781234"));
    put(a, 171, QStringLiteral("정상승인"));
    return a;
}

// JTNet: four bytes the adapter drops, then the card answer's fields at their positions; the
// approval number and date lead the message.
inline QByteArray jtnetCardApproval(const QString &approvalNo = {})
{
    QByteArray a;
    put(a, 1, QStringLiteral("1010"));
    put(a, 5, QStringLiteral("DPT0TEST01"));
    put(a, 79, QStringLiteral("240305142530"));
    put(a, 97, QStringLiteral("0000"));
    put(a, 101, approvalNo.isEmpty() ? QStringLiteral("정상승인") : approvalNo + QStringLiteral("240305142530"));
    put(a, 137, QStringLiteral("998877665"));
    put(a, 152, QStringLiteral("0300"));
    put(a, 156, QStringLiteral("NH농협카드"));
    put(a, 527, QStringLiteral("9411123456781234"));
    return "  0714" + a + "  \r\n";
}

// JTNet: a cash-receipt answer; the approval number and date lead the message.
inline QByteArray jtnetCashApproval(const QString &approvalNo)
{
    QByteArray a;
    put(a, 1, QStringLiteral("5010"));
    put(a, 5, QStringLiteral("DPT0TEST01"));
    put(a, 79, QStringLiteral("240305142530"));
    put(a, 97, QStringLiteral("0000"));
    put(a, 101, QStringLiteral("  ") + approvalNo + QStringLiteral("240305142530"));
    put(a, 452, QStringLiteral("01012345678"));
    put(a, 472, QStringLiteral("현금영수증 승인"));
    return "0499" + a;
}

// FIRST DATA's library outputs of an approval; `extra` lines go first and win.
inline QByteArray firstDataApproval(const QByteArray &extra = {})
{
    return extra
           + cp949::encode(QStringLiteral("Output:응답코드=0|0000\n"
                                          "Output:승인번호=0|40012345\n"
                                          "Output:승인일자=0|240305\n"
                                          "Output:응답메세지1=0|정상승인\n"
                                          "Output:발급사명=0|신한카드주식회사\n"
                                          "Output:매입사명=0|신한\n"
                                          "Output:할부=0|00\n"
                                          "Output:카드번호=0|9411-12**-****-1234\n"));
}

// KOVAN: the 18 answer fields separated by FS; `amount` the answer's TAMT (what it approved).
inline QByteArray kovanApproval(const QString &authNo, const QString &issueCard = {},
                                const QString &halbu = QStringLiteral("01"),
                                const QString &amount = QStringLiteral("000005000"))
{
    return fsJoin({QStringLiteral("0210"), QStringLiteral("0000"), QStringLiteral("01012345678"), halbu, amount,
                   QStringLiteral("240305"), QStringLiteral("142540"), authNo, QStringLiteral("112233445"),
                   QStringLiteral("000123"), issueCard, QString(), QString(), QStringLiteral("정상승인"),
                   QStringLiteral("감사합니다"), QString(), QString(), QString()});
}

// Smartro: the events of an answered send, the completion carrying the 26 answer fields;
// `amount` what it approved, `code` the answer's code (another than "00": not approved).
inline QByteArray smartroApproval(const QString &service, const QString &tradeNo,
                                  const QString &amount = QStringLiteral("12000"),
                                  const QString &code = QStringLiteral("00"))
{
    QStringList f(26);
    f[0] = service;
    f[1] = QStringLiteral("01");
    f[2] = QStringLiteral("5570-42**-****-9876");
    f[3] = amount;
    f[4] = QStringLiteral("1091");
    f[5] = QStringLiteral("0");
    f[6] = QStringLiteral("00");
    f[7] = tradeNo;
    f[8] = QStringLiteral("20240305");
    f[9] = QStringLiteral("142540");
    f[12] = QStringLiteral("DPT0TEST01");
    f[13] = QStringLiteral("0101비씨카드매입");
    f[14] = QStringLiteral("0102비씨카드");
    f[16] = code;
    f[17] = QStringLiteral("정상승인");
    return "state=1I\x1e"
           "complete@5="
           + f.join(QChar(0x1c)).toUtf8();
}

// KIS agent outputs of an approval.
inline QByteArray kisApproval()
{
    return QStringLiteral("outRtn=0\noutReplyCode=0000\noutAuthNo=50012345\noutIssuerName=현대카드\n"
                          "outIssuerCode=04\noutAccepterName=현대카드매입\noutAccepterCode=0404\n"
                          "outReplyDate=20240305142540\noutCardNo=9490-81**-****-1111\n")
        .toUtf8();
}

class PaymentDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        resetSettings();
        resetLanguage();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        TSettings &s = settings();
        s.TermNO = QStringLiteral("DPT0TEST01");
        s.CurPosNO = QStringLiteral("1");
        ASSERT_TRUE(tavrinClient().load());
    }
    void TearDown() override
    {
        tavrinClient().unload();
        VanClientShutDown(2);
        resetSettings();
    }

    // A sale of `amount` won on the kiosk's open order.
    template <typename Dialog> void saleFields(Dialog &d, qint64 amount)
    {
        rec.ACCEPT_AMT = int(amount);
        rec.VAT = int(amount / 11);
        rec.NET = int(amount - amount / 11);
        d.iPAY_AMT = amount;
        d.Order = {QStringLiteral("1"), 1};
    }
    // Shows the dialog and waits until it closes; its result, or -1 when it stayed open.
    static int runToEnd(QDialog &d)
    {
        QSignalSpy finished(&d, &QDialog::finished);
        d.show();
        if (!waitUntil([&] { return !finished.isEmpty(); }))
            return -1;
        return finished.first().first().toInt();
    }
    // Shows the dialog and waits until it closes or its call to the network is over; its
    // result, or -1 when it stayed open.
    template <typename Dialog> static int runUntilSettled(Dialog &d)
    {
        QSignalSpy finished(&d, &QDialog::finished);
        d.show();
        waitUntil([&] { return !finished.isEmpty() || (!d.Timer2.isActive() && !d.isApproving()); });
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }

    PaymentStandins folder;
    OrderInProgress order;                           // the order the dialogs of a test are handed
    const CustomerInFront inFront{order.language()}; // its customer is in front, as on the kiosk
    TORDER_REC_AMT &rec = order.record();
    TestDatabase db{QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, 1)")};
};
