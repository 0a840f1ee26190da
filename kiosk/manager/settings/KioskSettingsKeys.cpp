/*
 * Builds, once, a table of every key that manager mode writes to the two settings files. Each row
 * ties a file, section, key name, coding and default to a getter and a setter closure over one
 * field of the program-wide settings structs. Lookups scan that table by name without regard to
 * letter case. writeKioskSettings resolves every name first, then opens, writes and saves each
 * file that a row targets, and applyKioskSettings pushes the same values into the live structs
 * through the setters. Two helpers convert between QColor and the stored colour number.
 */
#include "manager/settings/KioskSettingsKeys.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"

namespace {

// Makes a row whose getter reads *field and whose setter writes it, so the table holds addresses,
// not copies, and field must outlive the table. For bool fields the setter takes either a non-zero
// integer or a true QVariant, so both the number 1 and a real true set the field.
template <typename T>
KioskSettingKey member(KeyFile f, const QString &section, const QString &key, KeyCoding c, QVariant def, T *field)
{
    return KioskSettingKey{f,
                           section,
                           key,
                           c,
                           std::move(def),
                           [field] { return QVariant::fromValue(*field); },
                           [field](const QVariant &v) {
                               if constexpr (std::is_same_v<T, bool>)
                                   *field = v.toInt() != 0 || v.toBool();
                               else
                                   *field = v.value<T>();
                           }};
}

// Rows are appended in the order shown. findKioskSettingKey returns the first row whose name
// matches, so a duplicate name further down would never be found.
std::vector<KioskSettingKey> buildTable()
{
    // References into the two settings singletons: every closure below captures an address inside
    // them.
    TKioskSettings &k = kioskSettings();
    TSettings &s = settings();
    using C = KeyCoding;
    const KeyFile K = KeyFile::Kiosk;
    // The default face name shared by the three font rows.
    const QString font = QStringLiteral("나눔바른고딕");
    std::vector<KioskSettingKey> t;
    auto add = [&t](KioskSettingKey key) { t.push_back(std::move(key)); };

    const QString &ms = KioskIni::MenuScreen;
    add(member(K, ms, QStringLiteral("ScreenOption"), C::Integer, 0, &k.ScreenOption));
    add(member(K, ms, QStringLiteral("MenuArray"), C::Integer, 0, &k.MenuArray));
    add(member(K, ms, QStringLiteral("sMenuGroupFont"), C::Text, font, &k.sMenuGroupFont));
    add(member(K, ms, QStringLiteral("iMenuGroupFontSize"), C::Integer, 20, &k.iMenuGroupFontSize));
    add(member(K, ms, QStringLiteral("bMenuGroupFontBold"), C::Boolean, false, &k.bMenuGroupFontBold));
    add(member(K, ms, QStringLiteral("cDefMenuGroupFontColor"), C::Colour, 16777214, &k.cDefMenuGroupFontColor));
    add(member(K, ms, QStringLiteral("cMenuShapeBrushColor"), C::Colour, 16777214, &k.cMenuShapeBrushColor));
    add(member(K, ms, QStringLiteral("cMenuShapeBorderColor"), C::Colour, 8421504, &k.cMenuShapeBorderColor));
    add(member(K, ms, QStringLiteral("cMenuNameFontColor"), C::Colour, 0, &k.cMenuNameFontColor));
    add(member(K, ms, QStringLiteral("cMenuAmountFontColor"), C::Colour, 0, &k.cMenuAmountColor));
    add(member(K, ms, QStringLiteral("sMenuNameFont"), C::Text, font, &k.sMenuNameFont));
    add(member(K, ms, QStringLiteral("sMenuAmountFont"), C::Text, font, &k.sMenuAmountFont));
    add(member(K, ms, QStringLiteral("iMenuNameFontSize"), C::Integer, 20, &k.iMenuNameFontSize));
    add(member(K, ms, QStringLiteral("iMenuAmountFontSize"), C::Integer, 20, &k.iMenuAmountFontSize));
    add(member(K, ms, QStringLiteral("bMenuNameFontBold"), C::Boolean, false, &k.bMenuNameFontBold));
    add(member(K, ms, QStringLiteral("bMenuAmountFontBold"), C::Boolean, false, &k.bMenuAmountFontBold));
    add(member(K, ms, QStringLiteral("bMenuAmountFontHide"), C::Boolean, false, &k.bMenuAmountFontHide));
    add(member(K, ms, QStringLiteral("TableNoSel"), C::Boolean, false, &k.useTableNoSel));
    add(member(K, ms, QStringLiteral("좌석표시문구"), C::Text, QStringLiteral("좌석NO"), &k.TableDspName));
    add(member(K, ms, QStringLiteral("주문화면표시방법"), C::Integer, 0, &k.ORDER_DISPLAY_OPTION));
    add(member(K, ms, QStringLiteral("호출"), C::Boolean, true, &k.CAUTION_CALL));
    add(member(K, ms, QStringLiteral("호출전화"), C::Text, QString(), &k.CAUTION_CALL_TEL));
    add(member(K, ms, QStringLiteral("호출출력번호"), C::Integer, 1, &k.CAUTION_CALL_PORTNO));
    add(member(K, ms, QStringLiteral("주문완료"), C::Integer, 0, &k.useCOMPLETE));
    add(member(K, ms, QStringLiteral("메뉴그룹잠금"), C::Integer, 0, &k.useMenuGroupOpenTime));
    add(member(K, ms, QStringLiteral("합계표시"), C::Boolean, false, &k.DspSetSumAmount));

    const QString &sm = KioskIni::SetMenu;
    add(member(K, sm, QStringLiteral("SetMenuType"), C::Integer, 0, &k.useSetMenuType));
    add(member(K, sm, QStringLiteral("SET_Simple_MenuHeight"), C::Integer, 160, &k.iSET_Simple_MenuHeight));
    // A freshly constructed struct supplies the built-in guide texts as defaults. A missing key
    // therefore falls back to what the struct holds before any file is read, not to whatever the
    // live settings hold at the time.
    const TKioskSettings builtIn;
    // Indices 1 to 10 are keyed and index 0 has no row. For example, n = 3 gives the key 가이드문구3,
    // bound to SetMenuString[3].
    for (int n = 1; n <= 10; ++n)
        add(member(K, sm, QStringLiteral("가이드문구%1").arg(n), C::Text, builtIn.SetMenuString[size_t(n)],
                   &k.SetMenuString[size_t(n)]));
    // English guide texts are keyed only for 1 to 5 and default to empty. Each key is the Korean
    // key prefixed with "en_", the same spelling the settings screen's guideKey builds.
    for (int n = 1; n <= 5; ++n)
        add(member(K, sm, QStringLiteral("en_가이드문구%1").arg(n), C::Text, QString(),
                   &k.en_SetMenuString[size_t(n)]));

    const QString &wd = KioskIni::WaitDisplay;
    // Default 2 while "K_DownLoad\Guide.jpg" exists (the reader's rule).
    add(member(K, wd, QStringLiteral("WaitDisplayType"), C::Integer, 0, &k.useWaitDisplayType));
    // Only 컨텐츠1 to 컨텐츠5 are keyed; WaitDisplayString[0] has no row.
    for (int n = 1; n <= 5; ++n)
        add(member(K, wd, QStringLiteral("컨텐츠%1").arg(n), C::Text, QString(), &k.WaitDisplayString[size_t(n)]));
    add(member(K, wd, QStringLiteral("컨텐츠X"), C::Integer, 0, &k.WaitDisplayX));
    add(member(K, wd, QStringLiteral("컨텐츠Y"), C::Integer, 0, &k.WaitDisplayY));
    add(member(K, wd, QStringLiteral("컨텐츠W"), C::Integer, 1024, &k.WaitDisplayW));
    add(member(K, wd, QStringLiteral("컨텐츠H"), C::Integer, 600, &k.WaitDisplayH));

    const QString &ot = KioskIni::Other;
    add(member(K, ot, QStringLiteral("CASH_MACHINE_TYPE"), C::Integer, 1, &k.CASH_MACHINE_TYPE));
    add(member(K, ot, QStringLiteral("CUT_OPTION"), C::Integer, 0, &k.CUT_OPTION));
    add(member(K, ot, QStringLiteral("TAKEOUT_OPTION"), C::Integer, 1, &k.TAKEOUT_OPTION));
    add(member(K, ot, QStringLiteral("TAKEOUT_AMOUNT"), C::Integer, 0, &k.SET_TAKEOUT_AMOUNT));
    add(member(K, ot, QStringLiteral("TICKET_OPTION"), C::Integer, 0, &k.TICKET_OPTION));
    add(member(K, ot, QStringLiteral("TICKET_OPTION_PRINT"), C::Boolean, false, &k.TICKET_OPTION_PRINT));
    add(member(K, ot, QStringLiteral("용지체크"), C::Boolean, true, &k.useRecTrace));
    add(member(K, ot, QStringLiteral("타임아웃"), C::Integer, 180, &k.OrderTimeOut));
    // Written as the code 0 or 1, read as a boolean.
    add(member(K, ot, QStringLiteral("useVORLA"), C::Integer, 1, &k.useVorla));
    // Defaults: the card terminal id and the business number without "-" (the reader's rule).
    add(member(K, ot, QStringLiteral("VORLATID"), C::Text, QString(), &k.VORLATID));
    add(member(K, ot, QStringLiteral("VORLAGSNO"), C::Text, QString(), &k.VORLAGSNO));
    add(member(K, ot, QStringLiteral("useVORLAQR"), C::Boolean, true, &k.useVORLAQR));
    add(member(K, ot, QStringLiteral("dspCashR"), C::Boolean, false, &k.dspCashR));
    add(member(K, ot, QStringLiteral("useBell"), C::Boolean, false, &k.useBell));
    add(member(K, ot, QStringLiteral("BellPort"), C::Integer, 0, &k.Bell_Port));
    add(member(K, ot, QStringLiteral("useETCPayUI"), C::Integer, 0, &k.useETCPayUI));
    add(member(K, ot, QStringLiteral("재고품절"), C::Boolean, false, &k.useJaegoClose));
    add(member(K, ot, QStringLiteral("재고리셋"), C::Boolean, false, &k.useJaegoReset));

    const QString &la = KioskIni::Language;
    add(member(K, la, QStringLiteral("useKOREAN"), C::Boolean, true, &k.b_KOR));
    add(member(K, la, QStringLiteral("useENGLISH"), C::Boolean, false, &k.b_ENG));
    add(member(K, la, QStringLiteral("DEFAULT"), C::Integer, 0, &k.DEFAULT_LANGUAGE));

    add(member(K, KioskIni::Logo, QStringLiteral("상단메인로고"), C::Text, QString(), &k.LOGO_Name));
    add(member(K, KioskIni::Logo, QStringLiteral("하단왼쪽로고"), C::Text, QString(), &k.LOGO_LB_Name));

    // The rows of the second file bind to the general settings struct rather than the kiosk one.
    const KeyFile M = KeyFile::Morvent;
    const QString mv = QStringLiteral("Morvent");
    add(member(M, mv, QStringLiteral("useStockPoint"), C::Boolean, false, &s.usePointStock));
    add(member(M, mv, QStringLiteral("POINTGB"), C::Integer, 0, &s.PointGB));
    add(member(M, mv, QStringLiteral("POINTTYPE"), C::Integer, 0, &s.POINTTYPE));
    add(member(M, mv, QStringLiteral("ReceiptPrn"), C::Integer, 0, &s.ReceiptPrn));
    add(member(M, mv, QStringLiteral("PTermNo"), C::Text, QString(), &s.PTermNO));
    return t;
}

} // namespace

// Built on the first call; later calls return the same vector. Row pointers handed out by
// findKioskSettingKey therefore stay valid for the rest of the run.
const std::vector<KioskSettingKey> &kioskSettingKeys()
{
    // The rows point at the one instance of each settings struct, which never moves.
    static const std::vector<KioskSettingKey> table = buildTable();
    return table;
}

// A linear scan, so every name in a values list costs one pass over the table. For example,
// "menuarray" finds the "MenuArray" row.
const KioskSettingKey *findKioskSettingKey(const QString &key)
{
    for (const KioskSettingKey &k : kioskSettingKeys())
        if (k.key.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString encodeSettingValue(KeyCoding coding, const QVariant &value)
{
    // Integer 180 gives "180", Boolean true gives "1", and Text is written unchanged.
    switch (coding) {
    case KeyCoding::Boolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case KeyCoding::Integer:
    case KeyCoding::Colour: return QString::number(value.toInt());
    case KeyCoding::Text: return value.toString();
    }
    // Reached only for a coding outside the enum's four cases.
    return value.toString();
}

// Works in two passes. First every name is resolved before any file is opened, so one unknown key
// leaves both files untouched. Then each file is handled in turn, KIOSK.ini before Morvent.ini: it
// is opened only if some row targets it, written and saved. A failure on the second file leaves
// the first already saved.
bool writeKioskSettings(const SettingValues &values, QString *error, const std::function<bool(IniFile &)> &kioskExtra)
{
    // Logs the reason, hands it to the caller when asked, and yields false, so each failure site
    // can return it directly.
    auto fail = [error](const QString &why) {
        SetErrorLog(QStringLiteral("settings not written: ") + why);
        if (error)
            *error = why;
        return false;
    };
    std::vector<std::pair<const KioskSettingKey *, QVariant>> rows;
    for (const auto &[name, value] : values) {
        const KioskSettingKey *k = findKioskSettingKey(name);
        if (!k)
            return fail(QStringLiteral("unknown key ") + name);
        rows.emplace_back(k, value);
    }
    for (KeyFile file : {KeyFile::Kiosk, KeyFile::Morvent}) {
        bool any = false;
        for (const auto &r : rows)
            any = any || r.first->file == file;
        // The callback alone is enough to open and save KIOSK.ini, even when no row of the values
        // targets it.
        any = any || (file == KeyFile::Kiosk && kioskExtra);
        if (!any)
            continue;
        // Morvent.ini comes from morventIni(); KIOSK.ini is looked up again through
        // Paths::findFile on every call.
        IniFile ini = file == KeyFile::Morvent ? morventIni() : IniFile(Paths::findFile(QStringLiteral("KIOSK.ini")));
        if (!ini.exists())
            ini.setUtf8(false); // a new file is written in the Korean code page, as the reader expects
        for (const auto &[k, value] : rows) {
            if (k->file != file)
                continue;
            // The value is never part of the message: "PTermNo" is a secret.
            if (!ini.writeString(k->section, k->key, encodeSettingValue(k->coding, value)))
                return fail(QStringLiteral("%1: key %2 cannot be stored").arg(ini.fileName(), k->key));
        }
        // The callback runs after the table's rows and before the save, so its keys land in the
        // same write. Its false returns before save() is called, so nothing of this file reaches
        // the disk.
        if (file == KeyFile::Kiosk && kioskExtra && !kioskExtra(ini))
            return fail(QStringLiteral("%1: a value cannot be stored").arg(ini.fileName()));
        if (!ini.save())
            return fail(QStringLiteral("cannot write ") + ini.fileName());
    }
    return true;
}

// Unlike writeKioskSettings, names missing from the table are skipped here without complaint. The
// setters only store values; derived fields are left for the caller to recompute.
void applyKioskSettings(const SettingValues &values)
{
    for (const auto &[name, value] : values)
        if (const KioskSettingKey *k = findKioskSettingKey(name))
            k->set(value);
}

QColor colourOfSetting(int number)
{
    // Red sits in the low byte and blue in the high one: 255 gives (255, 0, 0) and 65280 gives (0,
    // 255, 0).
    return QColor(number & 0xff, (number >> 8) & 0xff, (number >> 16) & 0xff);
}

int settingOfColour(const QColor &colour)
{
    // Inverse of colourOfSetting, with alpha dropped. For example, QColor(0, 0, 255) gives 255 <<
    // 16 = 16711680.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
