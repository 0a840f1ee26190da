/*
 * A single process-wide state; resetting assigns a default one.
 */
#include "ordering/OrderingState.h"

namespace {
TOrderingState g_state;
}

TOrderingState &orderingState()
{
    return g_state;
}

void resetOrderingState()
{
    g_state = TOrderingState();
}
