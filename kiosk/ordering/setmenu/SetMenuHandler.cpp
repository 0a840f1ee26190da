/*
 * Turns a touched set item into one cart answer. chooseDialog picks which set dialog applies from
 * the catalogue and the set-menu type setting. openSetDialog builds that dialog, runs it through
 * the replaceable runDialog and reads its rules back into a composition, with the quantity clamped
 * to the room left in the cart. The charged amount is always recomputed from the composition; a
 * different amount from the dialog is only logged. ReSetSetMenu rebuilds the text and amount of an
 * existing line from the composition it already stores.
 */
#include "ordering/setmenu/SetMenuHandler.h"
#include "core/settings/Language.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "ordering/TfmMain.h"
#include "ordering/setmenu/SetMenuDialogs.h"

#include <QApplication>
#include <QLabel>

using namespace setmenu;

SetMenuHandler::SetMenuHandler()
{
    // exec() returns the modal result: 1 is read as accepted and SetMenuFrame::kTimedOut (7) as an
    // inactivity time-out; anything else counts as cancelled.
    runDialog = [](SetMenuFrame &d) { return d.exec(); };
    afterTimeOut = [] {
        // the main window is active again: the tick finds the count at the time-out and resets it
        if (InactivityTimer *t = InactivityTimer::current())
            t->tTimeOutTimer();
        else
            postMainScreenCommand(MainCommand::ResetToStart);
    };
}

QWidget *SetMenuHandler::parentWidget() const
{
    // The QPointer becomes null once the owner is destroyed, and the active window is used from
    // then on.
    return owner ? owner.data() : QApplication::activeWindow();
}

bool SetMenuHandler::opensDialog(int g, int i)
{
    return chooseDialog(catalogue(), kioskSettings().useSetMenuType, g, i) != DialogKind::None;
}

ISetMenus::Answer SetMenuHandler::openSetDialog(int g, int i, int slot, int roomLeft)
{
    Q_UNUSED(slot);
    Answer a;
    TCatalogue &c = catalogue();
    int idx = 0;
    const DialogKind kind = chooseDialog(c, kioskSettings().useSetMenuType, g, i, &idx);
    if (kind == DialogKind::None)
        return a; // plain line of one
    // Every return from here on reports Cancelled, including when the cart has no room left at
    // all.
    a.kind = Answer::Cancelled;
    if (roomLeft < 1)
        return a;
    const TSetMaster_Rec &m = c.SetMenuMaster[idx];
    const bool english = Words::customer().english();
    TSetSel_Rec rec;
    int q = 1;
    int amount = 0;

    auto run = [&](SetMenuFrame &d) {
        d.iSelMenuGroup = g;
        d.iSelMenuNo = i;
        // lastResult is kept even for a cancelled dialog, so tests and the log can read why
        // nothing was added.
        lastResult = runDialog(d);
        if (lastResult == SetMenuFrame::kTimedOut && afterTimeOut)
            afterTimeOut();
        return lastResult == 1;
    };
    // A dialog that asks for the set itself: its quantity (within the room left) and amount.
    auto take = [&](SetMenuFrame &d) {
        if (!run(d))
            return false;
        // Example: the dialog reports 5 with roomLeft 3, so q is 3; a reported 0 becomes 1. The
        // check above guarantees roomLeft is at least 1, so the clamp's range is valid.
        q = std::clamp(d.qty(), 1, roomLeft);
        amount = d.SetOrderAmount;
        return true;
    };

    switch (kind) {
    case DialogKind::Select: {
        TfmSETMENU_SELECT d(parentWidget());
        d.idx = idx;
        d.maxQty = roomLeft;
        if (!take(d))
            return a;
        rec = d.rules->composition();
        break;
    }
    case DialogKind::SelN: {
        TfmSETMENU_SEL_N d(parentWidget());
        d.idx = idx;
        d.maxQty = roomLeft;
        if (!take(d))
            return a;
        rec = d.rules->composition();
        const int cnt = stepCount(m);
        // A set without single-choice steps takes its toppings from its first step: the group
        // shown and the group read back are the same one.
        const int topGroup = cnt + 1 <= kSteps ? m.iSEQ[cnt + 1] : 0;
        // The topping dialog runs second and is seeded from the first one: its total, the quantity
        // and the composition text. Its line limit is the number of step slots left after the
        // single-choice steps, so with kSteps slots and cnt 2 it may add kSteps - 2 lines.
        TfmSETMENU_SEL_N_TOPPING t(parentWidget());
        t.iSetGroupNo3 = topGroup;
        t.iSetOrderAmount = d.iTotal;
        t.lQTY->setProperty("Tag", q);
        t.sSet = compositionText(c, rec, q, english);
        t.maxLines = kSteps - cnt;
        if (!run(t))
            return a;
        // The set's own amount and the toppings' amount add up to the amount compared below.
        amount += t.SetOrderAmount;
        if (topGroup > 0)
            t.rules->compose(rec, cnt + 1, q);
        break;
    }
    case DialogKind::Topping: {
        TfmSETMENU_TOPPING d(parentWidget());
        d.iSetGroupNo3 = m.iSEQ[1];
        d.maxQty = roomLeft;
        if (!take(d))
            return a;
        d.rules->compose(rec, 1, q);
        break;
    }
    case DialogKind::Simple: {
        TfmSETMENU_SIMPLE d(parentWidget());
        d.idx = idx;
        d.maxQty = roomLeft;
        if (!take(d))
            return a;
        rec = d.rules->composition(q);
        break;
    }
    case DialogKind::Set321: {
        TfmSETMENU3_2_1 d(parentWidget());
        d.iSetGroupNo1 = m.iSEQ[1];
        d.iSetGroupNo2 = m.iSEQ[2];
        d.iSetGroupNo3 = m.iSEQ[3];
        d.maxQty = roomLeft;
        if (!take(d))
            return a;
        rec = d.rules->composition();
        break;
    }
    case DialogKind::None: return a;
    }
    // the line charges what its composition holds, as the order totals do
    const int charged = compositionAmount(c, rec);
    // A mismatch only writes an error log line; the answer still carries the recomputed amount.
    if (amount != charged)
        SetErrorLog(QStringLiteral("set amount %1 differs from its options %2").arg(amount).arg(charged));
    a.kind = Answer::Chosen;
    a.qty = q;
    a.composition = rec;
    a.setAmount = charged;
    a.setText = compositionText(c, rec, q, english);
    return a;
}

void SetMenuHandler::ReSetSetMenu(CartLine &line)
{
    const TCatalogue &c = catalogue();
    const int g = line.group(), i = line.item();
    // A line whose group, item or set slot is out of range is left exactly as it was.
    if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems || line.Setm < 1 || line.Setm > cat::kSetSlots)
        return;
    const TSetSel_Rec &rec = line.composition;
    // A composition with no first step holds nothing, so its text is emptied and its amount set to
    // 0.
    line.setText = rec.iSEQ[1] >= 1 ? compositionText(c, rec, line.qty, Words::customer().english()) : QString();
    line.setAmount = rec.iSEQ[1] >= 1 ? compositionAmount(c, rec) : 0;
}
