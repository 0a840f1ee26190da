#pragma once

#include <QHash>
#include <QString>

// Caps on what an .xlsx file may make the reader hold: the file comes from anyone's PC.
struct XlsxLimits
{
    qint64 maxEntryBytes = 32 * 1024 * 1024; // one uncompressed part of the zip
    int maxRows = 100000;                    // the highest row number of the sheet
    int maxCellChars = 32767;                // one cell's text
    qint64 maxCells = 2000000;               // cells and shared strings together
};

// The cells of one worksheet as texts, rows and columns from 1.
struct XlsxSheet
{
    QString name;
    int lastRow = 0; // the highest row the sheet holds (its "dimension" is not trusted)
    QHash<quint64, QString> cells;

    // An empty text for a cell that is not there.
    QString cell(int row, int column) const { return cells.value(key(row, column)); }
    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
};

// Reads the active sheet (the workbook's "activeTab", else the first sheet) of an .xlsx
// file. Shared, inline and formula-cached strings give their text; a number cell gives its
// stored value ("00123" stored as a number reads "123"). False with a reason for anything
// that is not a readable workbook: not a zip (an old .xls, an encrypted workbook), a
// damaged part, a missing sheet, or a part, row count or cell beyond the limits.
bool readActiveXlsxSheet(const QString &path, XlsxSheet *sheet, QString *error, const XlsxLimits &limits = {});
