#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/print/ticketdata.h"

class QPrinter;

namespace Print {

/// The printers a station can print on, in a stable order: "Imp_Win" is a position in this list.
/// The program uses the system's (CUPS) queues; tests and a "print to files" station use PDF.
class Printers
{
public:
    virtual ~Printers() = default;

    /// The names, sorted (without regard to case, then by case), so the same queues give the
    /// same positions whatever order the system lists them in.
    virtual QStringList names() const = 0;
    /// A printer ready for one job on the queue `name`; TicketError when it cannot be used.
    virtual std::unique_ptr<QPrinter> open(const QString &name) const = 0;
};

/// The station's print queues (QPrinterInfo).
class SystemPrinters final : public Printers
{
public:
    QStringList names() const override;
    std::unique_ptr<QPrinter> open(const QString &name) const override;
};

/// Printers that write each job as a PDF file `<folder>/<name>.pdf`, on paper of a given width:
/// the same drawing as a real printer, readable afterwards.
class PdfPrinters final : public Printers
{
public:
    PdfPrinters(QString folder, QStringList names, double paperMm = 80);
    QStringList names() const override;
    std::unique_ptr<QPrinter> open(const QString &name) const override;
    /// The file job `name` writes.
    QString fileFor(const QString &name) const;

private:
    QString m_folder;
    QStringList m_names;
    double m_paperMm;
};

/// Sorts printer names as `Printers::names()` promises.
QStringList sortedPrinterNames(QStringList names);

/// The program's printers: the system's.
Printers &systemPrinters();

} // namespace Print
