#pragma once

#include <exception>
#include <memory>

#include <QDialog>

#include "platform/print/exportpages.h"
#include "platform/print/report.h"
#include "platform/print/reportdocument.h"
#include "platform/print/reportstore.h"

class QLabel;
class QPrinter;
class QScrollArea;

namespace Gui {
class MessageService;
}

namespace Print {

class PageView;

/// The modal report preview: opens maximized at the page width, lays the report out while it is
/// on screen (the first page shows as soon as it is laid out, the rest follow), pages, zooms,
/// prints, sets the printer up, saves as PDF, Excel, RTF or its own document, and opens its
/// own documents again as they were laid out.
class PreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewDialog)

public:
    PreviewDialog(QWidget *parent, Report &report, RowSource source, Gui::MessageService &messages);
    ~PreviewDialog() override;

    /// Shows the preview modally and runs the report in it. A failure while reading the rows
    /// closes the preview and is thrown from here, for the caller's action guard.
    int run();

    const PageStore &pages() const { return m_pages; }
    bool laidOut() const { return m_done; }
    int currentPage() const { return m_current; }
    void showPage(int index);
    void setZoom(double zoom);
    double zoom() const;
    void fitWidth();
    /// Writes the pages shown into a file; its ending chooses PDF, Excel (.xlsx), RTF or the
    /// preview's own document (.zvr).
    bool save(const QString &path);
    /// Shows a document written by save() in place of what is shown; false when it is none.
    bool open(const QString &path);
    /// The report whose pages are shown (the caller's, or the one of an opened document).
    const Report &report() const { return *m_report; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void layOut();
    void updateCaption();
    void printPages();
    void setUpPrinter();
    void askAndSave();
    void askAndOpen();

    Report *m_report;
    std::unique_ptr<ReportDocument> m_opened;
    RowSource m_source;
    Gui::MessageService &m_messages;
    PageStore m_pages;
    std::unique_ptr<QPrinter> m_printer;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    int m_current = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_closing = false;
    bool m_fitWidth = true;
    std::exception_ptr m_failure;
};

} // namespace Print
