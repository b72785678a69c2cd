#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QWidget>

#include "platform/ui/combobusqueda.h"
#include "platform/ui/edicionfecha.h"
#include "tests/support/teclado.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A field before and after the edit under test, as in a dialog.
class VentanaFecha : public ::testing::Test
{
protected:
    template <class E> E *con(E *edit)
    {
        auto *fila = new QHBoxLayout(&m_ventana);
        m_antes = new QLineEdit(&m_ventana);
        edit->setParent(&m_ventana);
        m_despues = new QLineEdit(&m_ventana);
        fila->addWidget(m_antes);
        fila->addWidget(edit);
        fila->addWidget(m_despues);
        m_ventana.show();
        m_ventana.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_ventana));
        return edit;
    }
    /// Into the edit with Tab from the field before it, as a person does.
    void entra(QWidget *edit)
    {
        m_antes->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_antes, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }

    QWidget m_ventana;
    QLineEdit *m_antes = nullptr;
    QLineEdit *m_despues = nullptr;
};

TEST_F(VentanaFecha, typedDigitsReplaceTheValueFromItsFirstSection)
{
    struct Caso
    {
        const char *nombre;
        QTime antes;
        const char *tecleado;
        QTime despues;
    };
    const Caso casos[] = {
        { "hour only", QTime(16, 59), "18", QTime(18, 0) },
        { "hour and minutes", QTime(16, 0), "1830", QTime(18, 30) },
        { "one digit hour", QTime(16, 45), "9", QTime(9, 0) },
    };
    auto *hora = con(new QTimeEdit);
    Gui::preparaEdicionFecha(hora, QString::fromUtf16(Gui::FORMATO_HORA));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        hora->setTime(c.antes);
        entra(hora);
        QTest::keyClicks(hora, QString::fromLatin1(c.tecleado));
        QTest::keyClick(hora, Qt::Key_Tab);
        EXPECT_EQ(hora->time(), c.despues);
        EXPECT_EQ(QApplication::focusWidget(), m_despues) << "Tab leaves the edit";
    }
}

TEST_F(VentanaFecha, aDateShowsItsFourDigitYearAndTabLeavesItWhateverSectionIsOpen)
{
    auto *fecha = con(new QDateEdit);
    Gui::preparaEdicionFecha(fecha);
    fecha->setDate(QDate(2026, 12, 18));
    EXPECT_EQ(fecha->text(), u"18/12/2026"_s);

    // Tab from the day (not into the month), Shift+Tab back out of it.
    entra(fecha);
    QTest::keyClick(fecha, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_despues);
    EXPECT_EQ(fecha->date(), QDate(2026, 12, 18));
    QTest::keyClick(m_despues, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), fecha);
    QTest::keyClick(fecha, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), m_antes);

    // Entered backwards, the digits still start at the day.
    m_despues->setFocus();
    QTest::keyClick(m_despues, Qt::Key_Backtab);
    QTest::keyClicks(fecha, u"05102025"_s);
    QTest::keyClick(fecha, Qt::Key_Tab);
    EXPECT_EQ(fecha->date(), QDate(2025, 10, 5));
    EXPECT_EQ(QApplication::focusWidget(), m_despues);
    EXPECT_EQ(Gui::textoFecha(QDate(2026, 3, 1)), u"01/03/2026"_s);
}

TEST_F(VentanaFecha, aListIsSearchedByWhatItShowsSpacesIncluded)
{
    auto *lista = con(new QComboBox);
    lista->addItems({ u"AGUA MINERAL"_s, u"AGUA NATURAL"_s, u"CERVEZA OSCURA"_s });
    Gui::preparaBusqueda(lista, [](const QString &texto) { return texto == u"750123"_s ? 2 : -1; });
    lista->setCurrentIndex(-1);
    struct Caso
    {
        const char *tecleado;
        int elegida;
    };
    const Caso casos[] = {
        { "agua natural", 1 }, // whole, without regard to case
        { "AGUA M", 0 }, // a space does not open the list
        { "oscura", 2 }, // any part of the name
        { "750123", 2 }, // another key the window knows
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        lista->setCurrentIndex(-1);
        entra(lista);
        // Through the window system: the list that opens while typing gets the keys first.
        ::Test::teclas(&m_ventana, QString::fromLatin1(c.tecleado));
        ::Test::tecla(&m_ventana, Qt::Key_Tab);
        EXPECT_EQ(lista->currentIndex(), c.elegida);
        EXPECT_EQ(QApplication::focusWidget(), m_despues) << "Tab goes on to the next field";
    }
    // Text that names nothing is put back to the entry chosen.
    entra(lista);
    lista->lineEdit()->selectAll();
    ::Test::teclas(&m_ventana, u"XYZ"_s);
    ::Test::tecla(&m_ventana, Qt::Key_Tab);
    EXPECT_EQ(lista->currentIndex(), 2);
    EXPECT_EQ(lista->currentText(), u"CERVEZA OSCURA"_s);
    EXPECT_EQ(lista->maxVisibleItems(), 7);
}

} // namespace
