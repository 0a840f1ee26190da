/*
 * Decides which menu groups are closed at a given "HHNN" time. decide walks the tab places, passes
 * each place's opening and closing time through validTime (a rejected time becomes "not set" and
 * adds a problem line), then asks groupClosedAt. The result lists closed and open group numbers in
 * place order, plus a group to select.
 */
#include "ordering/GroupHours.h"

#include "core/catalogue/Catalogue.h"

namespace hours {

bool validTime(const QString &t)
{
    if (t.size() != 4)
        return false;
    for (QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > '9')
            return false;
    return t.left(2).toInt() < 24 && t.mid(2).toInt() < 60;
}

bool groupClosedAt(const QString &o, const QString &c, const QString &now)
{
    // Window across midnight, e.g. o "2200", c "0200": "1200" lies strictly between and is closed,
    // while "2300" and "0200" stay open.
    if (!o.isEmpty() && !c.isEmpty() && o > c)
        return c < now && now < o;
    // Plain string order works because every time here is four digits. With only one time set,
    // only that side closes.
    return (!o.isEmpty() && o > now) || (!c.isEmpty() && c < now);
}

Decision decide(const TCatalogue &cat, const QString &now, int selectedGroup)
{
    Decision d;
    for (int i = 1; i <= cat.iMenuGroup && i <= cat::kGroups; ++i) {
        const int g = cat.MenuGroupIdx[i];
        // Unnamed places and group numbers outside 1..kGroups are neither open nor closed.
        if (cat.MenuGroup[i].isEmpty() || g < 1 || g > cat::kGroups)
            continue;
        auto usable = [&](const QString &t, const char *what) {
            const QString v = t.trimmed();
            if (v.isEmpty() || validTime(v))
                return v;
            d.problems << QStringLiteral("group %1 %2 time \"%3\" unusable, taken as not set")
                              .arg(g)
                              .arg(QLatin1String(what), t);
            return QString();
        };
        const QString o = usable(cat.MenuGroupOpenTime[i], "opening");
        const QString c = usable(cat.MenuGroupCloseTime[i], "closing");
        if (groupClosedAt(o, c, now)) {
            d.closedGroups << g;
        } else {
            // Only the first open group can be chosen. When it is already the selected group,
            // select stays 0 for the rest of the loop.
            if (d.openGroups.isEmpty() && g != selectedGroup)
                d.select = g;
            d.openGroups << g;
        }
    }
    return d;
}

} // namespace hours
