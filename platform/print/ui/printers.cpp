/*
 * Turns printer names into QPrinter objects, from the system's queues or as PDF files in a folder.
 * Both kinds list their names through sortedPrinterNames(), and both refuse an unknown name in
 * open() with a TicketError. Each open() hands the caller a new printer to own.
 */
#include "platform/print/ui/printers.h"

#include <algorithm>

#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/print/ticketdata.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

QStringList sortedPrinterNames(QStringList names)
{
    // Names that differ only in case are ordered by exact comparison, so "CAJA" comes before
    // "caja" in every run. Both stay in the list, since only exact duplicates are removed.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    names.removeDuplicates();
    return names;
}

QStringList SystemPrinters::names() const
{
    return sortedPrinterNames(QPrinterInfo::availablePrinterNames());
}

std::unique_ptr<QPrinter> SystemPrinters::open(const QString &name) const
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // A queue can disappear after names() listed it, so the name is looked up again for each job.
    if (info.isNull())
        throw TicketError(u"La impresora \"%1\" ya no existe en esta estación"_s.arg(name));
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    return printer;
}

PdfPrinters::PdfPrinters(QString folder, QStringList names, double paperMm)
    : m_folder(std::move(folder))
    , m_names(sortedPrinterNames(std::move(names)))
    , m_paperMm(paperMm)
{
}

QStringList PdfPrinters::names() const
{
    return m_names;
}

QString PdfPrinters::fileFor(const QString &name) const
{
    return QDir(m_folder).filePath(name + u".pdf"_s);
}

std::unique_ptr<QPrinter> PdfPrinters::open(const QString &name) const
{
    // The match is exact, including case.
    if (!m_names.contains(name))
        throw TicketError(u"La impresora \"%1\" no existe"_s.arg(name));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileFor(name));
    printer->setPrinterName(QString());
    // A roll: the width is the paper's, the length follows the ticket.
    printer->setPageSize(QPageSize(QSizeF(m_paperMm, 297), QPageSize::Millimeter, name, QPageSize::ExactMatch));
    return printer;
}

Printers &systemPrinters()
{
    // Built on the first call and shared by all callers.
    static SystemPrinters printers;
    return printers;
}

} // namespace Print
