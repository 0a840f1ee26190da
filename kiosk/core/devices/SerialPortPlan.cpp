/*
 * Reads port assignments from section "Morvent" and turns them into an ordered list of ports to
 * open, each with its baud rate. The main ports 1 to 4 come first, each on its own COM number,
 * then the three extended ports on the COM numbers they name. billComm may appear more than once,
 * and each later opening reopens it.
 */
#include "core/devices/SerialPortPlan.h"

#include "core/settings/IniFile.h"

void readSerialPortKeys(const IniFile &ini, SerialPortSettings &s)
{
    const QString sec = QStringLiteral("Morvent");
    s.RecLPT = ini.readBool(sec, QStringLiteral("RecLPT"), false);
    // Only port1 and Kitprt1 default to 1; every other port and printer key defaults to 0.
    const std::array<int, 4> portDef{1, 0, 0, 0};
    for (int n = 1; n <= 4; ++n) {
        s.port[n - 1] = ini.readInteger(sec, QStringLiteral("port%1").arg(n), portDef[n - 1]);
        s.KitPrt[n - 1] = ini.readInteger(sec, QStringLiteral("Kitprt%1").arg(n), portDef[n - 1]);
    }
    s.KitLPT = ini.readInteger(sec, QStringLiteral("KitLPT"), 0);
    s.RecPrnType = ini.readInteger(sec, QStringLiteral("RecPrnType"), 0);
    s.kitPrnType = ini.readInteger(sec, QStringLiteral("KitPrnType"), 0);
    for (int n = 1; n <= 3; ++n) {
        s.Extport[n - 1] = ini.readInteger(sec, QStringLiteral("Extport%1").arg(n), 0);
        s.ExtKitPrt[n - 1] = ini.readInteger(sec, QStringLiteral("ExtKitPrt%1").arg(n), 0);
        s.ExtKitPrnType[n - 1] = ini.readInteger(sec, QStringLiteral("ExtKitPrnType%1").arg(n), 0);
    }
}

namespace {
// Kitchen printer type 2 is 57600 only on a free main port.
int kitchenBaud(int type, bool freeMainPort)
{
    // Unknown types fall back to 9600; type 2 gives 57600 on a free port and 19200 otherwise.
    switch (type) {
    case 1: return 115200;
    case 2: return freeMainPort ? 57600 : 19200;
    case 3: return 38400;
    default: return 9600;
    }
}

int receiptBaud(int type, int otherwise)
{
    switch (type) {
    case 4: return 115200;
    case 1:
    case 6:
    case 9: return 38400;
    case 2: return 19200;
    default: return otherwise;
    }
}
} // namespace

SerialPortPlan planSerialPorts(const SerialPortSettings &s)
{
    SerialPortPlan plan;
    plan.ExtKitPrnType = s.ExtKitPrnType;
    int billBaud = 9600;
    for (int n = 1; n <= 4; ++n) {
        const int p = s.port[n - 1];
        const int kit = s.KitPrt[n - 1];
        SerialPortOpening o;
        o.com = n;
        // A port value of 0 or below makes COM n a kitchen port, skipped under useKitComm or when
        // no kitchen printer number is set.
        if (p <= 0) {
            if (s.useKitComm || kit < 1)
                continue;
            o.object = SerialPortObject::vKitPrt;
            o.index = n;
            o.baud = kitchenBaud(s.kitPrnType, true);
            o.kitSlot = n;
        } else if (p == 1 && s.RecLPT) {
            if (s.useKitComm || kit < 1)
                continue;
            o.object = SerialPortObject::vKitPrt;
            o.index = n;
            o.baud = kitchenBaud(s.kitPrnType, false);
            o.kitSlot = n;
            o.assignBeforeOpen = true;
        } else if (p == 1) {
            billBaud = receiptBaud(s.RecPrnType, 9600);
            o.object = SerialPortObject::billComm;
            o.baud = billBaud;
            o.kitSlot = kit > 0 ? n : 0;
        } else {
            // Port values of 2 or more open nothing on COM n.
            continue;
        }
        plan.openings.push_back(o);
    }
    for (int n = 1; n <= 3; ++n) {
        const int e = s.Extport[n - 1];
        const int k = s.ExtKitPrt[n - 1];
        if (e < 1) {
            // Zeroing the type lets the stored settings show the extended printer as unused.
            plan.ExtKitPrnType[n - 1] = 0;
            continue;
        }
        SerialPortOpening o;
        o.com = e;
        o.extended = true;
        if (k >= 1 && k <= 6) {
            if (s.useKitComm)
                continue;
            o.object = SerialPortObject::eKitPrtCom;
            o.index = n;
            o.baud = kitchenBaud(plan.ExtKitPrnType[n - 1], false);
        } else if (k == 7) {
            // An unknown RecPrnType keeps the baud the main loop chose, 9600 if no main port was a
            // receipt port.
            billBaud = receiptBaud(s.RecPrnType, billBaud);
            o.object = SerialPortObject::billComm;
            o.baud = billBaud;
        } else {
            continue;
        }
        plan.openings.push_back(o);
    }
    return plan;
}
