/*
 * Lists this POS's stored, unpaid pre-orders, shows the chosen one's items and totals, takes its
 * payment by cash, card or Vorla, and books it as a sale with its printouts. Showing the screen
 * flushes change rows held on disk, finishes printouts left pending by earlier sales, clears the
 * form and fills the list. Picking a row loads its items into the shared order record; a pay key
 * checks the store, the money guard and any payment already on record, locks the screen and runs a
 * payment dialog. finishCash and finishCard then write the payment key, book the sale, run its
 * printouts and drop the row. A sale that could not be booked goes to m_unsaved, whose tryAgain
 * hook calls retryBooking until the store takes it.
 */
#include "preorder/TfmPREODER_Payment.h"
#include "preorder/PreorderWidgets.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/devices/SerialDevices.h"
#include "core/widgets/ScreenWidgets.h"
#include "payment/HeldApprovals.h"
#include "payment/PaymentOutcome.h"
#include "payment/cash/CashDispense.h"
#include "payment/cash/CashKeyRefusals.h"
#include "payment/cash/CashPayback.h"
#include "payment/vorla/VorlaApproval.h"
#include "printing/PreorderPrint.h"
#include "printing/CashReturnReceipt.h"
#include "printing/ReceiptRules.h"
#include "printing/ReceiptSend.h"
#include "checkout/KioskCheckout.h"
#include "core/runtime/KillPoint.h"
#include "core/devices/VoicePrompt.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"
#include "sale/SqlSteps.h"
#include "core/store/StoreTransaction.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

// Looks up message n in the message table of the language on view; callers pass the DSP_MSG_
// constants.
QString msg(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

// A path relative to the program folder, under the image folder: payImg("LOGO.jpg") gives
// "image/LOGO.jpg".
QString payImg(const QString &name)
{
    return QStringLiteral("image/") + name;
}

using preorder::area;
using preorder::label;

// A picture of the program folder; a missing one is logged by the loader and left blank.
QPixmap picture(const QString &relative)
{
    // Every picture loaded here is logged under this screen's name when its file cannot be read.
    return loadPicture(relative, QStringLiteral("TfmPREODER_Payment"));
}

// The store's own picture from GMZ_image when its setting names a file that exists there; an empty
// name or a missing file falls back to the bundled picture under image/.
QPixmap logo(const QString &name, const QString &fallback)
{
    if (!name.isEmpty() && pictureExists(QStringLiteral("GMZ_image/") + name))
        return picture(QStringLiteral("GMZ_image/") + name);
    return picture(payImg(fallback));
}

// The full background serves whenever a cash machine is in use; without one, a card-only variant
// is used only if its file exists. For example, no cash machine, Vorla on and no
// KIOSK_PG01_Vorla_CARDONLY.bmp gives image/KIOSK_PG01_Vorla.bmp.
QString background()
{
    const TKioskSettings &k = kioskSettings();
    if (k.useCASH_MACHINE)
        return payImg(k.useVorla ? QStringLiteral("KIOSK_PG01_Vorla.bmp") : QStringLiteral("KIOSK_PG01.bmp"));
    if (k.useVorla)
        return pictureExists(payImg(QStringLiteral("KIOSK_PG01_Vorla_CARDONLY.bmp")))
                   ? payImg(QStringLiteral("KIOSK_PG01_Vorla_CARDONLY.bmp"))
                   : payImg(QStringLiteral("KIOSK_PG01_Vorla.bmp"));
    return pictureExists(payImg(QStringLiteral("KIOSK_PG01_CARDONLY.bmp")))
               ? payImg(QStringLiteral("KIOSK_PG01_CARDONLY.bmp"))
               : payImg(QStringLiteral("KIOSK_PG01.bmp"));
}

// Builds a flat, read-only list that selects whole rows one at a time; columns and their widths
// pair up by position, and the object name also keys the style sheet.
QTreeWidget *list(QWidget *parent, const char *name, const QRect &r, int fontPx, const QStringList &captions,
                  const QList<int> &widths)
{
    auto *lv = new QTreeWidget(parent);
    lv->setObjectName(QLatin1String(name));
    lv->setGeometry(r);
    lv->setRootIsDecorated(false);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setHeaderLabels(captions);
    QFont f = lv->font();
    f.setPixelSize(fontPx);
    lv->setFont(f);
    // A zero width hides its column while the column still holds its text: LV keeps POSNO, TABLENO
    // and the order number in hidden columns that LVSelectItem and deleteSelected read back with
    // text().
    for (int c = 0; c < widths.size(); ++c) {
        lv->setColumnWidth(c, widths[c]);
        lv->setColumnHidden(c, widths[c] == 0);
    }
    // The widths add up to the whole list: the first shown column gives up what the frame and
    // a vertical scrollbar take, so the amounts on the right stay in view.
    lv->header()->setStretchLastSection(false);
    // Only the first shown column stretches; for LV's widths {0, 0, 355, 355, 355, 0} that is
    // column 2, the pre-order information.
    for (int c = 0; c < widths.size(); ++c)
        if (widths[c] > 0) {
            lv->header()->setSectionResizeMode(c, QHeaderView::Stretch);
            break;
        }
    lv->setStyleSheet(QStringLiteral("#%1 { background: white; gridline-color: #c0c0c0; }").arg(QLatin1String(name)));
    return lv;
}

// Pressed frame of a payment button: up to ten rectangles drawn one after another.
class PressFrame : public QWidget
{
public:
    // Covers its button exactly and lets mouse events through, so the button keeps its clicks
    // while the frame is drawn on top.
    explicit PressFrame(QWidget *button)
        : QWidget(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(button->rect());
        // Each 50 ms tick adds one rectangle; at the tenth the timer stops, so a full run takes
        // half a second.
        connect(&m_step, &QTimer::timeout, this, [this] {
            if (++m_drawn >= 10)
                m_step.stop();
            update();
        });
        m_step.setInterval(50);
    }
    // The count restarts at zero, so a second start redraws from the outermost rectangle; a
    // reverse run paints every rectangle in the button's back colour and so covers the dark frame
    // drawn before.
    void start(bool reverse, const QColor &back)
    {
        m_reverse = reverse;
        m_back = back;
        m_drawn = 0;
        show();
        raise();
        m_step.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Rectangle i is inset i pixels on each side: the outermost is black, the second mid grey,
        // the rest light grey; after ten ticks the frame is ten pixels deep.
        for (int i = 1; i <= m_drawn; ++i) {
            QColor c = m_reverse ? m_back
                       : i == 1  ? QColor(Qt::black)
                       : i == 2  ? QColor(128, 128, 128)
                                 : QColor(192, 192, 192);
            p.setPen(c);
            p.drawRect(QRect(QPoint(i, i), QPoint(width() - i, height() - i)));
        }
    }

private:
    QTimer m_step;
    int m_drawn = 0;
    bool m_reverse = false;
    QColor m_back;
};

// The printouts of a booked sale, by name, as they are kept pending with it.
const QString kTicketsOutput = QStringLiteral("TicketPrn");
const QString kReceiptOutput = QStringLiteral("PrintReceipt");
const QString kVoucherOutput = QStringLiteral("CashReturnReceipt");

// Staff read these on the screen while a payment runs and after it ended.
const QString kCashRunningText = QStringLiteral("현금 결제 중입니다");
const QString kCardRunningText = QStringLiteral("카드 결제 중입니다");
const QString kVorlaRunningText = QStringLiteral("Vorla 결제 중입니다");
const QString kHeldRunningText = QStringLiteral("결제된 선주문을 판매로 기록하는 중입니다");
const QString kPaidText = QStringLiteral("주문번호 %1: %2 %3원 결제완료");
const QString kVoucherOwedText = QStringLiteral(", 거스름돈 %1원은 교환권");
const QString kChangePaidText = QStringLiteral(", 거스름돈 %1원 지급");
const QString kRestOwedText = QStringLiteral(", %1원은 교환권");
const QString kChangeToStaffText = QStringLiteral(", 거스름돈 확인필요");

// The store read or wrote nothing while it answers again (the language on view); while it does
// not answer, the pause's own words.
QString storeFaultText()
{
    // Asks the store whether it answers at the moment of the fault, so the words tell a passing
    // failure apart from a store that is paused.
    return storeAnswersNow() ? shownWord("매장 서버와 통신하지 못했습니다. 잠시 후 다시 하십시오.",
                                         "The store server could not be reached. Please try again in a moment.")
                             : TDM::storePausedText();
}

// A pre-order's money is booked under its order stamp, where its payment dialogs book theirs:
// the guard then sees a card, the notes and the change of one pre-order as one thing.
moneyguard::Request preorderRequest(moneyguard::Effect effect, const QString &stamp, int tableNo, int ordNo,
                                    qint64 amount, const QString &network, const QString &keys)
{
    // The thing key is the full stamp while ordStamp keeps only its first 14 characters; the POS
    // number is the trimmed setting and the table and order number are those of the pre-order.
    moneyguard::Request r = moneyguard::Request::forThing(moneyguard::For::order(stamp), effect, amount, network, keys);
    r.posNo = settings().CurPosNO.trimmed();
    r.tableNo = tableNo;
    r.ordStamp = stamp.left(14);
    r.ordNo = ordNo;
    return r;
}

// Indexed by BtnFill's button index, 1 cash, 2 card, 3 Vorla; BtnFill refuses index 0, so the
// first entry is never read by it.
const QColor kBtnBackColor[4] = {Qt::white, QColor(230, 94, 27), QColor(40, 184, 149), Qt::white};

} // namespace

// The change pay-out resolves its database on each call through a lambda holding its own copy of
// the connection name, with the same rule as db(): an empty name means the data module's store.
TfmPREODER_Payment::TfmPREODER_Payment(OrderInProgress &order, PreorderPayServices services, QWidget *parent)
    : QDialog(parent)
    , m_order(order)
    , m_s(std::move(services))
    , m_change([connection =
                    m_s.dbConnection] { return connection.isEmpty() ? storeDb() : QSqlDatabase::database(connection); },
               m_s.heldRowsFolder, QStringLiteral("pre-order"))
{
    setObjectName(QStringLiteral("fmPREODER_Payment"));
    setWindowTitle(QStringLiteral("KIOSK"));
    setWindowFlag(Qt::FramelessWindowHint);
    // A fixed portrait screen at the origin; every geometry below is in absolute pixels of this
    // 1080 by 1920 frame.
    setFixedSize(1080, 1920);
    move(0, 0);
    const TKioskSettings &k = kioskSettings();

    Image1 = area(this, "Image1", rect());
    Image1->setPicture(picture(background()));
    if (!Image1->hasPicture())
        Image1->setStyleSheet(QStringLiteral("#Image1 { background: #f3efe6; }"));
    Image2 = area(this, "Image2", QRect(0, 0, 1080, 220));
    Image2->setPicture(logo(k.LOGO_Name, QStringLiteral("LOGO.jpg")));
    Image5 = area(this, "Image5", QRect(0, 1580, 699, 340));
    Image5->setPicture(logo(k.LOGO_LB_Name, QStringLiteral("LB_LOGO.jpg")));

    // LV's hidden columns carry the POS number, the table number and the order number; the shown
    // ones are the customer name, the formatted stamp and the amount.
    LV = list(this, "LV", QRect(5, 342, 1075, 1146), 29,
              {QStringLiteral("POSNO"), QStringLiteral("TABLENO"), QStringLiteral("선주문정보"),
               QStringLiteral("주문일시"), QStringLiteral("선주문금액"), QStringLiteral("주문번호")},
              {0, 0, 355, 355, 355, 0});
    // LV's viewport is watched for press and release so a horizontal swipe over a row can delete
    // it.
    LV->viewport()->installEventFilter(this);
    LV2 = list(this, "LV2", QRect(0, 1580, 699, 340), 25,
               {QStringLiteral("상품명"), QStringLiteral("수량"), QStringLiteral("판매금액"), QStringLiteral("단가"),
                QStringLiteral("주방전송"), QStringLiteral("VAT"), QStringLiteral("상품코드")},
               {370, 100, 229, 0, 0, 0, 0});

    QFont msgFont(settings().ApplicationFontName);
    msgFont.setPixelSize(21);
    lMSG =
        label(this, "lMSG", QRect(8, 1508, 691, 56), QString(), QStringLiteral("color: white; background: #5a4636;"));
    lMSG->setAlignment(Qt::AlignCenter);
    lMSG->setWordWrap(true); // what a payment came to takes two lines
    lMSG->setFont(msgFont);
    Image10 = area(this, "Image10", QRect(702, 1505, 182, 69));
    Image7 = area(this, "Image7", QRect(898, 1504, 182, 69));
    const QString title = QStringLiteral("color: black; font-size: 24px; font-weight: bold;");
    const QString figure = QStringLiteral("background: white; font-size: 30px; font-weight: bold; color: %1;");
    lTitle1 = label(this, "lTitle1", QRect(712, 1587, 140, 56), QStringLiteral("주문갯수"), title);
    Label2 = label(this, "Label2", QRect(712, 1636, 140, 56), QStringLiteral("주문금액"), title);
    lQTY = label(this, "lQTY", QRect(856, 1587, 216, 56), QStringLiteral("0"), figure.arg(QStringLiteral("blue")));
    lTOTAL = label(this, "lTOTAL", QRect(856, 1636, 216, 56), QStringLiteral("0"), figure.arg(QStringLiteral("red")));
    // lTable sits on lQTY's place; LVSelectItem hides it so the count shows.
    lTable = label(this, "lTable", QRect(856, 1587, 216, 56), QString(), figure.arg(QStringLiteral("blue")));
    for (QLabel *l : {lQTY, lTOTAL, lTable})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imCASH = area(this, "imCASH", QRect(699, 1702, 191, 218));
    // With Vorla on, the card button takes the upper half of its column and imVorla the lower
    // half.
    imCREDIT = area(this, "imCREDIT", QRect(890, 1702, 189, k.useVorla ? 106 : 218));
    imVorla = area(this, "imVorla", QRect(890, 1816, 189, 106));
    imVorla->setVisible(k.useVorla);
    // The buttons are the background's own pixels at their place, with their word on them
    // so a background without button art still shows what each one does.
    const QPixmap back = Image1->pixmap();
    const std::pair<ClickLabel *, const char *> words[] = {{imCASH, "현금"}, {imCREDIT, "카드"}, {imVorla, "Vorla"}};
    for (const auto &[b, word] : words)
        if (!back.isNull()) {
            // The background is scaled to the dialog before cutting, so each button face is
            // exactly the background pixels beneath the button; a null background skips this and
            // leaves the plain faces set below.
            QPixmap face = back.scaled(size()).copy(b->geometry());
            QPainter p(&face);
            QFont f(settings().ApplicationFontName);
            f.setPixelSize(34);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(face.rect(), Qt::AlignCenter, QString::fromUtf8(word));
            p.end();
            b->setPicture(face);
        }
    if (!Image1->hasPicture()) {
        imCASH->setPicture(QPixmap(), QStringLiteral("현금"));
        imCREDIT->setPicture(QPixmap(), QStringLiteral("카드"));
        imVorla->setPicture(QPixmap(), QStringLiteral("Vorla"));
        Image10->setPicture(QPixmap(), QStringLiteral("삭제"));
        Image7->setPicture(QPixmap(), QStringLiteral("닫기"));
    }

    // Picking a row loads it; ShowPreOder and selectedGone block signals while they change the
    // list so refilling or clearing it never fires this.
    connect(LV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *) {
        if (now)
            LVSelectItem(now, true);
    });
    connect(Image10, &ClickLabel::clicked, this, &TfmPREODER_Payment::Image10Click);
    connect(Image7, &ClickLabel::clicked, this, &TfmPREODER_Payment::Image7Click);
    connect(imCASH, &ClickLabel::clicked, this, [this] { imCASHClick(imCASH); });
    connect(imCREDIT, &ClickLabel::clicked, this, [this] { imCREDITClick(imCREDIT); });
    connect(imVorla, &ClickLabel::clicked, this, [this] { imVorlaClick(imVorla); });
    // Each tick flips the message line's visibility, so a blinking message shows for one second
    // and hides for the next; SetMSG without blink stops it visible.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { lMSG->setVisible(!lMSG->isVisible()); });
    // m_unsaved drives the booking retries: tryAgain rebooks, words puts its non-empty messages on
    // the line blinking, and staffSound plays the call-staff voice when a player is set.
    UnsavedSale::Hooks retry;
    retry.tryAgain = [this] { retryBooking(); };
    retry.words = [this](const QString &text) {
        if (!text.isEmpty())
            SetMSG(text, true);
    };
    retry.staffCall = m_s.staffCall;
    retry.staffSound = [this] {
        if (m_s.playVoice)
            m_s.playVoice(Voice::ErrorCallStaff);
    };
    m_unsaved.setHooks(std::move(retry));
    m_unsaved.setClock(m_s.saleRetryClock);
    // the machine's late answer pays the change that waited: the line stops promising it
    m_change.setLateAnswered([this] {
        if (m_unsaved.waiting())
            m_unsaved.setChangeWaiting(m_change.waitingFor(m_stamp));
    });
    // Single shot: endPayment, afterCancel and notBooked start it at 1000 ms, selectedGone at 3000
    // ms, and on timeout the busy cover comes down.
    Timer3.setSingleShot(true);
    connect(&Timer3, &QTimer::timeout, this, [this] {
        if (imBack)
            imBack->hide();
    });
    // A default helper stands in when none was given, so imCASHClick can call it without a null
    // check.
    if (!m_s.heldCash)
        m_s.heldCash = std::make_shared<HeldCashCalls>();
}

PreorderPayouts::PreorderPayouts() = default;
PreorderPayouts::~PreorderPayouts() = default;

TfmPREODER_Payment::~TfmPREODER_Payment()
{
    // A pay-out whose machine may still answer must outlive the screen: with a shared payouts list
    // it is kept there, otherwise it ends with the screen and only a log line marks it.
    std::unique_ptr<CashDispense> waiting = m_change.takeWaitingDispense();
    if (!m_s.payouts) {
        if (waiting)
            SetErrorLog(QStringLiteral("pre-order pay-out closed with its screen while the machine may still answer"));
        return;
    }
    auto &kept = m_s.payouts->waiting;
    // Entries that no longer await a late answer are pruned first, so the shared list holds only
    // live pay-outs.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const auto &d) { return !d->awaitsLateAnswer(); }),
               kept.end());
    if (waiting)
        kept.push_back(std::move(waiting));
}

QSqlDatabase TfmPREODER_Payment::db() const
{
    // An empty connection name means the data module's store; otherwise the named connection, as
    // handed in by the services.
    return m_s.dbConnection.isEmpty() ? storeDb() : QSqlDatabase::database(m_s.dbConnection);
}

void TfmPREODER_Payment::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only; a later show after hiding keeps the list and selection
    // as they were.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmPREODER_Payment::FormShow()
{
    // Held change rows reach the store first so heldPayment and changeOnRecord see them; pending
    // printouts run next, because restoring a sale fills the order record and items that FormClear
    // then empties.
    flushHeldRows();
    finishPendingOutputs();
    FormClear();
    ShowPreOder();
}

void TfmPREODER_Payment::flushHeldRows()
{
    m_change.flushHeldRows();
}

void TfmPREODER_Payment::closeEvent(QCloseEvent *e)
{
    // The window cannot be closed by a close event while a payment is locked in.
    if (paying) { // a payment runs: it ends first
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfmPREODER_Payment::done(int r)
{
    // Refused while a payment runs; on leave the shared order record loses its amounts so this
    // pre-order's totals do not stay in it.
    if (paying)
        return;
    INIT_ORDER_REC_AMT();
    QDialog::done(r);
}

void TfmPREODER_Payment::Image7Click()
{
    // The close key does nothing while a payment runs; reject() then goes through done().
    if (!paying)
        reject();
}

void TfmPREODER_Payment::SetMSG(const QString &text, bool blink)
{
    lMSG->setText(text);
    // A blinking message toggles every second through Timer1; a steady one stops the timer and
    // forces the line visible, since the timer may have left it hidden.
    if (blink) {
        Timer1.start();
    } else {
        Timer1.stop();
        lMSG->setVisible(true);
    }
}

// Clears the message, stops the current inactivity timeout, empties the order record and totals,
// resets the cash machine and asks the receipt printer for its status; a missing link only logs.
void TfmPREODER_Payment::FormClear()
{
    SetMSG(QString(), false);
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    m_order.record().clear();
    iSelTableNo = 0;
    // A busy cover still up stays above the refreshed widgets until Timer3 hides it.
    if (imBack && imBack->isVisible())
        imBack->raise();
    lQTY->setText(QStringLiteral("0"));
    lTOTAL->setText(QStringLiteral("0"));
    totalTag = 0;
    if (m_s.cash && m_s.cash->isConnected())
        m_s.cash->CashReset();
    else
        SetErrorLog(QStringLiteral("CashReset:미연결"));
    // The receipt printer is asked for its status only when both receipts and receipt tracing are
    // on; otherwise the log says so.
    if (settings().useRecPrn && kioskSettings().useRecTrace) {
        if (m_s.printer && m_s.printer->billComm.isOpen())
            m_s.printer->requestReceiptStatus();
        else
            SetErrorLog(QStringLiteral("영수증:미연결"));
    } else {
        SetErrorLog(QStringLiteral("영수증:미사용"));
    }
    OrderSave = false;
}

void TfmPREODER_Payment::INIT_ORDER_REC_AMT()
{
    // Zeroes every amount and sequence and clears the listed texts of the shared record, leaving
    // the other fields as they are.
    TORDER_REC_AMT &r = m_order.record();
    r.PAY_AMT = r.VAT = r.SVC = r.NET = r.NONET = r.CARDSEQ = r.CASHSEQ = r.CASH_AMT = r.CARD_AMT = 0;
    r.RECV_AMT = r.SEND_AMT = r.REQ_AMT = r.RETURN_1000 = r.RETURN_100 = r.RETURN_5000 = r.RETURN_500 = 0;
    r.INPUT_10000 = r.INPUT_5000 = r.INPUT_1000 = r.RES_AMT = r.ORDNO = r.PSEQ = 0;
    for (QString *t :
         {&r.STATUS_1000, &r.STATUS_100, &r.CASH_BARCODE, &r.MJDT, &r.POSNO, &r.BILLNO, &r.CARD_NAME, &r.CARD_NO,
          &r.CARD_APPR_NO, &r.CARD_DATE, &r.MONTHDIV, &r.ORDER_TIME, &r.CASH_APPR_NO, &r.TAKEOUT})
        t->clear();
}

// The engine's error text goes to the log only; the line shows storeFaultText() blinking.
void TfmPREODER_Payment::sayStoreFault(const QString &what, const QString &error)
{
    // the engine's text is for the log; the screen says what it means, and waits on no touch
    SetErrorLog(QStringLiteral("pre-order screen: ") + what + QStringLiteral(": ") + error);
    SetMSG(storeFaultText(), true);
}

void TfmPREODER_Payment::ShowPreOder()
{
    // Signals are blocked while clearing so a removed current item does not reach LVSelectItem;
    // m_items is emptied with the item list.
    LV->blockSignals(true);
    LV->clear();
    LV->blockSignals(false);
    LV2->clear();
    m_items.clear();
    std::vector<prepay::ListRow> rows;
    QString error;
    // Pre-orders are listed for this POS's number only; whatever rows come back are shown, and a
    // failed read then puts the store fault on the line.
    const bool ok = prepay::listPreorders(db(), settings().CurPosNO.trimmed().toInt(), rows, &error);
    LV->blockSignals(true);
    for (const prepay::ListRow &r : rows) {
        auto *it = new QTreeWidgetItem(LV, {QString::number(r.posNo), QString::number(r.tableNo), r.memName,
                                            prepay::GET_DATE_MASK(r.stamp), receipt::amount(r.amount),
                                            QString::number(r.ordNo)});
        it->setTextAlignment(3, Qt::AlignCenter);
        it->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
    // No row is current after filling, so the first tap on any row, including the top one, fires
    // currentItemChanged and loads it.
    LV->setCurrentItem(nullptr);
    LV->clearSelection();
    LV->blockSignals(false);
    if (!ok)
        sayStoreFault(QStringLiteral("pre-orders not listed"), error);
}

void TfmPREODER_Payment::LVSelectItem(QTreeWidgetItem *item, bool selected)
{
    // Ignored while paying, so the pre-order being paid cannot be swapped for another mid-payment.
    if (!selected || !item || paying)
        return;
    TORDER_REC_AMT &rec = m_order.record();
    sTmpTABLE_NO = item->text(1);
    m_posNo = item->text(0).toInt();
    m_tableNo = sTmpTABLE_NO.toInt();
    // The stamp is rebuilt from the shown date by GET_MASK_DATE; it keys the item read, the held
    // payment, the money guard and the change rows of this pre-order.
    m_stamp = prepay::GET_MASK_DATE(item->text(3));
    bool okNo = false;
    // A hidden order number that is not a number gives ORDNO 0 rather than whatever toInt left.
    rec.ORDNO = item->text(5).toInt(&okNo);
    if (!okNo)
        rec.ORDNO = 0;
    // the cash dialog's note-log rows name the pre-order
    rec.ORDER_TIME = m_stamp;
    LV2->clear();
    QString error;
    const bool ok = prepay::loadItems(db(), m_posNo, m_tableNo, m_stamp, m_items, &error);
    for (const prepay::ItemRow &r : m_items) {
        auto *it = new QTreeWidgetItem(LV2, {r.name, QString::number(r.qty), receipt::amount(r.amount),
                                             receipt::amount(r.danga), r.kitPrn, r.vatGb, r.stockCode});
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Count and total come from the items read; the total also goes into totalTag, which every
    // payment path charges and checks against held payments.
    const prepay::Totals t = prepay::totalsOf(m_items);
    lTable->hide();
    lQTY->setText(QString::number(t.qty));
    totalTag = t.total;
    lTOTAL->setText(receipt::amount(t.total));
    // PAY_AMT and ACCEPT_AMT take the total as an int; imCREDITClick and imVorlaClick refuse when
    // PAY_AMT is zero.
    rec.PAY_AMT = int(t.total);
    rec.ACCEPT_AMT = int(t.total);
    rec.NONET = int(t.noNet);
    rec.VAT = int(t.vat);
    rec.NET = int(t.net);
    SetMSG(msg(DSP_MSG_CHECK_PAY_AMOUNT), true);
    // Items read before a failure stay shown; the store fault then replaces the pay-amount
    // message.
    if (!ok)
        sayStoreFault(QStringLiteral("items of pre-order %1 not read").arg(m_tableNo), error);
}

void TfmPREODER_Payment::deleteSelected()
{
    QTreeWidgetItem *item = LV->currentItem();
    // Only a row both current and selected is deleted, and never while paying.
    if (!item || !item->isSelected() || paying)
        return;
    const int pos = item->text(0).toInt();
    const int table = item->text(1).toInt();
    // A pre-order that holds a payment becomes a sale, never nothing.
    const prepay::HeldPayment held = prepay::heldPayment(db(), pos, table, prepay::GET_MASK_DATE(item->text(3)));
    const moneyguard::Verdict money = moneyguard::MoneyGuard(db()).check(preorderRequest(
        moneyguard::Effect::CardCharge, prepay::GET_MASK_DATE(item->text(3)), table, item->text(5).toInt(), 0, {}, {}));
    if (held.cardSeq > 0 || held.notes > 0 || !money.proceed()) {
        SetErrorLog(QStringLiteral("pre-order %1 holds a payment (card %2, notes %3): not deleted")
                        .arg(table)
                        .arg(held.cardSeq)
                        .arg(held.notes));
        SetMSG(msg(DSP_MSG_PAYMENT_CANCELLED), false);
        return;
    }
    // Staff confirm the delete; any answer but mrOK leaves the pre-order as it is.
    if (DunmoMsg(QStringLiteral("삭제하시겠습니까?"), 1) != QLatin1String("mrOK"))
        return;
    QString error;
    // A failed delete only logs and keeps the list and selection unchanged.
    if (!prepay::deletePreorder(db(), pos, table, &error)) {
        SetErrorLog(QStringLiteral("pre-order not deleted: ") + error);
        return;
    }
    // The list is read again from the store, then the selection's totals and keys are dropped so
    // no pay key acts on the deleted pre-order.
    ShowPreOder();
    m_order.record().clear();
    lQTY->setText(QStringLiteral("0"));
    lTOTAL->setText(QStringLiteral("0"));
    totalTag = 0;
    m_tableNo = 0;
    sTmpTABLE_NO.clear();
}

void TfmPREODER_Payment::Image10Click()
{
    deleteSelected();
}

bool TfmPREODER_Payment::LVGesture(Qt::ArrowType direction)
{
    // Only a rightward swipe deletes; the return tells whether the swipe did anything.
    if (direction != Qt::RightArrow)
        return false;
    deleteSelected();
    return true;
}

bool TfmPREODER_Payment::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == LV->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            // The press point is kept in viewport coordinates; m_pressed makes a release without a
            // press here count for nothing.
            m_pressAt = static_cast<QMouseEvent *>(e)->position().toPoint();
            m_pressed = true;
        } else if (e->type() == QEvent::MouseButtonRelease && m_pressed) {
            m_pressed = false;
            const QPoint d = static_cast<QMouseEvent *>(e)->position().toPoint() - m_pressAt;
            // a swipe: a long stroke mostly along one axis
            if (qAbs(d.x()) >= 150 && qAbs(d.y()) * 2 < qAbs(d.x()))
                LVGesture(d.x() > 0 ? Qt::RightArrow : Qt::LeftArrow);
        }
    }
    // The event is always passed on, so a press and release still select the row under it.
    return QDialog::eventFilter(watched, e);
}

// Two phases per press: the dark frame is drawn, 500 ms later the same frame is drawn over in the
// button's colour, and 600 ms after that it is deleted and its slot freed.
void TfmPREODER_Payment::BtnFill(ClickLabel *button, int index, bool reverse)
{
    if (!button || index < 1 || index > 3)
        return;
    // A forward press while the button's frame still exists is ignored, so fast repeated presses
    // do not stack frames.
    if (!reverse && m_frames[index])
        return; // already drawn
    if (!m_frames[index])
        m_frames[index] = new PressFrame(button);
    auto *frame = static_cast<PressFrame *>(m_frames[index]);
    frame->start(reverse, kBtnBackColor[index]);
    if (!reverse) {
        QTimer::singleShot(500, this, [this, button, index] { BtnFill(button, index, true); });
    } else {
        // The frame is the context of the last timer, so the clean-up does not run once the frame
        // is gone.
        QTimer::singleShot(600, frame, [this, frame, index] {
            frame->hide();
            frame->deleteLater();
            m_frames[index] = nullptr;
        });
    }
}

// Builds the busy cover once, between the logo strip and the message line, with a centred word
// box; later calls only change its words and bring it up.
void TfmPREODER_Payment::showBusy(const QString &words)
{
    try {
        if (!imBack) {
            imBack = new QLabel(this);
            imBack->setObjectName(QStringLiteral("imBack"));
            imBack->setToolTip(QStringLiteral("S_BACK"));
            // The cover's height is the message line's top minus the logo's height, so it hides
            // the lists but leaves the message line and keys in view.
            imBack->setGeometry(0, Image2->height(), Image2->width(), lMSG->y() - Image2->height());
            imBack->setScaledContents(true);
            imBack->setStyleSheet(QStringLiteral("#imBack { background: #e0e0e0; }"));
            const QString file = Paths::programFile(QStringLiteral("image/closing.png"));
            if (QFile::exists(file))
                imBack->setPixmap(QPixmap(file));
            lBusy = new QLabel(imBack);
            lBusy->setObjectName(QStringLiteral("lBusy"));
            lBusy->setAlignment(Qt::AlignCenter);
            lBusy->setWordWrap(true);
            lBusy->setGeometry(90, imBack->height() / 2 - 80, imBack->width() - 180, 160);
            lBusy->setStyleSheet(QStringLiteral(
                "#lBusy { background: white; color: #303030; border: 3px solid #5a4636; font-size: 40px; "
                "font-weight: bold; }"));
        }
        lBusy->setText(words);
        imBack->raise();
        imBack->show();
    } catch (const std::exception &e) {
        // Any std::exception while building or showing the cover is only logged; the payment goes
        // on without it.
        SetErrorLog(QStringLiteral("imBack-CashV:") + QString::fromLocal8Bit(e.what()));
    }
}

void TfmPREODER_Payment::lockPayment(bool locked)
{
    // paying is the flag every press, selection, close and retry checks; the list and all keys are
    // disabled with it so no second payment starts.
    paying = locked;
    for (QWidget *w :
         {static_cast<QWidget *>(LV), static_cast<QWidget *>(Image10), static_cast<QWidget *>(imCASH),
          static_cast<QWidget *>(imCREDIT), static_cast<QWidget *>(imVorla), static_cast<QWidget *>(Image7)})
        w->setEnabled(!locked);
}

bool TfmPREODER_Payment::dayOpen(bool blink)
{
    // Only OpenStatus "1" counts as an open day; otherwise the day-not-open refusal goes on the
    // line.
    if (businessDay().OpenStatus == QLatin1String("1"))
        return true;
    SetMSG(cashkey::text(cashkey::Refusal::DayNotOpen), blink);
    return false;
}

bool TfmPREODER_Payment::writeKey(const char *column, int key)
{
    // A key of zero or less means nothing to record and counts as written.
    if (key <= 0)
        return true;
    const QString col = QLatin1String(column);
    // The column name is formatted into the statement, so only fixed column names are passed; the
    // write is retried as one transaction through StoreTransaction.
    const QSqlError e = StoreTransaction::retried(db(), QStringLiteral("pre-order key"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        q.prepare(
            QStringLiteral(" UPDATE HTABLE_SUB SET %1 = :KEY WHERE POSNO = :POSNO AND TABLENO = :TABLENO ").arg(col));
        q.bindValue(QStringLiteral(":KEY"), key);
        // A POS number that is not positive falls back to 1 here, while the row is found by the
        // chosen pre-order's table number.
        q.bindValue(QStringLiteral(":POSNO"),
                    settings().CurPosNO.trimmed().toInt() > 0 ? settings().CurPosNO.trimmed().toInt() : 1);
        q.bindValue(QStringLiteral(":TABLENO"), m_tableNo);
        return q.exec() ? QSqlError() : q.lastError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    SetErrorLog(QStringLiteral("pre-order %1: %2 %3 not written: ").arg(m_tableNo).arg(col).arg(key) + e.text());
    return false;
}

bool TfmPREODER_Payment::book(const QStringList &outputs)
{
    // The count comes from lQTY's text; the printout names go with the sale so a stop before
    // printing leaves them pending under the mark returned.
    const prepay::BookResult r = prepay::bookSale(db(), m_order.record(), m_tableNo, int(lQTY->text().toDouble()),
                                                  m_s.onBookingStep, outputs.join(QLatin1Char(',')));
    // runOutputs reads this mark; zero means no pending mark was written and nothing is noted per
    // printout.
    m_outputsMark = r.outputsMark;
    if (!r.saved) // the tries that follow say it on the line
        SetErrorLog(QStringLiteral("pre-order %1 not booked: ").arg(m_tableNo) + r.message);
    return r.saved;
}

// The sale's printouts in order; with a pending mark each one done is noted on it, and the
// mark is settled after the last.
void TfmPREODER_Payment::runOutputs(const QStringList &names, QStringList done)
{
    const qint64 mark = m_outputsMark;
    for (const QString &name : names) {
        if (done.contains(name))
            continue;
        // A printout that throws is logged and still counted done, so it is not printed again at
        // the next start.
        try {
            if (name == kTicketsOutput) {
                TicketPrn();
            } else if (name == kReceiptOutput) {
                PrintReceipt();
            } else if (name == kVoucherOutput) {
                CashReturnReceipt();
                // A printed voucher's number is remembered so bookHeld does not print a second
                // voucher for the same change.
                m_vouchersPrinted << m_order.record().CASH_BARCODE;
            } else {
                SetErrorLog(QStringLiteral("unknown output ") + name.left(40));
            }
        } catch (const std::exception &e) {
            SetErrorLog(name + QStringLiteral(" error: ") + QString::fromLocal8Bit(e.what()));
        }
        done << name;
        // After each printout the done list is written onto the mark before the next starts, so a
        // stop in between resumes after the last one done.
        if (mark > 0) {
            moneyguard::MoneyGuard(db()).addKeys(
                mark, payintent::keyText({{QStringLiteral("done"), done.join(QLatin1Char(','))}}));
            killPoint(QStringLiteral("output.done"));
        }
    }
    // The mark is cleared on the screen before settling, so a later booking starts without it even
    // when settling fails.
    m_outputsMark = 0;
    if (mark > 0 && !moneyguard::MoneyGuard(db()).settle(mark, payintent::State::Done, QStringLiteral("printed")))
        SetErrorLog(QStringLiteral("pre-order sale outputs done, mark %1 not cleared").arg(mark));
}

void TfmPREODER_Payment::finishPendingOutputs()
{
    bool ok = false;
    // Reads every unsettled intent of this POS; a failed read leaves the list empty and nothing is
    // printed.
    const QList<payintent::Intent> rows = payintent::unsettled(db(), settings().CurPosNO, &ok);
    for (const payintent::Intent &mark : rows) {
        // Only open output marks of pre-order tables are taken; tables at or below the kiosk's own
        // number belong to kiosk sales.
        if (mark.kind != payintent::Kind::Outputs || mark.state != payintent::State::Open
            || mark.tableNo <= openorder::kKioskTable)
            continue;
        const QString outputs = payintent::keyValue(mark.keys, QStringLiteral("outputs"));
        SetErrorLog(QStringLiteral("pending outputs of pre-order %1 (%2): %3 done %4")
                        .arg(mark.ordNo)
                        .arg(mark.ordStamp, outputs, payintent::keyValue(mark.keys, QStringLiteral("done"))));
        QString error;
        // The sale is rebuilt from its business date and sequence into the shared record and
        // m_items, which the printouts read; a sale that cannot be read goes to staff with the
        // reason on its mark.
        if (!prepay::restoreSale(db(), payintent::keyValue(mark.keys, QStringLiteral("mjdt")),
                                 payintent::keyValue(mark.keys, QStringLiteral("pseq")).toInt(), mark.ordStamp,
                                 m_order.record(), m_items, &error)) {
            SetErrorLog(QStringLiteral("직원확인 필요: pre-order sale outputs not printed, ") + error + QLatin1Char(' ')
                        + payintent::describe(mark));
            moneyguard::MoneyGuard(db()).toStaff(
                mark.id, payintent::keyText({{QStringLiteral("why"), QStringLiteral("sale not read: ") + error}}));
            continue;
        }
        m_outputsMark = mark.id;
        runOutputs(outputs.split(QLatin1Char(','), Qt::SkipEmptyParts),
                   payintent::keyValue(mark.keys, QStringLiteral("done")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    // The rebuilt items are dropped so they do not pass for a chosen pre-order's items.
    m_items.clear();
}

bool TfmPREODER_Payment::refuseStoreAway()
{
    // Refuses any charge while the store does not answer, and ends the payment so the keys unlock.
    if (storeAnswersNow())
        return false;
    SetErrorLog(QStringLiteral("pre-order %1: nothing charged, the store does not answer").arg(m_tableNo));
    SetMSG(TDM::storePausedText(), false);
    endPayment();
    return true;
}

bool TfmPREODER_Payment::refuseBlocked(moneyguard::Effect charge)
{
    // Asks the money guard whether a charge of this effect and total may start under this stamp; a
    // refusal shows the unknown-outcome text, never a cancellation.
    const moneyguard::Verdict v = moneyguard::MoneyGuard(db()).check(
        preorderRequest(charge, m_stamp, m_tableNo, m_order.record().ORDNO, totalTag, {}, {}));
    if (v.proceed())
        return false;
    SetErrorLog(QStringLiteral("pre-order %1: nothing charged, ").arg(m_tableNo) + v.why);
    SetMSG(paymentoutcome::unknownText(false), true);
    endPayment();
    return true;
}

// A payment of this pre-order already on record (a card or Vorla approval in its header, or
// notes counted for its whole total) is booked now, never asked for again.
bool TfmPREODER_Payment::payHeld()
{
    // paidBy decides whether what the store holds covers totalTag; if it does, the held payment is
    // booked instead of asking for money.
    const prepay::HeldPayment held =
        prepay::heldPayment(db(), settings().CurPosNO.trimmed().toInt(), m_tableNo, m_stamp);
    if (!held.paidBy(totalTag))
        return false;
    bookHeld(held);
    return true;
}

void TfmPREODER_Payment::bookHeld(const prepay::HeldPayment &held)
{
    TORDER_REC_AMT &rec = m_order.record();
    SetErrorLog(QStringLiteral("pre-order %1 already paid (card %2, notes %3): booked without a new payment")
                    .arg(m_tableNo)
                    .arg(held.cardSeq)
                    .arg(held.notes));
    // The busy cover shows while the held payment is booked, without a payment dialog.
    showBusy(kHeldRunningText);
    // A card approval found in the store decides first and books as a card payment.
    if (held.cardSeq > 0
        && prepay::restoreCardApproval(db(), settings().CurPosNO.trimmed().toInt(), held.cardSeq, totalTag, rec)) {
        finishCard(QStringLiteral("카드"));
        return;
    }
    if (held.cardSeq > 0)
        SetErrorLog(
            QStringLiteral("pre-order %1: approval %2 not found, the notes decide").arg(m_tableNo).arg(held.cardSeq));
    // Without a usable approval the counted notes must cover the total; otherwise nothing is
    // booked and the fault is shown.
    if (held.notes < totalTag) {
        sayStoreFault(QStringLiteral("pre-order %1").arg(m_tableNo),
                      QStringLiteral("approval %1 not found").arg(held.cardSeq));
        endPayment();
        return;
    }
    // Cash: the notes counted tell the change; the store tells what became of it.
    rec.CASHSEQ = held.cashSeq;
    rec.RECV_AMT = held.notes;
    rec.CASH_AMT = int(totalTag);
    rec.SEND_AMT = int(totalTag) - held.notes;
    rec.REQ_AMT = -rec.SEND_AMT;
    rec.INPUT_10000 = held.n10000;
    rec.INPUT_5000 = held.n5000;
    rec.INPUT_1000 = held.n1000;
    m_order.changeOwed() = 0;
    flushHeldRows();
    // Change still waiting for this stamp is settled once by m_change: paid now or owed on a
    // voucher; if it still waits, the retries go on.
    if (m_change.waitingFor(m_stamp) > 0) {
        // the change waited for the store: paid now, or owed on a numbered voucher, once
        const ChangePayout::Outcome out = m_change.finishWaiting(rec, changeAsk());
        if (out.waits) {
            endPayment(); // the tries go on
            return;
        }
        m_unsaved.setChangeWaiting(0);
        m_order.changeOwed() = out.owed;
        finishCash(out.owed > 0, out.known);
        return;
    }
    // Otherwise the store says what became of the change, read together with the rows still held
    // on disk.
    const prepay::ChangeOnRecord c =
        prepay::changeOnRecord(db(), settings().CurPosNO, m_tableNo, m_stamp, m_change.heldRows());
    if (c.readFailed) {
        // never owe or pay it twice on a read error: the next try reads it again
        sayStoreFault(QStringLiteral("change of pre-order %1").arg(m_tableNo), QStringLiteral("not read"));
        endPayment();
        return;
    }
    bool voucherDue = false, changeKnown = true;
    if (c.paid) {
        rec.RETURN_100 = c.row.RETURN_100;
        rec.RETURN_500 = c.row.RETURN_500;
        rec.RETURN_1000 = c.row.RETURN_1000;
    } else if (c.voucher) {
        rec.RES_AMT = c.row.RES_AMT;
        rec.CASH_BARCODE = c.row.BARCODENO;
        m_order.changeOwed() = rec.RES_AMT;
        // a voucher printed before is the same number: a second copy cannot be paid twice
        voucherDue = rec.RES_AMT > 0 && !m_vouchersPrinted.contains(rec.CASH_BARCODE);
    } else if (c.unknown && rec.REQ_AMT > 0) {
        // Asked of the machine, its answer never on record: never paid again, never put on a
        // voucher; staff settle it.
        changeKnown = false;
        SetErrorLog(QStringLiteral("change %1 of pre-order %2: pay-out outcome unknown, for staff")
                        .arg(rec.REQ_AMT)
                        .arg(m_stamp));
        SetMSG(changeUnknownText(rec.REQ_AMT), true);
    } else if (rec.REQ_AMT > 0) {
        // change never asked of the machine: owed on a voucher
        m_order.changeOwed() = rec.REQ_AMT;
        // Change never asked of the machine is journalled now as a voucher, since changeOwed is
        // set just before.
        journalChange();
        voucherDue = true;
    } else {
        journalChange();
    }
    finishCash(voucherDue, changeKnown);
}

std::optional<cashkey::Refusal> TfmPREODER_Payment::cashRefusal(std::optional<prepay::HeldPayment> &held)
{
    // The guard reads the pre-order's own records before the machine: the record that held it
    // tells which of the two holds the notes.
    std::optional<moneyguard::Verdict> guard;
    const auto guarded = [&](bool byMachine) {
        if (!guard)
            guard = moneyguard::MoneyGuard(db()).check(preorderRequest(
                moneyguard::Effect::CashAccept, m_stamp, m_tableNo, m_order.record().ORDNO, totalTag, {}, {}));
        const payintent::Intent &e = guard->earlier;
        const moneyguard::For own = moneyguard::For::order(m_stamp);
        // For example Busy with an earlier intent of this same stamp counts as held for staff, not
        // held by the machine.
        const bool machine = guard->go == moneyguard::Go::Busy
                             && !(e.thing == moneyguard::thingWord(own.thing) && e.thingKey.trimmed() == own.key);
        return !guard->proceed() && machine == byMachine;
    };
    // cashkey::refusal decides from these facts which refusal, if any, applies to a cash press.
    cashkey::KeyFacts facts;
    facts.machineInUse = kioskSettings().useCASH_MACHINE;
    facts.dayOpen = businessDay().OpenStatus == QLatin1String("1");
    facts.linkUp = CashLinkState.CASH_MACHINE_STATUS;
    facts.notesWithLinkDown = true; // change it cannot pay out is owed on a voucher
    facts.amountDue = m_order.record().PAY_AMT;
    facts.storeAnswers = [] { return storeAnswersNow(); };
    // held is filled only if refusal asks whether the pre-order is already paid; imCASHClick reads
    // it again itself when it stayed empty.
    facts.paidOnRecord = [&] {
        held = prepay::heldPayment(db(), settings().CurPosNO.trimmed().toInt(), m_tableNo, m_stamp);
        return held->paidBy(totalTag);
    };
    facts.heldForStaff = [&] { return guarded(false); };
    facts.machineHeld = [&] { return guarded(true); };
    const std::optional<cashkey::Refusal> why = cashkey::refusal(facts);
    // Only a store-away or guard refusal is logged here; the other refusals are told on the line
    // by the caller.
    if (why == cashkey::Refusal::StoreAway)
        SetErrorLog(QStringLiteral("pre-order %1: nothing charged, the store does not answer").arg(m_tableNo));
    else if (why && guard && !guard->proceed())
        SetErrorLog(QStringLiteral("pre-order %1: nothing charged, ").arg(m_tableNo) + guard->why);
    return why;
}

void TfmPREODER_Payment::imCASHClick(QObject *)
{
    TORDER_REC_AMT &rec = m_order.record();
    if (paying)
        return;
    std::optional<prepay::HeldPayment> read;
    const std::optional<cashkey::Refusal> why = cashRefusal(read);
    // The press frame is drawn for every outcome but NoMachine.
    if (why != cashkey::Refusal::NoMachine)
        BtnFill(imCASH, 1, false);
    if (why) {
        // the machine takes no notes until staff settle its pay-out (the card pays meanwhile)
        if (*why == cashkey::Refusal::MachineHeld)
            m_s.heldCash->call(db(), settings().CurPosNO, m_s.staffCall);
        SetMSG(cashkey::text(*why), cashkey::row(*why).blinks);
        return;
    }
    // Both note status fields start at "0" for the new payment before the screen locks.
    rec.STATUS_100 = rec.STATUS_1000 = QStringLiteral("0");
    lockPayment(true);
    OrderSave = true;
    // A payment of this pre-order already on record is booked; notes counted for it before (the
    // kiosk stopped while taking them) are its.
    const prepay::HeldPayment held =
        read ? *read : prepay::heldPayment(db(), settings().CurPosNO.trimmed().toInt(), m_tableNo, m_stamp);
    // A payment already on record is booked, never charged again.
    if (held.paidBy(totalTag)) {
        bookHeld(held);
        return;
    }
    showBusy(kCashRunningText);
    SetMSG(msg(DSP_MSG_INSERT_BILLS), false);
    // Notes counted before but short of the total go to the dialog with their counts; for example
    // a total of 12000 with 10000 held passes 10000, while no held notes pass zero.
    const int recv = held.notes > 0 && held.notes < totalTag ? held.notes : 0;
    if (recv > 0)
        SetErrorLog(
            QStringLiteral("pre-order %1: %2 counted before, handed to the cash dialog").arg(m_tableNo).arg(recv));
    // What the cash dialog told (the machine's trouble, the cash it kept) outlives it: the line
    // says it once the dialog is gone.
    bool paid = false;
    // The dialog's notices are gathered while it runs so the last one can be put on the line after
    // it closes.
    const QStringList told = noticesWhile([&] {
        if (!m_s.dialogs)
            return;
        m_s.dialogs->tableNo = m_tableNo;
        paid = m_s.dialogs->payCash({}, int(totalTag), recv, recv ? held.n10000 : 0, recv ? held.n5000 : 0,
                                    recv ? held.n1000 : 0);
    });
    if (!paid) {
        // The dialogs' table number goes back to 1 whenever they are done with this pre-order.
        if (m_s.dialogs)
            m_s.dialogs->tableNo = 1;
        afterCancel(moneyguard::Effect::CashAccept);
        // the dialog's last words are its end (what is owed, and how), in place of the cancel's
        if (!told.isEmpty())
            SetMSG(told.last(), true);
        return;
    }
    // The change goes out first: a customer who walks away from the question must not leave
    // it in the tray for the next one.
    const bool changeKnown = payChange();
    if (const int waiting = m_change.waitingFor(m_stamp); waiting > 0) {
        // the store cannot put the change on record: the line says it is being prepared, and the
        // tries pay it and book the pre-order once the store answers
        m_s.dialogs->tableNo = 1;
        m_unsaved.setChangeWaiting(waiting);
        // The sale waits with its change: notBooked hands it to the retries and unlocks the
        // screen.
        notBooked();
        return;
    }
    SetMSG(msg(DSP_MSG_CASH_RECEIPT_CHOICE), false);
    m_s.dialogs->askCashReceipt();
    m_s.dialogs->tableNo = 1;
    activateWindow();
    // A voucher is due whenever change stays owed after the pay-out.
    finishCash(m_order.changeOwed() > 0, changeKnown);
}

// Change due is asked of the machine once; the outcome is journalled at once in a
// transaction of its own, before the sale: the paid-out row, or the voucher's row.
ChangePayout::Ask TfmPREODER_Payment::changeAsk()
{
    // The pay-out request: the cash link, this window for its dialogs, the table, the time limit
    // and clock, and three hooks that put its progress on the line.
    ChangePayout::Ask ask;
    ask.link = m_s.cash;
    ask.window = this;
    ask.tableNo = m_tableNo;
    ask.limitMs = m_s.dispenseLimitMs;
    ask.clock = m_s.dispenseClock;
    ask.dispensing = [this](int won) { SetMSG(receipt::amount(won) + msg(DSP_MSG_DISPENSING_CHANGE), true); };
    ask.resending = [this](int n) { SetMSG(msg(DSP_MSG_RESENDING) + QString::number(n), true); };
    ask.tell = [this](const QString &words) {
        SetErrorLog(words);
        SetMSG(words, true);
    };
    // The pay-out may wait for the store, so no change leaves the machine without a record.
    ask.mayWait = true; // nothing leaves the machine that the store cannot put on record
    return ask;
}

bool TfmPREODER_Payment::payChange()
{
    // Owed change is zeroed first, so a pay-out that owes nothing leaves zero rather than an
    // earlier amount.
    m_order.changeOwed() = 0;
    const ChangePayout::Outcome out = m_change.pay(m_order.record(), changeAsk());
    m_order.changeOwed() = out.owed;
    // a paid-out row the journal refused is kept on disk and tried again (logged there)
    return out.known;
}

// Owed change is journalled as a voucher row; otherwise the paid-out row is journalled.
void TfmPREODER_Payment::journalChange()
{
    TORDER_REC_AMT &rec = m_order.record();
    if (m_order.changeOwed() > 0) {
        m_change.journalVoucher(rec, m_order.changeOwed());
        return;
    }
    m_change.journalPaid(rec); // a row the journal refuses is kept on disk and tried again (logged there)
}

QStringList TfmPREODER_Payment::saleOutputs() const
{
    // Printout names for a booked sale: tickets when TICKET_OPTION is 1, a receipt unless
    // ReceiptPrn is 2; the order here is the order they print in.
    QStringList names;
    if (kioskSettings().TICKET_OPTION == 1)
        names << kTicketsOutput;
    if (settings().ReceiptPrn != 2)
        names << kReceiptOutput;
    return names;
}

void TfmPREODER_Payment::finishCash(bool voucherDue, bool changeKnown)
{
    TORDER_REC_AMT &rec = m_order.record();
    // what the machine paid of the change, told on the bar with the payment
    const int changePaid = changeKnown && rec.SEND_AMT < 0 ? std::max(0, -rec.SEND_AMT - m_order.changeOwed()) : 0;
    SetMSG(msg(DSP_MSG_TAKE_CHANGE), true);
    // The voucher state starts at None, so the tail below reads only what CashReturnReceipt sets
    // during this finish.
    m_order.setVoucherPrint(VoucherPrint::None);
    // The cash sequence goes into the pre-order's header first; if that fails, nothing is booked
    // now and the retries book it from the notes on record.
    if (rec.CASHSEQ > 0 && !writeKey("CASHSEQ", rec.CASHSEQ)) {
        notBooked(); // the notes are on record: the tries book it
        return;
    }
    // The voucher is the customer's money on paper: one of the sale's printouts.
    const bool voucherPrintable = voucherDue && m_order.changeOwed() > 0 && !rec.CASH_BARCODE.isEmpty();
    QStringList outputs = saleOutputs();
    if (voucherPrintable)
        outputs << kVoucherOutput;
    const bool saved = book(outputs);
    if (saved) {
        // the change rows point at the sale
        const QSqlError e = StoreTransaction::retried(db(), QStringLiteral("change rows"), [&](QSqlDatabase &d) {
            QSqlQuery q(d);
            q.prepare(
                QStringLiteral("UPDATE KIOSK_CASH SET PSEQ = :PSEQ WHERE ORDSTAMP = :S AND POSNO = :P AND PSEQ = 0"));
            q.bindValue(QStringLiteral(":PSEQ"), rec.PSEQ);
            q.bindValue(QStringLiteral(":S"), m_stamp);
            q.bindValue(QStringLiteral(":P"), rec.POSNO);
            return q.exec() ? QSqlError() : q.lastError();
        });
        if (e.type() != QSqlError::NoError)
            SetErrorLog(QStringLiteral("change rows not linked to the sale: ") + e.text());
        // The printing voice plays only when change was asked of the machine.
        if (rec.REQ_AMT > 0 && m_s.playVoice)
            m_s.playVoice(Voice::PrintingReceipt);
        runOutputs(outputs, {});
        // The take-change voice plays only when the machine paid all the change and it is known.
        if (changeKnown && m_order.changeOwed() == 0 && rec.SEND_AMT < 0 && m_s.playVoice)
            m_s.playVoice(Voice::TakeChange);
    } else if (voucherPrintable) {
        CashReturnReceipt();
        m_vouchersPrinted << rec.CASH_BARCODE;
        SetErrorLog(
            QStringLiteral("pre-order %1: voucher %2 printed before its sale").arg(m_tableNo).arg(rec.CASH_BARCODE));
    }
    if (voucherDue && m_order.changeOwed() > 0 && rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("voucher not printed without a number: %1 owed").arg(rec.RES_AMT));
    // An unbooked sale keeps the pre-order chosen and goes to the retries; selectedGone is not
    // reached.
    if (!saved) {
        // The payment stays on record and the pre-order selected: the screen books it again by
        // itself until the store takes it.
        SetErrorLog(QStringLiteral("pre-order %1 paid in cash, not booked yet").arg(m_tableNo));
        notBooked();
        return;
    }
    // The tail tells change paid and what is owed, or that the change needs staff; the owed part
    // names the printed voucher or says it was not printed.
    QString tail = changePaid > 0 ? kChangePaidText.arg(QLocale().toString(changePaid)) : QString();
    if (voucherDue && m_order.changeOwed() > 0 && m_order.voucherPrint() == VoucherPrint::Printed)
        tail += (changePaid > 0 ? kRestOwedText : kVoucherOwedText).arg(QLocale().toString(rec.RES_AMT));
    else if (voucherDue && m_order.changeOwed() > 0)
        tail += QStringLiteral(", ")
                + voucherNotPrintedText(rec.RES_AMT, m_order.voucherPrint() == VoucherPrint::NotPrintedStaffCalled);
    else if (!changeKnown)
        tail += kChangeToStaffText;
    // Amount and order number are kept before selectedGone, which empties the order record and
    // totalTag's source row.
    const qint64 amount = totalTag;
    const int ordNo = rec.ORDNO;
    selectedGone();
    sayPaid(QStringLiteral("현금"), amount, ordNo, tail);
}

// Stops the cover's pending timer and hides it at once; the paid line stays steady, not blinking.
void TfmPREODER_Payment::sayPaid(const QString &how, qint64 amount, int ordNo, const QString &tail)
{
    // the payment is over: its cover comes down as the bar says so
    Timer3.stop();
    if (imBack)
        imBack->hide();
    SetMSG(kPaidText.arg(ordNo).arg(how, QLocale().toString(amount)) + tail, false);
}

void TfmPREODER_Payment::finishCard(const QString &how)
{
    TORDER_REC_AMT &rec = m_order.record();
    // An approval the store could not take waits on the kiosk's disk: the tries store it with its
    // key and book the pre-order from the store, once.
    if (HeldApprovals().holdsOrder(m_stamp)) {
        SetErrorLog(
            QStringLiteral("pre-order %1 not booked yet: its approval waits on disk for the store").arg(m_tableNo));
        notBooked();
        return;
    }
    // The approval sequence goes into the header before booking, so the retries find the payment
    // on record.
    if (rec.CARDSEQ > 0 && !writeKey("CARDSEQ", rec.CARDSEQ)) {
        notBooked(); // the approval is on record: the tries book it
        return;
    }
    const QStringList outputs = saleOutputs();
    // A failed booking leaves the approval standing and hands the sale to the retries.
    if (!book(outputs)) {
        // the approval stands; the screen books it again by itself until the store takes it
        notBooked();
        return;
    }
    if (m_s.playVoice)
        m_s.playVoice(Voice::PrintingReceipt);
    runOutputs(outputs, {});
    // Kept before selectedGone, which clears the order record.
    const qint64 amount = totalTag;
    const int ordNo = rec.ORDNO;
    selectedGone();
    sayPaid(how, amount, ordNo);
}

void TfmPREODER_Payment::notBooked()
{
    // Remembers which pre-order waits, so retryBooking can tell whether it is still the one
    // chosen.
    m_unsavedTable = m_tableNo;
    // the tries say on the line what they do; staff may also press again at once
    m_unsaved.notSaved(totalTag, QStringLiteral("pre-order %1").arg(m_tableNo));
    // The cover comes down after a second and the keys unlock; staff can press pay again at once.
    Timer3.start(1000);
    lockPayment(false);
}

// A try of the paid pre-order's booking while it stays chosen: what a press of its pay key does
// with a payment on record (never asks for money again).
void TfmPREODER_Payment::retryBooking()
{
    // A running payment is already booking it, so this try is skipped.
    if (paying)
        return; // staff's own press is booking it
    // Another pre-order chosen ends the retries; the waiting one books on its next press, since
    // payHeld finds its payment on record.
    if (m_tableNo != m_unsavedTable) {
        SetErrorLog(
            QStringLiteral("pre-order %1 not booked, another chosen: its next press books it").arg(m_unsavedTable));
        m_unsaved.saved();
        return;
    }
    // what the kiosk's disk holds of the payment goes in first: an approval, the notes, a change row
    HeldApprovals().flush(db());
    flushHeldRows();
    QString error;
    // The read is only a probe of the store; a failure asks the data module to reconnect and waits
    // for the next try.
    prepay::heldPayment(db(), settings().CurPosNO.trimmed().toInt(), m_tableNo, m_stamp, &error);
    if (!error.isEmpty()) {
        SetErrorLog(QStringLiteral("pre-order %1: store not read, tried again: ").arg(m_tableNo) + error);
        // a dropped connection is opened again by the data module once the server answers
        if (DM)
            DM->DBAfterDisconnect();
        return;
    }
    lockPayment(true);
    // A payment still on record is booked from it, without asking for money.
    if (payHeld())
        return;
    // Nothing paid on record any more: its sale did commit; what it left to print runs now.
    SetErrorLog(QStringLiteral("pre-order %1: no payment on record, booked before").arg(m_tableNo));
    finishPendingOutputs();
    m_unsaved.saved();
    endPayment();
}

void TfmPREODER_Payment::selectedGone()
{
    // The retries end, and the paid row, its items and keys are dropped before the form is
    // cleared.
    m_unsaved.saved();
    LV->blockSignals(true);
    // Deleting the current item removes the paid pre-order from the list without reading the store
    // again.
    delete LV->currentItem();
    LV->setCurrentItem(nullptr);
    LV->clearSelection();
    LV->blockSignals(false);
    LV2->clear();
    m_items.clear();
    m_tableNo = 0;
    sTmpTABLE_NO.clear();
    m_stamp.clear();
    lockPayment(false);
    FormClear();
    // The busy cover stays three seconds after a paid sale, longer than after a cancel.
    Timer3.start(3000);
}

void TfmPREODER_Payment::afterCancel(moneyguard::Effect effect)
{
    // a charge of unknown outcome (no word, or left to staff) is never told as cancelled
    const moneyguard::Verdict v = moneyguard::MoneyGuard(db()).check(
        preorderRequest(effect, m_stamp, m_tableNo, m_order.record().ORDNO, totalTag, {}, {}));
    if (v.proceed())
        SetMSG(msg(DSP_MSG_PAYMENT_CANCELLED), false);
    else
        SetMSG(paymentoutcome::unknownText(false), true);
    Timer3.start(1000);
    lockPayment(false);
}

void TfmPREODER_Payment::endPayment()
{
    // Ends a payment without booking: the cover comes down after a second and the keys unlock.
    Timer3.start(1000);
    lockPayment(false);
}

void TfmPREODER_Payment::imCREDITClick(QObject *sender)
{
    TORDER_REC_AMT &rec = m_order.record();
    // A press during a payment or on a closed day does nothing more than the refusal text.
    if (paying || !dayOpen(true))
        return;
    SetMSG(msg(DSP_MSG_INSERT_CARD), false);
    // The frame is drawn only when the card key itself was pressed.
    if (sender == imCREDIT)
        BtnFill(imCREDIT, 2, false);
    if (rec.PAY_AMT == 0) {
        SetMSG(msg(DSP_MSG_MENU_SELECT), true);
        return;
    }
    lockPayment(true);
    OrderSave = true;
    // Checked in order: the store must answer, a payment on record is booked instead, then the
    // guard must allow a card charge; each refusal ends the payment itself.
    if (refuseStoreAway() || payHeld() || refuseBlocked(moneyguard::Effect::CardCharge))
        return;
    showBusy(kCardRunningText);
    bool paid = false;
    if (m_s.dialogs) {
        m_s.dialogs->tableNo = m_tableNo;
        // The dialog charges totalTag; its table number is set only for the charge and back to 1
        // after.
        paid = m_s.dialogs->payCard({}, 0, totalTag);
        m_s.dialogs->tableNo = 1;
    }
    if (!paid) {
        afterCancel(moneyguard::Effect::CardCharge);
        return;
    }
    finishCard(QStringLiteral("카드"));
}

QString TfmPREODER_Payment::vorlaProdName() const
{
    // No items gives an empty name.
    if (m_items.empty())
        return {};
    QString name = m_items.front().name;
    // For example items A, B and C give "A 외 2건"; a single item gives its name alone.
    if (m_items.size() >= 2)
        name += QStringLiteral(" 외 ") + QString::number(m_items.size() - 1) + QStringLiteral("건");
    return name;
}

QString TfmPREODER_Payment::vorlaProdList() const
{
    // Each item is stock code, name, unit price and count; fields and items alike are split by
    // 0x01, and the whole is framed by 0x02 and 0x03.
    const QChar soh(0x01);
    QString out(QChar(0x02));
    bool first = true;
    for (const prepay::ItemRow &r : m_items) {
        if (!first)
            out += soh;
        first = false;
        out += r.stockCode + soh + r.name + soh + QString::number(r.danga) + soh + QString::number(r.qty);
    }
    return out + QChar(0x03);
}

void TfmPREODER_Payment::imVorlaClick(QObject *)
{
    TORDER_REC_AMT &rec = m_order.record();
    if (paying || !dayOpen(true))
        return;
    SetMSG(msg(DSP_MSG_SHOW_QR_OR_PHONE), false);
    if (rec.PAY_AMT == 0) {
        SetMSG(msg(DSP_MSG_MENU_SELECT), true);
        return;
    }
    lockPayment(true);
    OrderSave = true;
    if (refuseStoreAway() || payHeld() || refuseBlocked(moneyguard::Effect::VorlaCharge))
        return;
    VorlaRequest req;
    req.ProdName = vorlaProdName();
    req.ProdList = vorlaProdList();
    req.MonthDiv = QStringLiteral("00");
    // From 50001 up the months are asked; the answer's first field before '|' is padded to two
    // digits, so "3|..." gives "03" and an unreadable one "00".
    if (totalTag >= 50001) {
        QString hint;
        // Cancelling the months, or no dialogs, unlocks the keys without a charge.
        if (!m_s.dialogs || !m_s.dialogs->askVorlaMonths(totalTag, &hint)) {
            lockPayment(false);
            return;
        }
        bool ok = false;
        const int months = hint.section(QLatin1Char('|'), 0, 0).toInt(&ok);
        req.MonthDiv = QStringLiteral("%1").arg(ok ? months : 0, 2, 10, QLatin1Char('0'));
    }
    showBusy(kVorlaRunningText);
    // The charge carries the total with the record's VAT, service and non-net amounts.
    req.GetAmount = double(totalTag);
    req.iVat = rec.VAT;
    req.svc = rec.SVC;
    req.cNONET = rec.NONET;
    bool paid = false;
    if (m_s.dialogs) {
        m_s.dialogs->tableNo = m_tableNo;
        paid = m_s.dialogs->payVorla(req);
        m_s.dialogs->tableNo = 1;
    }
    if (!paid) {
        afterCancel(moneyguard::Effect::VorlaCharge);
        return;
    }
    finishCard(QStringLiteral("Vorla"));
}

void TfmPREODER_Payment::PrintReceipt()
{
    const TORDER_REC_AMT &rec = m_order.record();
    // Without a receipt printer only the message is shown; nothing is sent.
    if (!settings().useRecPrn) {
        SetMSG(msg(DSP_MSG_NO_PRINTER_FOR_VOUCHER), false);
        return;
    }
    SetErrorLog(QStringLiteral("Print Start"));
    const prepay::ReceiptOut out =
        prepay::buildPreorderReceipt(rec, m_items, Clock::now(), kioskSettings().DEFAULT_LANGUAGE == 1);
    // The card number goes to the sender as sensitive text.
    const QStringList sensitive = {rec.CARD_NO};
    // RecpCnt copies of the receipt; the extra part prints once, only after the receipt itself was
    // sent.
    const DeviceSendResult r = sendReceiptCopies(m_s.printer, out.receipt, settings().RecpCnt, sensitive);
    if (r.ok() && !out.extra.isEmpty())
        sendReceiptCopies(m_s.printer, out.extra, 1, sensitive);
}

void TfmPREODER_Payment::TicketPrn()
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const prepay::TicketsOut t = prepay::buildPreorderTickets(m_order.record(), m_items);
    // Nothing is sent when the tickets have no text or the printer line is not open.
    if (t.text.trimmed().isEmpty())
        return;
    if (!m_s.printer || !m_s.printer->billComm.isOpen())
        return;
    const DeviceSendResult r = m_s.printer->SendReceiptText(t.text);
    // A refused send logs the ticket text with the device error.
    if (!r.ok())
        SetErrorLog(QStringLiteral("출력메세지 전송중 오류:") + t.text + r.error);
}

// The line says the voucher printed only when the printer took it; else the change is owed in
// words and staff are called with the staff-call ticket.
void TfmPREODER_Payment::CashReturnReceipt()
{
    DeviceSendResult printed{0, 1, {}};
    try {
        // A throw is logged, and the result set before the call goes to tellVoucherPrint.
        printed = ::CashReturnReceipt(m_order.record(), m_s.printer, VoucherForm::Full);
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("CashReturnReceipt error: ") + QString::fromLocal8Bit(e.what()));
    }
    const VoucherTold told =
        tellVoucherPrint(printed, m_order.record(), msg(DSP_MSG_CHANGE_VOUCHER_PRINTED), m_s.staffCall);
    // The voucher state set here is what finishCash reads to word its tail; the line blinks unless
    // the voucher printed.
    m_order.setVoucherPrint(told.print);
    SetMSG(told.words, told.print != VoucherPrint::Printed);
}
