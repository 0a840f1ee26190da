#pragma once

#include <QDate>
#include <QString>

// The manager menu's buttons as the business-day state gives them, worked out on every
// activation of the menu.
struct ManagerMenuState
{
    enum class StateText { Open, Closed, Keep };

    bool openingEnabled = false;
    QString openingPicture; // relative to the program folder
    int closeTag = 0;       // 0: the second button closes the day, 1: it undoes the last close
    bool closeEnabled = false;
    QString closePicture;
    StateText stateText = StateText::Keep;
    bool preorderVisible = true;
};

// openStatus "1" = the day is open; saleOrigin and closeDate "YYYYMMDD" (closeDate empty
// when no close is on record); saleType 1 = list mode (no pre-order screens).
ManagerMenuState managerMenuState(const QString &openStatus, const QString &saleOrigin, const QString &closeDate,
                                  const QDate &today, int saleType);

// The state bar's text: common 10 ( common 11 : business date ) while open, common 12
// ( common 13 : close date ) after a close; empty for StateText::Keep.
QString managerStateText(ManagerMenuState::StateText kind, const QString &saleOrigin, const QString &closeDate);
