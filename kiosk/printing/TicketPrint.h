#pragma once

#include "sale/SqlSteps.h"
#include "printing/TicketText.h"

#include <functional>

class SerialDevices;

// The pauses let the screen's events run meanwhile.
using PauseFn = std::function<void(int ms)>;

// Sends the meal tickets of the cart lines on the receipt printer while its port is open:
// per-unit copies pause TicketDelay ms after each and show a failed send; the single ticket
// of a line only logs one.
void sendMealTickets(SerialDevices *serial, const std::vector<MealTicket> &tickets,
                     const PauseFn &pause = sqlsteps::waitMs);

// Sends the prepaid ticket `count` times while the port is open, pausing TicketDelay ms
// after each; a failed send ends the printing.
void sendPrepaidTickets(SerialDevices *serial, const QString &ticket, int count,
                        const PauseFn &pause = sqlsteps::waitMs);
