#pragma once

#include <QString>
#include <optional>
#include <vector>

class QPrinter;

// The printers of the system (CUPS queues) as the driver-printed tickets and the label
// printer find them: by queue name, else by description, in the system's list order.
struct InstalledPrinter
{
    QString name;        // the queue name (holds no blank)
    QString description; // what people call it
    QString pdfFile;     // tests: print to this PDF file instead of the queue
};

// The list Qt gives (QPrinterInfo), or the one a test set.
std::vector<InstalledPrinter> installedPrinters();
void setTestPrinters(std::optional<std::vector<InstalledPrinter>> printers);

// A printer shared by another computer, "\\computer\share", counts by its share name.
QString shareName(const QString &name);

// The first printer whose name, else description, equals the wanted name (share names
// compared by their share); with logWalk each printer walked is logged as name ":" wanted
// ":" index. -1 when none does.
int findPrinterEqual(const std::vector<InstalledPrinter> &list, const QString &wanted, bool logWalk = true);
// The first printer whose name, else description, contains the text (case-sensitive).
int findPrinterContaining(const std::vector<InstalledPrinter> &list, const QString &part);
// The full name a contained text stands for: the matching name or description; the text
// itself when no printer has it.
QString fullPrinterName(const std::vector<InstalledPrinter> &list, const QString &part);

// Points the printer at the queue, or at the test's PDF file.
void aimPrinter(QPrinter &printer, const InstalledPrinter &target);
