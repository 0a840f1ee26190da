#pragma once

#include <QDateTime>

// The one clock of the program; tests set it to a fixed moment.
namespace Clock {

QDateTime now();
void setTestNow(const QDateTime &moment); // invalid moment = real time again
void advanceTestNow(qint64 msecs);

} // namespace Clock
