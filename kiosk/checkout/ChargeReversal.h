#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>

// A card charge whose request got no answer (no word back while the kiosk ran, or out when it
// stopped) is reversed by the network's own cancellation of an unanswered request (the time-out
// cancellation), where the network's client has one and the request's record names it: by the
// running kiosk within a minute (StartupRecovery::reverseNoWordCharges), or at the next start.
// The customer must not stay charged for an order nobody sold. The record is marked as being
// worked on first, so a stop during the reversal leaves it to staff at the start after. Vorla
// and prepaid charges have no such cancellation: they stay with staff.
//
// True when the record was settled here (the reversal approved: nothing is charged any more);
// false leaves it to the caller for staff, with the reason logged.
bool reverseUnansweredCharge(QSqlDatabase db, const payintent::Intent &intent);
