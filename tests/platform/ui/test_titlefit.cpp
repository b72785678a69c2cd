/*
 * Checks that Gui::TitleFit, as an event filter on the application, widens a window on show() when
 * its title would not fit, both for a dialog and for a window inside an MDI area.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/ui/titlefit.h"

using namespace Qt::Literals::StringLiterals;

TEST(TitleFit, DialogsAndWorkAreaWindowsGrowToShowTheirWholeTitle)
{
    Gui::TitleFit fit;
    qApp->installEventFilter(&fit);

    QDialog dialog;
    dialog.setWindowTitle(u"Mesas/Consumos [Añadir consumo]"_s);
    dialog.resize(120, 80);
    dialog.show();
    EXPECT_GE(dialog.width(), Gui::TitleFit::widthForTitle(&dialog));
    // Proves that 120 was too narrow to begin with; otherwise the check above would pass without
    // the window having grown.
    EXPECT_GT(Gui::TitleFit::widthForTitle(&dialog), 120);

    // A wide window stays as it is.
    QDialog wide;
    wide.setWindowTitle(u"Parametros"_s);
    wide.resize(900, 80);
    wide.show();
    EXPECT_EQ(wide.width(), 900);

    QMdiArea area;
    area.resize(1000, 600);
    area.show();
    // The frame made around the label is a child of the area and not a top-level window, yet the
    // filter on the application sees its events too.
    QMdiSubWindow *sub = area.addSubWindow(new QLabel(u"x"_s));
    sub->setWindowTitle(u"Inventario fisico de productos [Consulta]"_s);
    sub->resize(100, 100);
    sub->show();
    EXPECT_GE(sub->width(), Gui::TitleFit::widthForTitle(sub));

    qApp->removeEventFilter(&fit);
}
