#pragma once

#include "core/settings/MessageNumbers.h"

#include <QString>
#include <array>

// The text tables of one language, indexed from 1 (entry 0 and entries above the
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

// The tables of `language`'s file as last read by LoadLanguage (empty until then). Each
// language keeps its own, so the store's and a customer's are read side by side.
TLanguage &languageTables(int language);
// Drops every language's tables.
void resetLanguage();

// The store's own language (DEFAULT_LANGUAGE): staff screens and their papers.
int storeLanguage();
TLanguage &storeLang();

// The language a customer chose on the ordering screen; it stays the shown language of the
// orders that follow until another choice, and gives way to the store's language once the
// settings are derived anew (a save of the settings, as at start-up). Never chosen: the store's.
class CustomerLanguage
{
public:
    int current() const;
    void choose(int language);

private:
    int m_language = 0;
    int m_chosenAt = -1; // settings derivation the choice was made in; -1 none
};

// The customer in front of the kiosk while one lives: the ordering screen names its order's
// language for its lifetime, so what the customer sees, hears and takes away without an
// order at hand (shared dialogs, the voice, the kept facts of a held payment) reads it.
// Staff screens never touch it; they read the store's language.
class CustomerInFront
{
public:
    explicit CustomerInFront(const CustomerLanguage &language);
    ~CustomerInFront();
    CustomerInFront(const CustomerInFront &) = delete;
    CustomerInFront &operator=(const CustomerInFront &) = delete;

private:
    const CustomerLanguage *m_language;
};

// The language of the customer in front; the store's while none is.
int customerLanguage();
// The tables of the customer's language.
TLanguage &lang();

// Called where the settings are derived (start-up, each save of the settings).
void noteSettingsDerived();

// "ENGLISH.ini" for language 1, "KOREAN.ini" for any other number.
QString languageFileName(int language);

// Fills the three tables and the five words from the file of `language` in the program
// folder; the message section is "MSG_TICKET" when ticketOption is 1, else "MSG_FOOD".
void LoadLanguage(int language, int ticketOption);

// The words of one language, for code that is handed whose language it speaks.
class Words
{
public:
    explicit Words(int language)
        : m_language(language)
    {
    }
    static Words store() { return Words(storeLanguage()); }
    static Words customer() { return Words(customerLanguage()); }

    int language() const { return m_language; }
    bool english() const { return m_language == 1; }
    TLanguage &tables() const { return languageTables(m_language); }
    // "en_" in front of the names of language-dependent pictures while English, else nothing.
    QString picturePrefix() const;

    // A fixed word of a screen: the English words in English, else the Korean ones.
    QString word(const char *korean, const char *english) const;
    // The caption of a keypad's edit key by its hint ("BACK", "CLEAR", "ALL"): a sign or a word
    // of this language, never the hint itself; other hints are their caption.
    QString keypadCaption(const QString &hint) const;
    // Entry n of a table, or `builtIn` (UTF-8) where the language file leaves it empty: order
    // messages, common messages, display labels.
    QString order(int n, const char *builtIn) const;
    QString common(int n, const char *builtIn) const;
    QString label(int n, const char *builtIn) const;
    // What the customer is told after a staff call: that staff were called (the store's words
    // where its file has them), or, when the call went nowhere, to ask at the counter.
    QString staffCallWords(bool called) const;
    // The words of a staff call that went nowhere.
    QString staffNotCalled() const;

private:
    int m_language;
};

// The same in the customer's language (`Words::customer()`).
QString shownWord(const char *korean, const char *english);
QString keypadCaption(const QString &hint);
QString orderText(int n, const char *builtIn);
QString commonText(int n, const char *builtIn);
QString labelText(int n, const char *builtIn);

// An amount and the unit word that follows it ("원", "won"): a word that begins with a Latin
// letter is set off by a blank (the language files keep no leading blank), any other follows
// directly.
QString withUnit(const QString &amount, const QString &unit);

// The main window's reload: reads the file of `language` again when it differs from the
// store's language.
void ReloadCurrentLanguage(int language);
