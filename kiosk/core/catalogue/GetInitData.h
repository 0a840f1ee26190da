#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>

// The settings that shape the catalogue load.
struct TCatalogueOptions
{
    QString MenuLock;             // group numbers separated by ","; empty = every group
    int useMenuGroupOpenTime = 0; // 1 group times, 2 item sale hours, 3 both
    bool MULTI_LANGUAGE = false;
    bool b_ENG = false;
    int useSetMenuType = 0;  // below 0: no sets
    int KIOSK_Sale_TYPE = 0; // 1: list mode
    bool useJaegoReset = false;
    bool TICKET_OPTION_PRINT = false;
};

// The options as the settings hold them now: for the load at start-up and every reload.
TCatalogueOptions catalogueOptionsFromSettings();

// The group numbers of a "MenuLock" text: whole numbers between commas, blanks trimmed
// (",11," is group 11 only; "1, 3" is groups 1 and 3). Parts that are not numbers count for none.
QSet<int> menuLockGroups(const QString &menuLock);

// Copies the catalogue of the store database into catalogue() (TDM.GetInitData). Everything
// the load fills is emptied first; carts keep their own counts and are left alone.
// Reads in one transaction on `db`. Returns an empty text, or the database error that ended
// the load. Rows whose numbers fall outside the arrays are skipped and logged.
QString GetInitData(QSqlDatabase db, const TCatalogueOptions &options);

namespace cat {
// The day stock customers may still buy of HSTOCK row `alias`: NOWMAEIP less what committed
// sales left due (HSTOCK_DUE) while another kiosk held the row. Without it an item looks
// available until the due quantity is taken in, and the cart could promise stock that is gone.
QString stockLeftColumn(const QString &alias);

// Numbers option items 1, 2, ... within their option group, for rows read ordered by group
// and set code: next(group) is the place of the row's item in that group. Every reader of the
// option rows numbers them this way, so that places agree.
class OptionPlaces
{
public:
    int next(int group)
    {
        if (m_first || group != m_group) {
            m_group = group;
            m_place = 0;
            m_first = false;
        }
        return ++m_place;
    }

private:
    int m_group = 0, m_place = 0;
    bool m_first = true;
};
} // namespace cat
