#pragma once

#include "core/settings/MessageNumbers.h"

#include <QString>
#include <array>

// The text tables of the current language, indexed from 1 (entry 0 and entries above the
// filled ranges stay empty), and the five words the printing and the take-out choice use.
struct TLanguage
{
    static constexpr int kTableSize = 1000;
    std::array<QString, kTableSize + 1> sMSG_ARRAY;        // order messages 1..100
    std::array<QString, kTableSize + 1> sMSG_ARRAY_COMMON; // common messages 1..200
    std::array<QString, kTableSize + 1> sDSP_ARRAY_LABEL;  // screen labels 1..100

    QString DEFAULT_LANGUAGE_HALL = QStringLiteral("홀");
    QString DEFAULT_LANGUAGE_TAKEOUT = QStringLiteral("포장");
    QString DEFAULT_LANGUAGE_ORDNO = QStringLiteral("주문번호");
    QString DEFAULT_LANGUAGE_BALANCD_TICKET = QStringLiteral("잔액배출교환권");
    QString DEFAULT_LANGUAGE_KITBILL = QStringLiteral("<주방주문서>");

    int loadedLanguage = -1; // language whose file the tables hold; -1 = none read yet
};

TLanguage &lang();
void resetLanguage();

// "ENGLISH.ini" for language 1, "KOREAN.ini" for any other number.
QString languageFileName(int language);

// Fills the three tables and the five words from the file of `language` in the program
// folder; the message section is "MSG_TICKET" when ticketOption is 1, else "MSG_FOOD".
void LoadLanguage(int language, int ticketOption);

// A fixed word of a screen in the language on view: the English words while English is
// shown (CURRENT_LANGUAGE 1), else the Korean ones.
QString shownWord(const char *korean, const char *english);
// The caption of a keypad's edit key by its hint ("BACK", "CLEAR", "ALL") in the language on
// view: a sign or a word of that language, never the hint itself; other hints are their caption.
QString keypadCaption(const QString &hint);

// Entry n of a table of the current language, or `builtIn` (UTF-8) where the language file
// leaves it empty: order messages, common messages, display labels.
QString orderText(int n, const char *builtIn);
QString commonText(int n, const char *builtIn);
QString labelText(int n, const char *builtIn);

// An amount and the unit word that follows it ("원", "won"): a word that begins with a Latin
// letter is set off by a blank (the language files keep no leading blank), any other follows
// directly.
QString withUnit(const QString &amount, const QString &unit);

// The main window's reload: loads the file of CURRENT_LANGUAGE when it differs from
// DEFAULT_LANGUAGE (settings of KIOSK.ini).
void ReloadCurrentLanguage();
