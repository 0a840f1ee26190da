#pragma once

#include <QStringList>

class QWidget;

// Where the customer receipt hands its lines instead of (or besides) printing them: the
// completion screen, which shows the customer what to take and prints the lines itself.
class IReceiptHandOver
{
public:
    virtual ~IReceiptHandOver() = default;
    // Creates the screen owned by `owner`, sets its Tag (2: a card was used, else 0), appends
    // the receipt to its sl and the extra printout to its sl_Casino, shows it modally and
    // frees it. Returns when the screen has closed.
    virtual void showCompletion(QWidget *owner, int tag, const QStringList &sl, const QStringList &slCasino) = 0;
    // The order ended without the screen (the receipt was printed at once): what the screen
    // would have told the customer (order number, what to take) is told where a voice tells
    // it. The tag as above.
    virtual void tellCompletion(int /*tag*/) {}
};

// Who takes the customer receipt: printed here, handed to the completion screen, or both.
struct ReceiptRoute
{
    bool print = false;
    bool handOver = false;
};
ReceiptRoute receiptRoute(int useCOMPLETE, bool useBell, int PointGB);
