/*
 * Reads the active worksheet of an .xlsx package into an XlsxSheet of text cells. Package opens
 * the zip and reads whole parts under a size cap. Reader follows the package relationships to the
 * workbook, picks the active tab's sheet, loads the shared strings and then walks the sheet's rows
 * and cells. Every problem is thrown as a Failure and caught only in readActiveXlsxSheet, which
 * turns it into a false return with the path in front. One cell counter in each Reader covers both
 * shared strings and sheet cells.
 */
#include "manager/menu/XlsxReader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QDir>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Carries a reason out of any depth of parsing; thrown by value and caught only in
// readActiveXlsxSheet.
struct Failure
{
    QString text;
};

class Package
{
public:
    // Keeps a reference to limits, so the XlsxLimits passed in must outlive the Package.
    Package(const QString &path, const XlsxLimits &limits)
        : m_zip(path)
        , m_limits(limits)
    {
    }

    // An empty string means the archive opened; anything else is the reason it did not.
    QString open()
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            return QStringLiteral("not an .xlsx file (no zip archive; old .xls files are not read)");
        return {};
    }
    // Also makes the named part current in the zip, as read does.
    bool has(const QString &name) { return m_zip.setCurrentFile(name); }

    // The whole uncompressed part, refused past the size cap whatever its header claims.
    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name))
            throw Failure{QStringLiteral("part %1 is missing").arg(name)};
        QuaZipFileInfo64 info;
        // The header size gives an early refusal; the loop below counts the bytes actually
        // inflated, so a header that understates the size is still stopped at maxEntryBytes.
        if (m_zip.getCurrentFileInfo(&info) && qint64(info.uncompressedSize) > m_limits.maxEntryBytes)
            throw Failure{QStringLiteral("part %1 is larger than %2 bytes").arg(name).arg(m_limits.maxEntryBytes)};
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("part %1 cannot be read (damaged or encrypted)").arg(name)};
        QByteArray data;
        char buffer[64 * 1024];
        for (;;) {
            const qint64 n = file.read(buffer, sizeof buffer);
            if (n < 0)
                throw Failure{QStringLiteral("part %1 is damaged").arg(name)};
            if (n == 0)
                break;
            // Checked before appending, so data never grows past the cap; with the default 32 MiB,
            // the chunk that would bring the total to 32 MiB + 1 byte throws.
            if (data.size() + n > m_limits.maxEntryBytes)
                throw Failure{QStringLiteral("part %1 is larger than %2 bytes").arg(name).arg(m_limits.maxEntryBytes)};
            data.append(buffer, n);
        }
        file.close();
        // An error reported on close, after all bytes were read, still rejects the part.
        if (file.getZipError() != UNZ_OK)
            throw Failure{QStringLiteral("part %1 is damaged").arg(name)};
        return data;
    }

private:
    QuaZip m_zip;
    const XlsxLimits &m_limits;
};

// The read loops stop quietly on a parse error; this is called after each loop to turn that error
// into a Failure naming the part.
void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        throw Failure{QStringLiteral("part %1 is damaged: %2").arg(part, xml.errorString())};
}

// Relationship id -> target part, resolved against the folder of the part they belong to.
QHash<QString, QPair<QString, QString>> readRelationships(Package &zip, const QString &relsPart,
                                                          const QString &baseFolder)
{
    // A Target starting with '/' is taken from the package root without its slash, and any other
    // is added to baseFolder; cleanPath then resolves "..", so base "xl/" and target
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml". A repeated Id keeps the last one.
    QHash<QString, QPair<QString, QString>> rels; // id -> (type, part)
    QXmlStreamReader xml(zip.read(relsPart));
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const auto a = xml.attributes();
        QString target = a.value(QLatin1String("Target")).toString();
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(), QDir::cleanPath(target)});
    }
    checkXml(xml, relsPart);
    return rels;
}

QString folderOf(const QString &part)
{
    // Everything up to and including the last slash: "xl/workbook.xml" gives "xl/", and a part at
    // the root gives an empty string.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString &part)
{
    // The relationships part next to a part: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

class Reader
{
public:
    Reader(Package &zip, const XlsxLimits &limits)
        : m_zip(zip)
        , m_limits(limits)
    {
    }

    void run(XlsxSheet *sheet)
    {
        // This default stays when the root relationships are absent or name no officeDocument.
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (m_zip.has(QStringLiteral("_rels/.rels"))) {
            for (const auto &rel : readRelationships(m_zip, QStringLiteral("_rels/.rels"), QString()))
                if (rel.first.endsWith(QLatin1String("/officeDocument")))
                    workbook = rel.second;
        }
        // Sheets in workbook order and the active tab.
        QList<QPair<QString, QString>> sheets; // (name, relationship id)
        int activeTab = 0;
        {
            QXmlStreamReader xml(m_zip.read(workbook));
            // Only the first workbookView sets activeTab, and a missing attribute reads as 0.
            bool viewSeen = false;
            while (!xml.atEnd() && !xml.hasError()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("workbookView") && !viewSeen) {
                    viewSeen = true;
                    activeTab = a.value(QLatin1String("activeTab")).toInt();
                } else if (xml.name() == QLatin1String("sheet")) {
                    QString id;
                    // The relationship id is matched by its local name, whatever namespace prefix
                    // the attribute carries.
                    for (const QXmlStreamAttribute &attr : a)
                        if (attr.name() == QLatin1String("id"))
                            id = attr.value().toString();
                    sheets.append({a.value(QLatin1String("name")).toString(), id});
                }
            }
            checkXml(xml, workbook);
        }
        if (sheets.isEmpty())
            throw Failure{QStringLiteral("the workbook has no sheet")};
        // An activeTab outside the list of sheets falls back to the first sheet.
        if (activeTab < 0 || activeTab >= sheets.size())
            activeTab = 0;

        const auto rels = readRelationships(m_zip, relsOf(workbook), folderOf(workbook));
        // Shared strings are loaded before the sheet because cells of type s index into m_shared.
        for (const auto &rel : rels)
            if (rel.first.endsWith(QLatin1String("/sharedStrings")))
                readSharedStrings(rel.second);
        // An id with no relationship gives an empty pair, which is reported as a missing sheet.
        const auto target = rels.value(sheets[activeTab].second);
        if (target.second.isEmpty() || !m_zip.has(target.second))
            throw Failure{QStringLiteral("sheet \"%1\" is missing").arg(sheets[activeTab].first)};
        sheet->name = sheets[activeTab].first;
        readSheet(target.second, sheet);
    }

private:
    void count(const QString &part)
    {
        // A single counter for shared strings and cells together, so a file cannot get past the
        // cap by splitting its load between them; under the default, the 2,000,001st item throws.
        if (++m_cells > m_limits.maxCells)
            throw Failure{QStringLiteral("part %1 holds more than %2 cells").arg(part).arg(m_limits.maxCells)};
    }
    void checkLength(const QString &text, const QString &part)
    {
        // Counts UTF-16 units, the length QString reports.
        if (text.size() > m_limits.maxCellChars)
            throw Failure{
                QStringLiteral("a cell of %1 is longer than %2 characters").arg(part).arg(m_limits.maxCellChars)};
    }

    // The text of an <si> or <is> element: its <t> and the <t> of its runs, phonetic hints left out.
    QString richText(QXmlStreamReader &xml, const QString &part)
    {
        const QString end = xml.name().toString();
        QString text;
        int phonetic = 0;
        while (!xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                    text += xml.readElementText();
                    checkLength(text, part);
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (xml.name() == end)
                    break;
            }
        }
        return text;
    }

    void readSharedStrings(const QString &part)
    {
        QXmlStreamReader xml(m_zip.read(part));
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
                count(part);
                m_shared.append(richText(xml, part));
            }
        }
        checkXml(xml, part);
    }

    // Letters are read in base 26 with A as 1: in "AB12", A gives 1 and B gives 1 * 26 + 2 = 28,
    // with row 12. The cap of 16384 is checked after each letter, so a long run of letters cannot
    // overflow; no letters, or a row below 1, is refused.
    static bool parseRef(QStringView ref, int *row, int *column)
    {
        int c = 0;
        qsizetype i = 0;
        for (; i < ref.size() && ref[i].isLetter(); ++i) {
            c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
            if (c > 16384)
                return false;
        }
        bool ok = false;
        const int r = ref.mid(i).toInt(&ok);
        if (!ok || c == 0 || r < 1)
            return false;
        *row = r;
        *column = c;
        return true;
    }

    // A whole value below 1e15 in magnitude prints without decimals or exponent, so "1.0E+3" gives
    // 1000 and "00123" gives 123; other values print with 15 significant digits, and text that is
    // not a finite number comes back unchanged.
    static QString numberText(const QString &v)
    {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return v;
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }

    void checkRow(int row, const QString &part)
    {
        if (row > m_limits.maxRows)
            throw Failure{QStringLiteral("%1 has more than %2 rows").arg(part).arg(m_limits.maxRows)};
    }

    void readSheet(const QString &part, XlsxSheet *sheet)
    {
        // row and column track the position, so a <row> without r is the one after the previous
        // row and a <c> without r is the next column.
        QXmlStreamReader xml(m_zip.read(part));
        int highestRow = 0;
        int row = 0;
        int column = 0;
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            // The sheet's "dimension" is a cache that other programs leave stale ("A1") or
            // let claim the whole sheet: only the rows present count.
            if (xml.name() == QLatin1String("row")) {
                const int r = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() : row + 1;
                // Also catches an r that does not parse, since toInt then returns 0.
                if (r < 1)
                    throw Failure{QStringLiteral("%1 has a row numbered %2").arg(part, a.value(QLatin1String("r")))};
                checkRow(r, part);
                row = r;
                column = 0;
                highestRow = std::max(highestRow, row);
            } else if (xml.name() == QLatin1String("c")) {
                int r = row, c = column + 1;
                if (a.hasAttribute(QLatin1String("r")) && !parseRef(a.value(QLatin1String("r")), &r, &c))
                    throw Failure{QStringLiteral("%1 has a cell named \"%2\"").arg(part, a.value(QLatin1String("r")))};
                // A cell must sit in the row it belongs to; row == 0 catches a cell that comes
                // before any row element.
                if (r != row || row == 0)
                    throw Failure{QStringLiteral("%1 has a cell outside its row").arg(part)};
                column = c;
                count(part);
                const QString type = a.value(QLatin1String("t")).toString();
                QString value;
                bool inlineSeen = false;
                // Reads up to this cell's end tag; when there are several <v> elements, the last
                // one wins.
                while (!xml.atEnd() && !xml.hasError()) {
                    const auto token = xml.readNext();
                    if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                        break;
                    if (token != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText();
                        checkLength(value, part);
                    } else if (xml.name() == QLatin1String("is")) {
                        value = richText(xml, part);
                        inlineSeen = true;
                    }
                }
                QString text;
                // Type s indexes shared strings, inlineStr takes only an <is> text, str, e and d
                // keep the raw value, and b maps "1" to TRUE and anything else to FALSE. No type
                // or any other type is read as a number, and an empty value gives an empty cell.
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = value.trimmed().toInt(&ok);
                    if (!ok || index < 0 || index >= m_shared.size())
                        throw Failure{QStringLiteral("%1 refers to a shared string that is not there").arg(part)};
                    text = m_shared[index];
                } else if (type == QLatin1String("inlineStr")) {
                    text = inlineSeen ? value : QString();
                } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
                    text = value;
                } else if (type == QLatin1String("b")) {
                    text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    text = value.isEmpty() ? QString() : numberText(value.trimmed());
                }
                // Empty cells are stored too, which lets importedNames tell a present empty cell
                // from an absent one; a repeated reference overwrites the earlier one.
                sheet->cells.insert(XlsxSheet::key(r, c), text);
            }
        }
        checkXml(xml, part);
        // lastRow comes from row elements, so a row with no cells still counts.
        sheet->lastRow = highestRow;
    }

    Package &m_zip;
    const XlsxLimits &m_limits;
    QStringList m_shared;
    qint64 m_cells = 0;
};

} // namespace

bool readActiveXlsxSheet(const QString &path, XlsxSheet *sheet, QString *error, const XlsxLimits &limits)
{
    *sheet = XlsxSheet();
    Package zip(path, limits);
    QString why = zip.open();
    if (why.isEmpty()) {
        try {
            Reader(zip, limits).run(sheet);
            return true;
        } catch (const Failure &f) {
            why = f.text;
        }
    }
    *sheet = XlsxSheet();
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}
