#pragma once

#include <QString>

// The four kinds of card-network transaction (the adapters' `AType`).
enum TransKind : int {
    kCardApproval = 0,
    kCardCancel = 1,
    kCashApproval = 2,
    kCashCancel = 3,
};

inline bool isCardKind(int kind)
{
    return kind == kCardApproval || kind == kCardCancel;
}
inline bool isCashKind(int kind)
{
    return kind == kCashApproval || kind == kCashCancel;
}
inline bool isCancelKind(int kind)
{
    return kind == kCardCancel || kind == kCashCancel;
}
inline bool isKnownKind(int kind)
{
    return kind >= kCardApproval && kind <= kCashCancel;
}

// Card networks; each is described by its row in adapters/VanNetworks.cpp. `Count` stays last:
// the table is held against every value before it.
enum class VanNetwork { None, KSNET, FirstData, NICE, JTNet, KIS, DAOU, Tavrin, Smartro, KOVAN, Count };
// The network the setting `VANGB` selects by the rows' values; any other value selects none.
VanNetwork vanNetworkFor(int VANGB);

// The settings and business-day values an adapter needs; the payment dialogs fill it from
// the program-wide settings.
struct AdapterContext
{
    int VANGB = 0;
    QString TermNO;
    QString CurPosNO = QStringLiteral("1");
    QString SALEORIGIN;                                 // business date "YYYYMMDD"
    QString TavrinCompanyCode = QStringLiteral("0000"); // Servers.ini [KIOSK] "TavrinCompanyCode"
};

// What the payment dialogs put into a request, whatever the network.
struct VanRequest
{
    int kind = kCardApproval;
    qint64 total = 0;                      // ACCEPT_AMT or iPAY_AMT
    qint64 supply = 0;                     // NET or iNet
    qint64 vat = 0;                        // VAT or iVat
    qint64 taxFree = 0;                    // NONET or iNonet
    qint64 service = 0;                    // SVC or iSvc
    int installment = 0;                   // months chosen for an approval
    QString monthDiv;                      // months of the approval being cancelled
    QString approvalNo;                    // approval number being cancelled
    QString approvalDate;                  // its date "YYYYMMDD"
    QString identity;                      // cash receipt: the customer's identity number `sID` (may be empty)
    QString purpose = QStringLiteral("0"); // cash receipt: `Trade_Value`, "0" person, "1" business
};

// What the dialogs read back from an exchange.
struct VanAnswer
{
    bool approved = false;
    QString message; // shown in the dialog's message line
    QString approvalNo;
    QString dateTime; // "YYYYMMDDHHNNSS"
    QString monthDiv;
    QString cardName;
    QString cardNo; // card or identity number as the answer gives it
    // The amount the network says it approved (or cancelled), as its answer gives it; empty where
    // the network's answer carries none (KSNET, KIS, FIRST DATA, JTNet) or leaves it blank.
    QString amount;
};

// What an answer says of its amount: nothing (`said` false), a number (`readable`, in `won`),
// or something that is no amount (garbled, negative, beyond 15 digits).
struct AnsweredAmount
{
    bool said = false;
    bool readable = false;
    qint64 won = 0;
    // True when the answer names an amount and it is not `asked` (also when it cannot be read).
    bool differsFrom(qint64 asked) const { return said && (!readable || won != asked); }
};
// Blanks around it are dropped; leading zeros and thousands separators ("8,500") are read.
AnsweredAmount readAnsweredAmount(const QString &text);

// Name of a cash receipt's purpose for the order record.
QString cashReceiptPurposeName(const QString &purpose);
