/*
 * Clearing resets the whole order except the customer's chosen language.
 */
#include "core/store/OrderRecord.h"

void OrderInProgress::clear()
{
    const CustomerLanguage language = m_language;
    *this = OrderInProgress();
    m_language = language;
}
