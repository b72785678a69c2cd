/*
 * Checks that DelegadoAnchos reuses the sizes it has measured yet still answers as a plain
 * QStyledItemDelegate would. Every measurement goes through mide, which compares both delegates,
 * so each call is also a check. The test then changes the text and the font to see that sizes are
 * measured anew.
 */
#include "core/catalogos/ui/delegadoanchos.h"

#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DelegadoAnchosTest, ARememberedSizeNeverOutlivesItsTextColumnOrFont)
{
    const QString corto = u"AB"_s;
    const QString largo = u"REFRESCO DE COLA EN BOTELLA DE VIDRIO"_s;
    QStandardItemModel modelo(3, 2);
    modelo.setItem(0, 0, new QStandardItem(corto));
    modelo.setItem(1, 0, new QStandardItem(corto));
    modelo.setItem(2, 0, new QStandardItem(largo));
    modelo.setItem(0, 1, new QStandardItem(corto));
    QTableView vista;
    vista.setModel(&modelo);
    QStyleOptionViewItem opcion;
    opcion.initFrom(&vista);
    opcion.widget = &vista;
    DelegadoAnchos delegado;
    const QStyledItemDelegate estandar;
    const auto mide = [&](int fila, int columna) {
        const QModelIndex celda = modelo.index(fila, columna);
        const QSize medida = delegado.sizeHint(opcion, celda);
        EXPECT_EQ(medida, estandar.sizeHint(opcion, celda)) << fila << "," << columna;
        return medida;
    };

    const QSize deCorto = mide(0, 0);
    EXPECT_EQ(mide(1, 0), deCorto);
    EXPECT_GT(mide(2, 0).width(), deCorto.width());
    mide(0, 1);
    // Four cells were measured but rows 0 and 1 of column 0 share one text. The same text in
    // column 1 is remembered separately.
    EXPECT_EQ(delegado.recordados(), 3) << "one per text and column";

    // The row now says something else: measured for what it says.
    modelo.item(0, 0)->setText(largo + largo);
    EXPECT_GT(mide(0, 0).width(), mide(2, 0).width());

    // A larger font measures every text again.
    const QSize antes = mide(2, 0);
    opcion.font.setPointSizeF(opcion.font.pointSizeF() * 2);
    // The option carries font and metrics separately, so both have to change together.
    opcion.fontMetrics = QFontMetrics(opcion.font);
    EXPECT_GT(mide(2, 0).width(), antes.width());
}
