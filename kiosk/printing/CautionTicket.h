#pragma once

#include <QString>

// The staff-call ticket for the kitchen: which kiosk calls, why and when. Its lines end with
// CR only and it starts without ESC @, as the kitchen printers expect of it.
QString cautionTicketText(const QString &reason);
