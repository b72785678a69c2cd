/*
 * Tests the parameters dialog against test databases, after checking the free functions for table
 * lists and for a stored printer index. A helper builds the slot text in which the table lists are
 * stored, and serves both as input and as the expected content of the columns. The dialog tests
 * share one set of databases, but each starts from a freshly inserted row, a new settings file and
 * new program values. Their usual course is to build the dialog, change fields found by object
 * name, call modificar() and read back the row, the settings and the messages.
 */
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "platform/ui/moneyedit.h"
#include "core/utilerias/ui/param.h"
#include "core/rutinas/rutinas.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A table list as the masked edit shows it: 45 slots of two characters and a comma, with the
/// given slots (from 1) filled, numbers padded with a blank on the left.
QString lista(const std::map<int, int> &mesas)
{
    // Each slot takes three characters, the last one included, so 45 slots make 135; { 1, 3 }
    // gives " 3," and then 44 blank slots. rightJustified() pads but does not cut, so a number
    // over 99 would shift the slots after it.
    QString text;
    for (int i = 1; i <= SLOTS_MESAS; ++i) {
        const auto it = mesas.find(i);
        text += (it == mesas.end() ? u"  "_s : QString::number(it->second).rightJustified(2, u' ')) + u',';
    }
    return text;
}

TEST(RevisaMesas, ReportsTheFirstFaultSlotBySlotCarambolaDominoPlus)
{
    struct Caso
    {
        const char *nombre;
        ListasMesas listas;
        int mesas;
        QString mensaje; ///< empty: no fault
        int lista;
    };
    // `lista` counts in the order carambola, domino, plus. An excess is a number above the count:
    // with 10 tables 15 and 11 are faults and 10 is not. A duplicate counts whatever its slot, as
    // with 12 in slot 1 of carambola and slot 7 of plus. In the last case mid(3) drops the first
    // slot, and " 7" and "7 " put in its place have to be read as the same number.
    const Caso casos[] = {
        { "excess", { lista({ { 3, 15 } }), lista({}), lista({}) }, 10,
            u"La mesa de carambola 15 excede al total de mesas"_s, 0 },
        { "duplicate names the other kind", { lista({ { 1, 12 } }), lista({}), lista({ { 7, 12 } }) }, 20,
            u"La mesa de carambola 12 esta duplicada en las mesas plus"_s, 0 },
        // Slot 1 comes before slot 2 whatever the list: the domino duplicate wins over a carambola excess.
        { "slot order first", { lista({ { 2, 50 } }), lista({ { 1, 4 } }), lista({ { 1, 4 } }) }, 10,
            u"La mesa de domino 4 esta duplicada en las mesas plus"_s, 1 },
        // Within a slot carambola is checked before domino.
        { "kind order in a slot", { lista({ { 1, 30 } }), lista({ { 1, 40 } }), lista({}) }, 10,
            u"La mesa de carambola 30 excede al total de mesas"_s, 0 },
        { "plus excess", { lista({}), lista({}), lista({ { 45, 11 } }) }, 10,
            u"La mesa plus 11 excede al total de mesas"_s, 2 },
        { "exactly the count is fine", { lista({ { 1, 10 } }), lista({ { 2, 9 } }), lista({ { 3, 1 } }) }, 10, {}, 0 },
        { "a repeat within one list is not reported", { lista({ { 1, 5 }, { 9, 5 } }), lista({}), lista({}) }, 10, {},
            0 },
        { "zeros and empty slots are skipped", { lista({ { 1, 0 } }), lista({ { 1, 0 } }), lista({}) }, 1, {}, 0 },
        { "a number typed against the right of its slot",
            { u" 7,"_s + lista({}).mid(3), u"7 ,"_s + lista({}).mid(3), lista({}) }, 10,
            u"La mesa de carambola 7 esta duplicada en las mesas domino"_s, 0 },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::optional<FaltaMesas> falta = RevisaMesas(caso.listas, caso.mesas, LocaleFormat {});
        if (caso.mensaje.isEmpty()) {
            // The streamed text is evaluated just when the check fails, which is when `falta`
            // holds a value.
            EXPECT_FALSE(falta) << falta->mensaje.toStdString();
            continue;
        }
        ASSERT_TRUE(falta);
        EXPECT_EQ(falta->mensaje, caso.mensaje);
        EXPECT_EQ(falta->lista, caso.lista);
    }
}

TEST(MesasVisibles, TheListsShowTheirNumbersAndAreStoredInSlots)
{
    const LocaleFormat locale;
    // Numbers come out in slot order with the gaps closed up, so slots 1, 4 and 45 read as three
    // neighbours.
    EXPECT_EQ(MesasVisibles(lista({ { 1, 3 }, { 4, 12 }, { 45, 7 } }), locale), u"3, 12, 7"_s);
    EXPECT_EQ(MesasVisibles(lista({}), locale), QString());
    EXPECT_EQ(MesasVisibles(lista({ { 2, 0 } }), locale), QString()) << "a zero is no table";
    EXPECT_EQ(MesasVisibles(QString(), locale), QString());

    struct Caso
    {
        QString tecleado;
        std::optional<QString> guardado;
    };
    // One number more than there are slots: 1 to 46 has to be refused as a whole and not cut to
    // the first 45.
    QStringList cuarentaYSeis;
    for (int i = 1; i <= SLOTS_MESAS + 1; ++i)
        cuarentaYSeis << QString::number(i);
    // Blanks and commas both separate, and several in a row count as one, so " 3,,12 7 ," holds
    // three numbers. They are packed from slot 1 on, which moves the 9 from slot 5 to slot 1. A
    // number of three digits does not fit a slot and refuses the whole list.
    const Caso casos[] = {
        { u"3, 12, 7"_s, lista({ { 1, 3 }, { 2, 12 }, { 3, 7 } }) },
        { u" 3,,12 7 ,"_s, lista({ { 1, 3 }, { 2, 12 }, { 3, 7 } }) },
        { QString(), lista({}) },
        { lista({ { 5, 9 } }), lista({ { 1, 9 } }) }, // the slot form pasted back
        { u"3, 123"_s, std::nullopt },
        { cuarentaYSeis.join(u','), std::nullopt },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.tecleado.toStdString());
        EXPECT_EQ(MesasGuardadas(caso.tecleado), caso.guardado);
        if (caso.guardado) {
            // Showing a list drops its slot positions, but a saved list is already packed from
            // slot 1, so saving it again has to give the same text.
            EXPECT_EQ(MesasGuardadas(MesasVisibles(*caso.guardado, locale)), caso.guardado) << "shown and saved again";
        }
    }
}

TEST(Verimesa, LooksAtTheFirstOtherListBeforeTheSecondAtEachSlot)
{
    // The lists are carambola, domino and plus, and the letter names the one left out of the
    // search. For 8 from plus, slot 5 of carambola comes before slot 6 of domino although plus
    // itself has it in slot 2. For 3 from carambola, slot 2 of domino comes before slot 4 of plus.
    const ListasMesas listas = { lista({ { 5, 8 } }), lista({ { 2, 3 }, { 6, 8 } }), lista({ { 2, 8 }, { 4, 3 } }) };
    const LocaleFormat locale;
    EXPECT_EQ(Verimesa(8, u'C', listas, locale), u"plus"_s) << "slot 2 of plus comes before slot 6 of domino";
    EXPECT_EQ(Verimesa(3, u'C', listas, locale), u"domino"_s);
    EXPECT_EQ(Verimesa(8, u'D', listas, locale), u"plus"_s);
    EXPECT_EQ(Verimesa(3, u'P', listas, locale), u"domino"_s);
    EXPECT_EQ(Verimesa(8, u'P', listas, locale), u"carambola"_s);
    EXPECT_EQ(Verimesa(9, u'P', listas, locale), QString());
}

TEST(IndiceImpresora, AnIndexThatNoLongerNamesAPrinterIsNone)
{
    struct Caso
    {
        int guardado, impresoras, esperado;
    };
    // Valid indexes run from 0 to the count less one: with 3 printers 2 stands and 3 becomes -1.
    // With no printers even 0 becomes -1, which a combo box takes as no selection.
    for (const Caso &caso :
        { Caso { 0, 3, 0 }, Caso { 2, 3, 2 }, Caso { 3, 3, -1 }, Caso { 0, 0, -1 }, Caso { -1, 3, -1 } }) {
        SCOPED_TRACE(caso.guardado);
        EXPECT_EQ(IndiceImpresora(caso.guardado, caso.impresoras), caso.esperado);
    }
}

// Shows the window and runs events until it is active, in at most 200 rounds of up to 10 ms. A
// widget in an inactive window does not have the focus, so tests that check hasFocus() need this
// first. The ASSERT leaves just this function, and the calling test goes on after a failure.
void activa(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), window) << "the window never became active";
}

// s_db is static, so the databases are made once for the suite, and SetUp() puts the row back
// before each test. The services hold plain pointers to the members, so a dialog has to end before
// the fixture does.
class Parametros : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        // File names are appended to this path directly, so it has to end in a slash.
        m_values.gRutaPrograma = m_dir.path() + u'/';
        // These three agree with DECIMALES = 'S' in the row inserted below, so a test that turns
        // the decimals off can see each of them change.
        m_values.gDecimales = u"S"_s;
        m_values.gNumDecimales = 2;
        m_values.gFormatoMoneda = FormatoMoneda(u",0.00"_s, LocaleFormat::system());
        // Opening for writing creates the files, which stay empty: the tests need them to exist.
        // The second name has blanks for the test of a quoted path.
        for (const QString &name : { u"logo.jpg"_s, u"sala con espacios.jpg"_s }) {
            QFile file(m_dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        m_services.cataFIB = &s_db->cata();
        m_services.messages = &m_messages;
        m_services.settings = m_settings.get();
        m_services.values = &m_values;
        // The previous test's row goes first, so that there is a single one. The new row passes
        // the checks on the lists, with 11 and 12 in different lists and 12 tables, so a test that
        // changes some other field can save.
        s_db->cata().execute(u"Delete From Parametros"_s);
        s_db->cata().execute(
            u"Insert Into Parametros (CLAVE, MESAS, MESAS_BAR, MESAS_CARAM, MESAS_DOMINO, MESAS_PLUS, "
            u"MINUTO_MIN, MINUTO_MIN_CARAM, MINUTO_MIN_DOMINO, MINUTO_MIN_PLUS, REDONDEO_ALZA, "
            u"CORTE_TIEMPO, DECIMALES, AGRUPA_TICKET, SEL_IMP, MONTO_PUNTO, EMPRESA_SIS, EFECTIVO, "
            u"CAJA_ABIERTA, CAJERO) Values ('1', 12, 6, :C, :D, :P, 30, 20, 15, 10, 'S', 'N', 'S', 'S', "
            u"'N', 25.50, 'Billares Centro', 500, 'N', 3)"_s,
            { { u"C"_s, lista({ { 1, 11 } }) }, { u"D"_s, lista({ { 1, 12 } }) }, { u"P"_s, lista({}) } });
    }

    static Fb::RowSet fila() { return s_db->cata().select(u"Select * From Parametros"_s); }
    // Plays another station: it writes straight to the row, past any dialog that is open with
    // older values. The update has no condition and relies on there being one row, and `efectivo`
    // has to be a number Decimal can parse.
    static void abreCaja(const QString &efectivo, int cajero)
    {
        s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'S', EFECTIVO = :E, CAJERO = :C"_s,
            { { u"E"_s, *Fb::Decimal::parse(efectivo) }, { u"C"_s, cajero } });
    }

    // Finds a child by object name, so the names used here are tied to those the dialog sets. A
    // missing child is reported by name and returned as null; ASSERT cannot be used in a function
    // that returns a value.
    template <typename T> static T *hijo(QWidget *parent, const char16_t *name)
    {
        T *child = parent->findChild<T *>(QString::fromUtf16(name));
        EXPECT_NE(child, nullptr) << QString::fromUtf16(name).toStdString();
        return child;
    }

    // A combo box without items has index -1, so the expected value depends on the machine that
    // runs the tests.
    static int impresoraPorOmision() { return QPrinterInfo::availablePrinterNames().isEmpty() ? -1 : 0; }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    ::Test::ScriptedMessages m_messages;
    ProgramValues m_values;
    Services m_services;
};

TEST_F(Parametros, ShowsTheRowAndTheStationSettingsAndSavesOnlyAfterAChange)
{
    // The position stored is 1 and not 0, so a combo box simply left on its first item would be
    // noticed.
    ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Posición Imagen"_s, u"1"_s));
    TFParam dialogo(nullptr, m_services);
    EXPECT_EQ(dialogo.windowTitle(), u"Parametros"_s);
    EXPECT_EQ(hijo<QSpinBox>(&dialogo, u"mesasSpin")->value(), 12);
    EXPECT_EQ(hijo<QSpinBox>(&dialogo, u"mesasBarSpin")->value(), 6);
    EXPECT_EQ(hijo<QSpinBox>(&dialogo, u"minutoDominoSpin")->value(), 15);
    EXPECT_EQ(hijo<QLineEdit>(&dialogo, u"mesasCaramEdit")->displayText(), u"11"_s) << "the numbers, not the slots";
    EXPECT_TRUE(hijo<QCheckBox>(&dialogo, u"redondeoAlzaCheck")->isChecked());
    EXPECT_TRUE(hijo<QCheckBox>(&dialogo, u"agrupaTicketCheck")->isChecked());
    EXPECT_FALSE(hijo<QCheckBox>(&dialogo, u"selImpCheck")->isChecked());
    EXPECT_FALSE(hijo<QCheckBox>(&dialogo, u"quitarDecimalesCheck")->isChecked()) << "DECIMALES = S";
    auto *monto = hijo<Gui::MoneyEdit>(&dialogo, u"montoPuntoEdit");
    EXPECT_EQ(monto->value(), *Fb::Decimal::parse(u"25.50"_s));
    EXPECT_EQ(monto->decimals(), 2);
    EXPECT_EQ(monto->displayFormat(), m_values.gFormatoMoneda);
    EXPECT_EQ(hijo<QLineEdit>(&dialogo, u"empresaEdit")->text(), u"Billares Centro"_s);
    EXPECT_EQ(hijo<QLineEdit>(&dialogo, u"imagenFondoEdit")->text(), m_values.gRutaPrograma + u"logo.jpg"_s);
    EXPECT_EQ(hijo<QComboBox>(&dialogo, u"posicionImagenCombo")->currentIndex(), 1);
    EXPECT_EQ(hijo<QComboBox>(&dialogo, u"impresoraCombo")->currentIndex(), impresoraPorOmision())
        << "without Imp_Win the first printer";
    auto *modificar = hijo<QPushButton>(&dialogo, u"modificarButton");
    EXPECT_FALSE(modificar->isEnabled());
    // The row holds 10, so 11 is a real change; setting the same value again would emit no
    // valueChanged().
    hijo<QSpinBox>(&dialogo, u"minutoPlusSpin")->setValue(11);
    EXPECT_TRUE(modificar->isEnabled());
}

TEST_F(Parametros, ChoosingThePrinterShownEnablesTheSave)
{
    TFParam dialogo(nullptr, m_services);
    auto *impresora = hijo<QComboBox>(&dialogo, u"impresoraCombo");
    auto *modificar = hijo<QPushButton>(&dialogo, u"modificarButton");
    if (impresora->count() == 0)
        impresora->addItem(u"PDF"_s); // a station without printers still offers the list's first
    // The first printer is put on show and the button back to disabled, so what enables it
    // afterwards can only be the signal. Qt emits activated() for a choice by the user even when
    // the index stays the same, and setCurrentIndex() does not emit it.
    impresora->setCurrentIndex(0);
    modificar->setEnabled(false);
    // The list shows the first printer while nothing is stored: picking it is a choice to save.
    emit impresora->activated(0);
    EXPECT_TRUE(modificar->isEnabled());
    dialogo.modificar();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(m_settings->valueExists(u"Zorvel"_s, u"Imp_Win"_s));
    // 99 is the fallback for a missing entry, so a 0 here was really stored.
    EXPECT_EQ(m_settings->readInteger(u"Zorvel"_s, u"Imp_Win"_s, 99), 0);
}

TEST_F(Parametros, AListThatIsNoListOfTablesIsRefusedWithTheFocusOnIt)
{
    TFParam dialogo(nullptr, m_services);
    activa(&dialogo);
    // 100 has three digits, so the message is about the form of the list and not about a table
    // above the 12 of the row.
    hijo<QLineEdit>(&dialogo, u"mesasDominoEdit")->setText(u"4, 100"_s);
    dialogo.modificar();
    EXPECT_EQ(m_messages.texts(),
        QStringList { u"Las mesas domino deben ser numeros de mesa separados por comas, a lo mas 45"_s });
    EXPECT_TRUE(hijo<QLineEdit>(&dialogo, u"mesasDominoEdit")->hasFocus());
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
}

TEST_F(Parametros, SavingWritesEveryValueBlankCompanyAsTolmexAndRefreshesTheMoneyFormat)
{
    TFParam dialogo(nullptr, m_services);
    // The count has to go up for the list set below: 19 would exceed the 12 tables of the row.
    hijo<QSpinBox>(&dialogo, u"mesasSpin")->setValue(20);
    hijo<QSpinBox>(&dialogo, u"minutoCaramSpin")->setValue(25);
    hijo<QLineEdit>(&dialogo, u"mesasPlusEdit")->setText(u"19, 4"_s);
    hijo<QCheckBox>(&dialogo, u"quitarDecimalesCheck")->setChecked(true);
    hijo<QCheckBox>(&dialogo, u"corteTiempoCheck")->setChecked(true);
    hijo<QCheckBox>(&dialogo, u"selImpCheck")->setChecked(true);
    hijo<QLineEdit>(&dialogo, u"empresaEdit")->setText(u"   "_s);
    hijo<QComboBox>(&dialogo, u"posicionImagenCombo")->setCurrentIndex(1);
    // Another station changes the cash float while the dialog is open.
    s_db->cata().execute(u"Update Parametros Set EFECTIVO = 750, CAJERO = 9"_s);

    dialogo.modificar();
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(u" / "_s).toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);

    const Fb::RowSet row = fila();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.value(0, u"MESAS"_s).toInt(), 20);
    EXPECT_EQ(row.value(0, u"MINUTO_MIN_CARAM"_s).toInt(), 25);
    // "19, 4" fills slots 1 and 2 in the order typed, without sorting.
    EXPECT_EQ(row.value(0, u"MESAS_PLUS"_s).toString(), lista({ { 1, 19 }, { 2, 4 } }));
    EXPECT_EQ(row.value(0, u"MESAS_CARAM"_s).toString(), lista({ { 1, 11 } }));
    EXPECT_EQ(row.value(0, u"DECIMALES"_s).toString(), u"N"_s);
    EXPECT_EQ(row.value(0, u"CORTE_TIEMPO"_s).toString(), u"S"_s);
    EXPECT_EQ(row.value(0, u"SEL_IMP"_s).toString(), u"S"_s);
    EXPECT_EQ(row.value(0, u"REDONDEO_ALZA"_s).toString(), u"S"_s);
    EXPECT_EQ(row.value(0, u"EMPRESA_SIS"_s).toString(), u"TOLMEX"_s);
    EXPECT_EQ(row.value(0, u"MONTO_PUNTO"_s).toMoney(), *Fb::Decimal::parse(u"25.50"_s));
    // The row held 500 and cashier 3 when the dialog was built. A save that wrote back every
    // column would put them over the 750 and 9 of the other station.
    EXPECT_EQ(row.value(0, u"EFECTIVO"_s).toMoney(), *Fb::Decimal::parse(u"750.00"_s)) << "the cash float is not ours";
    EXPECT_EQ(row.value(0, u"CAJERO"_s).toInt(), 9);

    // Saving also renews the shared program values, and the three have to agree: 'N', no decimals
    // and a format without them.
    EXPECT_EQ(m_values.gDecimales, u"N"_s);
    EXPECT_EQ(m_values.gNumDecimales, 0);
    EXPECT_EQ(m_values.gFormatoMoneda, FormatoMoneda(u",0"_s, LocaleFormat::system()));
    // The printer is stored as shown although the test did not touch it.
    EXPECT_EQ(m_settings->readInteger(u"Zorvel"_s, u"Imp_Win"_s, 99), impresoraPorOmision());
    EXPECT_EQ(m_settings->readString(u"Zorvel"_s, u"Imagen Fondo"_s), m_values.gRutaPrograma + u"logo.jpg"_s);
    EXPECT_EQ(m_settings->readInteger(u"Zorvel"_s, u"Posición Imagen"_s, 99), 1);
}

TEST_F(Parametros, WithTheCashOpenTheTableCountsAreLockedAndTheCashStateIsNotOverwritten)
{
    // The cash is open before the dialog reads the row, so the two table counts are locked while
    // the minutes can still be edited.
    abreCaja(u"500"_s, 3);
    {
        TFParam dialogo(nullptr, m_services);
        EXPECT_FALSE(hijo<QSpinBox>(&dialogo, u"mesasSpin")->isEnabled());
        EXPECT_FALSE(hijo<QSpinBox>(&dialogo, u"mesasBarSpin")->isEnabled());
        EXPECT_TRUE(hijo<QSpinBox>(&dialogo, u"minutoMinSpin")->isEnabled());
        hijo<QSpinBox>(&dialogo, u"minutoMinSpin")->setValue(45);
        abreCaja(u"820.50"_s, 4); // another station's cash desk meanwhile
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    Fb::RowSet row = fila();
    EXPECT_EQ(row.value(0, u"MINUTO_MIN"_s).toInt(), 45);
    EXPECT_EQ(row.value(0, u"EFECTIVO"_s).toMoney(), *Fb::Decimal::parse(u"820.50"_s));
    EXPECT_EQ(row.value(0, u"CAJERO"_s).toInt(), 4);
    EXPECT_EQ(row.value(0, u"CAJA_ABIERTA"_s).toString(), u"S"_s);

    // The cash opened by another station after the dialog read the row: the counts still stand.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    {
        TFParam dialogo(nullptr, m_services);
        // This dialog opens with the cash closed and takes 30 and 2, and then the cash is opened
        // before the save. The state at the moment of saving decides: the counts stay 12 and 6,
        // the 5 minutes are written, and the dialog still ends as accepted.
        ASSERT_TRUE(hijo<QSpinBox>(&dialogo, u"mesasSpin")->isEnabled());
        hijo<QSpinBox>(&dialogo, u"mesasSpin")->setValue(30);
        hijo<QSpinBox>(&dialogo, u"mesasBarSpin")->setValue(2);
        hijo<QSpinBox>(&dialogo, u"minutoPlusSpin")->setValue(5);
        abreCaja(u"100"_s, 7);
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    row = fila();
    EXPECT_EQ(row.value(0, u"MESAS"_s).toInt(), 12);
    EXPECT_EQ(row.value(0, u"MESAS_BAR"_s).toInt(), 6);
    EXPECT_EQ(row.value(0, u"MINUTO_MIN_PLUS"_s).toInt(), 5);
    EXPECT_EQ(row.value(0, u"EFECTIVO"_s).toMoney(), *Fb::Decimal::parse(u"100"_s));
    EXPECT_EQ(row.value(0, u"CAJERO"_s).toInt(), 7);
}

TEST_F(Parametros, AFaultyTableListStopsTheSaveWithTheFocusOnThatList)
{
    struct Caso
    {
        const char16_t *edit;
        ListasMesas listas;
        QString mensaje;
    };
    // The row has 12 tables, so 15 is an excess while 12 is not, and the second case reports the
    // duplicate. The focus goes to the list the message names first, even though the other list
    // holds the number too.
    const Caso casos[] = {
        { u"mesasCaramEdit", { lista({ { 2, 15 } }), lista({}), lista({}) },
            u"La mesa de carambola 15 excede al total de mesas"_s },
        { u"mesasCaramEdit", { lista({ { 1, 12 } }), lista({}), lista({ { 4, 12 } }) },
            u"La mesa de carambola 12 esta duplicada en las mesas plus"_s },
        { u"mesasDominoEdit", { lista({}), lista({ { 1, 5 } }), lista({ { 1, 5 } }) },
            u"La mesa de domino 5 esta duplicada en las mesas plus"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.mensaje.toStdString());
        // The messages belong to the fixture and would otherwise add up from case to case.
        m_messages.clearEntries();
        TFParam dialogo(nullptr, m_services);
        activa(&dialogo);
        hijo<QLineEdit>(&dialogo, u"mesasCaramEdit")->setText(caso.listas[0]);
        hijo<QLineEdit>(&dialogo, u"mesasDominoEdit")->setText(caso.listas[1]);
        hijo<QLineEdit>(&dialogo, u"mesasPlusEdit")->setText(caso.listas[2]);
        // Changes a column that has nothing to do with the lists, so a partial save would show in
        // the row.
        hijo<QLineEdit>(&dialogo, u"empresaEdit")->setText(u"Otra"_s);
        dialogo.modificar();
        EXPECT_EQ(m_messages.texts(), QStringList { caso.mensaje });
        EXPECT_TRUE(hijo<QLineEdit>(&dialogo, caso.edit)->hasFocus());
        EXPECT_TRUE(dialogo.isVisible());
        EXPECT_EQ(fila().value(0, u"EMPRESA_SIS"_s).toString(), u"Billares Centro"_s) << "nothing saved";
    }
}

TEST_F(Parametros, TheBackgroundPictureMustExistAndIsStoredWithoutQuotes)
{
    const QString conEspacios = m_dir.filePath(u"sala con espacios.jpg"_s);
    {
        TFParam dialogo(nullptr, m_services);
        activa(&dialogo);
        auto *imagen = hijo<QLineEdit>(&dialogo, u"imagenFondoEdit");
        // The same dialog makes both attempts, so a refused save has to leave it usable. The
        // refused path gives way to the default picture, the field keeps the focus and nothing
        // reaches the settings.
        imagen->setText(m_dir.filePath(u"no existe.jpg"_s));
        dialogo.modificar();
        EXPECT_EQ(m_messages.texts(),
            QStringList { u"No existe el archivo de imagen de fondo "_s + m_dir.filePath(u"no existe.jpg"_s) });
        EXPECT_EQ(imagen->text(), m_values.gRutaPrograma + u"logo.jpg"_s);
        EXPECT_TRUE(imagen->hasFocus());
        EXPECT_FALSE(m_settings->valueExists(u"Zorvel"_s, u"Imagen Fondo"_s));

        // The quotes have to come off before the file is looked for, or a picture that exists
        // would be refused.
        imagen->setText(u'"' + conEspacios + u'"');
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_settings->readString(u"Zorvel"_s, u"Imagen Fondo"_s), conEspacios);
}

TEST_F(Parametros, WithoutARowTheFirstSaveInsertsIt)
{
    // With the row gone an update would change nothing, so the save has to insert one, using the
    // dialog's starting values for the fields left alone here.
    s_db->cata().execute(u"Delete From Parametros"_s);
    {
        TFParam dialogo(nullptr, m_services);
        hijo<QSpinBox>(&dialogo, u"mesasSpin")->setValue(8);
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    const Fb::RowSet row = fila();
    ASSERT_EQ(row.size(), 1);
    // The key is the same '1' that SetUp() gives its row.
    EXPECT_EQ(row.value(0, u"CLAVE"_s).toString(), u"1"_s);
    EXPECT_EQ(row.value(0, u"MESAS"_s).toInt(), 8);
    EXPECT_EQ(row.value(0, u"EMPRESA_SIS"_s).toString(), u"TOLMEX"_s);
    EXPECT_EQ(row.value(0, u"MESAS_CARAM"_s).toString(), lista({})) << "the lists as the masked edits show them";
}

} // namespace
