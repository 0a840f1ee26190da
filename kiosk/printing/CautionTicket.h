#pragma once

#include <QString>

struct CheckoutDevices;

// The staff-call ticket for the kitchen: which kiosk calls, why and when. Its lines end with
// CR only and it starts without ESC @, as the kitchen printers expect of it.
QString cautionTicketText(const QString &reason);

// The staff-call ticket sent to the kitchen printers by the store's route (no store needed);
// true when a printer took it.
bool sendCautionTicket(const CheckoutDevices &devices, const QString &reason);
