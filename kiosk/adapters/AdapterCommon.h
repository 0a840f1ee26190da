#pragma once

#include "adapters/ApprovalRows.h"

#include <QByteArray>
#include <QString>

// Small helpers the network adapters share.
namespace vancommon {

// `n` blanks.
QString blanks(int n);

// Blanks and control characters off both ends of the bytes (CP949 trail bytes are above 0x40).
QByteArray trimBytes(const QByteArray &b);

// The answer's field at `pos` (counted from 1) of `width` bytes, as text; trimmed on request.
QString answerField(const QByteArray &answer, int pos, int width, bool trimmed);

// The columns of an approval row that every network fills alike. Van: FILLER the business date,
// ETX "00", CR this kiosk's POS number.
void fillVanRowCommon(VanRow &row, const AdapterContext &ctx);
// HCASHRECPAPPR: SENDCOMP the network, SENDDT and SENDTM now, RTNCD "00", GRDT the business date,
// WCC "S", OREGNO "Self", VanFee this kiosk's POS number.
void fillCashReceiptCommon(CashReceiptRow &row, const AdapterContext &ctx);

// Strict conversion of a cash-receipt number: false when the text is not a number.
bool strictNumber(const QString &text, qint64 *out);

// An informational answer field (a purpose echo, a trade kind) as a number: 0 with one log line
// when it is missing or odd. The result code alone decides an approval; such a field never
// costs the store an approved receipt.
qint64 informationalNumber(const QString &text, const QString &network, const char *field);

// The masked approval line, written as soon as an approved answer is read and before its row is
// stored, so that a crash in between still leaves a trace.
void logApproval(const QString &network, const QString &kind, const QString &approvalNo, const QString &dateTime,
                 const QString &number);

// Lets a conversion failure take the store's failure path (message, masked log, key 0).
class RejectingStore final : public ApprovalStore
{
public:
    explicit RejectingStore(QString error)
        : m_error(std::move(error))
    {
    }
    bool saveVan(VanRow &, int, QString *error) override { return reject(error); }
    bool saveCashReceipt(CashReceiptRow &, int, QString *error) override { return reject(error); }

private:
    bool reject(QString *error) const
    {
        if (error)
            *error = m_error;
        return false;
    }
    QString m_error;
};

} // namespace vancommon
