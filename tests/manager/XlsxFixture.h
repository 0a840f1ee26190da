/*
 * Builds small .xlsx packages as lists of named parts and writes them into a zip file for the
 * reader tests. workbook() assembles a minimal package: content types, a root relationship to
 * xl/workbook.xml, and one worksheet part per sheet. It can also add a shared-strings part, and it
 * appends the workbook part and its relationships last. sheetXml() wraps row markup in a worksheet
 * element, with an optional dimension. writeZip() stores the parts in list order, so a test can
 * drop an entry from the list first to get a broken package.
 */
#pragma once

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Small .xlsx files written part by part, as a spreadsheet program stores them.
namespace xlsxfixture {

using Parts = QList<QPair<QString, QByteArray>>;

// Each part becomes one zip entry named by its path. The function stops with false at the first
// entry that cannot be opened or that reports an error, so the entries after it are never written.
inline bool writeZip(const QString &path, const Parts &parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &p : parts) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(p.first)))
            return false;
        f.write(p.second);
        f.close();
        // The error is read after close(), so a failure while finishing the entry is caught as
        // well as one while writing it.
        if (f.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

// The rows are spliced in verbatim with no escaping, which lets a test feed malformed XML. For
// example, sheetXml(rows, "A1:E7") puts <dimension ref="A1:E7"/> just before <sheetData>, while an
// empty dimension leaves that element out.
inline QByteArray sheetXml(const QByteArray &rows, const QByteArray &dimension = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           + (dimension.isEmpty() ? QByteArray() : "<dimension ref=\"" + dimension + "\"/>") + "<sheetData>" + rows
           + "</sheetData></worksheet>";
}

// A workbook of the given sheets (sheet1.xml ...), the active tab and the shared strings
// (no shared-strings part when empty).
inline Parts workbook(const QList<QByteArray> &sheets, int activeTab = -1, const QList<QByteArray> &shared = {})
{
    // One relationship namespace serves both the r: prefix on the workbook and the base of every
    // relationship Type.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    Parts parts;
    parts << qMakePair(
        QStringLiteral("[Content_Types].xml"),
        QByteArray(
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"));
    parts << qMakePair(
        QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\""
            + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    QByteArray book =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\""
        + rel + "\">";
    // The default of -1 leaves out bookViews entirely. Any value of 0 or more is written as given,
    // even one that names no sheet, which lets the reader's fallback to the first sheet be tested.
    if (activeTab >= 0)
        book += "<bookViews><workbookView activeTab=\"" + QByteArray::number(activeTab) + "\"/></bookViews>";
    book += "<sheets>";
    QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < sheets.size(); ++i) {
        // Numbering starts at 1. The sheet at index 0 becomes name Sheet1, sheetId 1, relationship
        // rId1 and part xl/worksheets/sheet1.xml.
        const QByteArray n = QByteArray::number(i + 1);
        book += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n
                + ".xml\"/>";
        parts << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i]);
    }
    if (!shared.isEmpty()) {
        // The shared strings use the id rIdS, which cannot clash with the numeric rIdN ids of the
        // sheets.
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        QByteArray sst =
            "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const QByteArray &s : shared)
            sst += s.startsWith('<') ? "<si>" + s + "</si>" : "<si><t>" + s + "</t></si>";
        parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>");
    }
    // The workbook and its relationships are complete only after the loop, so they are the last
    // entries in the zip.
    parts << qMakePair(QStringLiteral("xl/workbook.xml"), book + "</sheets></workbook>");
    parts << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>");
    return parts;
}

} // namespace xlsxfixture
