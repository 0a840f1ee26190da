/*
 * Keeps an INI file in memory as a list of lines, each classified once as a section header, a key
 * or other text, so that reads and writes work by searching that list. load picks the file's
 * encoding, line ends and BOM, and records them. writeString edits or inserts lines and marks them
 * changed. saveAs encodes only the changed lines and copies the others' original bytes, then
 * replaces the file atomically. Lookups go through findSection and findKey, which compare names
 * without regard to case and take the first match.
 */
#include "core/settings/IniFile.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <climits>
#include <cmath>

namespace {

// Characters a Korean configuration file holds beyond ASCII: Hangul, CJK ideographs and
// general, CJK and full-width punctuation.
bool isKoreanTextChar(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F)
           || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || (c >= 0x2000 && c <= 0x206F)
           || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// QString::fromUtf8 drops a U+FEFF at the start of its input; inside the file it is text.
QString utf8Line(const QByteArray &raw)
{
    // ConvertInitialBom turns a leading EF BB BF into U+FEFF instead of skipping it, so a line's
    // text matches its bytes.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return dec.decode(raw);
}

bool isAscii(const QByteArray &bytes)
{
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
}

bool encodableInCp949(const QString &text)
{
    // A round trip through CP949 gives back the same text only when every character has a CP949
    // form; anything else comes back altered.
    return cp949::decode(cp949::encode(text)) == text;
}

} // namespace

IniFile::Line::Line(QByteArray rawBytes, QString lineText, bool isChanged)
    : raw(std::move(rawBytes))
    , text(std::move(lineText))
    , changed(isChanged)
{
    // The header test runs first, so "[a=b]" counts as a section rather than a key. Blank lines
    // and lines starting with ';' stay Kind::Other.
    if (isSectionHeader(text, &name))
        kind = Kind::Section;
    else if (splitKey(text, &name, nullptr))
        kind = Kind::Key;
}

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path)
{
    // State is reset before the file is opened. A missing file leaves an empty list with exists()
    // false, but keeps the path, so save() can create the file. m_utf8 keeps whatever it was set
    // to, such as through setUtf8.
    m_path = path;
    m_lines.clear();
    m_loaded = false;
    m_bom = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    m_loaded = true;
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        // The BOM is not kept in data; m_bom makes saveAs write it back.
        data = data.mid(3);
    }
    // A binary file (NUL bytes) is read up to its first NUL, as the profile API does.
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    m_utf8 = m_bom || readsAsUtf8(data);
    // CRLF is chosen when any CRLF occurs, or when there is no LF at all, as in a one-line or
    // empty file. A file with mixed endings is written back with CRLF throughout.
    m_crlf = data.contains("\r\n") || !data.contains('\n');
    const QList<QByteArray> rawLines = data.split('\n');
    for (int i = 0; i < rawLines.size(); ++i) {
        QByteArray raw = rawLines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // "a=1\nb=2\n" splits into "a=1", "b=2" and "", and only that last empty piece is dropped.
        // A blank line before the final line end stays a line.
        if (i == rawLines.size() - 1 && raw.isEmpty())
            break; // the final line end
        QString text = m_utf8 ? utf8Line(raw) : cp949::decode(raw);
        m_lines.emplace_back(std::move(raw), std::move(text), false);
    }
    return true;
}

// CP949 Korean often happens to be valid UTF-8 ("치킨" reads as "ġŲ"): without a BOM the
// bytes count as UTF-8 only when every non-ASCII character is one a Korean file would hold.
// Plain ASCII counts as CP949, so Korean written into it later stays in the ANSI code page.
bool IniFile::readsAsUtf8(const QByteArray &data)
{
    if (!cp949::isValidUtf8(data))
        return false;
    bool nonAscii = false;
    for (const char32_t c : QString::fromUtf8(data).toUcs4()) {
        if (c < 0x80)
            continue;
        if (!isKoreanTextChar(c))
            return false;
        nonAscii = true;
    }
    // Pure ASCII returns false, so it is read, and later written, as CP949.
    return nonAscii;
}

bool IniFile::isSectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const int close = t.indexOf(']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniFile::splitKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return false;
    // The first '=' splits the line, so the value may itself hold '=': "a = b=c" gives key "a" and
    // value "b=c".
    const int eq = line.indexOf('=');
    if (eq < 0)
        return false;
    if (key)
        *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

namespace {
// Names that differ in length never compare equal without regard to case (each UTF-16 unit
// folds to one), so the length is checked first.
bool sameName(const QString &name, const QString &wanted)
{
    return name.size() == wanted.size() && name.compare(wanted, Qt::CaseInsensitive) == 0;
}
} // namespace

int IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const Line &l = m_lines[size_t(i)];
        // With duplicate headers, the first one wins, and keys under the later copies are not
        // found.
        if (l.kind == Line::Kind::Section && sameName(l.name, wanted))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < int(m_lines.size()) && m_lines[size_t(i)].kind != Line::Kind::Section)
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    if (sectionLine < 0)
        return -1;
    const QString wanted = key.trimmed();
    // The search stops at the next header, so a key is looked for only inside its own section, and
    // the first duplicate wins.
    for (int i = sectionLine + 1; i < int(m_lines.size()); ++i) {
        const Line &l = m_lines[size_t(i)];
        if (l.kind == Line::Kind::Section)
            break;
        if (l.kind == Line::Kind::Key && sameName(l.name, wanted))
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (l.kind == Line::Kind::Section)
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Line::Kind::Key)
            out << m_lines[size_t(i)].name;
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int line = findKey(findSection(section), key);
    // Only a missing key gives def. A present "Key=" returns an empty string, which readInteger
    // and readFloat then treat as missing.
    if (line < 0)
        return def;
    QString value;
    splitKey(m_lines[line].text, nullptr, &value);
    return value;
}

bool IniFile::parseInteger(const QString &text, int *out)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    if (i == t.size())
        return false;
    // Only ASCII digits may follow the sign: "12a", "1 2", "+" and "0x10" are refused. "-0012"
    // gives -12.
    for (int j = i; j < t.size(); ++j) {
        if (t.at(j) < QLatin1Char('0') || t.at(j) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // The value is read as a long long, so a number such as 3000000000 fails the int range test
    // instead of wrapping.
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *out = int(v);
    return true;
}

bool IniFile::parseFloat(const QString &text, double *out)
{
    const QString t = text.trimmed();
    // Plain decimal notation only: no exponent, no "inf" or "nan".
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Also catches a digit string too long to fit a double.
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString text = readString(section, key);
    if (text.isEmpty())
        return def;
    int v = 0;
    if (!parseInteger(text, &v)) {
        SetErrorLog(QStringLiteral("INI %1 [%2] %3: unreadable number \"%4\", default %5 used")
                        .arg(m_path, section, key, text.left(40))
                        .arg(def));
        return def;
    }
    return v;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const QString text = readString(section, key);
    if (text.isEmpty())
        return def;
    double v = 0;
    if (!parseFloat(text, &v)) {
        SetErrorLog(QStringLiteral("INI %1 [%2] %3: unreadable number \"%4\", default %5 used")
                        .arg(m_path, section, key, text.left(40))
                        .arg(def));
        return def;
    }
    return v;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // "2" and "-1" read as true. "yes" cannot be read as a number, so it logs a line and gives
    // def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QByteArray IniFile::encodeLine(const QString &text) const
{
    return m_utf8 ? text.toUtf8() : cp949::encode(text);
}

static bool breaksLine(const QString &text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    return false;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) {
        SetErrorLog(QStringLiteral("INI %1 [%2] %3: value with a line break or NUL not written")
                        .arg(m_path, section.left(40), key.left(40)));
        return false;
    }
    // A file keeps its encoding; "?" in place of what CP949 cannot hold would lose the value.
    if (!m_utf8 && !(encodableInCp949(section) && encodableInCp949(key) && encodableInCp949(value))) {
        SetErrorLog(QStringLiteral("INI %1 [%2] %3: value not written, the file's code page cannot hold it")
                        .arg(m_path, section.left(40), key.left(40)));
        return false;
    }
    int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end of the file, after a blank separator line unless the last
        // line is already blank. The header uses the caller's spelling.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(Line{QByteArray(), QString(), true});
        m_lines.push_back(Line{QByteArray(), QLatin1Char('[') + section + QLatin1Char(']'), true});
        s = int(m_lines.size()) - 1;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        // The key keeps the spelling it has in the file.
        Line &line = m_lines[size_t(k)];
        const QString text = line.name + QLatin1Char('=') + value;
        // Whole texts are compared. "Key = 1" rewritten with value "1" becomes "Key=1" and is
        // marked changed; only an identical text keeps its original bytes.
        if (line.text != text)
            line = Line(QByteArray(), text, true);
        return true;
    }
    const QString text = key + QLatin1Char('=') + value;
    // New keys go after the last non-blank line of the section.
    int pos = sectionEnd(s);
    // Steps back over trailing blank lines. With "[A]", "a=1", "" and "[B]", a new key goes after
    // "a=1", and the blank line stays in front of "[B]".
    while (pos > s + 1 && m_lines[pos - 1].text.trimmed().isEmpty())
        --pos;
    m_lines.insert(m_lines.begin() + pos, Line{QByteArray(), text, true});
    return true;
}

void IniFile::eraseSection(const QString &section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    // Removes the header and every line up to the next header, comments included, for the first
    // matching section only.
    m_lines.erase(m_lines.begin() + s, m_lines.begin() + sectionEnd(s));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int k = findKey(findSection(section), key);
    // Only the first key with that name is removed, and only inside the first matching section.
    if (k >= 0)
        m_lines.erase(m_lines.begin() + k);
}

bool IniFile::save() const
{
    return saveAs(m_path);
}

bool IniFile::saveAs(const QString &path) const
{
    QByteArray out;
    const QByteArray eol = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (const Line &l : m_lines) {
        // Every line, including the last, is followed by a line end, so the written file always
        // ends with one.
        out += l.changed ? encodeLine(l.text) : l.raw;
        out += eol;
    }
    // UTF-8 text that would read back as CP949, or that begins with U+FEFF (read back as a
    // BOM and dropped), gets a BOM so that it reads back as written.
    if (m_bom || (m_utf8 && (out.startsWith("\xEF\xBB\xBF") || (!readsAsUtf8(out) && !isAscii(out)))))
        out.prepend("\xEF\xBB\xBF");
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed write
    // makes commit return false and leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (m_ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(out);
    if (!f.commit())
        return false;
    if (m_ownerOnly)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
