#include "core/settings/Language.h"
#include "core/settings/StaffLanguage.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <memory>

namespace {
std::unique_ptr<TLanguage> g_lang = std::make_unique<TLanguage>();

// An empty eat-in or take-out word would compare equal to the empty word of an order that
// was neither, and the printing would charge it as take-out; so these two keep their
// built-in words.
QString orderWord(const QString &loaded, const char *builtIn, int number, const QString &file)
{
    if (!loaded.isEmpty())
        return loaded;
    const QString word = QString::fromUtf8(builtIn);
    SetErrorLog(QStringLiteral("Language %1: common message %2 missing, \"%3\" used").arg(file).arg(number).arg(word));
    return word;
}
} // namespace

TLanguage &lang()
{
    return *g_lang;
}

void resetLanguage()
{
    g_lang = std::make_unique<TLanguage>();
}

QString languageFileName(int language)
{
    return language == 1 ? QStringLiteral("ENGLISH.ini") : QStringLiteral("KOREAN.ini");
}

void LoadLanguage(int language, int ticketOption)
{
    const QString section = ticketOption == 1 ? QStringLiteral("MSG_TICKET") : QStringLiteral("MSG_FOOD");
    const QString name = languageFileName(language);
    const IniFile ini(Paths::findFile(name));
    TLanguage &l = lang();
    const QString common = QStringLiteral("MSG_COMMON");
    const QString label = QStringLiteral("DISPLAY_LABEL");
    for (int n = 1; n <= 100; ++n)
        l.sMSG_ARRAY[n] = ini.readString(section, QStringLiteral("MSG%1").arg(n));
    for (int n = 1; n <= 200; ++n)
        l.sMSG_ARRAY_COMMON[n] = ini.readString(common, QStringLiteral("MSG%1").arg(n));
    for (int n = 1; n <= 100; ++n)
        l.sDSP_ARRAY_LABEL[n] = ini.readString(label, QStringLiteral("MSG%1").arg(n));

    l.DEFAULT_LANGUAGE_HALL = orderWord(l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_HALL], "홀", DSP_MSG_PRINT_HALL, name);
    l.DEFAULT_LANGUAGE_TAKEOUT =
        orderWord(l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_TAKEOUT], "포장", DSP_MSG_PRINT_TAKEOUT, name);
    l.DEFAULT_LANGUAGE_ORDNO = l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_ORDNO];
    l.DEFAULT_LANGUAGE_BALANCD_TICKET = l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CHARGETICKET];
    l.DEFAULT_LANGUAGE_KITBILL = l.sMSG_ARRAY_COMMON[DSP_MSG_PRINT_KITBILL];
    l.loadedLanguage = language;
}

QString withUnit(const QString &amount, const QString &unit)
{
    const bool latin = !unit.isEmpty() && unit.front().unicode() < 0x80 && unit.front().isLetter();
    return latin ? amount + QLatin1Char(' ') + unit : amount + unit;
}

QString shownWord(const char *korean, const char *english)
{
    return kioskSettings().CURRENT_LANGUAGE == 1 ? QString::fromUtf8(english) : QString::fromUtf8(korean);
}

QString keypadCaption(const QString &hint)
{
    if (hint == QLatin1String("BACK"))
        return QStringLiteral("←");
    if (hint == QLatin1String("CLEAR"))
        return shownWord("지우기", "Clear");
    if (hint == QLatin1String("ALL"))
        return shownWord("모두 사용", "Use all");
    return hint;
}

namespace {
QString entryOr(const std::array<QString, TLanguage::kTableSize + 1> &table, int n, const char *builtIn)
{
    const QString &text = n >= 1 && n <= TLanguage::kTableSize ? table[size_t(n)] : QString();
    return text.isEmpty() ? QString::fromUtf8(builtIn) : text;
}
} // namespace

QString orderText(int n, const char *builtIn)
{
    return entryOr(lang().sMSG_ARRAY, n, builtIn);
}

QString commonText(int n, const char *builtIn)
{
    return entryOr(lang().sMSG_ARRAY_COMMON, n, builtIn);
}

QString labelText(int n, const char *builtIn)
{
    return entryOr(lang().sDSP_ARRAY_LABEL, n, builtIn);
}

void ReloadCurrentLanguage()
{
    const TKioskSettings &k = kioskSettings();
    if (k.CURRENT_LANGUAGE != k.DEFAULT_LANGUAGE)
        LoadLanguage(k.CURRENT_LANGUAGE, k.TICKET_OPTION);
}

namespace {
int g_settingsDerivations = 0;
} // namespace

void noteSettingsDerived()
{
    ++g_settingsDerivations;
}

StaffLanguage::StaffLanguage()
{
    TKioskSettings &k = kioskSettings();
    m_customer = k.CURRENT_LANGUAGE;
    m_prefix = k.STRING_LANGUAGE;
    m_tables = lang();
    m_derivations = g_settingsDerivations;
    k.CURRENT_LANGUAGE = k.DEFAULT_LANGUAGE;
    k.STRING_LANGUAGE = k.DEFAULT_LANGUAGE == 1 ? QStringLiteral("en_") : QString();
    if (lang().loadedLanguage != k.DEFAULT_LANGUAGE)
        LoadLanguage(k.DEFAULT_LANGUAGE, k.TICKET_OPTION);
}

StaffLanguage::~StaffLanguage()
{
    TKioskSettings &k = kioskSettings();
    if (g_settingsDerivations == m_derivations) {
        k.CURRENT_LANGUAGE = m_customer;
        k.STRING_LANGUAGE = m_prefix;
        lang() = std::move(m_tables);
    } else if (lang().loadedLanguage != k.CURRENT_LANGUAGE) {
        LoadLanguage(k.CURRENT_LANGUAGE, k.TICKET_OPTION);
    }
}
