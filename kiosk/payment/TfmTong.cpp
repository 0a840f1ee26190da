#include "payment/TfmTong.h"
#include "payment/PaymentOutcome.h"

#include "sale/MoneyGuard.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/runtime/WaitClock.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/settings/VorlaEnv.h"
#include "payment/LoginCheck.h"
#include "payment/HeldApprovals.h"
#include "sale/OpenOrder.h"
#include "payment/PaymentCommit.h"
#include "payment/card/VanPaymentRun.h"
#include "sale/MoneyGuard.h"
#include "payment/vorla/VorlaLibrary.h"
#include "sale/PaymentIntents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
// Notices in the language on view.
QString saveFailed(const Words &words)
{
    return words.order(DSP_MSG_APPROVAL_SAVE_ERROR, "승인자료 저장중 오류... ");
}

QString cancelStoreFailed(const Words &words)
{
    return words.order(DSP_MSG_CANCEL_SAVE_ERROR, "결제취소내역 저장실패 관리자한테 문의하세요..");
}
constexpr int kRunEnded = 1000;

WaitClock *g_endAnswerClock = nullptr;

// A value of the library's answer as it reaches a record and the log: cut, without control
// characters (empty when the library cannot give it).
QString answerFact(const VorlaLibrary *lib, const char *key)
{
    QString v;
    if (!lib || !lib->value(key, &v))
        return {};
    v.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return v.trimmed().left(40);
}

QList<QPair<QString, QString>> answerFacts(const VorlaLibrary *lib)
{
    return {{QStringLiteral("code"), answerFact(lib, "ResCd").left(20)},
            {QStringLiteral("said"), answerFact(lib, "ResMsg").left(100)},
            {QStringLiteral("approval"), answerFact(lib, "ApprovalNo")},
            {QStringLiteral("trade"), answerFact(lib, "TradeNo")},
            {QStringLiteral("answered"), answerFact(lib, "ApprovalAmount")},
            {QStringLiteral("date"), answerFact(lib, "ApprovalDatetime")},
            // what the approval's cancellation sends, for the row staff's booking writes
            {QStringLiteral("traded"), answerFact(lib, "TradeDatetime")},
            {QStringLiteral("service"), answerFact(lib, "ServiceType")},
            {QStringLiteral("company"), answerFact(lib, "ApprovalCompanyCode")},
            {QStringLiteral("coupon"), answerFact(lib, "CouponAmt")},
            {QStringLiteral("point"), answerFact(lib, "PointAmt")}};
}
} // namespace

void TfmTong::setEndAnswerClock(WaitClock *clock)
{
    g_endAnswerClock = clock;
}

QString tongKtcCertNo()
{
    return settings().KtcCertNo.left(16);
}

TfmTong::TfmTong(OrderInProgress &order, QWidget *owner, QSqlDatabase db)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_db(db.isValid() ? db : storeDb())
    , m_order(order)
    , m_appr(order.record().VorlaAppr)
{
    setObjectName(QStringLiteral("fmTong"));
    setFixedSize(412, 120);
    setStyleSheet(QStringLiteral("QDialog#fmTong{background:white; border:2px solid #555;}"));

    lMsg = new QLabel(QStringLiteral("LOADING"), this);
    lMsg->setObjectName(QStringLiteral("lMsg"));
    lMsg->setGeometry(10, 8, 392, 60);
    lMsg->setAlignment(Qt::AlignCenter);
    lMsg->setWordWrap(true);
    lMsg->setStyleSheet(QStringLiteral("QLabel#lMsg{color:black; font-size:16px;}"));

    SpeedButton1 = new QPushButton(words().word("닫기", "Close"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(146, 74, 120, 38);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton#SpeedButton1{font-size:16px;}"));
    connect(SpeedButton1, &QPushButton::clicked, this, &TfmTong::SpeedButton1Click);

    Timer1.setSingleShot(true);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TfmTong::Timer1Timer);
    Timer1.start();

    if (owner)
        move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
}

TfmTong::~TfmTong()
{
    if (m_context)
        vorlabridge::unregisterReceiver(m_context);
}

void TfmTong::Timer1Timer()
{
    Timer1.stop();
    // Nothing of an earlier approval may reach this one's rows or receipt.
    m_appr.clear();
    if (!CancelGb) {
        TongRequest r;
        r.GetAmount = GetAmount;
        r.cNONET = cNONET;
        tongSaleAmounts(r, iVat, svc, settings().VANGB);
        cTot = r.cTot;
        cVat = r.cVat;
        cSvc = r.cSvc;
        MrTongRun();
        return;
    }
    if (!loadTongSale(m_db, oCardSeq, fTradeNO, &m_appr)) {
        QString unread =
            words().order(DSP_MSG_VORLA_APPROVAL_UNREADABLE, "VORLA 승인정보를 읽어오지 못하여 취소할 수 없습니다.");
        // an approval staff booked by its number alone: the service holds its trade, not the kiosk
        VanRow sale;
        QString error;
        if (loadTongSaleVan(m_db, oCardSeq, QString::number(fPosNo.trimmed().toInt()), &sale, &error))
            unread += QLatin1Char('\n')
                      + words()
                            .word("Vorla 가맹점 관리 화면에서 승인번호 %1을 취소하세요.",
                                  "Cancel approval %1 on the Vorla merchant page.")
                            .arg(sale.PASSNO.trimmed());
        DunmoMsg(unread, 2);
        done(mrCancel);
        return;
    }
    m_saleRow = m_appr;
    // A cancellation is asked of the service once: an earlier one that it made, or whose
    // outcome nobody knows yet, decides instead.
    const moneyguard::Verdict earlier = moneyguard::MoneyGuard(m_db).check(cancelRequest());
    if (earlier.go == moneyguard::Go::Done && earlier.earlier.rowKey > 0) {
        SetErrorLog(QStringLiteral("VORLA 취소 재요청 안함: 이미 취소됨 (취소자료 %1)").arg(earlier.earlier.rowKey));
        RegNo = int(earlier.earlier.rowKey);
        done(mrOK);
        return;
    }
    if (!earlier.proceed()) {
        SetErrorLog(QStringLiteral("VORLA 취소 재요청 안함: 승인번호 %1 %2").arg(m_appr.APPROVAL_NO, earlier.why));
        DunmoMsg(earlier.go == moneyguard::Go::Done ? cancelStoreFailed(words()) : QString::fromUtf8(kCancelPending),
                 2);
        done(mrCancel);
        return;
    }
    MrTongRun();
}

void TfmTong::fail(const QString &words)
{
    // nothing was charged: the dialog says why and stays until closed, no box waits for a touch
    SetErrorLog(QStringLiteral("VORLA: ") + words);
    lMsg->setText(words);
}

void TfmTong::MrTongRun()
{
    if (!QFileInfo::exists(vorlaLibraryPath())) {
        fail(words().order(DSP_MSG_VORLA_MODULE_MISSING, "VORLA 모듈이 없습니다."));
        return;
    }
    QString error;
    m_lib = VorlaLibrary::load(&error);
    if (!m_lib) {
        SetErrorLog(QStringLiteral("VORLA: ") + error);
        fail(words().order(DSP_MSG_MODULE_LOAD_ERROR_RETRY, "모듈 로딩 오류,창을 닫고 다시 시도하세요"));
        return;
    }
    auto init = reinterpret_cast<NfcInitFn>(m_lib->symbol("NfcInit"));
    if (!init) {
        fail(words().order(DSP_MSG_MODULE_INIT_ERROR, "모듈 초기화 오류"));
        return;
    }
    init();
    auto set = reinterpret_cast<SetVorlaDataFn>(m_lib->symbol("SetVorlaData"));
    if (!set) {
        fail(words().order(DSP_MSG_MODULE_AMOUNT_ERROR, "모듈 금액세팅 오류"));
        return;
    }
    m_appr.TOTALAMT = QString::number(qint64(std::trunc(GetAmount)));
    TongRequest r;
    r.CancelGb = CancelGb;
    r.GetAmount = GetAmount;
    r.cNONET = cNONET;
    r.cTot = cTot;
    r.cVat = cVat;
    r.cSvc = cSvc;
    r.ProdName = ProdName;
    r.ProdList = ProdList;
    r.VORLATID = kioskSettings().VORLATID;
    r.VORLAGSNO = kioskSettings().VORLAGSNO;
    r.KtcCertNo = tongKtcCertNo();
    for (const auto &kv : tongRequestValues(r, m_appr)) {
        set(cp949::encode(kv.first).constData(), cp949::encode(kv.second).constData());
        if (kv.first == QLatin1String("TradeMethod"))
            m_appr.METHODTYPE = kv.second;
    }
    auto run = reinterpret_cast<NfcASyncRunFn>(m_lib->symbol("NfcASyncRun"));
    if (!run) {
        fail(words().order(DSP_MSG_MODULE_RUN_ERROR, "모듈 실행 오류"));
        return;
    }
    // On record before the run starts: a kill while the customer pays leaves it for the next start.
    moneyguard::Request request =
        CancelGb ? cancelRequest()
                 : moneyguard::Request::forOrder(m_order.record(), moneyguard::Effect::VorlaCharge,
                                                 order.isNone() ? 0 : order.tableNo, qint64(std::trunc(GetAmount)),
                                                 QStringLiteral("VORLA"), {});
    request.keys = payintent::keyText(
        {{QStringLiteral("request"), CancelGb ? QStringLiteral("cancel") : QStringLiteral("approval")},
         {QStringLiteral("pos"), r.VORLATID},
         {QStringLiteral("approval"), CancelGb ? m_appr.APPROVAL_NO : QString()},
         {QStringLiteral("sale"), CancelGb ? QString::number(oCardSeq) : QString()}});
    if (order.isNone() && !CancelGb) {
        // no open order of this kiosk is paid (as before the guard: no stamp, no order number)
        request.what = {moneyguard::Thing::Sale, {}};
        request.ordStamp.clear();
        request.ordNo = 0;
    }
    const moneyguard::Ticket ticket = moneyguard::MoneyGuard(m_db).begin(request);
    m_intent = ticket.id;
    if (!ticket.asked() && !CancelGb && ticket.verdict.go == moneyguard::Go::Busy) {
        // an earlier payment of the order waits for staff: what was done about it is told
        const QString words = paymentoutcome::waitsForStaff();
        fail(words);
        return;
    }
    if (!ticket.asked() && !CancelGb && !storeAnswersNow()) {
        // the store went away before the request was on record: nothing was asked; the order
        // screen says that ordering is paused, no box waits for a touch
        SetErrorLog(QStringLiteral("VORLA request not on record, the store does not answer: back to the order screen"));
        done(mrCancel);
        return;
    }
    if (!ticket.asked()) {
        fail(words().order(DSP_MSG_REQUEST_NOT_RECORDED_ASK_STAFF, "결제요청 기록실패..관리자에게 문의하세요"));
        return;
    }
    if (!m_context)
        m_context = vorlabridge::registerReceiver(this);
    run(&vorlabridge::vorlaAnswer, m_context);
}

void TfmTong::customEvent(QEvent *event)
{
    if (event->type() != VorlaAnswerEvent::kind() || m_answered)
        return;
    const auto *answer = static_cast<VorlaAnswerEvent *>(event);
    const int code = answer->code;
    // Which answer it is follows from when the library gave it, not from when it is handled:
    // one given after the end was asked answers the end.
    if (code == kRunEnded && answer->afterEnd) {
        m_answered = true;
        takeEndAnswer();
        if (m_endWait)
            m_endWait->quit();
        return;
    }
    if (code == kRunEnded) {
        // Also while closing: an answer the library gave before the close touch was handled
        // is this payment's, and an approval in it is never dropped.
        m_answered = true;
        int result = 0;
        switch (VorlaRunResponse()) {
        case Answer::Approved: result = mrOK; break;
        case Answer::Failed: result = mrCancel; break;
        case Answer::KeepOpen: m_answered = false; break;
        }
        if (result == 0)
            return;
        if (m_closing)
            m_answerResult = result;
        else
            done(result);
    } else if ((code == 1001 || code == 1002) && !m_closing) {
        VorlaDongleResponse();
    }
}

void TfmTong::VorlaDongleResponse()
{
    QString resCd, resMsg;
    if (m_lib && m_lib->value("ResCd", &resCd) && resCd.trimmed() == QLatin1String("0")
        && m_lib->value("ResMsg", &resMsg))
        lMsg->setText(resMsg);
}

TfmTong::Answer TfmTong::VorlaRunResponse()
{
    if (!m_lib || !m_lib->symbol("GetVorlaData")) {
        // no box: noWord says on the dialog that staff are called
        lMsg->setText(words().order(DSP_MSG_ANSWER_ERROR, "응답 수신오류"));
        noWord(QStringLiteral("run ended, its answer not readable"));
        return Answer::Failed;
    }
    const TongValueReader get = [this](const char *key, QString *value) { return m_lib->value(key, value); };
    QString resCd;
    const bool codeRead = get("ResCd", &resCd);
    m_appr.ResCd = resCd;
    const VanEnd codeEnd = tongCodeEnd(codeRead, resCd);
    if (codeEnd == VanEnd::NoWord) {
        // the run ended without a result the library could give: paid or not, nobody knows
        lMsg->setText(words().order(DSP_MSG_ANSWER_ERROR_RETRY, "응답 수신오류,창을 닫고 다시 시도하세요"));
        noWord(codeRead && !resCd.trimmed().isEmpty() ? QStringLiteral("result code not readable")
                                                      : QStringLiteral("run ended without a result code"));
        return Answer::Failed;
    }
    if (codeEnd != VanEnd::Approved) {
        lMsg->setText(words().order(DSP_MSG_ANSWER_ERROR_RETRY, "응답 수신오류,창을 닫고 다시 시도하세요"));
        get("ResMsg", &m_appr.ResMsg);
        lMsg->setText(m_appr.ResMsg);
        settleIntent(payintent::State::Refused, QStringLiteral("ResCd ") + resCd.left(20));
        return Answer::Failed;
    }
    const QDateTime now = Clock::now();
    if (!CancelGb) {
        // "ResCd" "0": the customer has paid. Values the library cannot give are stored empty;
        // without the approval number or a readable amount nobody knows what to store or cancel.
        QStringList unreadable;
        readTongSaleAnswer(get, m_appr, now, &unreadable);
        if (!unreadable.isEmpty())
            logApproval(QStringLiteral("승인 응답값 일부 수신불가(빈값 저장)"), unreadable.join(QLatin1Char(',')));
        const VanVerdict verdict =
            tongSaleVerdict(codeEnd, m_appr, !unreadable.contains(QStringLiteral("ApprovalAmount")));
        if (verdict.end == VanEnd::NoWord) {
            logApproval(QStringLiteral("승인 확인불가"), verdict.why);
            noWord(verdict.why, {{QStringLiteral("approval"), m_appr.APPROVAL_NO.trimmed()},
                                 {QStringLiteral("trade"), m_appr.TRADE_NO.trimmed()},
                                 {QStringLiteral("answered"), m_appr.APPRAMT.trimmed().left(40)},
                                 {QStringLiteral("date"), m_appr.APPROVAL_TIME.trimmed()},
                                 {QStringLiteral("traded"), m_appr.TRADE_DATE.trimmed()},
                                 {QStringLiteral("service"), m_appr.SERVICETYPE.trimmed()},
                                 {QStringLiteral("company"), m_appr.APPROVALCOMPNANYCODE.trimmed()},
                                 {QStringLiteral("coupon"), m_appr.COUPONAMT.trimmed()},
                                 {QStringLiteral("point"), m_appr.POINTAMT.trimmed()}});
            return Answer::Failed;
        }
        if (approvedOtherAmount())
            return Answer::Failed;
        MrTongSave();
        TORDER_REC_AMT &o = m_order.record();
        o.CARDSEQ = RegNo;
        o.CARD_AMT = int(std::trunc(GetAmount));
        o.CARD_APPR_NO = m_appr.APPROVAL_NO;
        o.CARD_DATE = m_appr.APPROVAL_TIME;
        o.MONTHDIV = m_appr.INSTALLMENT;
        o.CARD_NAME = m_appr.BuyCompanyName;
        o.CARD_NO = m_appr.CARDNO;
        o.VORLA = true;
        o.CARD_APPR_AMT = m_appr.APPRAMT;
    } else {
        readTongCancelAnswer(get, m_appr, now);
        // A cancellation the service made but that is not on record must not look done.
        if (!MrTongCancel2())
            return Answer::KeepOpen;
    }
    lMsg->setText(words().order(DSP_MSG_COMPLETED, "정상처리완료"));
    return Answer::Approved;
}

bool TfmTong::approvedOtherAmount()
{
    // The approval names the whole amount (the service's coupon and points inside it); one that
    // cannot be read never gets here (no word).
    const QString said = m_appr.APPRAMT.trimmed();
    const AnsweredAmount approved = readAnsweredAmount(said);
    const qint64 asked = qint64(std::trunc(GetAmount));
    if (!approved.readable || approved.won == asked)
        return false;
    // Never the payment of the order: nothing is stored, the order is not charged again, and
    // staff find out and cancel it with the facts.
    settleIntent(payintent::State::Staff,
                 payintent::keyText({{QStringLiteral("why"), QStringLiteral("approved another amount")},
                                     {QStringLiteral("asked"), QString::number(asked)},
                                     {QStringLiteral("answered"), said.left(40)},
                                     {QStringLiteral("approval"), m_appr.APPROVAL_NO.trimmed()},
                                     {QStringLiteral("trade"), m_appr.TRADE_NO.trimmed()},
                                     {QStringLiteral("date"), m_appr.APPROVAL_TIME.trimmed()}}));
    logApproval(QStringLiteral("승인금액 불일치"), QStringLiteral("요청금액=%1").arg(asked));
    // with staff: they are called and the customer reads so, with no box waiting for a touch
    lMsg->setText(paymentoutcome::otherAmountHeld(QStringLiteral("VORLA"), asked));
    return true;
}

TongRowContext TfmTong::rowContext() const
{
    TongRowContext ctx;
    ctx.CurPosNO = settings().CurPosNO;
    ctx.UserID = UserID;
    ctx.SALEORIGIN = businessDay().SALEORIGIN;
    ctx.cSvc = cSvc;
    ctx.cNONET = cNONET;
    ctx.cVat = cVat;
    ctx.today = Clock::now().date();
    return ctx;
}

void TfmTong::logApproval(const QString &what, const QString &error) const
{
    SetErrorLog(QStringLiteral("VORLA %1: 승인번호=%2 거래번호=%3 금액=%4 시각=%5 카드=%6 POS=%7 오류=%8")
                    .arg(what, m_appr.APPROVAL_NO, m_appr.TRADE_NO, m_appr.APPRAMT, m_appr.APPROVAL_TIME,
                         maskSensitive(m_appr.CARDNO), settings().CurPosNO, error));
}

int TfmTong::MrTongSave()
{
    const TongRowContext ctx = rowContext();
    TRec vorlaRow = m_appr;
    vorlaRow.ETX = ctx.CurPosNO;
    vorlaRow.METHODTYPE = QStringLiteral("APPROVAL");
    vorlaRow.PRODUCTNM.clear();
    vorlaRow.VANPOSID.clear();
    vorlaRow.CARDOTC.clear();
    QString lost;
    const qint64 key = commitPayment(
        m_db, order, PaymentKeyColumn::CardSeq,
        [&](ApprovalStore &store, QString *error) -> qint64 {
            VanRow van = tongSaleVanRow(m_appr, ctx);
            if (!store.saveVan(van, 0, error))
                return 0;
            if (!insertVanVorlaRow(m_db, van.ISEQ, vorlaRow, error))
                return 0;
            return van.ISEQ;
        },
        [&](const QString &error) { lost = error; }, m_intent);
    // The store could not take it: the payment is kept on the kiosk's disk and stored with its
    // record once the store answers; the engine's words go to the log only.
    if (key <= 0 && !order.isNone() && order.tableNo == openorder::kKioskTable && m_intent > 0
        && !m_order.record().ORDER_TIME.isEmpty()) {
        HeldApprovals::Entry held;
        held.kind = HeldApprovals::Entry::Kind::Vorla;
        held.van = tongSaleVanRow(m_appr, ctx);
        held.vorla = vorlaRow;
        held.order = order;
        held.orderStamp = m_order.record().ORDER_TIME;
        held.intent = m_intent;
        if (HeldApprovals().hold(held)) {
            logApproval(QStringLiteral("승인 보관(저장소 응답없음), 저장소가 받으면 저장"), lost);
            m_intent = 0;
            RegNo = 0;
            return RegNo;
        }
    }
    if (key <= 0 && !lost.isEmpty()) {
        // The customer has paid and the sale goes on; the approval is on staff's list. Nothing
        // waits for a touch: the words and the engine's go to the log.
        logApproval(QStringLiteral("승인 저장실패"), lost);
        SetErrorLog(
            saveFailed(words()).trimmed() + QLatin1Char(' ')
            + words().order(DSP_MSG_CHECK_APPROVAL_SLIP, "승인 내역/전표를 확인하시고 취소하시거나 문의바랍니다."));
    }
    if (key <= 0)
        settleIntent(payintent::State::Staff,
                     payintent::keyText({{QStringLiteral("approval"), m_appr.APPROVAL_NO},
                                         {QStringLiteral("trade"), m_appr.TRADE_NO},
                                         {QStringLiteral("why"), QStringLiteral("not stored")}}));
    else
        m_intent = 0;
    RegNo = int(key);
    return RegNo;
}

bool TfmTong::MrTongCancel2()
{
    const TongRowContext ctx = rowContext();
    const QString salePos = QString::number(fPosNo.trimmed().toInt());
    TRec vorlaRow = m_saleRow;
    vorlaRow.ETX = ctx.CurPosNO;
    vorlaRow.METHODTYPE = QStringLiteral("CANCEL");
    vorlaRow.TRADE_DATE = m_appr.APPROVAL_TIME;
    vorlaRow.APPROVAL_TIME = m_appr.APPROVAL_TIME;
    if (m_saleRow.SERVICETYPE.trimmed() == QLatin1String("TMONEY")) {
        vorlaRow.COUPONAMT = m_appr.COUPONAMT;
        vorlaRow.POINTAMT = m_appr.POINTAMT;
    }
    const qint64 key = commitPayment(
        m_db, OpenOrderRef{}, PaymentKeyColumn::CardSeq,
        [&](ApprovalStore &store, QString *error) -> qint64 {
            VanRow sale;
            if (!loadTongSaleVan(m_db, oCardSeq, salePos, &sale, error))
                return 0;
            VanRow van = tongCancelVanRow(sale, m_appr, ctx);
            if (!store.saveVan(van, oCardSeq, error))
                return 0;
            if (!insertVanVorlaRow(m_db, van.ISEQ, vorlaRow, error))
                return 0;
            return van.ISEQ;
        },
        [&](const QString &error) {
            logApproval(QStringLiteral("취소 저장실패"), error);
            DunmoMsg(cancelStoreFailed(words()), 2);
        },
        m_intent);
    if (key <= 0) {
        settleIntent(payintent::State::Staff,
                     payintent::keyText({{QStringLiteral("approval"), m_appr.APPROVAL_NO},
                                         {QStringLiteral("why"), QStringLiteral("cancelled, not stored")}}));
        return false;
    }
    m_intent = 0;
    RegNo = int(key);
    return true;
}

std::function<void(int)> TfmTong::lateAnswerNote() const
{
    if (m_intent <= 0 || !m_lib)
        return {};
    const qint64 intent = m_intent;
    const VorlaLibrary *lib = m_lib; // stays loaded for the program's life
    // by its name: the note may outlive the dialog and, unanswered, the program's database
    const QString connection = m_db.connectionName();
    const bool charge = !CancelGb;
    const qint64 asked = qint64(std::trunc(GetAmount));
    return [intent, lib, connection, charge, asked](int code) {
        if (code != kRunEnded)
            return;
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (!db.isValid())
            return;
        const QString approval = answerFact(lib, "ApprovalNo");
        QString resCd;
        // a payment the library says was made after all: staff are called to it at once
        const bool approved =
            charge && !approval.isEmpty() && tongCodeEnd(lib && lib->value("ResCd", &resCd), resCd) == VanEnd::Approved;
        QList<QPair<QString, QString>> facts{
            {QStringLiteral("why"), QStringLiteral("answered after the dialog closed")}};
        if (approved)
            facts << qMakePair(QStringLiteral("late"), QStringLiteral("approved"));
        moneyguard::MoneyGuard(db).toStaff(intent, payintent::keyText(facts + answerFacts(lib)));
        SetErrorLog(QStringLiteral("VORLA: late answer noted on record %1: approval %2").arg(intent).arg(approval));
        if (approved) {
            const AnsweredAmount said = readAnsweredAmount(answerFact(lib, "ApprovalAmount"));
            paymentoutcome::lateApproval(QStringLiteral("VORLA"), approval, said.readable ? said.won : asked);
        }
    };
}

void TfmTong::awaitEndAnswer()
{
    lMsg->setText(
        words().word("결제 결과를 확인하고 있습니다. 잠시만 기다려 주세요.", "Checking the payment. Please wait."));
    SpeedButton1->setEnabled(false);
    SystemWaitClock systemClock;
    WaitClock &clock = g_endAnswerClock ? *g_endAnswerClock : systemClock;
    QEventLoop loop;
    m_endWait = &loop;
    clock.wakeIn(kEndAnswerLimitMs, [&loop] { loop.quit(); });
    loop.exec();
    clock.cancelWake();
    m_endWait = nullptr;
    SpeedButton1->setEnabled(true);
    if (!m_answered)
        SetErrorLog(QStringLiteral("VORLA: no answer to the end of a run closed before its answer"));
}

void TfmTong::takeEndAnswer()
{
    // read once, as every answer of a run: by its result code
    QString resCd;
    const VanEnd end = tongCodeEnd(m_lib && m_lib->value("ResCd", &resCd), resCd);
    if (end == VanEnd::Refused) {
        // the run ended unpaid: nothing is charged, the order may be paid at once
        settleIntent(payintent::State::Refused,
                     payintent::keyText({{QStringLiteral("why"), QStringLiteral("closed before its answer, not paid")},
                                         {QStringLiteral("code"), answerFact(m_lib, "ResCd").left(20)}}));
        SetErrorLog(QStringLiteral("VORLA: closed before its answer, the library says not paid (%1 %2)")
                        .arg(answerFact(m_lib, "ResCd"), answerFact(m_lib, "ResMsg")));
        return;
    }
    // Paid after all (the library ended the run after its payment), or not readable: staff find
    // out, with what it said.
    noWord(end == VanEnd::Approved ? QStringLiteral("closed before its answer, the library says paid")
                                   : QStringLiteral("closed before its answer, its end not readable"),
           answerFacts(m_lib));
}

void TfmTong::SpeedButton1Click()
{
    done(mrCancel);
}

moneyguard::Request TfmTong::cancelRequest() const
{
    return moneyguard::Request::forThing({moneyguard::Thing::Sale, {}}, moneyguard::Effect::VorlaCancel,
                                         qint64(std::trunc(GetAmount)), QStringLiteral("VORLA"), {},
                                         m_appr.APPROVAL_NO.trimmed());
}

void TfmTong::settleIntent(payintent::State state, const QString &result)
{
    if (m_intent > 0)
        moneyguard::MoneyGuard(m_db).settle(m_intent, state, result);
    m_intent = 0;
}

void TfmTong::noWord(const QString &why, const QList<QPair<QString, QString>> &facts)
{
    if (m_intent <= 0)
        return;
    settleIntent(payintent::State::Staff,
                 payintent::keyText(QList<QPair<QString, QString>>{{QStringLiteral("why"), why}} + facts));
    SetErrorLog(
        QStringLiteral("VORLA %1 %2: %3")
            .arg(CancelGb ? QStringLiteral("취소") : QStringLiteral("승인"), m_appr.APPROVAL_NO.trimmed(), why));
    // Staff are called; the screen the customer goes back to says so, and no box waits for a touch.
    if (!CancelGb)
        lMsg->setText(paymentoutcome::unknown(QStringLiteral("VORLA"), qint64(std::trunc(GetAmount))));
}

void TfmTong::done(int result)
{
    Timer1.stop();
    if (!m_closing) {
        m_closing = true;
        // The library answers from its own thread: an answer posted before the run is ended
        // is taken now, before the dialog lets go of it.
        auto takePending = [this] {
            if (m_context)
                QCoreApplication::sendPostedEvents(this, VorlaAnswerEvent::kind());
        };
        takePending();
        bool ended = false;
        if (m_lib) {
            if (auto end = reinterpret_cast<NfcSendASyncEndFn>(m_lib->symbol("NfcSendASyncEnd"))) {
                if (m_context)
                    vorlabridge::endAsked(m_context);
                end();
                ended = true;
            } else {
                SetErrorLog(QStringLiteral("VorlaFreeLib-NfcSendASyncEnd missing"));
            }
        }
        takePending();
        // A run ended before any answer says what became of it in the answer to its end.
        if (ended && m_intent > 0 && m_context && !m_answered)
            awaitEndAnswer();
        // Answers after this are the library's leftovers. A run that closed before its answer is
        // with staff: what its late answer says (an approval number above all) goes on that record.
        if (m_context) {
            vorlabridge::unregisterReceiver(m_context, lateAnswerNote());
            m_context = nullptr;
        }
        if (m_answerResult == mrOK && result != mrOK) {
            SetErrorLog(
                QStringLiteral("VORLA: approval answered as the dialog closed, kept: %1").arg(m_appr.APPROVAL_NO));
            result = mrOK;
        }
    }
    // closed during the run with no answer taken, nor one to its end: the library was told to end
    // it, nothing was approved (an approval taken above has settled the record already). A
    // cancellation without any word may have been made all the same: its outcome is staff's to
    // find, never refused. A charge the library was asked for is no different: closed before its
    // answer, the customer may have paid (a late answer is noted for staff), so it is staff's and
    // nothing more is charged.
    noWord(QStringLiteral("closed without an answer: outcome unknown"));
    QDialog::done(result);
}
