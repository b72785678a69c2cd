/*
 * Lays a report out page by page inside a modal dialog, so the user can read the first pages while
 * the rest are still being made. Showing the dialog queues layOut(), which runs the report into a
 * sink; the sink stores each page in m_pages, refreshes the caption and lets waiting events run.
 * PageView paints from that same store through plain pointers to it and to the current report.
 * Because clicks are handled in the middle of a run, printing, saving and opening wait for m_done,
 * while closing sets m_closing to stop the run.
 */
#include "preview.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/print/exportpdf.h"
#include "platform/print/exporttable.h"
#include "platform/print/reportpainter.h"
#include "platform/ui/messageservice.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

/// One page on a grey desk, drawn at the preview's zoom.
class PageView final : public QWidget
{
public:
    PageView(const Report &report, const PageStore &pages, QWidget *parent)
        : QWidget(parent)
        , m_report(&report)
        , m_pages(&pages)
    {
        setAutoFillBackground(false);
    }
    // Both objects are borrowed and must outlive the view or be replaced by another call. The
    // cached page is dropped because the same index may now mean a different page, and setZoom()
    // runs again because the new report may have another paper size.
    void setSource(const Report &report, const PageStore &pages)
    {
        m_report = &report;
        m_pages = &pages;
        m_cached = -1;
        setZoom(m_zoom);
    }

    // The zoom is carried by the widget's own size, page plus desk on both sides, which is what
    // the scroll area scrolls over.
    void setZoom(double zoom)
    {
        m_zoom = zoom;
        resize(pageSize().toSize() + QSize(2 * DESK, 2 * DESK));
        update();
    }
    double zoom() const { return m_zoom; }
    // Forgets the cached page even when the index is the same, so the next paint reads the store
    // again. The index is not checked here; paintEvent() does that.
    void setPage(int index)
    {
        m_index = index;
        m_cached = -1;
        update();
    }
    /// Pixels of a page at zoom 1.
    double pixelsPerPoint() const { return logicalDpiX() / 72.0; }
    // Size in pixels at the current zoom. At 96 dpi and zoom 1 a point is 1.333 pixels and a
    // millimetre 3.78, so a page 210 mm wide takes about 794 pixels.
    QSizeF pageSize() const
    {
        const double k = m_zoom * pixelsPerPoint() * 72.0 / 25.4;
        return { m_report->pageWidthMm() * k, m_report->pageHeightMm() * k };
    }
    static constexpr int DESK = 12;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const QRectF sheet(QPointF(DESK, DESK), pageSize());
        painter.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(sheet, Qt::white);
        // Until a first page is set the index is -1, and an empty white sheet is all that shows.
        if (m_index < 0 || m_index >= m_pages->count())
            return;
        // The page is fetched from the store only when the index changed; repaints caused by
        // scrolling or zooming reuse the copy.
        if (m_cached != m_index) {
            m_page = m_pages->at(m_index);
            m_cached = m_index;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Moving comes before scaling, so the desk margin stays 12 pixels at any zoom. After the
        // scaling one painter unit is one point, which is what paintPage() draws in.
        painter.translate(sheet.topLeft());
        const double scale = m_zoom * pixelsPerPoint();
        painter.scale(scale, scale);
        paintPage(painter, *m_report, m_page);
    }

private:
    const Report *m_report;
    const PageStore *m_pages;
    Page m_page;
    int m_index = -1;
    int m_cached = -1;
    double m_zoom = 1;
};

// Keeps the address of the caller's report, which must therefore outlive the dialog or at least
// its use of it. No row is read here: the layout starts only once the dialog is shown.
PreviewDialog::PreviewDialog(QWidget *parent, Report &report, RowSource source, Gui::MessageService &messages)
    : QDialog(parent)
    , m_report(&report)
    , m_source(std::move(source))
    , m_messages(messages)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(u"previewDialog"_s);
    setWindowTitle(report.documentTitle.isEmpty() ? u"Vista preliminar"_s : report.documentTitle);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setUpPaper(*m_printer, report);

    // Two rows, so that on a narrow screen no command hides in a tool bar's overflow: pages and
    // zoom, then printing, the files and closing.
    auto *tools = new QToolBar(this);
    tools->setObjectName(u"previewToolBar"_s);
    auto *files = new QToolBar(this);
    files->setObjectName(u"archivoToolBar"_s);
    QToolBar *bar = tools;
    // Captures `bar` by reference: assigning `files` to it further down sends the later actions to
    // the second tool bar.
    const auto add = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *action = bar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(u"actionPrimera"_s, u"|< Primera"_s, QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(0); });
    add(u"actionAnterior"_s, u"< Anterior"_s, QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"paginaLabel"_s);
    m_pageLabel->setMinimumWidth(140);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    tools->addWidget(m_pageLabel);
    add(u"actionSiguiente"_s, u"Siguiente >"_s, QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    add(u"actionUltima"_s, u"Última >|"_s, QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { showPage(m_pages.count() - 1); });
    tools->addSeparator();
    add(u"actionAlejar"_s, u"Alejar"_s, QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    add(u"actionAcercar"_s, u"Acercar"_s, QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    add(u"actionAnchoPagina"_s, u"Ancho de página"_s, QKeySequence(), [this] { fitWidth(); });
    add(u"actionPaginaCompleta"_s, u"100 %"_s, QKeySequence(), [this] { setZoom(1.0); });
    bar = files;
    add(u"actionImprimir"_s, u"Imprimir"_s, QKeySequence::Print, [this] { printPages(); });
    add(u"actionConfigurar"_s, u"Configurar impresora"_s, QKeySequence(), [this] { setUpPrinter(); });
    add(u"actionGuardar"_s, u"Guardar"_s, QKeySequence::Save, [this] { askAndSave(); });
    add(u"actionAbrir"_s, u"Abrir"_s, QKeySequence::Open, [this] { askAndOpen(); });
    files->addSeparator();
    add(u"actionCerrar"_s, u"Cerrar"_s, QKeySequence(), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"paginaScroll"_s);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The view keeps the address of m_pages itself. open() moves new pages into that same member,
    // so the address stays valid for the dialog's whole life.
    m_view = new PageView(report, m_pages, m_scroll);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(files);
    layout->addWidget(m_scroll, 1);
    updateCaption();
}

PreviewDialog::~PreviewDialog() = default;

// An exception must not travel through Qt's event loop, so layOut() parks it in m_failure and it
// is thrown again here, after exec() has returned.
int PreviewDialog::run()
{
    // The whole screen also where no window manager maximizes it.
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    const int result = exec();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return result;
}

// Both jobs wait for the event loop, when the window has been shown and has its size. Show events
// can come more than once, so m_started keeps the report from being run a second time.
void PreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_fitWidth)
        QTimer::singleShot(0, this, [this] { fitWidth(); });
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { layOut(); });
    }
}

void PreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Maximized after showing (by the window manager): still the page width.
    if (m_fitWidth && isVisible())
        QTimer::singleShot(0, this, [this] {
            // Asked again because the user may have chosen a zoom between the resize and this
            // call, and that choice must win.
            if (m_fitWidth)
                fitWidth();
        });
}

void PreviewDialog::done(int result)
{
    // While the rows are still being laid out the run stops at its next page and the dialog
    // ends once it has returned.
    m_closing = true;
    QDialog::done(result);
}

namespace {

// Keeps each page and lets the preview show it and answer the user meanwhile.
class ShowingSink final : public PageSink
{
public:
    ShowingSink(PageStore &store, std::function<bool()> shown)
        : m_store(store)
        , m_shown(std::move(shown))
    {
    }
    // Stores the page before calling back, so the callback already counts it. Its answer goes back
    // to the report run: false ends it.
    bool page(const Page &page) override
    {
        m_store.page(page);
        return m_shown();
    }

private:
    PageStore &m_store;
    std::function<bool()> m_shown;
};

} // namespace

// Runs on the interface thread and returns only when the report ends, fails or is stopped. In each
// of these cases the pages laid out so far are kept and m_done is set.
void PreviewDialog::layOut()
{
    ShowingSink sink(m_pages, [this] {
        // True only for the first page; showing later ones as well would pull the reader away from
        // the page being read.
        if (m_pages.count() == 1)
            showPage(0);
        updateCaption();
        // Clicks and repaints are served here, inside the run. A close handled in this call sets
        // m_closing, which the next line reports at once.
        QApplication::processEvents();
        return !m_closing;
    });
    try {
        runReport(*m_report, m_source, sink);
    } catch (...) {
        m_failure = std::current_exception();
    }
    // Every row is known now: the columns take the width their texts need.
    fitColumns(*m_report, m_pages);
    m_view->update();
    m_done = true;
    updateCaption();
    // If the user closed the dialog first, done() has already run and there is nothing left to
    // reject.
    if (m_failure && !m_closing)
        reject();
}

// The buttons pass m_current plus or minus one unchecked and rely on the clamp: going back from
// the first page asks for -1 and gets 0. With no pages it does nothing, since the clamp's upper
// bound would be -1.
void PreviewDialog::showPage(int index)
{
    if (m_pages.count() == 0)
        return;
    m_current = std::clamp(index, 0, m_pages.count() - 1);
    m_view->setPage(m_current);
    m_scroll->verticalScrollBar()->setValue(0);
    updateCaption();
}

// Pages are counted from 0 inside and from 1 on screen. The trailing ellipsis tells the user that
// the total is still growing.
void PreviewDialog::updateCaption()
{
    if (m_pages.count() == 0)
        m_pageLabel->setText(u"Preparando…"_s);
    else if (m_done)
        m_pageLabel->setText(u"Página %1 de %2"_s.arg(m_current + 1).arg(m_pages.count()));
    else
        m_pageLabel->setText(u"Página %1 de %2…"_s.arg(m_current + 1).arg(m_pages.count()));
}

// A zoom chosen directly ends the fit-to-width mode, so later resizes leave it alone. The result
// stays between 0.25 and 4: enlarging from 3.5 asks for 4.375 and gets 4.
void PreviewDialog::setZoom(double zoom)
{
    m_fitWidth = false;
    m_view->setZoom(std::clamp(zoom, 0.25, 4.0));
}

double PreviewDialog::zoom() const
{
    return m_view->zoom();
}

// Divides the free width by the page's width at zoom 1. With a viewport of 1200 pixels and the
// scroll bar showing, 1200 - 24 - 4 leaves 1172; over 794 pixels for a 210 mm page that gives a
// zoom of about 1.48.
void PreviewDialog::fitWidth()
{
    // The page is taller than wide at any width, so the vertical scroll bar is always there.
    const int scrollBar
        = m_scroll->verticalScrollBar()->isVisible() ? 0 : m_scroll->verticalScrollBar()->sizeHint().width();
    const double available = m_scroll->viewport()->width() - scrollBar - 2 * PageView::DESK - 4;
    const double atOne = m_report->pageWidthMm() * 72.0 / 25.4 * m_view->pixelsPerPoint();
    setZoom(available / atOne);
    // Must follow setZoom(), which has just cleared the flag.
    m_fitWidth = true;
}

void PreviewDialog::printPages()
{
    if (!m_done)
        return;
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, m_pages.count());
    if (dialog.exec() != QDialog::Accepted)
        return;
    DevicePageSink sink(*m_printer, *m_report);
    // QPrinter answers 0 when no range was chosen, which here means the whole report. The range
    // counts from 1 and the store from 0, so pages 2 to 4 are read at indexes 1 to 3.
    int from = m_printer->fromPage() > 0 ? m_printer->fromPage() : 1;
    int to = m_printer->toPage() > 0 ? m_printer->toPage() : m_pages.count();
    bool ok = true;
    for (int i = from - 1; ok && i < to; ++i)
        ok = sink.page(m_pages.at(i));
    // finish() stands first in the condition so that the job is ended even after a page has
    // failed.
    if (!sink.finish() || !ok)
        m_messages.standardMessage(u"No se pudo imprimir el reporte"_s, Gui::Icon::Warning);
}

// The dialog changes m_printer in place, so the choices hold for later printing from this preview.
void PreviewDialog::setUpPrinter()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void PreviewDialog::askAndSave()
{
    if (!m_done)
        return;
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, u"Guardar reporte"_s, m_report->documentTitle,
        u"PDF (*.pdf);;Excel (*.xlsx);;RTF (*.rtf);;Reporte de Zorvel (*.zvr)"_s, &filter);
    if (path.isEmpty())
        return;
    // A name typed without an ending takes it from the chosen filter: "ventas" under Excel becomes
    // "ventas.xlsx", and PDF is the fallback. The ending matters because save() passes only the
    // path on.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += filter.startsWith(u"Excel"_s) ? u".xlsx"_s
            : filter.startsWith(u"RTF"_s)     ? u".rtf"_s
            : filter.startsWith(u"Reporte"_s) ? u".zvr"_s
                                              : u".pdf"_s;
    }
    try {
        if (!save(path))
            m_messages.standardMessage(u"No se pudo guardar el reporte en %1"_s.arg(path), Gui::Icon::Warning);
    } catch (const PdfError &e) {
        m_messages.standardMessage(e.message(), Gui::Icon::Warning);
    }
}

bool PreviewDialog::save(const QString &path)
{
    return exportPages(m_pages, *m_report, path);
}

void PreviewDialog::askAndOpen()
{
    if (!m_done)
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, u"Abrir reporte"_s, QString(), u"Reporte de Zorvel (*.zvr)"_s);
    if (path.isEmpty())
        return;
    if (!open(path))
        m_messages.standardMessage(u"No se pudo abrir el reporte %1"_s.arg(path), Gui::Icon::Warning);
}

// The document is read and checked before anything is replaced, so a failed open leaves the
// current preview as it was.
bool PreviewDialog::open(const QString &path)
{
    if (!m_done)
        return false;
    std::optional<ReportDocument> doc = readDocument(path);
    if (!doc || doc->pages.count() == 0)
        return false;
    // m_opened owns the report that m_report and the view point to. Replacing it destroys an
    // earlier opened document, so both pointers are renewed below before control returns to the
    // event loop and a paint can use them.
    m_opened = std::make_unique<ReportDocument>(std::move(*doc));
    m_pages = std::move(m_opened->pages);
    m_report = &m_opened->report;
    m_view->setSource(*m_report, m_pages);
    setUpPaper(*m_printer, *m_report);
    setWindowTitle(m_report->documentTitle.isEmpty() ? u"Vista preliminar"_s : m_report->documentTitle);
    showPage(0);
    // The opened report may have another page width, so the fitting zoom is worked out again.
    if (m_fitWidth)
        fitWidth();
    return true;
}

} // namespace Print
