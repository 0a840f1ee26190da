#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TCatalogue;

// Opening hours of the menu groups, compared as "HHNN" texts.
namespace hours {

// A usable "HHNN": four digits, hour 00..23, minute 00..59.
bool validTime(const QString &hhnn);

// Closed now? o and c are the opening and closing times ("" = not set); the minute equal
// to either counts as open; o > c is a window across midnight.
bool groupClosedAt(const QString &o, const QString &c, const QString &now);

struct Decision
{
    QList<int> closedGroups; // group numbers, in place order
    QList<int> openGroups;
    int select = 0;       // group to select, 0 = keep the selection
    QStringList problems; // one line per unusable time (the time is then taken as not set)
};
// For every tab place with a name and a usable group number. The times are stored per place
// and belong to the group at that place. The first open group is selected unless it is the
// selected one already.
Decision decide(const TCatalogue &c, const QString &now, int selectedGroup);

} // namespace hours
