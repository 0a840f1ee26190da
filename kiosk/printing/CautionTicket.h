#pragma once

#include <QString>

struct CheckoutDevices;

// The staff-call ticket for the kitchen: which kiosk calls, why and when. Its lines end with
// CR only and it starts without ESC @, as the kitchen printers expect of it.
QString cautionTicketText(const QString &reason);

// The staff-call ticket sent to the kitchen printers by the store's route (no store needed);
// true when a printer took it. A call is made while a customer waits (the store away, a payment
// with staff, the call key): a route that took nothing is said in the log, and the box that
// would wait for a touch over the customer's screen only with `troubleInBox` (staff's own
// screens).
bool sendCautionTicket(const CheckoutDevices &devices, const QString &reason, bool troubleInBox = false);
