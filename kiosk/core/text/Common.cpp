/*
 * Text, number, file and date helpers used across the kiosk. They fill and strip '@' masks, centre
 * receipt titles by CP949 byte width, read amounts that must be plain decimals, and cut
 * separator-terminated fields. They also give MD5 as hex, run a recursive file search filtered by
 * extension and apply the business-day rule. The functions share no state. The short
 * GetCenterTitle form reads the receipt width from the settings. GetSaleDayByOrigin changes the
 * caller's stored sale day only through its reference argument, and only after confirm agrees.
 */
#include "core/text/Common.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <cmath>

// The mask is walked once, and next counts '@' slots even past the end of the value, so extra
// slots are dropped rather than padded. For example, value "1234" with mask "@@-@@@" gives
// "12-34".
QString InMask(const QString &value, const QString &mask)
{
    if (value.isEmpty())
        return {};
    QString out;
    out.reserve(mask.size());
    int next = 0;
    for (const QChar c : mask) {
        if (c == QLatin1Char('@')) {
            if (next < value.size())
                out += value.at(next);
            ++next;
        } else {
            out += c;
        }
    }
    return out;
}

// Text and mask are compared position by position, so the text must line up with the mask. Text
// "12-34" with mask "@@-@@" gives "1234", and a shorter text stops early.
QString UnMask(const QString &text, const QString &mask)
{
    QString out;
    const int n = std::min(text.size(), mask.size());
    for (int i = 0; i < n; ++i)
        if (mask.at(i) == QLatin1Char('@'))
            out += text.at(i);
    return out;
}

QString GetCenterTitle(const QString &sTitle, const QString &sType)
{
    return GetCenterTitle(sTitle, sType, settings().RecColCnt);
}

QString GetCenterTitle(const QString &sTitle, const QString &sType, int colCnt)
{
    // Worked numbers: a 6-byte title in 40 columns at normal width gets (40-6)/2 = 17 blanks. In
    // bold the width counts as 12, so (40-12)/2 = 14 columns, halved to 7 blanks.
    const int factor = sType == QLatin1String("ftBold") ? 2 : 1;
    const qint64 width = qint64(cp949::encode(sTitle).size()) * factor;
    const qint64 n = ((qint64(colCnt) - width) / 2) / factor; // both divisions cut toward zero
    if (n <= 0)
        return sTitle;
    return QString(int(n), QLatin1Char(' ')) + sTitle;
}

// Each UTF-16 unit is replaced in place, so the length never changes and later width counts stay
// valid. U+2028 and U+2029 are the Unicode line and paragraph separators.
QString singleLineName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

QString UnComma(const QString &text)
{
    // Only the blank test uses the trimmed text, so a blank-only input becomes "0" and never an
    // empty number.
    if (text.trimmed().isEmpty())
        return QStringLiteral("0");
    QString out = text;
    out.remove(QLatin1Char(','));
    return out;
}

double plainNumberOr0(const QString &text)
{
    // Digits with one optional sign and point: toDouble alone also takes "inf", "nan" and
    // exponents, which would reach the amounts as infinite or absurd values.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // The text is trimmed before matching because the pattern allows no blanks. " -12.5 " reads
    // -12.5, while "1e3" and "1,000" read 0.
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The ok and isfinite checks together ensure that only a finite value is returned, even for an
    // extremely long run of digits.
    return ok && std::isfinite(v) ? v : 0;
}

// Commas are removed first, so "12,000" reaches the plain-number check as "12000". A comma
// anywhere is dropped, so "1,2,3" reads 123.
double NoComma(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    return plainNumberOr0(t);
}

// Every field must be closed by the separator, so text after the last separator is never a field.
// In "a|b|c", field 2 is "b" and field 3 is empty. An n below 1 also gives empty.
static QString nthField(const QString &text, int n, QChar sep)
{
    if (n < 1)
        return {};
    int start = 0;
    for (int field = 1;; ++field) {
        const int end = text.indexOf(sep, start);
        if (end < 0)
            return {};
        if (field == n)
            return text.mid(start, end - start);
        start = end + 1;
    }
}

// CutString_s is defined with the master-data reply (core/loader/MasterReply.cpp), same rule.
QString CutString_cs(const QString &text, int n)
{
    return nthField(text, n, QLatin1Char('|'));
}
QString CutString_c(const QString &text, int n)
{
    return nthField(text, n, QLatin1Char(','));
}

QByteArray GetMD5(const QByteArray &bytes)
{
    // toHex gives lower-case hex digits, 32 bytes for any input, the empty input included.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Recursive worker. level is the depth of folder below the start (0 at the top), and a sub-folder
// is entered only while depth is -1 or level is below depth, so depth 0 lists the top folder
// alone. Hidden and system entries are included.
static void findFiles(const QString &folder, QStringList &list, const QString &patterns, int depth, int level)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            if (depth == -1 || level < depth)
                findFiles(entry.absoluteFilePath(), list, patterns, depth, level + 1);
            continue;
        }
        const QString name = entry.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue; // files without an extension are never listed
        // The extension is upper-cased and ';' is appended so it matches only a whole pattern
        // entry. "photo.jpg" becomes ".JPG;" and is found in "*.JPG;*.PNG;", but ".JP;" is not.
        const QString ext = name.mid(dot).toUpper() + QLatin1Char(';');
        if (patterns.contains(ext) || patterns.contains(QLatin1String(".*;")))
            list << QDir(folder).filePath(name);
    }
}

int FindFile2(const QString &folder, QStringList &list, const QString &patterns, int depth)
{
    list.clear();
    // The ';' appended to the patterns closes the last entry so it matches like the others. The
    // list was cleared first, so the count covers this search only.
    findFiles(folder, list, patterns.toUpper() + QLatin1Char(';'), depth, 0);
    return list.size();
}

QString GetSaleDayByOrigin(const QDateTime &moment, const QString &timeOrigin, bool originStatus, QString &oSaleOrigin,
                           const QString &saleOrigin, const std::function<bool(const QString &)> &confirm)
{
    QDate day = moment.date();
    // Times are compared as "HH:mm" strings, which order correctly only because both are
    // zero-padded. With timeOrigin "05:00", a moment at 03:30 counts for the previous calendar day
    // and one at 05:00 for its own.
    if (timeOrigin != QLatin1String("00:00") && moment.time().toString(QStringLiteral("HH:mm")) < timeOrigin)
        day = day.addDays(-1);
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    // The question is asked only when the day has moved and originStatus is set. With no confirm,
    // or when it is refused, the stored saleOrigin stays in use and oSaleOrigin is unchanged, so
    // the next call asks again.
    if (date != oSaleOrigin && originStatus) {
        const QString text =
            day.toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral("일로 매출일이 변경되었습니다. 변경된 매출일자가 올바르지 않으면 취소버튼을 눌러시고 "
                             "프로그램 종료후 컴퓨터 시계를 확인하여주십시요.");
        if (confirm && confirm(text)) {
            oSaleOrigin = date;
            return date;
        }
        return saleOrigin;
    }
    return date;
}

bool isBusinessDate(const QString &text)
{
    if (text.size() != 8)
        return false;
    // Digits are checked before QDate parses, so signs, blanks and non-ASCII digits are refused.
    // QDate then rejects days that do not exist, such as month 13.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}
