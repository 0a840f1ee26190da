#pragma once

namespace idle {

// The receipt printer's last reported faults, as the idle notice reads them.
struct ReceiptPrinterState
{
    bool NO_PAPER = false;
    bool HEAD = false;
    bool JAM = false;
    bool CUT = false;
};

} // namespace idle
