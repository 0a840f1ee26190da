/*
 * Finds the system's printers for driver-printed tickets. installedPrinters gives Qt's list, or a
 * list a test installed with setTestPrinters. The find functions search such a list by equal or
 * contained name, and aimPrinter points a QPrinter at the chosen entry or at its test PDF file.
 */
#include "printing/DriverPrinters.h"

#include "core/runtime/Log.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {
std::optional<std::vector<InstalledPrinter>> &testPrinters()
{
    // A function-local static, so a test list holds until it is reset; an empty optional means the
    // real list is used.
    static std::optional<std::vector<InstalledPrinter>> list;
    return list;
}
} // namespace

std::vector<InstalledPrinter> installedPrinters()
{
    if (testPrinters())
        return *testPrinters();
    std::vector<InstalledPrinter> out;
    for (const QPrinterInfo &p : QPrinterInfo::availablePrinters())
        out.push_back({p.printerName(), p.description(), QString()});
    return out;
}

void setTestPrinters(std::optional<std::vector<InstalledPrinter>> printers)
{
    testPrinters() = std::move(printers);
}

// "\\pc\lab" gives "lab", "\\pc" with no further backslash stays whole, and a name without the
// leading two backslashes is returned unchanged.
QString shareName(const QString &name)
{
    if (!name.startsWith(QLatin1String("\\\\")))
        return name;
    const qsizetype slash = name.indexOf(QLatin1Char('\\'), 2);
    return slash < 0 ? name : name.mid(slash + 1);
}

int findPrinterEqual(const std::vector<InstalledPrinter> &list, const QString &wanted, bool logWalk)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const QString name = shareName(list[i].name);
        if (logWalk)
            SetErrorLog(name + QLatin1Char(':') + wanted + QLatin1Char(':') + QString::number(i));
        // The name is tried first; an empty description is never compared, so it cannot match an
        // empty wanted name.
        if (name == wanted || (!list[i].description.isEmpty() && shareName(list[i].description) == wanted))
            return int(i);
    }
    return -1;
}

// A plain substring test with no share-name stripping; an empty part matches the first printer.
int findPrinterContaining(const std::vector<InstalledPrinter> &list, const QString &part)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.contains(part) || list[i].description.contains(part))
            return int(i);
    return -1;
}

QString fullPrinterName(const std::vector<InstalledPrinter> &list, const QString &part)
{
    const int i = findPrinterContaining(list, part);
    if (i < 0)
        return part;
    // When both fields contain the text, the name is preferred.
    return list[size_t(i)].name.contains(part) ? list[size_t(i)].name : list[size_t(i)].description;
}

void aimPrinter(QPrinter &printer, const InstalledPrinter &target)
{
    // A set PDF file wins over the queue name.
    if (!target.pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target.pdfFile);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(target.name);
    }
}
