/*
 * Runs the ordering screen's cart: an item touch, a scanned barcode or a stored order changes the
 * CartModel, then syncView lays out one TfrmMenu frame per line, and afterChange writes the totals
 * into the order record and the window's labels. The window is reached only through window(),
 * which is null before attach and once the checkout screen is destroyed, so each entry point
 * checks it first. Line buttons come back through SelMenuProc, which checkpoints the model so that
 * a lowering below a points or coupon use can be rolled back. attach installs an application-wide
 * event filter that collects scanner keys until Return.
 */
#include "ordering/cart/CartController.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "checkout/CartWindow.h"
#include "checkout/CheckoutScreen.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/CartView.h"
#include "ordering/cart/TfrmMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <set>

// shownNotice matches these texts by value, so each must stay distinct or another notice's English
// words would be shown.
const QString CartController::kItemLimitText = QStringLiteral("한 상품은 100개까지 주문하실 수 있습니다.");
const QString CartController::kCartFullText =
    QStringLiteral("더 이상 주문에 담을 수 없습니다. 결제 후 다시 주문해 주세요.");
const QString CartController::kNotFoundText = QStringLiteral("검색된 상품이 없습니다.");
const QString CartController::kSplitText = QStringLiteral("먼저 주문하신 상품과 같이 주문할 수 없습니다.");
const QString CartController::kBelowPointUseText = QStringLiteral(
    "사용하신 포인트/쿠폰 금액보다 주문금액을 줄일 수 없습니다. 결제화면의 이전 버튼으로 사용을 취소한 뒤 변경하세요.");

namespace {
// Row height of a grid-mode cart line in pixels; syncView also places the take-out marker by it.
constexpr int kGridLineHeight = 68;

// A cart notice in the language on view; the Korean words are the ones named above.
QString shownNotice(const QString &korean)
{
    // Korean words come back as given; a text not in the table below also falls through to the
    // Korean.
    if (!Words::customer().english())
        return korean;
    // clang-format off
    const std::pair<const QString *, const char *> english[] = {
        {&CartController::kItemLimitText, "Up to 100 of one item can be ordered."},
        {&CartController::kCartFullText, "No more can be added to this order. Please pay, then order again."},
        {&CartController::kNotFoundText, "No item found."},
        {&CartController::kSplitText, "This item cannot be ordered together with the items already chosen."},
        {&CartController::kBelowPointUseText,
         "The order cannot go below the points or coupon used. Undo their use with Back on the payment screen "
         "first."},
    };
    // clang-format on
    for (const auto &[ko, en] : english)
        if (*ko == korean)
            return QString::fromUtf8(en);
    return korean;
}
// Row height of a list-mode (barcode) line, twice the grid row.
constexpr int kListLineHeight = 136;
} // namespace

CartController::CartController(OrderInProgress &order, std::shared_ptr<ISetMenus> setMenus)
    : m_order(order)
    , m_setMenus(std::move(setMenus))
{
    // The defaults block in exec(); tests assign other functions so no dialog waits for a touch.
    runTakeout = [](TfmTAKEOUT_01 &d) { return d.exec(); };
    runSelTable = [](TfmSelTable &d) { return d.exec(); };
}

CartChange CartController::applyLineButton(CartModel &model, ISetMenus &setMenus, int lineNo, const QString &button)
{
    // Stays default-constructed for any button other than X, - or +, so the caller then gets
    // whatever a fresh CartChange reports.
    CartChange ch;
    if (button == QLatin1String("X"))
        ch = model.removeLine(lineNo);
    else if (button == QLatin1String("-"))
        ch = model.stepLine(lineNo, -1);
    else if (button == QLatin1String("+"))
        ch = model.stepLine(lineNo, +1);
    // the parts follow the line's quantity, and so do its option text and extra price
    if (ch.ok() && !ch.removed && !model.listMode)
        if (CartLine *l = model.mutableLine(lineNo); l && l->Setm > 0)
            setMenus.ReSetSetMenu(*l);
    return ch;
}

TCheckoutScreen *CartController::screen() const
{
    return m_screen.data();
}

CartController::~CartController()
{
    // qApp can already be gone when the controller is destroyed during application teardown.
    if (qApp)
        qApp->removeEventFilter(this);
}

void CartController::attach(ICartWindow *window)
{
    // The same window again changes nothing; window() is null once the screen is gone, so a dead
    // window with the same pointer is attached anew.
    if (this->window() == window)
        return;
    m_window = window;
    // m_screen is a QPointer: when the checkout screen is destroyed it turns null and window()
    // with it.
    m_screen = window ? window->checkoutScreen() : nullptr;
    // The lines stack from the top: when the cart grows or shrinks only the part that comes
    // into view is painted, not every line shown.
    if (window)
        window->cartParts().lines->setAttribute(Qt::WA_StaticContents);
    // The model's mode is taken from the sale type each time a window is attached.
    model.listMode = listMode();
    // the scanner types into whatever has the focus: the main window previews every key
    qApp->removeEventFilter(this);
    // Removing first keeps a single installation when attach runs for a new window.
    qApp->installEventFilter(this);
}

const MainServices &CartController::services() const
{
    // Dereferences window() unchecked, so callers test window() first.
    return window()->services();
}

bool CartController::listMode() const
{
    return kioskSettings().KIOSK_Sale_TYPE == 1;
}

// A points or coupon use registered for the order must never exceed it: a line taken off
// or lowered below the use is put back (the use can be undone with the payment screen's
// back key first).
bool CartController::keepsPointUse() const
{
    const TORDER_REC_AMT &rec = order().record();
    if (!rec.holdsPointUse())
        return true;
    // The total is that of the model after the change, with the order's eat-in or take-out choice:
    // a use of 3000 with 2500 left is refused, with 3000 left it passes.
    const qint64 total = computeTotals(model, currentTotalsConfig(feeVat), rec.TAKEOUT).total;
    if (total >= rec.pointUseAmount())
        return true;
    SetErrorLog(QStringLiteral("cart change refused: %1 left against a points or coupon use of %2")
                    .arg(total)
                    .arg(rec.pointUseAmount()));
    return false;
}

QString CartController::refusalText(CartRefusal r)
{
    // CartFull and NoSetSlot share one text; any other refusal gives an empty string, which
    // showRefusal does not show.
    switch (r) {
    case CartRefusal::BelowPointUse: return shownNotice(kBelowPointUseText);
    case CartRefusal::ItemLimit: return shownNotice(kItemLimitText);
    case CartRefusal::CartFull:
    case CartRefusal::NoSetSlot: return shownNotice(kCartFullText);
    default: return {};
    }
}

void CartController::showRefusal(CartRefusal r)
{
    const QString text = refusalText(r);
    if (!text.isEmpty())
        tellRefusal(text);
}

void CartController::tellRefusal(const QString &text)
{
    // Without a window the refusal goes only to the error log.
    if (window())
        window()->showRefusal(text);
    else
        SetErrorLog(text);
}

// The checks run in this order: business day open, indexes in range, split group, sold out, table
// number, item limit, full cart; the touch voice and the timeout reset come before all of them, so
// even a refused touch is heard and keeps the session alive.
void CartController::onItemTouched(int g, int i)
{
    if (!window())
        return;
    ICartWindow &w = *window();
    IKioskDevices &dev = *services().devices;
    dev.PlayVoice(Voice::Touch);
    dev.TimeOutReset();
    const TLanguage &l = m_order.words().tables();
    const TKioskSettings &k = kioskSettings();
    if (businessDay().OpenStatus != QLatin1String("1")) {
        w.SetMSG(l.sMSG_ARRAY[DSP_MSG_DAY_NOT_OPEN], true);
        return;
    }
    // Group and item index the catalogue arrays from 1.
    if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
        return;
    TCatalogue &c = catalogue();
    TORDER_REC_AMT &rec = order().record();
    // CurrSplit is set by the order's first new line; an item of another split group is then
    // refused.
    if (!rec.CurrSplit.isEmpty() && c.menuSplit[g][i] != rec.CurrSplit) {
        tellRefusal(shownNotice(kSplitText));
        return;
    }
    // Sold out when closed, or with day stock on and nothing left after what the cart holds: stock
    // 5 with 4 in the cart leaves 1 and passes, with 5 in the cart it is sold out.
    if (c.menuClose[g][i] == QLatin1String("1")
        || (k.useJaegoClose && c.menuCloseQTY[g][i] - model.menuQty(g, i) < 1)) {
        w.showSoldOut();
        return;
    }
    // The table dialog is offered once; if it ends without a number from 1 to 99, the message
    // below asks for one and the touch adds nothing.
    if (k.useTableNoSel && order().tableNo() == 0)
        GetShowSelTableNo();
    if (k.useTableNoSel && order().tableNo() == 0) {
        w.SetMSG(m_order.words().english()
                     ? l.sMSG_ARRAY[DSP_MSG_CHOOSE_FIRST] + QStringLiteral("seat ")
                           + l.sMSG_ARRAY[DSP_MSG_NUMBER_PLEASE]
                     : l.sMSG_ARRAY[DSP_MSG_CHOOSE_FIRST] + k.TableDspName + l.sMSG_ARRAY[DSP_MSG_NUMBER_PLEASE],
                 true);
        return;
    }
    SetErrorLog(c.menuName[g][i] + QStringLiteral("-Click"));
    // One limit for every way into the cart: what is shown is what is charged.
    if (model.roomLeft(g, i) < 1) {
        showRefusal(CartRefusal::ItemLimit);
        return;
    }
    // A full cart refuses only a touch that would open a new line; adding to an existing line
    // still goes through.
    if (model.makesNewLine(g, i) && model.full()) {
        showRefusal(CartRefusal::CartFull);
        return;
    }
    CartChange ch;
    if (!c.menuSet[g][i].isEmpty() && m_setMenus->opensDialog(g, i)) {
        // A slot of 0 means the item has no free set slot.
        const int slot = model.freeSetSlot(g, i);
        if (slot == 0) {
            showRefusal(CartRefusal::NoSetSlot);
            return;
        }
        // the dialog's quantity holds against the day stock as well
        const ISetMenus::Answer a =
            m_setMenus->openSetDialog(g, i, slot, std::min(model.roomLeft(g, i), model.stockLeft(g, i)));
        // The window may have gone while the modal dialog ran, so nothing is added then.
        if (a.kind == ISetMenus::Answer::Cancelled || !window())
            return;
        if (a.kind == ISetMenus::Answer::Plain || a.composition.iSEQ[1] <= 0)
            ch = a.kind == ISetMenus::Answer::Plain
                     ? model.addItem(g, i, 1)
                     : model.addSetLine(g, i, a.qty, slot, a.composition, a.setAmount, a.setText);
        else
            ch = model.addSetLine(g, i, a.qty, slot, a.composition, a.setAmount, a.setText);
    } else {
        ch = model.addItem(g, i, 1);
    }
    if (!ch.ok()) {
        showRefusal(ch.refused);
        return;
    }
    // The first new line fixes the split group for the rest of the order.
    if (ch.newLine && rec.CurrSplit.isEmpty())
        rec.CurrSplit = c.menuSplit[g][i];
    // The frames are laid out before the badge, the highlight and the totals, then the order is
    // marked unsaved.
    syncView();
    updateBadge(g, i);
    highlight(i);
    GetTotal();
    order().setStored(false);
    dev.restartHighlightTimer();
}

void CartController::SelMenuProc(TfrmMenu *frame)
{
    if (!window() || !frame)
        return;
    IKioskDevices &dev = *services().devices;
    dev.TimeOutReset();
    const QString button = frame->ClickedBtn;
    SetErrorLog(frame->lMenuName->text() + QStringLiteral(" 수량변경(") + button + QStringLiteral(")-Click"));
    // The button is cleared and the frame disabled so a second tap during this work is not taken.
    frame->ClickedBtn.clear();
    frame->setEnabled(false);
    const int no = frame->lineNo;
    const CartLine *line = model.line(no);
    if (!line) {
        frame->setEnabled(true);
        return;
    }
    // Read before the change, since X can remove the line; the tag packs group and item, e.g. 3012
    // gives group 3, item 12.
    const int tag = line->Tag;
    // V only switches the line's eat-in or take-out flag; no totals are recomputed.
    if (button == QLatin1String("V")) {
        model.setTakeout(no, frame->lTakeout->property("Tag").toInt());
        frame->showLine(*model.line(no), m_order.words().english());
        frame->setEnabled(true);
        order().setStored(false);
        return;
    }
    // Only X and - are checked against a points use; a refused lowering is rolled back to this
    // checkpoint and reported as BelowPointUse.
    const CartModel::Checkpoint before = model.checkpoint(no);
    CartChange ch = applyLineButton(model, *m_setMenus, no, button);
    const bool lowers = button == QLatin1String("X") || button == QLatin1String("-");
    if (ch.ok() && lowers && !keepsPointUse()) {
        model.rollback(before);
        ch = CartChange();
        ch.refused = CartRefusal::BelowPointUse;
    }
    if (!ch.ok())
        showRefusal(ch.refused);
    syncView(); // also puts a refused change back on the frame
    // A line with tag 0 skips the badge, the totals and the unsaved mark.
    if (tag == 0) {
        frame->setEnabled(true);
        return;
    }
    if (model.listMode) {
        GetTotal2();
    } else {
        updateBadge(tag / 1000, tag % 1000);
        GetTotal();
    }
    order().setStored(false);
    if (ch.refused == CartRefusal::SoldOut)
        window()->showSoldOut();
    // Looked up again because syncView deletes the frame of a removed line; the pointer passed in
    // may no longer be valid.
    if (TfrmMenu *f = this->frame(no))
        f->setEnabled(true);
}

TfrmMenu *CartController::frame(int lineNo) const
{
    auto it = m_frames.find(lineNo);
    // The QPointer is null once its frame has been destroyed.
    return it == m_frames.end() ? nullptr : it->second.data();
}

QList<TfrmMenu *> CartController::frames() const
{
    QList<TfrmMenu *> out;
    for (const CartLine &l : model.lines())
        if (TfrmMenu *f = frame(l.no))
            out << f;
    // List mode shows the newest line at the top, so the order is reversed to match syncView.
    if (model.listMode)
        std::reverse(out.begin(), out.end());
    return out;
}

void CartController::syncView()
{
    if (!window())
        return;
    ICartWindow &w = *window();
    const ICartWindow::Parts p = w.cartParts();
    QWidget *area = p.lines;
    const TKioskSettings &k = kioskSettings();
    const bool english = m_order.words().english();
    const bool list = model.listMode;
    // Frames of lines no longer in the model are dropped first; missing frames are then created on
    // the lines area and wired back to SelMenuProc.
    dropGoneFrames(m_frames, model);
    const auto &lines = model.lines();
    const int n = int(lines.size());
    const int h = list ? kListLineHeight : kGridLineHeight;
    for (int idx = 0; idx < n; ++idx) {
        const CartLine &l = lines[size_t(idx)];
        QPointer<TfrmMenu> &f = m_frames[l.no];
        if (!f) {
            f = new TfrmMenu(order(), area);
            f->OnClick = [this](TfrmMenu *fr) { SelMenuProc(fr); };
            f->playVoice = [this](int n) { services().devices->PlayVoice(n); };
            if (list)
                f->listLayout();
            else
                f->Shape6->setVisible(k.TAKEOUT_OPTION != 1);
            f->show();
        }
        f->showLine(l, english);
        // the list mode shows the newest line first
        const int row = list ? n - 1 - idx : idx;
        if (f->y() != row * h)
            f->move(0, row * h);
        if (f->width() != area->width())
            f->resize(area->width(), f->height());
    }
    // Grid rows set the marker's top: three lines put it at 204.
    const int markerTop = n * kGridLineHeight;
    p.takeoutMark->move(p.takeoutMark->x(), markerTop);
    p.takeoutMark->setVisible(markerTop > 0 && k.TAKEOUT_OPTION == 1);
    // Never shorter than the scroll viewport; three grid lines with a 40-pixel marker need 244.
    const int height = qMax(p.scroll->height(), n * h + (list ? 0 : p.takeoutMark->height()));
    if (area->height() != height)
        area->resize(area->width(), height);
}

void CartController::updateBadge(int g, int i)
{
    // Only the group on view has badges to update.
    if (!window() || g != orderingState().iSelMenuGroup)
        return;
    updateCountBadge(m_screen.data(), i, model.menuQty(g, i));
}

void CartController::highlight(int i)
{
    // Every F_SHAPE control tagged with the item gets a black border.
    for (QWidget *s : controlsWithHint(m_screen.data(), QStringLiteral("F_SHAPE")))
        if (tagOf(s) == i)
            if (auto *f = qobject_cast<ShapeFrame *>(s))
                f->setPenColour(Qt::black);
}

void CartController::GetTotal()
{
    // Sale type 1 always totals as a list, whatever mode the model was in.
    if (kioskSettings().KIOSK_Sale_TYPE == 1) {
        GetTotal2();
        return;
    }
    model.listMode = false;
    afterChange();
}

void CartController::GetTotal2()
{
    model.listMode = true;
    afterChange();
}

void CartController::afterChange()
{
    // The totals reach the order record even without a window, so the record stays right.
    const TotalsConfig cfg = currentTotalsConfig(feeVat);
    m_totals = computeTotals(model, cfg, order().record().TAKEOUT);
    applyTotals(m_totals, cfg, order().record());
    if (!window())
        return;
    ICartWindow &w = *window();
    const TLanguage &l = m_order.words().tables();
    const ICartWindow::Parts p = w.cartParts();
    p.count->setText(QString::number(m_totals.count));
    p.count->setProperty("Tag", m_totals.count);
    // Shown writes the fee; Empty blanks the label; any other state keeps its text but sets the
    // tag to 0.
    if (m_totals.feeLabel == FeeLabel::Shown) {
        p.fee->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PACKING_FEE] + QStringLiteral(" : ")
                       + QString::number(m_totals.fee));
        p.fee->setProperty("Tag", m_totals.fee);
    } else {
        if (m_totals.feeLabel == FeeLabel::Empty)
            p.fee->setText(QString());
        p.fee->setProperty("Tag", 0);
    }
    p.total->setProperty("Tag", m_totals.total);
    p.total->setText(amountText(m_totals.total));
    w.showTakeoutMark();
    // Any unit in the cart asks to check the amount; an empty cart asks for a menu choice.
    if (m_totals.count > 0)
        w.SetMSG(l.sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT], true);
    else
        w.SetMSG(l.sMSG_ARRAY[DSP_MSG_MENU_SELECT], false);
}

void CartController::clearCart()
{
    // The order record is cleared first, then the mode is taken from the sale type again.
    order().record().clear();
    model.listMode = listMode();
    model.clear();
    m_totals = OrderTotals();
    for (auto &[no, f] : m_frames)
        if (f) {
            f->hide();
            // Unhooking OnClick before deleteLater keeps a pending click from reaching SelMenuProc
            // for a cleared line.
            f->OnClick = nullptr;
            f->deleteLater();
        }
    m_frames.clear();
    if (ICartWindow *w = window()) {
        w->scannedKeys().clear();
        // the next customer starts without the last one's packing fee
        const ICartWindow::Parts p = w->cartParts();
        p.fee->clear();
        p.fee->setProperty("Tag", 0);
        // The lines area goes back to the viewport's height.
        p.lines->resize(p.lines->width(), p.scroll->height());
    }
}

bool CartController::GettakeoutStr()
{
    // the question open already (the screen drawn again in another language while it waits):
    // its answer is still to come
    if (m_askingTakeout)
        return false;
    TfmTAKEOUT_01 dialog(m_screen.data());
    // as the customer's first screen (no order yet) it offers the language keys by keys
    if (window() && model.lines().empty())
        dialog.onLanguage = [this, screen = m_screen](int language) {
            if (screen)
                m_window->chooseLanguage(language);
        };
    // Set only around the modal run, so a redraw during the wait does not open a second question.
    m_askingTakeout = true;
    const int r = runTakeout(dialog);
    m_askingTakeout = false;
    const TLanguage &l = m_order.words().tables();
    bool chosen = false;
    // 1 picks the hall default and 6 the take-out default, 2 clears the choice, anything else
    // leaves it; only 1 or 6 returns true.
    switch (r) {
    case 1:
        order().record().TAKEOUT = l.DEFAULT_LANGUAGE_HALL;
        chosen = true;
        break;
    case 6:
        order().record().TAKEOUT = l.DEFAULT_LANGUAGE_TAKEOUT;
        chosen = true;
        break;
    case 2: order().record().TAKEOUT.clear(); break;
    default: break;
    }
    if (window())
        window()->showTakeoutMark();
    return chosen;
}

void CartController::GetShowSelTableNo()
{
    QString text;
    {
        // Scoped so the dialog is gone before the table number is applied.
        TfmSelTable dialog(m_screen.data());
        if (runSelTable(dialog) == 1)
            text = dialog.edID->text();
    }
    const double n = NoComma(text);
    // A value of 0 or below, or of 100 and above, leaves the table number unchanged.
    if (n > 0 && n < 100 && window()) {
        order().setTableNo(int(n));
        window()->cartParts().table->setText(QString::number(int(n)));
    }
}

void CartController::GetOrderBarcode(const QString &code)
{
    if (!window())
        return;
    IKioskDevices &dev = *services().devices;
    dev.TimeOutReset();
    const int i = model.findStock(code);
    // findStock gives 0 when no stock item has the code.
    if (i == 0) {
        dev.PlayVoice(Voice::NotFound);
        tellRefusal(shownNotice(kNotFoundText));
        return;
    }
    // A scan puts the model in list mode whatever the sale type.
    model.listMode = true;
    const CartChange ch = model.addStock(i);
    if (!ch.ok()) {
        showRefusal(ch.refused);
        return;
    }
    syncView();
    GetTotal2();
    order().setStored(false);
    dev.restartHighlightTimer();
    dev.PlayVoice(Voice::Touch);
}

int CartController::loadLines(const std::vector<RestoredLine> &lines)
{
    model.listMode = listMode();
    TORDER_REC_AMT &rec = order().record();
    int loaded = 0;
    std::set<int> items;
    for (const RestoredLine &r : lines) {
        CartChange ch = model.restoreLine(r);
        // A line with no free set slot is retried once without its option text and set amount.
        if (ch.refused == CartRefusal::NoSetSlot) {
            SetErrorLog(QStringLiteral("cart: no free set slot for %1, options left out").arg(r.line.name));
            RestoredLine plain{r.line, {}};
            plain.line.setText.clear();
            plain.line.setAmount = 0;
            ch = model.restoreLine(plain);
        }
        if (!ch.ok()) {
            SetErrorLog(QStringLiteral("cart: stored line %1 (%2) not put back").arg(r.line.name).arg(r.line.Tag));
            continue;
        }
        ++loaded;
        const CartLine &l = *model.line(ch.lineNo);
        // A set keeps each item once, so each badge is updated once however many lines share it.
        items.insert(l.Tag);
        GridItem item;
        // In grid mode the first restored line with a grid item fixes the split group.
        if (!model.listMode && rec.CurrSplit.isEmpty() && gridItem(model.cat(), l, &item))
            rec.CurrSplit = item.split;
    }
    syncView();
    if (model.listMode) {
        GetTotal2();
    } else {
        for (int tag : items)
            updateBadge(tag / 1000, tag % 1000);
        GetTotal();
    }
    return loaded;
}

// Key preview of the main window: a scanner types its code and ends it with Return.
bool CartController::eventFilter(QObject *watched, QEvent *e)
{
    // Only key presses on widgets of the checkout screen, with no modal dialog open, are taken;
    // all else passes on.
    if (e->type() != QEvent::KeyPress || !window() || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target->window() != m_screen.data() || QApplication::activeModalWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = window()->scannedKeys();
        window()->scannedKeys().clear();
        // a bare Return is no scan
        if (!code.isEmpty())
            GetOrderBarcode(code);
        // Return is consumed even with an empty buffer.
        return true;
    }
    // a line feed after the carriage return (or any control character) is no part of a code
    for (QChar ch : key->text())
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7f)
            window()->scannedKeys() += ch;
    // Every other key on the screen is consumed too, so no focused widget receives the scanner's
    // characters.
    return true;
}
