/*
 * Checks which windows count as visible forms and how they are found by name. The fixture shows a
 * main window holding a multiple-document area, and the tests open dialogs, child windows and a
 * popup menu on it. Counts are taken against the number of forms visible before the main window
 * appeared, so that window itself is the first one counted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "core/rutinas/ui/procesos_formas.h"
#include "platform/ui/formregistry.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A main window with a multiple-document area, like the program's own.
class Formas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before the main window is shown, or the tests would start from 0 instead of
        // 1.
        m_before = CuentaFormasVisibles();
        m_principal = std::make_unique<QMainWindow>();
        m_principal->setObjectName(u"Principal"_s);
        m_area = new QMdiArea(m_principal.get());
        m_principal->setCentralWidget(m_area);
        m_principal->show();
    }

    /// Windows shown by this test, beyond those shown before it.
    int shown() const { return CuentaFormasVisibles() - m_before; }

    QMdiSubWindow *addChild(const QString &name)
    {
        auto *form = new QWidget;
        // The name goes on the inner widget, not on the QMdiSubWindow around it, so the lookup has
        // to reach inside.
        form->setObjectName(name);
        QMdiSubWindow *sub = m_area->addSubWindow(form);
        sub->show();
        return sub;
    }

    int m_before = 0;
    std::unique_ptr<QMainWindow> m_principal;
    QMdiArea *m_area = nullptr;
};

TEST_F(Formas, TopLevelWindowsCountWhileShownEvenMinimized)
{
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(FormaVisible(u"principal"_s));

    QDialog acceso(m_principal.get());
    acceso.setObjectName(u"FAcceso"_s);
    // Created but never shown.
    EXPECT_FALSE(FormaVisible(u"FAcceso"_s));
    // Finding a form does not need it to be shown, and letter case is ignored.
    EXPECT_EQ(Gui::findForm(u"facceso"_s), &acceso);
    EXPECT_EQ(shown(), 1);

    acceso.show();
    EXPECT_TRUE(FormaVisible(u"FACCESO"_s));
    EXPECT_EQ(shown(), 2);

    acceso.showMinimized();
    EXPECT_TRUE(FormaVisible(u"FAcceso"_s));
    EXPECT_EQ(shown(), 2);

    acceso.hide();
    EXPECT_FALSE(FormaVisible(u"FAcceso"_s));
    EXPECT_EQ(shown(), 1);
}

TEST_F(Formas, ChildWindowsCountWhileOpenEvenMinimized)
{
    QMdiSubWindow *sub = addChild(u"FVtaexpress"_s);
    EXPECT_TRUE(FormaVisible(u"fvtaexpress"_s));
    // The whole name must match, not just its beginning.
    EXPECT_FALSE(FormaVisible(u"FVtaexpressbar"_s));
    EXPECT_EQ(shown(), 2);

    sub->showMinimized();
    EXPECT_TRUE(FormaVisible(u"FVtaexpress"_s));
    EXPECT_EQ(shown(), 2);

    sub->hide();
    EXPECT_FALSE(FormaVisible(u"FVtaexpress"_s));
    EXPECT_EQ(shown(), 1);

    sub->show();
    // Deleting the subwindow deletes the form inside it too.
    delete sub;
    EXPECT_FALSE(FormaVisible(u"FVtaexpress"_s));
    EXPECT_EQ(Gui::findForm(u"FVtaexpress"_s), nullptr);
    EXPECT_EQ(shown(), 1);
}

TEST_F(Formas, MenusAndPopupsAreNoForms)
{
    QMenu menu(m_principal.get());
    menu.setObjectName(u"PopupMenu"_s);
    menu.addAction(u"&Ocultar"_s);
    // popup() returns at once, so the menu is open during the checks.
    menu.popup(QPoint(10, 10));
    EXPECT_FALSE(FormaVisible(u"PopupMenu"_s));
    EXPECT_EQ(shown(), 1);
}

} // namespace
