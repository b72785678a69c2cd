/*
 * Checks which widget has the keyboard when a dialog opens while Gui::FirstFieldFocus filters the
 * application's events. Each case fills a fresh dialog that already has two buttons; the loop then
 * shows it, waits until it is active and compares the focus widget with the expected one. The
 * filter must be on the application before the first dialog is shown, and it is taken off again
 * before the test ends.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/firstfield.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A dialog whose buttons are made before its fields (so they come first in the tab order, as
/// in most of the program's dialogs); `arma` adds the fields and may choose a focus itself.
struct Caso
{
    const char *nombre;
    std::function<void(QDialog &, QVBoxLayout *)> arma;
    QString esperado; // object name of the widget that must have the keyboard; empty: a button
};

} // namespace

TEST(FirstFieldFocus, DialogsOpenWithTheKeyboardInTheirFirstField)
{
    Gui::FirstFieldFocus regla;
    qApp->installEventFilter(&regla);

    const Caso casos[] = {
        { "buttons first, then a line", [](QDialog &d, QVBoxLayout *l) {
             auto *e = new QLineEdit(&d);
             e->setObjectName(u"responsable"_s);
             l->addWidget(e);
             l->addWidget(new QLineEdit(&d));
         }, u"responsable"_s },
        { "a read-only or disabled field is passed over", [](QDialog &d, QVBoxLayout *l) {
             // The fields to be passed over get no object name, so focus landing on one of them
             // yields an empty name and fails the comparison.
             auto *folio = new QLineEdit(&d);
             folio->setReadOnly(true);
             l->addWidget(folio);
             auto *apagado = new QLineEdit(&d);
             apagado->setEnabled(false);
             l->addWidget(apagado);
             auto *c = new QComboBox(&d);
             c->setObjectName(u"cajero"_s);
             l->addWidget(c);
         }, u"cajero"_s },
        { "check boxes and tabs are not fields", [](QDialog &d, QVBoxLayout *l) {
             l->addWidget(new QCheckBox(u"Imprimir"_s, &d));
             auto *pestanas = new QTabWidget(&d);
             // Made without a parent: addTab() takes the page into the tab widget, which owns it
             // from then on.
             auto *e = new QLineEdit;
             e->setObjectName(u"concepto"_s);
             pestanas->addTab(e, u"General"_s);
             l->addWidget(pestanas);
         }, u"concepto"_s },
        { "a hidden field is passed over", [](QDialog &d, QVBoxLayout *l) {
             auto *oculto = new QLineEdit(&d);
             // An explicit hide() is remembered, so showing the dialog later does not bring this
             // child up with the others.
             oculto->hide();
             l->addWidget(oculto);
             auto *e = new QLineEdit(&d);
             e->setObjectName(u"importe"_s);
             l->addWidget(e);
         }, u"importe"_s },
        { "a dialog that put the keyboard on its grid keeps it", [](QDialog &d, QVBoxLayout *l) {
             l->addWidget(new QLineEdit(&d));
             auto *g = new QTableWidget(3, 2, &d);
             g->setObjectName(u"conteo"_s);
             l->addWidget(g);
             // The dialog is not shown yet, so this only records the grid as the widget to focus
             // on activation. The line edit added before it must not win over that choice.
             g->setFocus();
         }, u"conteo"_s },
        { "a question with only buttons stays on them", [](QDialog &, QVBoxLayout *) {}, QString() },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QDialog dialogo;
        auto *layout = new QVBoxLayout(&dialogo);
        auto *aceptar = new QPushButton(u"&Aceptar"_s, &dialogo);
        aceptar->setDefault(true);
        layout->addWidget(aceptar);
        layout->addWidget(new QPushButton(u"&Cancelar"_s, &dialogo));
        caso.arma(dialogo, layout);
        dialogo.show();
        QApplication::setActiveWindow(&dialogo);
        // Focus is settled only when the window is active; read earlier, focusWidget() could still
        // be null or belong to another window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
        QWidget *foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        // With no expected name either of the two push buttons will do, so only the class is
        // checked.
        if (caso.esperado.isEmpty())
            EXPECT_TRUE(qobject_cast<QPushButton *>(foco)) << foco->metaObject()->className();
        else
            EXPECT_EQ(foco->objectName(), caso.esperado) << foco->metaObject()->className();
        dialogo.hide();
    }
    qApp->removeEventFilter(&regla);
}
