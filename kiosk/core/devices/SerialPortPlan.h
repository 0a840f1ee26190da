#pragma once

#include <array>
#include <vector>

class IniFile;

// Port assignment read at start-up from Morvent.ini section "Morvent", plus the two
// settings that decide which ports open.
struct SerialPortSettings
{
    bool RecLPT = false;
    std::array<int, 4> port{1, 0, 0, 0};   // "port1".."port4": 1 receipt, <= 0 kitchen
    std::array<int, 4> KitPrt{1, 0, 0, 0}; // "Kitprt1".."Kitprt4"
    int KitLPT = 0;
    int RecPrnType = 0;
    int kitPrnType = 0; // "KitPrnType"
    std::array<int, 3> Extport{0, 0, 0};
    std::array<int, 3> ExtKitPrt{0, 0, 0}; // 1..6 kitchen printer, 7 receipt printer
    std::array<int, 3> ExtKitPrnType{0, 0, 0};
    bool useKitComm = false;
    bool useRecTrace = true;
};

// Reads the keys of section "Morvent"; useKitComm and useRecTrace are left as given.
void readSerialPortKeys(const IniFile &morvent, SerialPortSettings &s);

enum class SerialPortObject { billComm, vKitPrt, eKitPrtCom };

// One port to open at start-up, in order.
struct SerialPortOpening
{
    SerialPortObject object = SerialPortObject::billComm;
    int index = 0; // 1..4 for vKitPrt, 1..3 for eKitPrtCom, 0 for billComm
    int com = 0;   // COM port number
    int baud = 9600;
    bool extended = false;         // a failure is shown as a message; on a main port it is only logged
    int kitSlot = 0;               // 1..4: KitPrt<slot>Com becomes this port
    bool assignBeforeOpen = false; // the slot is set even when opening fails
    bool operator==(const SerialPortOpening &) const = default;
};

struct SerialPortPlan
{
    std::vector<SerialPortOpening> openings;
    std::array<int, 3> ExtKitPrnType{0, 0, 0}; // 0 where the extended port is unused
};

// The ports start-up opens: the four main ports, then the three extended ports.
SerialPortPlan planSerialPorts(const SerialPortSettings &s);
