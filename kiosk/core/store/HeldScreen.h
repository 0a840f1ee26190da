#pragma once

#include <QString>
#include <QStringList>

// What the customer's screen was when a payment of theirs was held on the kiosk's disk: the
// language on view and whether the barrier-free mode was on. A kiosk started again while its
// store is away tells the customer still standing there what became of the payment as that
// screen would (in that language, spoken in the mode). A small file beside the held payment in
// its folder, one per order, written and synced as the payment is and before it (the start-up lets
// go of those whose order has nothing held any more); a payment held without one reads Korean,
// not spoken.
namespace heldscreen {

struct Facts
{
    bool english = false;
    bool spoken = false;
};

// The barrier-free mode is on or off (told by the mode; the stores below cannot see it).
void setSpoken(bool on);
// The screen now, kept beside the held payment of the order `orderStamp` in `folder`; false
// (logged) when it could not be written.
bool keep(const QString &folder, const QString &orderStamp);
// What was kept for the order in `folder` (nothing kept: Korean, not spoken).
Facts of(const QString &folder, const QString &orderStamp);
// The facts of orders not among `held` (stamps) go from `folder`: nothing of them is held.
void dropAllBut(const QString &folder, const QStringList &held);

} // namespace heldscreen
