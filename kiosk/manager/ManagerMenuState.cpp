/*
 * Works out the manager menu's buttons and state-bar text from the business day's status strings.
 * managerMenuState chooses enablement, pictures and a StateText. managerStateText turns that
 * StateText into the bar's words, using the store language's common messages.
 */
#include "manager/ManagerMenuState.h"

#include "core/text/Common.h"
#include "core/settings/Language.h"

ManagerMenuState managerMenuState(const QString &openStatus, const QString &saleOrigin, const QString &closeDate,
                                  const QDate &today, int saleType)
{
    ManagerMenuState s;
    // Only "1" counts as open. An open day offers the plain close (tag 0) and disables opening.
    if (openStatus == QLatin1String("1")) {
        s.openingEnabled = false;
        s.closeTag = 0;
        s.closeEnabled = true;
        s.closePicture = QStringLiteral("image\\K_BTN_M2.png");
        s.stateText = ManagerMenuState::StateText::Open;
    } else {
        // A day closed today cannot be opened again the same calendar day.
        s.openingEnabled = saleOrigin != today.toString(QStringLiteral("yyyyMMdd"));
        // A close on record makes the second button undo it (tag 1). Without one, the button stays
        // disabled and the bar stays empty.
        if (!closeDate.isEmpty()) {
            s.closeTag = 1;
            s.closeEnabled = true;
            s.closePicture = QStringLiteral("image\\K_BTN_M2_1.png");
            s.stateText = ManagerMenuState::StateText::Closed;
        } else {
            s.closeTag = 0;
            s.closeEnabled = false;
            s.closePicture = QStringLiteral("image\\K_BTN_M2.png");
            s.stateText = ManagerMenuState::StateText::Keep;
        }
    }
    s.openingPicture =
        s.openingEnabled ? QStringLiteral("image\\K_BTN_M1.png") : QStringLiteral("image\\K_BTN_M1_1.png");
    // Any saleType other than 1 shows the pre-order screens.
    s.preorderVisible = saleType != 1;
    return s;
}

QString managerStateText(ManagerMenuState::StateText kind, const QString &saleOrigin, const QString &closeDate)
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const QString mask = QStringLiteral("@@@@-@@-@@");
    switch (kind) {
    case ManagerMenuState::StateText::Open:
        return msg[DSP_MSG_COMMON_OPEN] + QStringLiteral(" ( ") + msg[DSP_MSG_COMMON_SALE_DATE] + QStringLiteral(" : ")
               + InMask(saleOrigin, mask) + QStringLiteral(" )");
    case ManagerMenuState::StateText::Closed:
        return msg[DSP_MSG_COMMON_CLOSED] + QStringLiteral(" ( ") + msg[DSP_MSG_COMMON_CLOSE_DATE]
               + QStringLiteral(" : ") + InMask(closeDate, mask) + QStringLiteral(" )");
    // Keep falls through to the empty text.
    case ManagerMenuState::StateText::Keep: break;
    }
    return {};
}
