#pragma once

#include "ordering/cart/CartController.h"
#include "cart/SetMenuRules.h"

#include <QPointer>
#include <functional>

class QWidget;
class SetMenuFrame;

// Set items in the cart: picks the set-menu dialog for a touched set item, runs it and turns
// its answer into the composition, option text and extra price of one cart line.
class SetMenuHandler : public ISetMenus
{
public:
    // Modal run of a dialog; tests replace it. The default calls exec().
    std::function<int(SetMenuFrame &)> runDialog;
    std::function<void(int)> playVoice; // voice prompts of the select-N dialog
    std::function<void()> afterTimeOut; // one watchdog tick; the default runs the live one
    QPointer<QWidget> owner;            // the main window; else the active window

    SetMenuHandler();

    bool opensDialog(int g, int i) override;
    Answer openSetDialog(int g, int i, int slot, int roomLeft) override;
    void ReSetSetMenu(CartLine &line) override;

    int lastResult = 0; // modal result of the last dialog (tests, log)

private:
    QWidget *parentWidget() const;
};
