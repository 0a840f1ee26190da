#pragma once
// Every path of the kiosk that moves money, in one table: the kill sweep drives each of them
// (killed at swept delays over the outside answer and the commit) and its answer runs give each
// the outside answer it reads garbled, split, late, missing, absurd, doubled and (the card
// network's) for another amount. MoneyPathsTest
// fails when a source file under kiosk/ moves money (see kMoneyMarkers) and no path here names it,
// so a new way of paying, charging or paying out cannot stay out of the sweep.
//
// Touch strings are those of the kiosk's test-touch hook (app/TestTouches.h); a touch that names
// its window ("<window>/<target>", rows "row:<window>/<list>#n") lands on nothing else, where a
// name the windows share (a list "LV", a keypad "Image3") could. "{voucher}" in a path's touches
// stands for the keypad touches of the voucher number its first start issued.

#include <QList>
#include <QString>
#include <QStringList>

namespace moneypaths {

// The outside answer a path waits for; the answer runs spoil this one.
enum class Answer {
    CashPayout, // the cash machine's "$04" pay-out answer (local-server stand-in)
    CashAccept, // the cash machine's count of a note taken ("$02"; the answer runs spoil the first)
    Card,       // the card network's answer, cash receipts included (NICE client stand-in)
    Vorla,      // the Vorla client's events (Vorla stand-in)
    Points,     // the membership service's answer (web stand-in)
    Prepaid,    // the prepaid-card server's answer (prepaid stand-in)
};

// The ways an answer is spoilt in the answer runs ("amount": the card network approves, or
// cancels, another amount than it was asked for).
inline const QStringList kFaults = {QStringLiteral("garbled"), QStringLiteral("split"),  QStringLiteral("late"),
                                    QStringLiteral("missing"), QStringLiteral("absurd"), QStringLiteral("doubled"),
                                    QStringLiteral("amount")};

// The moment of a run at which the store goes away (its server stopped): counted from the path's
// swept touch, the first after it of these.
enum class Moment {
    None,
    Touch,       // the swept touch itself
    CardRequest, // the card network has the request (its answer held until `answerMs`)
    NoteCounted, // the cash machine counted a note
    PayoutAsked, // the cash machine was asked to pay out
    PointsUse,   // the membership service has the points use (its answer held until `answerMs`)
};

// When the store goes away in a run and for how long: `afterMs` after the moment its server
// stops, `forMs` later it starts again; the kiosk carries on by itself on its own clocks. A path
// with an outage runs its store on a private Firebird server, and its kill runs kill the kiosk
// during the outage (at delays swept over it) rather than over the path. `answerMs` after the
// store stopped the path's outside answer comes: at a card request the network's answer is held
// until then, at a points use the membership service's; a cash machine answering late answers
// then by itself (kLateAnswerMs). A kill before
// it leaves the request with no answer on record, which goes to staff at the start as at any kill.
struct StoreAway
{
    Moment at = Moment::None;
    int afterMs = 0;
    int forMs = 0;
    int answerMs = 0;
};

struct Path
{
    QString name;
    QString what;
    Answer answer;
    // which answer of that kind in the run is the path's own (1: the first pay-out or network
    // request of the run); the answer runs spoil that one
    int answerTurn;
    // files under kiosk/ (relative to it) whose money moves belong to this path
    QStringList sources;
    // a checkout path whose customer order and payment make, in a first start of their own,
    // the sale or voucher this path acts on; empty: none
    QString sale;
    // the cash machine's pay-outs of the run, in turn (the stand-in's --payout-answers); empty: all paid
    QString payouts;
    // the swept start's touches, up to the one the kill delay counts from and on to `end`
    QString touches;
    QString swept; // the touch the kill delay counts from
    // a log text that shows the path is over once it follows the swept touch (a touch possible
    // only then, or a notice); empty: the checkout's own ending (sold, refused, given up)
    QString end;
    // after a kill, the touches with which staff carry on (empty: `touches`); the checkout's
    // customer carries on as the order's state lets them, with these touches where given
    QString retry;
    int spanMs; // the outside answer and the commit lie within this long after `swept`
    // the most the cash machine may pay out for the path once its sale is made (the refund, the
    // voucher, the amount asked once); 0: no bound beyond the balance
    int maxOutWon;
    // in CTest's short sweep (one delay per path): the paths whose balance holds today (all of
    // them: a path that breaks it leaves the short sweep only while its fault is being mended)
    bool shortSweep;
    // the card network's answers of the run before the path's own, in turn (a fault's name, or
    // "lost": approved at the network, its word lost on the way back; empty or "ok": approved);
    // the answer runs spoil the path's own turn as ever
    QString cardAnswers = {};
    // the store refuses the first this many saves of a sale (the sale made after payment, then
    // on the kiosk's own tries), so the paid order is sold by a try of its own; 0: none refused
    int refusedSales = 0;
    StoreAway away = {};
};

// Manager mode: the two top corners, user 1, password 1234.
inline const QString kManagerLogin = QStringLiteral(
    "300:fmMain/Image3;300:fmMain/Image4;300:fmLOGIN/SpeedButton1;300:fmLOGIN/edPWD;150:fmLOGIN/SpeedButton1;"
    "150:fmLOGIN/SpeedButton2;150:fmLOGIN/SpeedButton3;150:fmLOGIN/SpeedButton4;300:fmLOGIN/BitBtn2");
// The sales list: the newest sale, cancelled; the list is enabled again once the cancellation is over.
inline const QString kSalesListOpen = kManagerLogin + QStringLiteral(";300:fmManage/Image5;500:row:fmMNG03/LV#0");
inline const QString kSaleCancelPress = QStringLiteral(";500:fmMNG03/BitBtn16");
inline const QString kSalesListAgain = QStringLiteral("row:fmMNG03/LV#0");
inline const QString kSaleCancel = kSalesListOpen + kSaleCancelPress + QStringLiteral(";300:") + kSalesListAgain;
// A cash sale with a cash receipt: the cancellation first asks staff for the receipt's identity
// on the keypad; confirmed empty, the identity stored with the receipt goes with it. (Only while
// no cancellation of the receipt is on record: one held for staff refuses the press, one done
// goes straight on to the refund.)
inline const QString kReceiptIdentityConfirm = QStringLiteral(";300:fmCASH_02_1/Image3");
inline const QString kCashReceiptCancel =
    kSalesListOpen + kSaleCancelPress + kReceiptIdentityConfirm + QStringLiteral(";300:") + kSalesListAgain;
// the log line that shows a cancellation over: the list touched again after the press
inline const QString kSalesListAgainTouched = QStringLiteral("touch ") + kSalesListAgain;

// The payment check: an approval booked there with no sale (its order was cleared), chosen and
// cancelled at the card network; the card dialog, still open after a refusal or no word, is
// closed by staff (a dialog that closed by itself has nothing to close). The end is the
// payment check's log line once the dialog is back (or once it found the cancellation made).
inline const QString kPayChecksOpen = kManagerLogin + QStringLiteral(";300:fmManage/btnPayChecks");
inline const QString kNoSaleChosen = QStringLiteral(";500:row:fmUnsettledPayments/lstItems#0[lblEntry=취소번호]");
inline const QString kNoSaleCancel =
    QStringLiteral(";300:fmUnsettledPayments/btnFirst[lblEntry=취소번호];3000:?fmCREDIT_01/Image2");
// The customer's card charge is approved at the network (number 77001231) but its word is lost
// ("결제 확인이 필요합니다"); they go back and clear the order ("전체취소") on the order screen;
// staff book the charge as approved with that number (from the network's records) and the time
// shown.
inline const QString kChargeThenCleared =
    QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3;300:fmCREDIT_01/Image2[Image2=돌아가기];"
                   "500:fmMain/Image10");
inline const QString kBookedWithoutSale =
    QStringLiteral(";150:fmUnsettledPayments/Key_7;150:fmUnsettledPayments/Key_7;150:fmUnsettledPayments/Key_0;"
                   "150:fmUnsettledPayments/Key_0;150:fmUnsettledPayments/Key_1;150:fmUnsettledPayments/Key_2;"
                   "150:fmUnsettledPayments/Key_3;150:fmUnsettledPayments/Key_1;"
                   "300:fmUnsettledPayments/btnFirst[lblEntry=승인번호]");
inline const QString kNoSaleCancelled = QStringLiteral("approval 77001231 with no sale");

// The customer's touches of the checkout: the first tile of the first group, the payment.
inline const QString kOrder = QStringLiteral("300:hint:F_MENU#1");
// The cash receipt: asked after the notes are counted, "income deduction", a phone number on
// the keypad, confirmed.
inline const QString kCashReceiptTouches = QStringLiteral(
    "300:fmCASH_02/Image2;300:fmCASH_02_1/Image14;150:Image4;150:Image14;150:Image4;150:Image5;150:Image6;"
    "150:Image7;150:Image8;150:Image10;150:Image11;150:Image12;300:Image3");
// Points: the chooser's points button, the member's phone number (after the "010" shown),
// search, 1,500 points, use; the dialog closes by itself and the card pays the rest.
inline const QString kPointsTouches = QStringLiteral(
    "300:fmPOINTUSE_01/Image2;150:Image3;150:Image6;150:Image7;150:Image8;150:Image9;150:Image10;150:Image11;"
    "300:Image19;300:Image5;150:Image23;150:Image29;150:Image29;300:Image18;300:fmPAYMENT_02/Image3");
// Points with the store away: the chooser closes by itself once the points dialog closed, and
// the customer pays the rest by card from the order screen once ordering goes on.
inline const QString kPointsAwayTouches = kPointsTouches.left(kPointsTouches.lastIndexOf(QLatin1Char(';')))
                                          + QStringLiteral(";40000:fmMain/imPAYMENT;300:fmPAYMENT_02/Image3");
// the customer closes the completion screen rather than wait for its countdown
inline const QString kComplete = QStringLiteral(";300:fmCOMPLETE_01/Image4");

inline QString checkout(const QString &tile, const QString &after = {}, bool complete = true)
{
    QString t = kOrder + QStringLiteral(";300:imPAYMENT");
    if (!tile.isEmpty())
        t += QStringLiteral(";300:fmPAYMENT_02/") + tile;
    if (!after.isEmpty())
        t += QLatin1Char(';') + after;
    return complete ? t + kComplete : t;
}

// Shared by the checkout's kinds: the order, its intents, the sale's save and the restart's pass.
// The guard every path's money passes (the one writer of the intent records) is named here once.
inline const QStringList kCheckoutCore = {QStringLiteral("checkout/CheckoutOrderStore.cpp"),
                                          QStringLiteral("checkout/StartupRecovery.cpp"),
                                          QStringLiteral("app/CheckoutDialogs.cpp"),
                                          QStringLiteral("sale/SaleSave.cpp"), QStringLiteral("sale/MoneyGuard.cpp")};
inline const QString kCardRun = QStringLiteral("payment/card/VanPaymentRun.cpp");
inline const QString kDispense = QStringLiteral("payment/cash/CashDispense.cpp");
// change on a voucher that the machine may still pay: the voucher's payout held for staff
inline const QString kChangeHold = QStringLiteral("sale/ChangeVoucherHold.cpp");
inline const QStringList kSalesList = {QStringLiteral("manager/sales/TfmMNG03.cpp"),
                                       QStringLiteral("manager/sales/SaleCancelRun.cpp"),
                                       QStringLiteral("app/ManagerScreens.cpp")};
inline const QString kManualDispense = QStringLiteral("manager/day/ManualDispense.cpp");
inline const QString kPreorderPay = QStringLiteral("preorder/TfmPREODER_Payment.cpp");
// A pre-order of the first tile's item, made on the pre-order screen for customer number 1, then
// the pre-order payment screen with it chosen; the way it is paid follows.
inline const QString kPreorderMade =
    kManagerLogin
    + QStringLiteral(";300:fmManage/Image9;500:fmPREODER/hint:F_MENU#1;300:fmPREODER/IMG_PREORDER;"
                     "300:fmSUB_PREODER/Image4;300:fmSUB_PREODER/Image3");
inline const QString kPreorderChosen = QStringLiteral(";500:fmManage/Image10;500:row:fmPREODER_Payment/LV#0");
// the screen's close, possible only once a payment is over
inline const QString kPreorderClose = QStringLiteral(";300:fmPREODER_Payment/Image7");
// a pre-order paid in cash is asked for a cash receipt: none
inline const QString kNoCashReceipt = QStringLiteral(";300:fmCASH_02/Image4");

// How long the store stays away in the outage paths: past the cover's words (5 s) and the
// kiosk's tries (every 5 s), short of the staff call (60 s).
constexpr int kAwayMs = 20000;
// The stand-in machine's late pay-out answer comes 8 s after the pay-out asked.
constexpr int kLateAnswerMs = 8000;

inline const QList<Path> &paths()
{
    // clang-format off
    static const QList<Path> all = {
        // the customer's checkout
        {QStringLiteral("cash"), QStringLiteral("cash with change"), Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     QStringLiteral("payment/cash/CashPayment.cpp"),
                                     QStringLiteral("payment/cash/CashPayback.cpp"), kDispense, kChangeHold},
         {}, {}, checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {}, 4200, 0, true},
        {QStringLiteral("card"), QStringLiteral("card"), Answer::Card, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun,
                                     QStringLiteral("checkout/ChargeReversal.cpp")}, {}, {},
         checkout(QStringLiteral("Image3")), QStringLiteral("fmPAYMENT_02/Image3"), {}, {}, 3200, 0, true},
        {QStringLiteral("vorla"), QStringLiteral("Vorla mobile payment"), Answer::Vorla, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/TfmTong.cpp")}, {}, {}, checkout(QStringLiteral("Image4")),
         QStringLiteral("fmPAYMENT_02/Image4"), {}, {}, 3000, 0, true},
        {QStringLiteral("cashreceipt"), QStringLiteral("cash with a cash receipt"), Answer::Card, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCASH_02.cpp"), kCardRun}, {}, {},
         checkout(QStringLiteral("Image2"), kCashReceiptTouches), QStringLiteral("fmPAYMENT_02/Image2"), {}, {}, 7600, 0, true},
        {QStringLiteral("points"), QStringLiteral("points, the rest by card"), Answer::Points, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/points/TfmPOINTUSE_01.cpp"),
                                     QStringLiteral("payment/TfmPAYMENT_02.cpp"), QStringLiteral("payment/TfmCOMPLETE_01.cpp"),
                                     QStringLiteral("app/StartupServices.cpp")},
         {}, {}, checkout(QStringLiteral("Image9"), kPointsTouches), QStringLiteral("fmPAYMENT_02/Image9"), {}, {}, 10500, 0, true},
        // paid, the sale refused by the store at the payment and at the kiosk's first try after
        // it (5 s on), made at the second (10 s on): killed anywhere over the tries
        {QStringLiteral("savewait-card"), QStringLiteral("card, the sale refused twice and saved by the kiosk's try"),
         Answer::Card, 1, kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, {}, {},
         checkout(QStringLiteral("Image3")), QStringLiteral("fmPAYMENT_02/Image3"), {}, {}, 14500, 0, true, {}, 2},
        {QStringLiteral("savewait-cash"), QStringLiteral("cash with change, the sale refused twice and saved by the kiosk's try"),
         Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     kDispense},
         {}, {}, checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {}, 15500, 0, true, {}, 2},
        // the store away in the middle of a payment, back 20 s later: the order is sold once by
        // the kiosk itself, nothing of it left open or with staff (but the request the kiosk was
        // killed in before its answer came, above). Away
        // before the card record (gone at the pay touch; the card chosen 2 s later where the
        // payment screen opened), nothing is charged: a dialog gives way to the order screen, and
        // the customer pays again 40 s after the pay touch, once ordering goes on again.
        {QStringLiteral("away-card-record"), QStringLiteral("card, the store away before the card record"),
         Answer::Card, 1, kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, {}, {},
         kOrder
             + QStringLiteral(";300:imPAYMENT;2000:?fmPAYMENT_02/Image3;40000:fmMain/imPAYMENT;300:fmPAYMENT_02/Image3")
             + kComplete,
         QStringLiteral("imPAYMENT"), {}, checkout(QStringLiteral("Image3")), kAwayMs, 0, true, {}, 0,
         {Moment::Touch, 0, kAwayMs}},
        {QStringLiteral("away-card-network"), QStringLiteral("card, the store away while the network works"),
         Answer::Card, 1, kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, {}, {},
         checkout(QStringLiteral("Image3")), QStringLiteral("fmPAYMENT_02/Image3"), {}, {}, kAwayMs, 0, true, {}, 0,
         {Moment::CardRequest, 0, kAwayMs, 10000}},
        {QStringLiteral("away-card-approval"), QStringLiteral("card, the store away just before the approval"),
         Answer::Card, 1, kCheckoutCore + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, {}, {},
         checkout(QStringLiteral("Image3")), QStringLiteral("fmPAYMENT_02/Image3"), {}, {}, kAwayMs, 0, true, {}, 0,
         {Moment::CardRequest, 0, kAwayMs, 0}},
        {QStringLiteral("away-cash-notes"), QStringLiteral("cash with change, the store away while notes are counted"),
         Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     kDispense},
         {}, {}, checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {}, kAwayMs, 0, true, {}, 0,
         {Moment::NoteCounted, 0, kAwayMs}},
        {QStringLiteral("away-cash-payout"), QStringLiteral("cash with change, the store away during the change pay-out"),
         Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     kDispense},
         {}, {}, checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {}, kAwayMs, 0, true, {}, 0,
         {Moment::PayoutAsked, 0, kAwayMs}},
        {QStringLiteral("away-cash-late"),
         QStringLiteral("cash with change, the store away during the pay-out, the machine answering late"),
         Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     kDispense},
         {}, QStringLiteral("late"), checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {},
         kAwayMs, 0, true, {}, 0, {Moment::PayoutAsked, 0, kAwayMs, kLateAnswerMs}},
        // the store away while the membership service uses the points (the service's answer 10 s
        // after the store went, or at once): the use is kept on the kiosk's disk and stored with its
        // record once the store is back (the order's sale waits for it); the customer pays the rest
        // by card 40 s on, once ordering goes on
        {QStringLiteral("away-points-service"), QStringLiteral("points, the store away while the service uses them"),
         Answer::Points, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/points/TfmPOINTUSE_01.cpp"),
                                     QStringLiteral("payment/TfmPAYMENT_02.cpp")},
         {}, {}, checkout(QStringLiteral("Image9"), kPointsAwayTouches), QStringLiteral("fmPAYMENT_02/Image9"), {}, {},
         kAwayMs, 0, true, {}, 0, {Moment::PointsUse, 0, kAwayMs, 10000}},
        {QStringLiteral("away-points-approval"), QStringLiteral("points, the store away just before the service's answer"),
         Answer::Points, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/points/TfmPOINTUSE_01.cpp"),
                                     QStringLiteral("payment/TfmPAYMENT_02.cpp")},
         {}, {}, checkout(QStringLiteral("Image9"), kPointsAwayTouches), QStringLiteral("fmPAYMENT_02/Image9"), {}, {},
         kAwayMs, 0, true, {}, 0, {Moment::PointsUse, 0, kAwayMs, 0}},
        {QStringLiteral("away-cash-latepart"),
         QStringLiteral("cash with change, the store away during the pay-out, the machine paying part of it late"),
         Answer::CashPayout, 1,
         kCheckoutCore + QStringList{QStringLiteral("checkout/CheckoutChange.cpp"), QStringLiteral("payment/cash/TfmCASH_01.cpp"),
                                     kDispense},
         {}, QStringLiteral("latepart"), checkout(QStringLiteral("Image2")), QStringLiteral("fmPAYMENT_02/Image2"), {}, {},
         kAwayMs, 0, true, {}, 0, {Moment::PayoutAsked, 0, kAwayMs, kLateAnswerMs}},
        // an item of the meal-card class: the pay touch opens the prepaid dialog
        {QStringLiteral("prepaid"), QStringLiteral("prepaid meal card"), Answer::Prepaid, 1,
         kCheckoutCore + QStringList{QStringLiteral("payment/prepaid/TfmPAYMENT_PREPHIS_01.cpp")}, {}, {},
         checkout({}, {}, false), QStringLiteral("imPAYMENT"), {}, {}, 3000, 0, true},

        // the sales list: a sale cancelled by staff
        {QStringLiteral("salecancel-card"), QStringLiteral("card sale cancelled from the sales list"), Answer::Card, 2,
         kSalesList + QStringList{QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, QStringLiteral("card"), {},
         kSaleCancel, QStringLiteral("fmMNG03/BitBtn16"), kSalesListAgainTouched, {}, 2500, 0, true},
        {QStringLiteral("refund-cash"), QStringLiteral("cash sale cancelled, its cash paid back"), Answer::CashPayout, 2,
         kSalesList + QStringList{QStringLiteral("manager/sales/SaleRefund.cpp"), kDispense}, QStringLiteral("cash"), {},
         kSaleCancel, QStringLiteral("fmMNG03/BitBtn16"), kSalesListAgainTouched, {}, 2500, 9000, true},
        {QStringLiteral("refund-short"), QStringLiteral("cash refund the machine pays short"), Answer::CashPayout, 2,
         kSalesList + QStringList{QStringLiteral("manager/sales/SaleRefund.cpp"), kDispense}, QStringLiteral("cash"),
         QStringLiteral("ok,short"), kSaleCancel, QStringLiteral("fmMNG03/BitBtn16"), kSalesListAgainTouched, {},
         2500, 9000, true},
        {QStringLiteral("salecancel-cashreceipt"), QStringLiteral("cash sale with a cash receipt cancelled"), Answer::Card, 2,
         kSalesList + QStringList{QStringLiteral("payment/card/TfmCASH_03.cpp"), QStringLiteral("manager/sales/SaleRefund.cpp"),
                                  kCardRun, kDispense},
         QStringLiteral("cashreceipt"), {}, kCashReceiptCancel, QStringLiteral("fmMNG03/BitBtn16"),
         kSalesListAgainTouched, {}, 3500, 9000, true},

        // the payment check: a card approval staff booked with no sale (its order was cleared)
        // cancelled at the network through the card dialog's cancel mode
        {QStringLiteral("nosale-cancel"), QStringLiteral("an approval with no sale cancelled from the payment check"),
         Answer::Card, 2,
         {QStringLiteral("manager/sales/PaymentChecks.cpp"), QStringLiteral("manager/sales/UnsettledPaymentsScreen.cpp"),
          QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun, QStringLiteral("app/ManagerScreens.cpp")},
         {}, {}, kChargeThenCleared + QLatin1Char(';') + kPayChecksOpen + kBookedWithoutSale + kNoSaleChosen + kNoSaleCancel,
         QStringLiteral("row:fmUnsettledPayments/lstItems#0"), kNoSaleCancelled,
         kPayChecksOpen + kNoSaleChosen + kNoSaleCancel, 3200, 0, true, QStringLiteral("lost")},

        // the manual-dispense screen
        {QStringLiteral("voucher-payout"), QStringLiteral("a change voucher paid out by staff"), Answer::CashPayout, 2,
         {kManualDispense, kDispense}, QStringLiteral("cash"), QStringLiteral("short"),
         kManagerLogin + QStringLiteral(";300:fmManage/Image8;300:fmMNG06/Edit1;{voucher};300:fmMNG06/BitBtn1;"
                                        "500:fmMNG06/BitBtn2;300:fmMNG06/BitBtn1"),
         QStringLiteral("fmMNG06/BitBtn2"), QStringLiteral("touch fmMNG06/BitBtn1"), {}, 2500, 1000, true},
        {QStringLiteral("dispense-amount"), QStringLiteral("an amount paid out by staff"), Answer::CashPayout, 1,
         {kManualDispense, kDispense}, {}, {},
         kManagerLogin + QStringLiteral(";300:fmManage/Image8;300:fmMNG06/Edit3;150:fmMNG06/SpeedButton3;"
                                        "150:fmMNG06/SpeedButton11;150:fmMNG06/SpeedButton11;150:fmMNG06/SpeedButton11;"
                                        "500:fmMNG06/bAmount"),
         QStringLiteral("fmMNG06/bAmount"), QStringLiteral("DunmoMsg(test) style 2"), {}, 2500, 3000, true},

        // the pre-order payment screen: the pre-order made first in the same start; after a kill
        // staff open the payment screen again
        {QStringLiteral("preorder-cash"), QStringLiteral("pre-order paid in cash"), Answer::CashAccept, 1,
         {kPreorderPay, QStringLiteral("payment/cash/TfmCASH_01.cpp")}, {}, {},
         kPreorderMade + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCASH") + kNoCashReceipt + kPreorderClose,
         QStringLiteral("fmPREODER_Payment/imCASH"), QStringLiteral("touch fmPREODER_Payment/Image7"),
         kManagerLogin + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCASH") + kNoCashReceipt + kPreorderClose, 2500, 0, true},
        {QStringLiteral("preorder-card"), QStringLiteral("pre-order paid by card"), Answer::Card, 1,
         {kPreorderPay, QStringLiteral("payment/card/TfmCREDIT_01.cpp"), kCardRun}, {}, {},
         kPreorderMade + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCREDIT") + kPreorderClose,
         QStringLiteral("fmPREODER_Payment/imCREDIT"), QStringLiteral("touch fmPREODER_Payment/Image7"),
         kManagerLogin + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCREDIT") + kPreorderClose, 2500, 0, true},
        {QStringLiteral("preorder-change"), QStringLiteral("pre-order's change paid out"), Answer::CashPayout, 1,
         {kPreorderPay, QStringLiteral("checkout/CheckoutChange.cpp"), kDispense, kChangeHold}, {}, {},
         kPreorderMade + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCASH") + kNoCashReceipt + kPreorderClose,
         QStringLiteral("fmPREODER_Payment/imCASH"), QStringLiteral("touch fmPREODER_Payment/Image7"),
         kManagerLogin + kPreorderChosen + QStringLiteral(";300:fmPREODER_Payment/imCASH") + kNoCashReceipt + kPreorderClose, 4500, 0, true},
    };
    // clang-format on
    return all;
}

inline const Path *find(const QString &name)
{
    for (const Path &p : paths())
        if (p.name == name)
            return &p;
    return nullptr;
}

// What in a source file moves money: it writes an intent record, builds a pay-out command, runs a
// pay-out or pay-back, sends a card network request, runs a Vorla request, calls the points
// service's use or cancel, or opens one of the payment dialogs.
// clang-format off
inline const QStringList kMoneyMarkers = {
    QStringLiteral(R"(payintent::open(In)?\s*\()"),
    // an effect asked of (or one already out recorded by) the guard, which writes the intent:
    // the guard named, then one of those calls
    QStringLiteral(R"(\bMoneyGuard\b[\s\S]*\.(begin(In)?|recordForStaff)\s*\(\s*[^)\s])"),
    QStringLiteral(R"("\$04)"),
    QStringLiteral(R"(\bCashDispense\b)"),
    QStringLiteral(R"(\bCashPayback\b)"),
    QStringLiteral(R"((->|\.)SendProtocol\s*\()"),
    QStringLiteral(R"(\bVanPaymentRun\b)"),
    QStringLiteral(R"(NfcASyncRun)"),
    QStringLiteral(R"(\.m_saves_io\w*\s*\()"),
    // a payment dialog used (its class name in quotes, as a table of screen titles keys it, opens none)
    QStringLiteral(R"((?<!")\b(TfmCREDIT_01|TfmCASH_01|TfmCASH_02|TfmCASH_03|TfmTong|TfmPAYMENT_PREPHIS_01|TfmPOINTUSE_01)\b(?!"))"),
};
// clang-format on

} // namespace moneypaths
