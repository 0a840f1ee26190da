/*
 * The sales screen of this kiosk: the constructor builds the filter row, three lists and a keypad,
 * and the first show applies the store language and loads the day's sales. GetSale fills m_rows
 * and the sales list in the same order, so a list row's index is its index in m_rows; selected()
 * depends on that, and a cancellation prepends to both. Choosing a row loads its detail into
 * m_detail. The reprint, after-the-fact cash receipt and cancellation keys all read that detail,
 * and paymentLine looks up its payment lines by caption. A cancellation goes through runSaleCancel
 * with the screen's own payment dialogs unless others are set, and a stored one adds its new row
 * at the top.
 */
#include "manager/sales/TfmMNG03.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"
#include "manager/ManagerForm.h"
#include "printing/ManagerPrintout.h"
#include "manager/sales/SaleRefund.h"
#include "manager/TfmCalendar.h"
#include "core/widgets/ScreenWidgets.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCASH_03.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/TfmTong.h"
#include "core/store/StoreTransaction.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

using mngform::Look;

namespace {

// Builds a flat, single-selection, read-only list from caption and width pairs. The style sheet is
// keyed on the object name, so its rules reach only this list.
QTreeWidget *list(QWidget *parent, const QString &name, const QRect &r, const QList<QPair<QString, int>> &columns)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setColumnCount(columns.size());
    QStringList captions;
    for (const auto &c : columns)
        captions << c.first;
    l->setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i)
        l->setColumnWidth(i, columns[i].second);
    l->setStyleSheet(QStringLiteral("QTreeWidget#%1 { background:white; color:black; } "
                                    "QTreeWidget#%1::item { border-bottom:1px solid #d0d0d0; height:40px; } "
                                    "QTreeWidget#%1::item:selected { background:#1f4e79; color:white; }")
                         .arg(name));
    QFont f = l->font();
    f.setPointSize(16);
    l->setFont(f);
    QFont hf = f;
    hf.setPointSize(14);
    hf.setBold(true);
    l->header()->setFont(hf);
    return l;
}

// Buttons never take focus, so touching a key leaves the edit field the staff were typing into as
// FocusControl. With a glyph whose picture file exists for the store language, the caption is
// dropped and the icon fills the key less 12 pixels each way (230 x 180 gives 218 x 168). A
// missing file keeps the caption.
QPushButton *button(QWidget *parent, const QString &name, const QRect &r, const QString &caption,
                    const QString &glyph = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(20);
    f.setBold(true);
    b->setFont(f);
    if (!glyph.isEmpty()) {
        const QString path = Paths::findFile(pictureInLanguage(glyph, storeLanguage()));
        if (QFile::exists(path)) {
            b->setText(QString());
            b->setIcon(QIcon(path));
            b->setIconSize(r.size() - QSize(12, 12));
        }
    }
    return b;
}

QString money(qint64 v)
{
    // Amounts in the lists use the same text as the printouts' amounts.
    return mngprint::amountText(v);
}

} // namespace

TfmMNG03::TfmMNG03(QWidget *parent, QSqlDatabase db, std::shared_ptr<ISaleReprints> reprints)
    : TfmMNG_STD(parent)
    , m_db(db.isValid() ? db : storeDb())
    , m_reprints(reprints ? std::move(reprints) : std::make_shared<ISaleReprints>())
{
    setObjectName(QStringLiteral("fmMNG03"));
    Label3->setText(QStringLiteral("매출현황"));
    Panel2 = mngform::panel(this, QStringLiteral("Panel2"), {40, 240, 200, 60}, QStringLiteral("영업일자"));
    Edit1 = new QLineEdit(businessDay().SALEORIGIN, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(244, 240, 260, 60);
    BitBtn15 = button(this, QStringLiteral("BitBtn15"), {508, 240, 100, 60}, Words::store().word("달력", "Date"));
    SpeedButton1 = button(this, QStringLiteral("SpeedButton1"), {620, 240, 130, 60}, QStringLiteral("전체"));
    SpeedButton2 = button(this, QStringLiteral("SpeedButton2"), {754, 240, 130, 60}, QStringLiteral("카드"));
    SpeedButton3 = button(this, QStringLiteral("SpeedButton3"), {888, 240, 130, 60}, QStringLiteral("현금"));
    // The group is exclusive, so one of all, card and cash is checked at a time; GetSale tests
    // card, then cash, and otherwise filters for all.
    auto *group = new QButtonGroup(this);
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        b->setCheckable(true);
        group->addButton(b);
        b->setStyleSheet(
            QStringLiteral("QPushButton#%1:checked { background:#1f4e79; color:white; }").arg(b->objectName()));
    }
    SpeedButton1->setChecked(true);
    Panel1 = mngform::panel(this, QStringLiteral("Panel1"), {40, 310, 200, 60}, QStringLiteral("금액"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(244, 310, 260, 60);
    for (QLineEdit *e : {Edit1, Edit2}) {
        QFont f = e->font();
        f.setPointSize(22);
        e->setFont(f);
        // The filter records which field last got focus so that the keypad types into it.
        e->installEventFilter(this);
        e->setFocusPolicy(Qt::ClickFocus); // entered by a touch, not on show
    }
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), {508, 310, 240, 60}, QStringLiteral("검색"));

    LV = list(this, QStringLiteral("LV"), {40, 390, 1000, 560},
              {{QStringLiteral("영수증번호"), 232},
               {QStringLiteral("시간"), 84},
               {QStringLiteral("판매금액"), 120},
               {QStringLiteral("신용카드"), 120},
               {QStringLiteral("승인번호"), 120},
               {QStringLiteral("현 금"), 110},
               {QStringLiteral("현금영수증(원영수증)"), 200}});
    LV2 = list(this, QStringLiteral("LV2"), {40, 960, 500, 380},
               {{QStringLiteral("상품명"), 240}, {QStringLiteral("수량"), 80}, {QStringLiteral("판매금액"), 160}});
    LV3 = list(this, QStringLiteral("LV3"), {550, 960, 490, 380},
               {{QStringLiteral("구분"), 190}, {QStringLiteral("내용"), 280}});

    // Keypad: 1-5, BACK, 6-9, 0, CLEAR.
    struct Key
    {
        int number;
        const char *caption;
        int tag;
        const char *hint;
    };
    const Key keys[] = {{4, "1", 1, ""},  {5, "2", 2, ""},  {6, "3", 3, ""},     {7, "4", 4, ""},
                        {8, "5", 5, ""},  {10, "6", 6, ""}, {11, "7", 7, ""},    {12, "8", 8, ""},
                        {13, "9", 9, ""}, {14, "0", 0, ""}, {9, "←", 2, "BACK"}, {15, "CLEAR", 2, "CLEAR"}};
    // Each key's number is both its index in SpeedButton (4 to 15) and its object name. The array
    // index i places it at column i % 4 and row i / 4; for example, i = 10 (BACK) lands at x 288,
    // y 1560. The tag is the digit typed, and keypad() checks the BACK and CLEAR hints first, so
    // those keys' tags are never typed.
    for (int i = 0; i < 12; ++i) {
        const Key &k = keys[i];
        auto *b = button(this, QStringLiteral("SpeedButton%1").arg(k.number),
                         {40 + (i % 4) * 124, 1360 + (i / 4) * 100, 120, 92},
                         qstrcmp(k.hint, "CLEAR") == 0 ? Words::store().keypadCaption(QStringLiteral("CLEAR"))
                                                       : QString::fromUtf8(k.caption));
        b->setProperty("Tag", k.tag);
        // The tooltip carries the hint that keypad() reads back to tell BACK and CLEAR from
        // digits.
        b->setToolTip(QString::fromLatin1(k.hint));
        SpeedButton[k.number] = b;
        connect(b, &QPushButton::clicked, this, [this, b] { keypad(b); });
    }
    BitBtn17 = button(this, QStringLiteral("BitBtn17"), {560, 1360, 230, 180},
                      Words::store().word("현금영수증", "Cash receipt"), QStringLiteral("image\\K_BTN_CASHR.bmp"));
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), {810, 1360, 230, 180}, Words::store().word("재출력", "Reprint"),
                     QStringLiteral("image\\K_BTN_RECP.bmp"));
    BitBtn16 = button(this, QStringLiteral("BitBtn16"), {560, 1550, 480, 90},
                      Words::store().word("매출취소", "Cancel sale"), QStringLiteral("image\\K_BTN_CAN_SALE.bmp"));
    // The receipt key stays hidden until a selected sale qualifies for it in LVSelectItem.
    BitBtn17->hide();

    connect(BitBtn16, &QPushButton::clicked, this, &TfmMNG03::BitBtn16Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmMNG03::GetSale);
    connect(BitBtn15, &QPushButton::clicked, this, &TfmMNG03::BitBtn15Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG03::BitBtn2Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TfmMNG03::BitBtn17Click);
    // Detail loads only when the selection maps to a row of m_rows; clearing the list fires this
    // with nothing selected and loads nothing.
    connect(LV, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (selected())
            LVSelectItem();
    });
}

TfmMNG03::~TfmMNG03() = default;

bool TfmMNG03::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == Edit1 || watched == Edit2))
        FocusControl = static_cast<QLineEdit *>(watched);
    return TfmMNG_STD::eventFilter(watched, event);
}

void TfmMNG03::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // FormShow runs on the first show only; later shows keep the filter, list and detail as they
    // were left.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

const SaleRow *TfmMNG03::selected() const
{
    // The result points into m_rows through the list row's index, which holds only while both are
    // filled in the same order. Code that changes m_rows takes the index or a copy first, as
    // BitBtn16Click does.
    const QList<QTreeWidgetItem *> items = LV->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int i = LV->indexOfTopLevelItem(items.first());
    return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr;
}

void TfmMNG03::FormShow()
{
    LV->clear();
    LV2->clear();
    LV3->clear();
    Edit1->setText(businessDay().SALEORIGIN);
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // Empty language texts leave the Korean captions set in the constructor.
    auto set = [](auto *w, const QString &text) {
        if (w && !text.isEmpty())
            w->setText(text);
    };
    // Texts whose numbers other screens give another meaning take the numbers that mean the
    // same thing there: the title is the sales list's own label (11 is the day opening's), the
    // date caption the business date's (24 is the chooser's discount), the search key the
    // search word (51 is the bill-number heading below).
    set(Label3, storeLang().sDSP_ARRAY_LABEL[DSP_LABEL_SALES_LIST]);
    set(Panel2, msg[DSP_MSG_COMMON_SALE_DATE]);
    set(Panel1, msg[DSP_MSG_COMMON_AMOUNT]); // the amount searched for
    set(SpeedButton2, msg[DSP_MSG_COMMON_CARD]);
    set(SpeedButton3, msg[DSP_MSG_COMMON_CASH]);
    set(SpeedButton1, msg[DSP_MSG_COMMON_ALL]);
    set(BitBtn1, msg[DSP_MSG_COMMON_SEARCH]);
    auto header = [](QTreeWidget *l, int column, const QString &text) {
        if (!text.isEmpty())
            l->headerItem()->setText(column, text);
    };
    const int lvCaptions[6] = {51, 54, 23, 40, 55, 39}; // 23: the order amount
    for (int i = 0; i < 6; ++i)
        header(LV, i, msg[lvCaptions[i]]);
    // Columns 0 to 5 take their headings from the message table in order. Column 6 is built as
    // "receipt(original)" only when the receipt word exists.
    if (!msg[DSP_MSG_COMMON_CASH_RECEIPT].isEmpty())
        header(LV, 6,
               msg[DSP_MSG_COMMON_CASH_RECEIPT] + QLatin1Char('(') + msg[DSP_MSG_COMMON_ORIGINAL] + QLatin1Char(')'));
    header(LV3, 0, msg[DSP_MSG_COMMON_CATEGORY]);
    header(LV3, 1, msg[DSP_MSG_COMMON_DETAILS]);
    header(LV2, 0, msg[DSP_MSG_COMMON_ITEM_NAME]);
    header(LV2, 1, msg[DSP_MSG_COMMON_QTY]);
    header(LV2, 2, msg[DSP_MSG_COMMON_ORDER_AMOUNT]);
    GetSale();
}

void TfmMNG03::GetSale()
{
    // The lists are cleared and the receipt key hidden before the read, so a failed read shows no
    // earlier sale.
    LV->clear();
    LV2->clear();
    LV3->clear();
    BitBtn17->hide();
    SalesFilter f;
    f.date = Edit1->text().trimmed();
    f.amount = Edit2->text();
    f.pay = SpeedButton2->isChecked() ? SalesFilter::Pay::Card
                                      : (SpeedButton3->isChecked() ? SalesFilter::Pay::Cash : SalesFilter::Pay::All);
    QString error;
    // The POS number is trimmed and parsed; text that is not a number gives 0. A database error is
    // logged and shown with message style 2, and the list stays empty.
    if (!::GetSale(m_db, f, settings().CurPosNO.trimmed().toInt(), &m_rows, &error)) {
        SetErrorLog(QStringLiteral("sales list: ") + error);
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                     + couldNotReadText(Words::store().word("매출 목록", "the sales list"), error),
                 2);
        return;
    }
    for (const SaleRow &r : m_rows)
        LV->addTopLevelItem(listItem(r));
}

QTreeWidgetItem *TfmMNG03::listItem(const SaleRow &r) const
{
    auto *item = new QTreeWidgetItem;
    // Mark 2 shows "◀ " in red and mark 1 shows "✕ " in grey, the same mark and grey that
    // BitBtn16Click gives a sale it cancels.
    const QString mark = r.mark() == 2 ? QStringLiteral("◀ ") : (r.mark() == 1 ? QStringLiteral("✕ ") : QString());
    item->setText(0, mark + r.billNo);
    item->setText(1, r.time);
    item->setText(2, money(r.total));
    item->setText(3, money(r.credit));
    item->setText(4, r.regNo);
    item->setText(5, money(r.cash));
    item->setText(6, r.sendGb);
    item->setTextAlignment(1, Qt::AlignCenter);
    for (int c : {2, 3, 5})
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(4, Qt::AlignCenter);
    item->setTextAlignment(6, Qt::AlignCenter);
    if (r.mark() != 0)
        item->setForeground(0, r.mark() == 2 ? QColor(200, 0, 0) : QColor(120, 120, 120));
    return item;
}

void TfmMNG03::LVSelectItem()
{
    const SaleRow *r = selected();
    if (!r)
        return;
    // The sale key is date/POS/sequence, the same form BitBtn17Click stores when a link fails. The
    // receipt key shows only for a sale with a cash part, no receipt approval yet (empty sendGb)
    // and no failed link in this screen's lifetime.
    const QString key =
        r->mjdt + QLatin1Char('/') + QString::number(r->posNo) + QLatin1Char('/') + QString::number(r->pseq);
    BitBtn17->setVisible(r->sendGb.isEmpty() && r->cash > 0 && !m_receiptRefused.contains(key));
    LV2View();
}

void TfmMNG03::LV2View()
{
    const SaleRow *r = selected();
    if (!r)
        return;
    SaleDetail d;
    QString error;
    // The new detail starts from the current m_detail's coupon fields. On error, m_detail and both
    // detail lists keep the previous sale's contents.
    if (!::LV2View(m_db, *r, settings().CurPosNO, m_detail, &d, &error)) {
        SetErrorLog(QStringLiteral("sale detail: ") + error);
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                     + couldNotReadText(Words::store().word("매출 상세", "the sale's detail"), error),
                 2);
        return;
    }
    // m_detail changes before the lists are drawn, and reprints, receipts and cancellations all
    // read it as the shown sale.
    m_detail = d;
    LV2->clear();
    LV3->clear();
    for (const SaleItemLine &l : d.items) {
        auto *item = new QTreeWidgetItem(LV2, {l.name, l.qty, money(l.amount)});
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (const SalePaymentLine &p : d.payments)
        new QTreeWidgetItem(LV3, {p.caption, p.value});
}

void TfmMNG03::BitBtn15Click()
{
    TfmCalendar cal(this);
    // The calendar opens at the sales list's top-left corner. Whatever date it holds after closing
    // is written as year * 10000 + month * 100 + day, so month 3, day 5 ends in "0305".
    cal.move(LV->mapToGlobal(QPoint(0, 0)));
    cal.exec();
    const QDate d = cal.Cal->selectedDate();
    Edit1->setText(QString::number(d.year() * 10000 + d.month() * 100 + d.day()));
}

void TfmMNG03::keypad(QPushButton *key)
{
    const QString hint = key->toolTip();
    // CLEAR empties the focused field directly. BACK and digits go to it as key events; Qt::Key_0
    // + digit works because Qt's digit key codes are consecutive.
    if (hint == QLatin1String("CLEAR")) {
        if (FocusControl)
            FocusControl->clear();
        return;
    }
    if (hint == QLatin1String("BACK")) {
        typeIntoFocused(this, FocusControl.data(), Qt::Key_Backspace, QString());
        return;
    }
    const int digit = key->property("Tag").toInt();
    typeIntoFocused(this, FocusControl.data(), Qt::Key_0 + digit, QString::number(digit));
}

void TfmMNG03::BitBtn2Click()
{
    const SaleRow *r = selected();
    // Language 0 reprints the Korean receipt, 1 the English one, and any other value prints no
    // receipt. The kitchen paper needs a row, while the ticket printout is called even with no row
    // selected.
    const int language = kioskSettings().DEFAULT_LANGUAGE;
    if (r && language == 0)
        m_reprints->PrintReceipt(*r, m_detail);
    else if (r && language == 1)
        m_reprints->en_PrintReceipt(*r, m_detail);
    if (kioskSettings().TICKET_OPTION <= 0) {
        if (r)
            m_reprints->KitPrn(*r, m_detail);
    } else {
        m_reprints->ticketPrn(r, m_detail);
    }
}

void TfmMNG03::BitBtn17Click()
{
    const SaleRow *r = selected();
    if (!r)
        return;
    // The index is taken from the pointer's offset in m_rows and used to update the row after the
    // write.
    const int row = int(r - m_rows.constData());
    // a fresh record for each receipt: no approval of an earlier one is taken for this one's
    m_order.clear();
    TORDER_REC_AMT &rec = m_order.record();
    rec.ACCEPT_AMT = int(r->cash);
    rec.VAT = int(r->vat);
    // The net amount is the cash part less VAT: 11000 cash with 1000 VAT gives 10000.
    rec.NET = rec.ACCEPT_AMT - rec.VAT;
    // With no dialog set, or when no receipt was issued, the key is 0 and nothing is written.
    const int key = askCashReceipt ? askCashReceipt(this, m_order) : 0;
    if (key <= 0)
        return;
    const QString approval = rec.CASH_APPR_NO;
    // The sale is found by its stored key, never by a parse of the bill number.
    const QString sql =
        QStringLiteral("UPDATE %1 SET ORDNO = :K, SENDGB = :A WHERE PSEQ = :S AND MJDT = :D AND POSNO = :P")
            .arg(r->source == 1 ? QStringLiteral("HSALETOTAL") : QStringLiteral("WHSALETOTAL"));
    QString error;
    StoreTransaction t(m_db);
    bool ok = t.began();
    if (ok) {
        QSqlQuery q(m_db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":K"), key);
        q.bindValue(QStringLiteral(":A"), approval);
        q.bindValue(QStringLiteral(":S"), r->pseq);
        q.bindValue(QStringLiteral(":D"), r->mjdt);
        q.bindValue(QStringLiteral(":P"), r->posNo);
        // Exactly one changed row counts as success; no matching sale, or more than one, fails the
        // link.
        ok = q.exec() && q.numRowsAffected() == 1;
        if (!ok)
            error = q.lastError().type() != QSqlError::NoError ? q.lastError().text()
                                                               : QStringLiteral("no sale row changed");
        // The commit's error text is kept; failing that, the database's last error fills in.
        ok = ok && t.commit(&error);
        if (!ok && error.isEmpty())
            error = m_db.lastError().text();
    } else {
        error = t.errorText();
    }
    if (!ok) {
        t.rollback();
        // The receipt stands at the network: keep what links it by hand, and offer no second one.
        SetErrorLog(
            QStringLiteral("cash receipt after the fact not linked: sale %1 approval %2 HCASHRECPAPPR.REGNO %3: %4")
                .arg(r->billNo, approval)
                .arg(key)
                .arg(error));
        // Remembering the sale keeps the receipt key hidden for it until the screen is rebuilt.
        m_receiptRefused.insert(r->mjdt + QLatin1Char('/') + QString::number(r->posNo) + QLatin1Char('/')
                                + QString::number(r->pseq));
        BitBtn17->hide();
        SetErrorLog(QStringLiteral("cash receipt link statement: ") + sql);
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                     + couldNotWriteText(Words::store().word("현금영수증 연결", "the cash receipt's link to the sale"),
                                         error),
                 2);
        return;
    }
    // The row and its list cell take the new key and approval in place, so a non-empty sendGb
    // keeps the key hidden when the row is chosen again.
    m_rows[row].ordNo = key;
    m_rows[row].sendGb = approval;
    if (QTreeWidgetItem *item = LV->topLevelItem(row))
        item->setText(6, approval);
    BitBtn17->hide();
    // The detail is read again so that the receipt's payment line appears.
    LV2View();
}

void TfmMNG03::useCashMachine(CashLink *link, int machineType, int limitMs, SerialDevices *printer)
{
    SaleRefund::Hooks h;
    h.retryShown = [this](int n) { BitBtn2->setText(QStringLiteral("CASHDEVICE RETRY") + QString::number(n)); };
    // A second call replaces the earlier refund object. The retry hook writes the attempt count
    // onto the reprint key's caption.
    m_refund = std::make_unique<SaleRefund>(m_db, link, this, machineType, limitMs, printer, h);
}

QString TfmMNG03::paymentLine(int caption) const
{
    // Returns the value of the first payment line whose caption equals the message text for
    // `caption`, or empty when none matches. An empty message text matches nothing, so empty
    // captions are never picked.
    const QString text = storeLang().sMSG_ARRAY_COMMON[caption];
    for (const SalePaymentLine &p : m_detail.payments)
        if (!text.isEmpty() && p.caption == text)
            return p.value;
    return {};
}

void TfmMNG03::BitBtn16Click()
{
    const SaleRow *r = selected();
    if (!r)
        return;
    const int index = int(r - m_rows.constData());
    // The row is copied because the prepend below can move m_rows' elements, and the index records
    // where the cancelled sale sits before that.
    const SaleRow row = *r;
    // The set services are copied and each unset one is filled with the screen's default: the
    // message box, the card, other-payment and cash receipt dialogs, and the cash-machine refund.
    SaleCancelServices s = cancelServices;
    if (!s.message)
        s.message = [](const QString &text, int style) { return DunmoMsg(text, style); };
    // One touch must not send a cancellation to the network: staff confirm what they cancel.
    // A row that cannot be cancelled is refused below without a question.
    if (row.mark() == 0 && s.message(cancelQuestion(row, m_detail), 1) != QLatin1String("mrOK"))
        return;
    // The list and the key are locked while the payment dialogs run, so the selection that their
    // methods read through selected() cannot change under them.
    BitBtn16->setEnabled(false);
    LV->setEnabled(false);
    if (!s.CreditCancel)
        s.CreditCancel = [this] { return CreditCancel(); };
    if (!s.TongCancel)
        s.TongCancel = [this] { return TongCancel(); };
    if (!s.CashRCancel)
        s.CashRCancel = [this] { return CashRCancel(); };
    if (!s.CashCancel)
        s.CashCancel = [this](const SaleRow &sale) {
            raise();
            activateWindow();
            // Without useCashMachine there is no refund object, and the cash step reports failure.
            return m_refund && m_refund->CashCancel(sale);
        };
    const SaleCancelOutcome out = runSaleCancel(m_db, row, m_detail, s);
    if (out.end == SaleCancelOutcome::End::Stored) {
        m_rows[index].cancelled = true;
        if (QTreeWidgetItem *item = LV->topLevelItem(index)) {
            item->setText(0, QStringLiteral("✕ ") + row.billNo);
            item->setForeground(0, QColor(120, 120, 120));
        }
        // The cancellation row is prepended to both m_rows and the list so that list indices still
        // match m_rows.
        m_rows.prepend(out.added);
        LV->insertTopLevelItem(0, listItem(out.added));
    }
    BitBtn16->setEnabled(true);
    LV->setEnabled(true);
    if (out.end == SaleCancelOutcome::End::Stored) {
        LV->setCurrentItem(LV->topLevelItem(0)); // runs the detail view of the cancellation
        if (const SaleRow *added = selected()) {
            // the cancellation's paper in the staff's language, as the reprint key prints
            if (kioskSettings().DEFAULT_LANGUAGE == 1)
                m_reprints->en_PrintReceipt(*added, m_detail);
            else
                m_reprints->PrintReceipt(*added, m_detail);
            m_reprints->reKitPrn(*added, m_detail);
        }
    }
}

int TfmMNG03::CreditCancel()
{
    TfmCREDIT_01 dialog(m_order, this, sound, m_db);
    const SaleRow *r = selected();
    // Amounts come back from the shown detail's payment lines with commas removed. Net is iNet
    // less VAT and tax-free: 11000, 1000 and 0 give 10000. The approval date keeps the first 8
    // characters once the dashes are removed.
    dialog.iPAY_AMT = UnComma(paymentLine(DSP_MSG_COMMON_PAY_AMOUNT)).toLongLong();
    dialog.iNet = m_detail.iNet - m_detail.iVat - m_detail.iNoNEt;
    dialog.iVat = m_detail.iVat;
    dialog.iNonet = m_detail.iNoNEt;
    dialog.iSvc = m_detail.iSvc;
    dialog.oCardSeq = r ? r->regSeq : 0;
    dialog.CancelGB = true;
    dialog.ApprNo = paymentLine(DSP_MSG_COMMON_APPROVAL_NO);
    dialog.ApprDate = paymentLine(DSP_MSG_COMMON_APPROVAL_TIME).remove(QLatin1Char('-')).left(8);
    dialog.Cardnm = paymentLine(DSP_MSG_COMMON_ACQUIRER);
    dialog.MonthDiv = paymentLine(DSP_MSG_COMMON_INSTALLMENT);
    // Returns the new card row's sequence on acceptance, else 0, which the cancellation run
    // receives.
    return dialog.exec() == QDialog::Accepted ? dialog.CardSeq : 0;
}

int TfmMNG03::TongCancel()
{
    TfmTong dialog(m_order, this, m_db);
    const SaleRow *r = selected();
    const qint64 amount = UnComma(paymentLine(DSP_MSG_COMMON_PAY_AMOUNT)).toLongLong();
    dialog.ProdName = m_detail.items.isEmpty() ? QString() : m_detail.items.first().name;
    dialog.ProdList = vorlaProductList(m_detail.items);
    dialog.GetAmount = double(amount);
    // The total passed is the paid amount less VAT, and the first item's name stands for the
    // product.
    dialog.cTot = int(amount - m_detail.iVat);
    dialog.cVat = int(m_detail.iVat);
    dialog.cNONET = int(m_detail.iNoNEt);
    dialog.cSvc = int(m_detail.iSvc);
    dialog.oCardSeq = r ? r->regSeq : 0;
    dialog.CancelGb = true;
    dialog.fTradeNO = paymentLine(DSP_MSG_COMMON_APPROVAL_NO);
    dialog.fPosNo = settings().CurPosNO;
    dialog.MonthDiv = paymentLine(DSP_MSG_COMMON_INSTALLMENT);
    return dialog.exec() == 1 ? dialog.RegNo : 0;
}

int TfmMNG03::CashRCancel()
{
    const SaleRow *r = selected();
    // The identity is asked again: the detail view holds it only masked. Left empty, the
    // identity stored with the approval goes with the cancellation.
    TfmCASH_02_1 keypad(this, sound);
    keypad.lGuide->setText(keypad.identityAgainGuide());
    keypad.Label1->setText(QStringLiteral("승인된 식별ID : ") + paymentLine(DSP_MSG_COMMON_IDENTITY_NO));
    // Closing the identity keypad abandons the cancellation with 0.
    if (keypad.exec() != 1)
        return 0;
    QString identity = keypad.number();
    if (identity.isEmpty() && r)
        identity = cashReceiptIdentity(m_db, r->ordNo, settings().CurPosNO);
    TfmCASH_03 dialog(m_order, this, sound, m_db);
    dialog.oCashSEq = r ? r->ordNo : 0;
    dialog.iPay_Amt = r ? r->cash : 0;
    dialog.iNet = m_detail.iNet - m_detail.iVat - m_detail.iNoNEt;
    dialog.iVat = m_detail.iVat;
    dialog.iNonet = m_detail.iNoNEt;
    dialog.iSvc = m_detail.iSvc;
    dialog.sID = identity;
    dialog.ApprNo = paymentLine(DSP_MSG_COMMON_APPROVAL_NO);
    dialog.ApprDate = paymentLine(DSP_MSG_COMMON_APPROVAL_TIME).remove(QLatin1Char('-')).left(8);
    // The receipt kind shown in the detail becomes "1" for business expense proof and "0"
    // otherwise.
    dialog.Trade_Value =
        isBusinessExpenseWord(paymentLine(DSP_MSG_COMMON_APPROVAL_KIND)) ? QStringLiteral("1") : QStringLiteral("0");
    dialog.CancelGb = true;
    return dialog.exec() == QDialog::Accepted ? dialog.CashSEq : 0;
}
