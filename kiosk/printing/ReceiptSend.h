#pragma once

#include "core/devices/DeviceSendResult.h"

#include <QStringList>

class SerialDevices;

// Sends a printout to the receipt printer `copies` times in a row (none when copies <= 0).
// A failed write stops it and shows order message 26 followed by the port's error text as
// a notice; a closed or missing port only leaves its log line. Values in `sensitive`
// appear masked in the log.
DeviceSendResult sendReceiptCopies(SerialDevices *port, const QStringList &lines, int copies,
                                   const QStringList &sensitive = {});
