#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the intent records hold of earlier cancellation requests of one approval (card, Vorla or
// cash receipt). A cancellation is asked of the network once: no new request while an earlier
// one is open, of unknown outcome or waiting for staff; one the network approved counts as done
// in any state (stored, or held for staff with its approval number).
namespace cancelrecord {

enum class Earlier {
    None,    // never asked, or asked and refused: it may be asked
    Done,    // the network cancelled it: never asked again
    Pending, // asked, its outcome not known (open, interrupted, or with staff): not asked again
    Unreadable
};

struct Found
{
    Earlier earlier = Earlier::None;
    qint64 rowKey = 0;  // Done: the stored cancellation row, 0 when it could not be stored
    qint64 intent = 0;  // the record that decided
    QString error;      // Unreadable: why
};

// The cancellation requests of `kinds` (kind words of the intent records) that name the approval
// `approvalNo` (and, when both sides know it, its date "YYYYMMDD"), or the sale row `saleKey` (the
// Van row a Vorla cancellation names). Empty names match nothing.
Found earlierCancel(QSqlDatabase db, const QStringList &kinds, const QString &approvalNo,
                    const QString &approvalDate = {}, const QString &saleKey = {});

// The texts of a cancellation not asked again.
inline const char *const kCancelPending = "이전 취소요청의 결과를 알 수 없습니다. 미처리 결제에서 먼저 확인하세요.";
inline const char *const kAlreadyCancelled = "이미 취소된 거래입니다.";

} // namespace cancelrecord
