/*
 * Runs the print preview as a user would see it: rows are laid out while the dialog is already up,
 * keys turn its pages, and documents are saved and opened. PreviewDialog::run() blocks until the
 * dialog closes, so each test that looks inside sets a zero timer beforehand, which starts a
 * polling timer once the event loop turns. That poll waits for pages or for laidOut(), does its
 * checks and closes the dialog; what it noted in local variables is checked after run() returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "platform/print/ui/preview.h"
#include "tests/platform/print/reportfixture.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

TEST(ReportPreview, ShowsTheFirstPageBeforeTheLastRowIsRead)
{
    ::Test::SalesReport sales(3000);
    ::Test::ScriptedMessages messages;
    Print::PreviewDialog *seen = nullptr;
    // Both start with values that fail the checks below, so the test cannot pass if the halfway
    // point is never reached.
    int pagesWhenHalfRead = -1;
    bool laidOutWhenHalfRead = true;
    const Print::RowSource all = Print::rowsInMemory(sales.columns, sales.rows);
    Print::PreviewDialog preview(
        nullptr, sales.report,
        [&](const Fb::RowCallback &callback) {
            int n = 0;
            // Wraps the real source to look at the preview from within the reading, at row 1500 of
            // 3000, and passes each row and the callback's answer on unchanged.
            all([&](const Fb::RowView &row) {
                if (++n == 1500 && seen) {
                    pagesWhenHalfRead = seen->pages().count();
                    laidOutWhenHalfRead = seen->laidOut();
                }
                return callback(row);
            });
        },
        messages);
    // The source was handed over before the preview existed as an object to point at, so it learns
    // of it here, before run() reads the first row.
    seen = &preview;
    int pages = 0;
    std::vector<int> visited;
    double fitted = 0;
    QTimer::singleShot(0, &preview, [&] {
        // Runs inside the preview while rows are laid out; once they are, the keys page through.
        QTimer *poll = new QTimer(&preview);
        // The pointer poll is captured by value because the function that declares it has returned
        // by the time the timer fires. The other locals belong to the test, which is still waiting
        // in run().
        QObject::connect(poll, &QTimer::timeout, &preview, [&, poll] {
            if (!preview.laidOut())
                return;
            // Stopped before anything else: waiting for the window below handles events, and a
            // running poll would enter this function again.
            poll->stop();
            pages = preview.pages().count();
            preview.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
            visited.push_back(preview.currentPage());
            QTest::keyClick(&preview, Qt::Key_PageDown);
            QTest::keyClick(&preview, Qt::Key_PageDown);
            visited.push_back(preview.currentPage());
            QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
            visited.push_back(preview.currentPage());
            QTest::keyClick(&preview, Qt::Key_PageUp);
            visited.push_back(preview.currentPage());
            fitted = preview.zoom();
            // Ends run() with Accepted.
            preview.accept();
        });
        poll->start(5);
    });
    EXPECT_EQ(preview.run(), QDialog::Accepted);

    EXPECT_GT(pagesWhenHalfRead, 10);
    EXPECT_FALSE(laidOutWhenHalfRead);
    EXPECT_TRUE(preview.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_GT(pages, 40);
    // Starts on page 0, two Page Down lead to 2, Ctrl+End to the last page and Page Up to the one
    // before it.
    EXPECT_EQ(visited, (std::vector<int> { 0, 2, pages - 1, pages - 2 }));
    // Fitted to the page width of the maximized window: wider than the page at 100 %.
    EXPECT_GT(fitted, 0.5);
    preview.setZoom(fitted * 2);
    EXPECT_DOUBLE_EQ(preview.zoom(), fitted * 2);

    QTemporaryDir dir;
    for (const QString &name : { u"r.pdf"_s, u"r.xlsx"_s, u"r.rtf"_s }) {
        EXPECT_TRUE(preview.save(dir.filePath(name))) << name.toStdString();
        EXPECT_GT(QFileInfo(dir.filePath(name)).size(), 1000) << name.toStdString();
    }
    // The format follows from the file name, and an ending the preview does not write is refused
    // with false.
    EXPECT_FALSE(preview.save(dir.filePath(u"r.doc"_s)));
}

TEST(ReportPreview, ClosingWhileRowsAreLaidOutStopsReadingThem)
{
    ::Test::SalesReport sales(3000);
    ::Test::ScriptedMessages messages;
    Print::PreviewDialog preview(nullptr, sales.report, Print::rowsInMemory(sales.columns, sales.rows), messages);
    QTimer::singleShot(0, &preview, [&] {
        QTimer *poll = new QTimer(&preview);
        QObject::connect(poll, &QTimer::timeout, &preview, [&] {
            // Closes at the first finished page, long before the 3000 rows are through.
            if (preview.pages().count() > 0)
                preview.reject();
        });
        poll->start(0);
    });
    EXPECT_EQ(preview.run(), QDialog::Rejected);
    // The detail band counts the rows it was given, so fewer than 3000 shows that the reading
    // itself stopped, not just the window.
    EXPECT_LT(sales.detailSteps, 3000);
}

TEST(ReportPreview, AFailureWhileReadingClosesThePreviewAndReachesTheCaller)
{
    ::Test::SalesReport sales(10);
    ::Test::ScriptedMessages messages;
    // Fails before giving a single row. The exception has to come out of run() unchanged in type,
    // and the dialog may not stay on the screen behind it.
    Print::PreviewDialog preview(
        nullptr, sales.report, [](const Fb::RowCallback &) { throw std::runtime_error("se perdió la conexión"); },
        messages);
    EXPECT_THROW(preview.run(), std::runtime_error);
    EXPECT_FALSE(preview.isVisible());
}

TEST(ReportPreview, FillsTheScreenWithoutAWindowManagerAndOpensItsOwnDocumentAgain)
{
    ::Test::SalesReport sales(120);
    ::Test::ScriptedMessages messages;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ventas.zvr"_s);
    // Declared outside the block, to keep the first preview's pages for comparison after that
    // preview is destroyed.
    Print::PageStore shown;
    {
        Print::PreviewDialog preview(nullptr, sales.report, Print::rowsInMemory(sales.columns, sales.rows), messages);
        QRect geometry;
        QStringList hidden;
        double zoom = 0;
        QTimer::singleShot(0, &preview, [&] {
            QTimer *poll = new QTimer(&preview);
            QObject::connect(poll, &QTimer::timeout, &preview, [&, poll] {
                if (!preview.laidOut())
                    return;
                poll->stop();
                // Size, zoom and buttons are read while the dialog is up; once it has closed, no
                // button would count as visible.
                geometry = preview.geometry();
                zoom = preview.zoom();
                // Every command stands on the tool bar itself, none in its overflow menu.
                for (QToolBar *tools : preview.findChildren<QToolBar *>()) {
                    for (QAction *action : tools->actions()) {
                        // Separators and actions without a name are no commands to look for.
                        if (action->isSeparator() || action->objectName().isEmpty())
                            continue;
                        QWidget *button = tools->widgetForAction(action);
                        // A button pushed into the overflow menu still exists but is not visible,
                        // so both conditions are needed. The names are collected to make a failure
                        // say which commands are missing.
                        if (button == nullptr || !button->isVisible())
                            hidden << action->objectName();
                    }
                }
                preview.accept();
            });
            poll->start(5);
        });
        preview.run();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Some room is left for frames and panels, 20 pixels across and 60 down; a dialog at its
        // natural size would fall well short on most screens.
        EXPECT_GE(geometry.width(), screen.width() - 20) << "not a strip: " << geometry.width();
        EXPECT_GE(geometry.height(), screen.height() - 60) << geometry.height();
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u", "_s).toStdString();
        EXPECT_GT(zoom, 0.5) << "zoomed to the page width";
        ASSERT_TRUE(preview.findChild<QAction *>(u"actionAbrir"_s));
        ASSERT_TRUE(preview.save(path));
        shown = preview.pages();
    }

    // Another preview, of another report, opens the document and shows it as it was laid out.
    Print::Report otro;
    otro.title = u"Otro"_s;
    // rowsInMemory keeps references: the empty columns and rows must outlive the preview.
    const std::vector<Fb::Column> sinColumnas;
    const std::vector<std::vector<Fb::Value>> sinRenglones;
    Print::PreviewDialog preview(nullptr, otro, Print::rowsInMemory(sinColumnas, sinRenglones), messages);
    bool opened = false;
    QTimer::singleShot(0, &preview, [&] {
        QTimer *poll = new QTimer(&preview);
        QObject::connect(poll, &QTimer::timeout, &preview, [&, poll] {
            if (!preview.laidOut())
                return;
            poll->stop();
            // A file that is not there is answered with false, and the preview must still be able
            // to open the right one straight after.
            EXPECT_FALSE(preview.open(dir.filePath(u"no-existe.zvr"_s)));
            opened = preview.open(path);
            preview.accept();
        });
        poll->start(5);
    });
    preview.run();
    ASSERT_TRUE(opened);
    // The opened document replaces the report the preview was built with, so the title is no
    // longer "Otro".
    EXPECT_EQ(preview.report().title, sales.report.title);
    ASSERT_EQ(preview.pages().count(), shown.count());
    EXPECT_EQ(preview.currentPage(), 0);
    const Print::Page first = preview.pages().at(0), before = shown.at(0);
    // Sizes are asserted before the elements are compared, here and for the cells, because the
    // loops index both pages by the first one's counts.
    ASSERT_EQ(first.lines.size(), before.lines.size());
    for (size_t l = 0; l < first.lines.size(); ++l) {
        ASSERT_EQ(first.lines[l].line.cells.size(), before.lines[l].line.cells.size());
        for (size_t c = 0; c < first.lines[l].line.cells.size(); ++c)
            EXPECT_EQ(first.lines[l].line.cells[c].text, before.lines[l].line.cells[c].text);
    }
}
