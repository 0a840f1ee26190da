#pragma once

#include <QString>

class MainServices;
class QLabel;
class QScrollArea;
class QWidget;
class TCheckoutScreen;

// The window a cart fills, as the cart sees it: the widgets it writes and the few things it asks
// of the window. The ordering window implements it and hands itself to its cart (ICart::attach).
class ICartWindow
{
public:
    // The widgets the cart fills.
    struct Parts
    {
        QWidget *lines = nullptr;       // the cart lines stack here
        QScrollArea *scroll = nullptr;  // around the lines
        QWidget *takeoutMark = nullptr; // under the last line of the grid
        QLabel *count = nullptr, *fee = nullptr, *total = nullptr, *table = nullptr;
    };

    virtual ~ICartWindow() = default;
    // The window itself: it owns the cart's dialogs, its keys are the scanner's.
    virtual TCheckoutScreen *checkoutScreen() = 0;
    virtual Parts cartParts() const = 0;
    virtual const MainServices &services() const = 0;
    virtual void SetMSG(const QString &text, bool blink) = 0;
    virtual void showSoldOut() = 0;
    // A refusal the customer reads on the message line (said aloud in the barrier-free mode):
    // nothing waits for a touch.
    virtual void showRefusal(const QString &text) = 0;
    virtual void showTakeoutMark() = 0;
    virtual void chooseLanguage(int language) = 0; // as the language keys do
    virtual QString &scannedKeys() = 0;            // the scanner's keys until its Return
};
