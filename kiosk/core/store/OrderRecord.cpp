#include "core/store/OrderRecord.h"

void OrderInProgress::clear()
{
    *this = OrderInProgress();
}
