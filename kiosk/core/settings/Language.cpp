/*
 * Keeps each language's text tables in a map keyed by language number, filled by LoadLanguage from
 * that language's ini file, and decides which language the customer sees. A CustomerInFront adds
 * its CustomerLanguage to a list for as long as it lives, and customerLanguage reads the latest
 * entry, or the store's DEFAULT_LANGUAGE when the list is empty. A choice is stamped with the
 * count of settings derivations, so one noteSettingsDerived call retires every earlier choice
 * without touching the CustomerLanguage objects. Words looks up text for one language number and
 * falls back to built-in text where the file leaves an entry empty; the free functions apply it to
 * the customer's language.
 */
#include "core/settings/Language.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/MessageNumbers.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {
// The tables each language's file gave; read-only data of the program folder, one entry per
// language number.
std::map<int, TLanguage> g_tables;
// The customers named in front, the latest last; each leaves the list when its namer ends,
// in whatever order they end.
std::vector<const CustomerLanguage *> g_inFront;
// Raised by noteSettingsDerived; a CustomerLanguage's choice counts only while its stamp equals
// this value.
int g_settingsDerivations = 0;

// An empty eat-in or take-out word would compare equal to the empty word of an order that
// was neither, and the printing would charge it as take-out; so these two keep their
// built-in words.
QString orderWord(const QString &loaded, const char *builtIn, int number, const QString &file)
{
    // A non-empty word from the file is used as it stands; only an empty one falls back to the
    // built-in word and adds a log line.
    if (!loaded.isEmpty())
        return loaded;
    const QString word = QString::fromUtf8(builtIn);
    SetErrorLog(QStringLiteral("Language %1: common message %2 missing, \"%3\" used").arg(file).arg(number).arg(word));
    return word;
}
} // namespace

TLanguage &languageTables(int language)
{
    // operator[] creates a default TLanguage for a language that was never read: empty tables, the
    // built-in five words and loadedLanguage -1. Lookups therefore never fail, and the reference
    // stays valid until resetLanguage clears the map.
    return g_tables[language];
}

void resetLanguage()
{
    // After this, any TLanguage reference taken earlier from languageTables no longer refers to a
    // live table.
    g_tables.clear();
}

int storeLanguage()
{
    return kioskSettings().DEFAULT_LANGUAGE;
}

TLanguage &storeLang()
{
    return languageTables(storeLanguage());
}

int CustomerLanguage::current() const
{
    // Example: a choice made while the counter was 3 holds until a settings save raises the
    // counter to 4; from then on this returns the store's language. The starting stamp of -1 never
    // equals the counter, which starts at 0.
    return m_chosenAt == g_settingsDerivations ? m_language : storeLanguage();
}

void CustomerLanguage::choose(int language)
{
    m_language = language;
    m_chosenAt = g_settingsDerivations;
}

CustomerInFront::CustomerInFront(const CustomerLanguage &language)
    : m_language(&language)
{
    // The CustomerLanguage must outlive this object, because customerLanguage dereferences the
    // pointer while it is in the list.
    g_inFront.push_back(m_language);
}

CustomerInFront::~CustomerInFront()
{
    // The search runs from the back, so if the same CustomerLanguage was named twice, the latest
    // entry goes. std::next(it).base() turns the reverse iterator into the forward iterator of the
    // same element.
    const auto it = std::find(g_inFront.rbegin(), g_inFront.rend(), m_language);
    if (it != g_inFront.rend())
        g_inFront.erase(std::next(it).base());
}

int customerLanguage()
{
    // Only the latest entry counts. If that entry's choice came before the last settings
    // derivation, its current() already gives the store's language.
    return g_inFront.empty() ? storeLanguage() : g_inFront.back()->current();
}

TLanguage &lang()
{
    return languageTables(customerLanguage());
}

void noteSettingsDerived()
{
    ++g_settingsDerivations;
}

QString languageFileName(int language)
{
    // Every number other than 1, including 0 and negative ones, gives the Korean file.
    return language == 1 ? QStringLiteral("ENGLISH.ini") : QStringLiteral("KOREAN.ini");
}

void LoadLanguage(int language, int ticketOption)
{
    const QString section = ticketOption == 1 ? QStringLiteral("MSG_TICKET") : QStringLiteral("MSG_FOOD");
    const QString name = languageFileName(language);
    const IniFile ini(Paths::findFile(name));
    TLanguage &l = languageTables(language);
    const QString common = QStringLiteral("MSG_COMMON");
    const QString label = QStringLiteral("DISPLAY_LABEL");
    // Only entries 1..100, 1..200 and 1..100 are overwritten, each with what readString gives for
    // the key; all other entries of the tables keep their contents.
    for (int n = 1; n <= 100; ++n)
        l.sMSG_ARRAY[n] = ini.readString(section, QStringLiteral("MSG%1").arg(n));
    for (int n = 1; n <= 200; ++n)
        l.sMSG_ARRAY_COMMON[n] = ini.readString(common, QStringLiteral("MSG%1").arg(n));
    for (int n = 1; n <= 100; ++n)
        l.sDSP_ARRAY_LABEL[n] = ini.readString(label, QStringLiteral("MSG%1").arg(n));

    l.DEFAULT_LANGUAGE_HALL = orderWord(l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_HALL], "홀", DSP_MSG_PRINT_HALL, name);
    l.DEFAULT_LANGUAGE_TAKEOUT =
        orderWord(l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_TAKEOUT], "포장", DSP_MSG_PRINT_TAKEOUT, name);
    // Unlike the hall and take-out words, these three take the file's entry even when it is empty,
    // replacing the built-in default.
    l.DEFAULT_LANGUAGE_ORDNO = l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_ORDNO];
    l.DEFAULT_LANGUAGE_BALANCD_TICKET = l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CHARGETICKET];
    l.DEFAULT_LANGUAGE_KITBILL = l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_KITBILL];
    // Records which file the tables now hold; the tables already belong to `language` by their key
    // in the map.
    l.loadedLanguage = language;
}

QString withUnit(const QString &amount, const QString &unit)
{
    // Example: "1,000" with "won" gives "1,000 won", and with "원" gives "1,000원". A unit starting
    // with a non-letter or a non-ASCII letter is joined directly.
    const bool latin = !unit.isEmpty() && unit.front().unicode() < 0x80 && unit.front().isLetter();
    return latin ? amount + QLatin1Char(' ') + unit : amount + unit;
}

QString Words::picturePrefix() const
{
    return english() ? QStringLiteral("en_") : QString();
}

QString Words::word(const char *korean, const char *english) const
{
    return QString::fromUtf8(this->english() ? english : korean);
}

QString Words::keypadCaption(const QString &hint) const
{
    if (hint == QLatin1String("BACK"))
        return QStringLiteral("←");
    if (hint == QLatin1String("CLEAR"))
        return word("지우기", "Clear");
    if (hint == QLatin1String("ALL"))
        return word("모두 사용", "Use all");
    return hint;
}

namespace {
QString entryOr(const std::array<QString, TLanguage::kTableSize + 1> &table, int n, const char *builtIn)
{
    // An n outside 1..kTableSize reads as empty and so yields the built-in text, the same as an
    // empty entry in the file.
    const QString &text = n >= 1 && n <= TLanguage::kTableSize ? table[size_t(n)] : QString();
    return text.isEmpty() ? QString::fromUtf8(builtIn) : text;
}
} // namespace

QString Words::order(int n, const char *builtIn) const
{
    return entryOr(tables().sMSG_ARRAY, n, builtIn);
}

QString Words::common(int n, const char *builtIn) const
{
    return entryOr(tables().sMSG_ARRAY_COMMON, n, builtIn);
}

QString Words::label(int n, const char *builtIn) const
{
    return entryOr(tables().sDSP_ARRAY_LABEL, n, builtIn);
}

QString Words::staffCallWords(bool called) const
{
    if (!called)
        return staffNotCalled();
    // Uses the store file's entry in this Words' own language tables, with built-in sentences in
    // this language when the entry is empty.
    const QString store = tables().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_STAFF_CALLED];
    return store.isEmpty()
               ? word("직원을 호출했습니다. 잠시만 기다려주세요.", "Staff have been called. Please wait a moment.")
               : store;
}

QString Words::staffNotCalled() const
{
    return word("직원을 호출하지 못했습니다. 카운터에 문의해주세요.",
                "Staff could not be called. Please ask at the counter.");
}

QString shownWord(const char *korean, const char *english)
{
    return Words::customer().word(korean, english);
}

QString keypadCaption(const QString &hint)
{
    return Words::customer().keypadCaption(hint);
}

QString orderText(int n, const char *builtIn)
{
    return Words::customer().order(n, builtIn);
}

QString commonText(int n, const char *builtIn)
{
    return Words::customer().common(n, builtIn);
}

QString labelText(int n, const char *builtIn)
{
    return Words::customer().label(n, builtIn);
}

void ReloadCurrentLanguage(int language)
{
    const TKioskSettings &k = kioskSettings();
    // When `language` is the store's own, nothing is reread. Any other language is reloaded with
    // the store's TICKET_OPTION, so both languages read the same message section.
    if (language != k.DEFAULT_LANGUAGE)
        LoadLanguage(language, k.TICKET_OPTION);
}
