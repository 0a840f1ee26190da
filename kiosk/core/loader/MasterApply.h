#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// What applying a reply shows on the loader; every member may be empty.
struct MasterApplyView
{
    std::function<void(const QString &)> status;
    std::function<void(int maximum, bool show)> progressReset;
    std::function<void()> progressStep; // +1
    std::function<int()> progressPosition;
    std::function<void()> letEventsRun;
    std::function<void(const QString &)> newCCode; // "RCN" of HSTOCK with useAutoDown 2
};

struct MasterApplyResult
{
    int applied = 0; // row records written
    int failed = 0;  // row records rolled back (failed or refused)
};

constexpr int kMaxRecordChars = 32 * 1024; // a longer record is refused unread

// Applies the records of a complete reply (text after joining and decoding). Each header
// record opens a table block, committed at the next header or at the end; within it each
// record is a savepoint, so a failed or refused record leaves the old row in place.
// Statements pass filterStatement() and run with bound values; keys are bound.
MasterApplyResult applyMasterRecords(QSqlDatabase db, const QStringList &records, int useAutoDown,
                                     const MasterApplyView &view = {});
