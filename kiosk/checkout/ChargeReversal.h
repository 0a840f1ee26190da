#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>

// A card charge whose request was out when the kiosk stopped: at the next start the network's own
// cancellation of an unanswered request (the time-out cancellation) reverses it, where the
// network's client has one and the request's record names it; the customer has left by then and
// must not stay charged for an order nobody sold. The record is marked as being worked on first,
// so a stop during the reversal leaves it to staff at the start after. Vorla and prepaid charges
// have no such cancellation: they stay with staff.
//
// True when the record was settled here (the reversal approved: nothing is charged any more);
// false leaves it to the caller for staff, with the reason logged.
bool reverseUnansweredCharge(QSqlDatabase db, const payintent::Intent &intent);
