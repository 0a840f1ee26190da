#include "core/store/OrderRecord.h"

namespace {
OrderInProgress g_order;
}

void OrderInProgress::clear()
{
    *this = OrderInProgress();
}

OrderInProgress &programOrder()
{
    return g_order;
}

// Bound at compile time: no start-up code of another file can see the reference unset.
constexpr TORDER_REC_AMT &programRecord()
{
    return g_order.m_rec;
}

constinit TORDER_REC_AMT &ORDER_REC_AMT = programRecord();
