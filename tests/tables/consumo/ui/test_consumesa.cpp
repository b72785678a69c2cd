/*
 * Drives the consumption screen and its dialogs against test databases, with a fixed clock,
 * scripted messages, adjustable rights and printers that write PDF files. A test writes a sale
 * with abreVenta, opens the screen on it with abrePantalla, then acts through the window's methods
 * or simulated keys. Results are read back from the database, from the grid's dataset and from the
 * labels, so a screen that disagrees with the stored sale fails. Handlers set on the window answer
 * dialogs and supervisor prompts. Catalogue rows last for the whole suite while sales are cleared
 * before each test, so a test that adds promotions or rates has to remove them.
 */
#include "tables/consumo/ui/consumesa.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/acciones/accion.h"
#include "core/ventas/codigobarras.h"
#include "core/ventas/lineasventa.h"
#include "core/ventas/reglaslinea.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/input/keylistener.h"
#include "platform/print/ui/printers.h"
#include "platform/sys/clock.h"
#include "platform/ui/moneyedit.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/mesas/datosmesas.h"
#include "tables/consumo/ui/ordenconsumo.h"
#include "tests/support/teclado.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Time stands still unless a test assigns ahora. Services keeps a pointer to this object, so an
// assignment takes effect on the next call to now() without wiring anything again.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora;
};

// Friday 2024-03-15, 14:30 on the wall clock.
const QDateTime AHORA(QDate(2024, 3, 15), QTime(14, 30), Qt::UTC);

// The parse result is dereferenced without a check, so the text must be a well-formed decimal.
// Building expected amounts from text keeps them exact, which a double such as 0.35 would not be.
Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

struct Key
{
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
// Qt's key codes for letters and digits equal the upper-case Latin-1 code, so 'a' gives Qt::Key_A
// with the text "a". The code names the physical key and the text carries the case, which is why
// the text is not upper-cased here.
Key key(char c)
{
    return { Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), QString(QChar::fromLatin1(c)) };
}
// Same key code as key(), but with the capital as its text and Shift held: shifted('a') is
// Qt::Key_A, "A", ShiftModifier.
Key shifted(char c)
{
    return { Qt::Key(QChar::fromLatin1(c).toUpper().unicode()), QString(QChar::fromLatin1(c).toUpper()),
        Qt::ShiftModifier };
}
// keypad('9') has the same code and text as key('9'), since Qt::Key_0 + 9 is Qt::Key_9. Only the
// keypad modifier tells them apart, and that is the difference the reader test relies on.
Key keypad(char digit)
{
    return { Qt::Key(Qt::Key_0 + (digit - '0')), QString(QChar::fromLatin1(digit)), Qt::KeypadModifier };
}
const Key ENTER { Qt::Key_Return, u"\r"_s };
std::vector<Key> typed(const char *text)
{
    std::vector<Key> keys;
    for (const char *c = text; *c; ++c)
        keys.push_back(key(*c));
    return keys;
}
// The left side is taken by value, so the keys are appended to a copy and the caller's sequence
// stays as it was. It lets a case be written as typed("999") followed by a vector holding ENTER.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// Keys as a keyboard (or a reader) sends them: through the window system to the window.
void type(QWidget *window, const std::vector<Key> &keys)
{
    // The window needs a native handle before it can receive these events, so it must have been
    // shown first; windowHandle() is null for a widget that has none yet. Each press is followed
    // by its release, because the screen also reacts to a key being let go in the grid.
    for (const Key &k : keys) {
        QTest::simulateEvent(window->windowHandle(), true, k.key, k.modifiers, k.text, false);
        QTest::simulateEvent(window->windowHandle(), false, k.key, k.modifiers, k.text, false);
    }
}

} // namespace

// Fixture that owns everything a screen needs. The databases belong to the suite, while the
// services, rights, clock, messages and window belong to one test and start fresh with it. Tests
// change the members directly and the screen sees it, because Services holds their addresses.
class Consumesa : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &cata = s_db->cata();
        // Adds one product that is both storable and for sale. The code column is what the reader
        // tests scan, and CLAVE is what they then expect on the sale line.
        auto producto
            = [&](const QString &clave, const QString &descripcion, const char *precio, const QString &codigo) {
                  cata.execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                               u"Values (:C, :D, :P, 'S', :K, 'S')"_s,
                      { { u"C"_s, clave }, { u"D"_s, descripcion }, { u"P"_s, dec(precio) }, { u"K"_s, codigo } });
              };
        producto(u"REFRESCO"_s, u"Refresco de cola"_s, "12.50", u"7501234567890"_s);
        producto(u"MICHE"_s, u"Michelada"_s, "50", u"AB12"_s);
        producto(u"DULCE"_s, u"Dulce de tamarindo"_s, "0.35", u"124"_s);
        // Gives the Michelada a material, so selling it moves stock: one unit uses 1.5 of CERVEZA,
        // two use 3 and three use 4.5. The other two products have no material and leave
        // Mov_Inventario empty.
        cata.execute(
            u"Insert Into Mat_Prod (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) Values ('MICHE', 'CERVEZA', 1.5, 'N')"_s);
        // A 15 % discount at all hours, so scanning the sweet is discounted whatever the clock
        // says. On 0.35 it comes to 0.0525, leaving 0.2975; the sale columns hold 0.05 and 0.30.
        cata.execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                     u"Values ('DULCE', 0, 2359, 0, 15, '1234567')"_s);
        // A flat 60 an hour for the whole day makes one minute cost 1, so expected time amounts
        // equal the number of minutes: 65 minutes cost 65.
        cata.execute(
            u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 0, 2359, 60)"_s);
        // CORTE_TIEMPO starts at 'N', which keeps tickCorte from splitting the time. The
        // band-change test turns it on for its tick and puts it back, since this row is shared by
        // the suite.
        cata.execute(u"Update Parametros Set DECIMALES = 'S', MINUTO_MIN = 0, CORTE_TIEMPO = 'N', REDONDEO_ALZA = 'N', "
                     u"MESAS_CARAM = '', MESAS_DOMINO = '', MESAS_PLUS = ''"_s);
        cata.execute(u"Delete From CTRL_LUCES"_s);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // s_db is null only if the suite's set-up threw while building it. A fatal failure here
        // makes GoogleTest skip the test body, so no test runs against a missing database.
        ASSERT_TRUE(s_db) << "no test databases";
        // Lines are deleted before the sales they belong to. Clearing on the way in, rather than
        // in TearDown, means rows left by a test that stopped half-way cannot change the counts of
        // the next one.
        for (const QString &sql : { u"Delete From Mov_Inventario"_s, u"Delete From Inventario"_s,
                 u"Delete From Part_Ventas"_s, u"Delete From Ventas"_s })
            s_db->datos().execute(sql);
        m_reloj.ahora = AHORA;
        m_valores.gDecimales = u"S"_s;
        m_valores.gNumDecimales = 2;
        m_valores.gRutaPrograma = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");
        // Addresses are stored, not copies, so these members must outlive the data module and the
        // window built on them. Later changes to m_valores, m_reloj or m_derechos reach an open
        // screen the same way.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.clock = &m_reloj;
        m_services.treeUsu = &m_derechos;
        m_services.teclado = &m_teclado;
        m_services.printers = &m_impresoras;
        // Tests start without the consumption and table rights, so a supervisor prompt appears
        // wherever one is required unless the test calls derechos(true).
        derechos(false);
    }
    void TearDown() override
    {
        // The window was built on *m_datos, so it has to be destroyed before the data module.
        m_ventana.reset();
        m_datos.reset();
    }

    /// The user's rights: "Especiales" always, the consumption and table rights when `todos`.
    void derechos(bool todos)
    {
        // The tree is rebuilt in place, so the pointer held by Services stays valid. "Especiales"
        // goes in at level 0 and the others beneath it at level 1; the prompts recorded in
        // m_pedidos show the same names as a path, such as "Especiales+Borrar/Modificar En
        // Consumos".
        m_derechos = RightsTree();
        m_derechos.append(0, u"Especiales"_s, RightsTree::Checked);
        const int estado = todos ? RightsTree::Checked : RightsTree::Unchecked;
        m_derechos.append(1, u"Aplicar Descuentos"_s, estado);
        m_derechos.append(1, u"Borrar/Modificar En Consumos"_s, estado);
        m_derechos.append(1, u"Habilitar menu abrir/cerrar mesas"_s, estado);
    }

    /// An open sale of table `mesa` whose time started `minutos` ago (0: an order).
    int abreVenta(int mesa, int minutos = 0)
    {
        // The folio comes from the database's own sequence, so sales made within one test, or in
        // its loops, never share a number.
        const int folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
        // Counted back from the fixed clock: 65 minutes gives a start of 13:25 for a clock at
        // 14:30, and 0 gives a sale that starts now.
        const QDateTime inicio = AHORA.addSecs(-60LL * minutos);
        // Table 0 means a named order: MESA is written as null and ORDEN as "Orden 1". Any other
        // number is stored as the table, with an empty order name. FLG 0 marks the sale as open,
        // and both time columns receive the same start.
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESA, ORDEN, FEC_HORA, FECHA_HORA) "
                              u"Values (:F, 0, :M, :O, :H, :H)"_s,
            { { u"F"_s, folio }, { u"M"_s, mesa ? Fb::Value(mesa) : Fb::Value() },
                { u"O"_s, mesa ? QString() : u"Orden 1"_s }, { u"H"_s, inicio } });
        return folio;
    }

    // Builds the screen on an existing sale without showing it. Tests that call its methods need
    // no more; those that send keys or clicks call muestra() afterwards. Rows meant to be there on
    // opening must be written before this call.
    TFConsumesa &abrePantalla(int folio, int mesa, DatosMesas::Lado lado = DatosMesas::Lado::Billar,
        TFConsumesa::Cobro cobro = {})
    {
        // Assigning here destroys the previous data module, on which an earlier window may still
        // be built. Tests that open several screens in a loop therefore reset m_ventana at the end
        // of each round.
        m_datos = std::make_unique<DatosMesas>(m_services, lado);
        AperturaConsumo a;
        a.folio = folio;
        a.mesa = mesa;
        a.orden = mesa == 0;
        a.nombreOrden = u"Orden 1"_s;
        m_ventana = std::make_unique<TFConsumesa>(nullptr, *m_datos, a, std::move(cobro));
        // Stands in for the supervisor's prompt. It logs the rights asked for, notes whether the
        // timers run meanwhile, gives the test a chance to act while the prompt is open, and then
        // either returns a supervisor's name or refuses with an empty optional.
        m_ventana->setAutorizacion([this](const QStringList &d, QWidget *) {
            m_pedidos << d.join(u'+');
            m_relojesEnPrompt = m_ventana->relojesActivos();
            if (m_alAutorizar)
                m_alAutorizar();
            return m_autoriza ? std::optional<QString>(u"SUPER"_s) : std::nullopt;
        });
        return *m_ventana;
    }

    // Simulated keys only reach the screen once its window is active, hence the wait. Focus then
    // goes to the grid, where the reader test expects it to stay. The assertion leaves this helper
    // only; the calling test carries on and records the failure.
    void muestra()
    {
        m_ventana->show();
        m_ventana->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_ventana.get()));
        m_ventana->findChild<QTableView *>(u"lineasGrid"_s)->setFocus();
    }

    // Reads the stored lines directly, past the screen, so a test can compare what was written
    // with what is shown. Ordering by CONSE makes row 0 the oldest line and the last row the
    // newest.
    Fb::RowSet lineas(int folio) const
    {
        return s_db->datos().select(
            u"Select CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS From Part_Ventas Where FOLIO = :F "
            u"Order By CONSE"_s,
            { { u"F"_s, folio } });
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    RightsTree m_derechos;
    Input::KeyListener m_teclado;
    QTemporaryDir m_carpeta;
    // Must be declared after m_carpeta, whose path it takes on construction. Each printer writes
    // to the file that fileFor() names, so the existence of that file shows which printer was
    // used, and the folder disappears with the test.
    Print::PdfPrinters m_impresoras { m_carpeta.path(), { u"Barra"_s, u"Caja"_s } };
    Services m_services;
    std::unique_ptr<DatosMesas> m_datos;
    std::unique_ptr<TFConsumesa> m_ventana;
    // Answer of the next supervisor prompt. False refuses, so a test that forgets to set it sees
    // the refusal path.
    bool m_autoriza = false;
    QStringList m_pedidos;
    // Starts as true so that a check for stopped timers fails when no prompt was ever opened.
    bool m_relojesEnPrompt = true;
    // Runs while the supervisor prompt counts as open, before its answer is given. Used to move
    // the grid under a pending deletion.
    std::function<void()> m_alAutorizar;
};

std::unique_ptr<::Test::TestDatabases> Consumesa::s_db;

// The cases share one sale, so its lines pile up and the order of the table matters. Five cases
// add a line and the last two add none, which leaves the sweet at index 4 for the checks after the
// loop.
TEST_F(Consumesa, ReaderKeysThroughTheWindowAddOneUnitEach)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    muestra();
    // Readers end a code with Enter. A button able to take the focus could be pressed by that
    // Enter, so none of them may accept focus at all.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();

    struct Caso
    {
        const char *nombre;
        std::vector<Key> teclas;
        QString producto; ///< the line added; empty: none
        QString mensaje; ///< shown; empty: nothing
    };
    // Fourteen characters, 75012345678901, lose the last one and match 7501234567890. In the
    // keypad case the 9 is left out, so 1, 2, 9, 4 reads as 124, the sweet's code. Enter on an
    // empty buffer gives neither a line nor a message, whereas an unknown code gives the message
    // only.
    const Caso casos[] = {
        { "13 digits and Enter", typed("7501234567890") + std::vector { ENTER }, u"REFRESCO"_s, {} },
        { "14 characters are cut to 13", typed("75012345678901") + std::vector { ENTER }, u"REFRESCO"_s, {} },
        { "lower-case letters count as capitals", typed("ab12") + std::vector { ENTER }, u"MICHE"_s, {} },
        { "upper-case letters", { shifted('a'), shifted('b'), key('1'), key('2'), ENTER }, u"MICHE"_s, {} },
        { "keypad digits are dropped", { key('1'), key('2'), keypad('9'), key('4'), ENTER }, u"DULCE"_s, {} },
        { "Enter with an empty buffer does nothing", { ENTER }, {}, {} },
        { "an unknown code", typed("999") + std::vector { ENTER }, {}, u"No existe el codigo de barras 999"_s },
    };
    int esperadas = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_mensajes.clearEntries();
        type(&w, c.teclas);
        if (!c.producto.isEmpty())
            ++esperadas;
        const Fb::RowSet r = lineas(folio);
        ASSERT_EQ(r.size(), esperadas);
        if (!c.producto.isEmpty()) {
            EXPECT_EQ(r.value(r.size() - 1, u"CVE_PROD"_s).toString(), c.producto);
        }
        // The whole list of messages is compared, so an extra one fails as much as a missing one.
        // The entries were cleared at the start of the case.
        EXPECT_EQ(m_mensajes.texts(), c.mensaje.isEmpty() ? QStringList() : QStringList { c.mensaje });
        EXPECT_TRUE(m_ventana->findChild<QTableView *>(u"lineasGrid"_s)->hasFocus()) << "Enter moved the focus";
        EXPECT_EQ(m_datos->QryPart_Ventas.recordCount(), esperadas) << "the grid shows the new line";
        EXPECT_TRUE(w.isVisible()) << "Enter pressed a button";
        // Whatever the outcome of the scan, the screen's timers must be running again afterwards.
        EXPECT_TRUE(w.relojesActivos());
    }
    // The discounted unit: four places, stored by the column.
    const Fb::RowSet r = lineas(folio);
    EXPECT_EQ(r.value(4, u"PRECIO"_s).toDecimal(), dec("0.35"));
    EXPECT_EQ(r.value(4, u"DTOS"_s).toDecimal(), dec("0.05"));
    EXPECT_EQ(r.value(4, u"TOTAL"_s).toDecimal(), dec("0.30"));
    EXPECT_EQ(m_datos->QryPart_Ventas.value(u"CVE_PROD"_s).toString(), u"DULCE"_s) << "positioned on the new line";
    const Fb::Decimal total
        = s_db->datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal();
    // Two soft drinks at 12.50, two Micheladas at 50 and the discounted sweet: 25 + 100 + 0.30 =
    // 125.30. The sale's own TOTAL has to follow its lines.
    EXPECT_EQ(total, dec("12.50") * Fb::Decimal::fromInt(2) + dec("100") + dec("0.30"));
    // The expected text goes through the data module's own formatting, so the check concerns the
    // amount and not the currency format.
    EXPECT_EQ(w.findChild<QLabel *>(u"consumoLabel"_s)->text(), m_datos->muestraImporte(Fb::Value(total)));
}

// After a scan the grid may take in the new line by itself, but the result must equal a full read
// of the sale, even when rows were changed behind the screen's back. The steps run on a bar order
// and on a billiard table.
TEST_F(Consumesa, ScannedUnitsJoinTheGridAsAFullReadShowsThem)
{
    struct Paso
    {
        const char *nombre;
        QString codigo;
        QString otraEstacion; ///< written at another station (sale :F) before the read; empty: nothing
    };
    const Paso pasos[] = {
        { "plain", u"7501234567890"_s, {} },
        { "with a material", u"AB12"_s, {} },
        { "discounted by a promotion", u"124"_s, {} },
        { "plain again", u"7501234567890"_s, {} },
        { "after another station deleted a line", u"AB12"_s,
            u"Delete From Part_Ventas Where FOLIO = :F And CONSE = 2"_s },
        { "after another station repriced a line", u"124"_s,
            u"Update Part_Ventas Set PRECIO = 20, TOTAL = 20 Where FOLIO = :F And CONSE = 1"_s },
        { "after another station added a line", u"7501234567890"_s,
            u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
            u"Select :F, Max(CONSE) + 1, 'MICHE', 1, 50, 50 From Part_Ventas Where FOLIO = :F"_s },
    };
    for (const int mesa : { 0, 3 }) {
        SCOPED_TRACE(mesa ? "billiard table" : "bar order");
        const int folio = abreVenta(mesa, mesa ? 10 : 0);
        // A line already there when the screen opens.
        ASSERT_TRUE(InsertaLineaVenta(s_db->datos(),
            LineaVenta { folio, u"REFRESCO"_s, dec("2"), dec("12.50"), dec("25"), dec("0"), dec("0"), {}, {}, {} }));
        TFConsumesa &w = abrePantalla(folio, mesa, mesa ? DatosMesas::Lado::Billar : DatosMesas::Lado::Bar);
        const Fb::Dataset &grid = m_datos->QryPart_Ventas;
        for (const Paso &p : pasos) {
            SCOPED_TRACE(p.nombre);
            // Written before the scan and past the screen, so the grid is out of date at the
            // moment the code is read.
            if (!p.otraEstacion.isEmpty())
                s_db->datos().execute(p.otraEstacion, { { u"F"_s, folio } });
            w.codigoLeido(p.codigo);
            EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
            // The rows kept are the rows a fresh read gives, column by column.
            const Fb::RowSet leidas = s_db->datos().select(
                u"Select * From Part_Ventas Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
            ASSERT_EQ(grid.recordCount(), leidas.size());
            // Compares all columns that Select * returns, including those the grid does not
            // display. The trace names the row and column, since the bare values would not tell
            // where a difference lies.
            for (int fila = 0; fila < leidas.size(); ++fila) {
                for (const Fb::Column &columna : leidas.columns()) {
                    SCOPED_TRACE(u"row %1 %2"_s.arg(fila).arg(columna.name).toStdString());
                    EXPECT_EQ(grid.valueAt(fila, columna.name), leidas.value(fila, columna.name));
                }
            }
            // The line just read has the highest CONSE and so comes last in this order.
            EXPECT_EQ(grid.recNo(), leidas.size() - 1) << "positioned on the line read";
            const Fb::Value total
                = s_db->datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } });
            EXPECT_EQ(w.findChild<QLabel *>(u"consumoLabel"_s)->text(), m_datos->muestraImporte(total));
        }

        // What the screen shows is what it shows once the whole sale is read again.
        auto *vista = w.findChild<QTableView *>(u"lineasGrid"_s);
        // Flattens what the user sees into one list: all cell texts, the two amount labels and the
        // selected row. Two such lists can then be compared in one step.
        auto pantalla = [&] {
            QStringList celdas;
            for (int f = 0; f < vista->model()->rowCount(); ++f)
                for (int c = 0; c < vista->model()->columnCount(); ++c)
                    celdas << vista->model()->index(f, c).data().toString();
            return celdas << w.findChild<QLabel *>(u"consumoLabel"_s)->text()
                          << w.findChild<QLabel *>(u"totalLabel"_s)->text()
                          << QString::number(vista->currentIndex().row());
        };
        const QStringList agregadas = pantalla();
        // If product names were blank both before and after the refresh, the comparison below
        // would still succeed. These two checks make sure the names were really filled in.
        EXPECT_TRUE(agregadas.contains(u"Dulce de tamarindo"_s));
        EXPECT_TRUE(agregadas.contains(u"Michelada"_s));
        w.Refrescar();
        EXPECT_EQ(agregadas, pantalla());
        // The next round replaces m_datos, so the window built on it has to go first.
        m_ventana.reset();
    }
}

// While a dialog is open the screen must let go of the keyboard. Otherwise a code typed into the
// dialog would stay in the buffer and the next Enter on the screen would sell it.
TEST_F(Consumesa, ACodeTypedIntoADialogOverTheScreenNeverReachesTheBuffer)
{
    const int folio = abreVenta(0);
    TFConsumesa &w = abrePantalla(folio, 0);
    muestra();
    bool abierto = false;
    // The handler is given the dialog the screen has built, and its return value counts as the
    // dialog's result. It drives the dialog in a straight line, so no timer has to answer a modal
    // loop.
    w.setAbreDialogo([&](QDialog &d) {
        abierto = true;
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *cantidad = d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s);
        cantidad->setFocus();
        type(&d, typed("7501234567890"));
        EXPECT_EQ(m_teclado.current(), nullptr) << "a capture sees the dialog's keys";
        d.reject();
        return int(QDialog::Rejected);
    });
    w.Anadir();
    // The checks inside the handler prove nothing unless the handler ran.
    ASSERT_TRUE(abierto);
    EXPECT_EQ(lineas(folio).size(), 0);
    // Enter back on the screen: the dialog's digits were never collected.
    muestra();
    // A digit that had leaked into the buffer would show up here, either as a new line or as an
    // unknown-code message.
    type(&w, { ENTER });
    EXPECT_EQ(lineas(folio).size(), 0);
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
    // Shows that the capture returned after the dialog: the same kind of typing now adds a line.
    type(&w, typed("ab12") + std::vector { ENTER });
    EXPECT_EQ(lineas(folio).size(), 1);
}

// Walks one sale through adding, modifying and deleting, checking the stock movement after each: 3
// of CERVEZA for two Micheladas, 4.5 for three, none once the line is deleted.
TEST_F(Consumesa, AddModifyAndDeleteThroughTheDialogs)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    bool relojesEnDialogo = true;
    std::function<void(QDialog &)> llena;
    // One handler serves all the dialogs of this test. It calls whatever llena holds at that
    // moment, so each step swaps in its own way of filling in the fields.
    w.setAbreDialogo([&](QDialog &d) {
        relojesEnDialogo = w.relojesActivos();
        llena(d);
        return d.result();
    });

    // Add two Micheladas.
    llena = [&](QDialog &d) {
        auto *producto = d.findChild<QComboBox *>(u"productoCombo"_s);
        producto->setCurrentIndex(producto->findData(u"MICHE"_s));
        d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)->setValue(dec("2"));
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    };
    w.Anadir();
    EXPECT_FALSE(relojesEnDialogo);
    EXPECT_TRUE(w.relojesActivos());
    Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), dec("100"));
    EXPECT_EQ(s_db->datos().selectValue(u"Select CANTIDAD From Mov_Inventario Where CLAVE = 'CERVEZA'"_s).toDecimal(),
        dec("3"));

    // Modify: without the right the supervisor is asked; refused, nothing changes.
    llena = [&](QDialog &d) {
        d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)->setValue(dec("3"));
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    };
    // The dialog would accept 3 if it opened, so a quantity still at 2 shows that the refusal
    // stopped the change. m_pedidos is compared here, before the second attempt adds another
    // entry.
    m_autoriza = false;
    w.Modificar();
    EXPECT_EQ(m_pedidos, QStringList { u"Especiales+Borrar/Modificar En Consumos"_s });
    EXPECT_FALSE(m_relojesEnPrompt);
    EXPECT_TRUE(m_mensajes.shown(u"Usted no esta autorizado a modificar consumos"_s));
    EXPECT_EQ(lineas(folio).value(0, u"CANTIDAD"_s).toDecimal(), dec("2"));
    m_autoriza = true;
    w.Modificar();
    EXPECT_EQ(lineas(folio).value(0, u"CANTIDAD"_s).toDecimal(), dec("3"));
    // Modifying replaces the movement instead of adding to it: 3 units at 1.5 each give 4.5, not 3
    // + 4.5.
    EXPECT_EQ(s_db->datos().selectValue(u"Select CANTIDAD From Mov_Inventario Where CLAVE = 'CERVEZA'"_s).toDecimal(),
        dec("4.5"));

    // Delete: the line whose key was taken when "Borrar" was pressed, even if the grid moves meanwhile.
    llena = [&](QDialog &d) {
        auto *producto = d.findChild<QComboBox *>(u"productoCombo"_s);
        producto->setCurrentIndex(producto->findData(u"REFRESCO"_s));
        d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)->setValue(dec("1"));
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    };
    w.Anadir();
    ASSERT_EQ(lineas(folio).size(), 2);
    m_datos->QryPart_Ventas.setRecNo(0); // Michelada is current
    // Moves the grid to the soft drink while the supervisor prompt is open. The question and the
    // deletion must still concern the Michelada, which was current when Borrar began.
    m_alAutorizar = [&] { m_datos->QryPart_Ventas.setRecNo(1); };
    // Abort is the answer that confirms a deletion on this screen; Cancel, used further down,
    // keeps the line.
    m_mensajes.answer(Gui::Button::Abort);
    m_mensajes.clearEntries();
    w.Borrar();
    // Only one line is left after the deletion, so the hook's move to row 1 must not run again in
    // the second Borrar.
    m_alAutorizar = {};
    ASSERT_FALSE(m_mensajes.entries().isEmpty());
    EXPECT_EQ(m_mensajes.last().text, u"Desea borrar el producto Michelada"_s);
    EXPECT_EQ(m_mensajes.last().title, u"Consumo [Borrar]"_s);
    r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"REFRESCO"_s);
    // The soft drink still on the sale has no material, so an empty table means the Michelada's
    // movement was removed.
    EXPECT_TRUE(s_db->datos().select(u"Select * From Mov_Inventario"_s).isEmpty()) << "the beer went back";
    EXPECT_TRUE(w.relojesActivos());

    // Cancel at the question deletes nothing.
    m_mensajes.answer(Gui::Button::Cancel);
    w.Borrar();
    EXPECT_EQ(lineas(folio).size(), 1);
}

// A refused quantity must keep the dialog open, show its own message and write neither a line nor
// a stock movement. The first case is as long as a bar code read into the quantity field; the
// limit is 9,999.
TEST_F(Consumesa, TheLineDialogRefusesQuantitiesNoOneMeans)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    const struct
    {
        const char *cantidad;
        QString mensaje;
    } casos[] = {
        { "7501000100042", u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999"_s },
        { "99999999999", u"La cantidad 99,999,999,999 pasa del máximo permitido de 9,999"_s },
        { "-5", u"La cantidad no puede ser negativa"_s },
        { "0", u"Introduzca la cantidad de producto"_s },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.cantidad);
        bool abierto = false;
        w.setAbreDialogo([&](QDialog &d) {
            auto *producto = d.findChild<QComboBox *>(u"productoCombo"_s);
            producto->setCurrentIndex(producto->findData(u"MICHE"_s));
            // The value is set directly instead of typed, so it is the dialog's own check on
            // accepting that has to refuse it.
            d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)->setValue(dec(c.cantidad));
            d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
            // A click that accepts the dialog sets its result to Accepted. Any other result here
            // means the dialog has not been completed; reject() then closes it so that the next
            // case starts clean.
            abierto = d.result() != QDialog::Accepted;
            d.reject();
            return d.result();
        });
        w.Anadir();
        EXPECT_TRUE(abierto) << "the dialog stays open on a refused quantity";
        EXPECT_EQ(m_mensajes.last().text, c.mensaje);
        EXPECT_EQ(lineas(folio).size(), 0);
        EXPECT_TRUE(s_db->datos().select(u"Select * From Mov_Inventario"_s).isEmpty());
    }
}

// Covers adding a line without the mouse. Part of the name picks the product, Tab leads to the
// quantity and Enter accepts; 2 at 12.50 must give 25.
TEST_F(Consumesa, ALineTypedAndAddedWithTheKeyboardAlone)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    w.setAbreDialogo([&](QDialog &d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        // A name with a space, Tab to the quantity, Enter adds.
        ::Test::teclas(&d, u"refresco de"_s);
        ::Test::tecla(&d, Qt::Key_Tab);
        EXPECT_EQ(
            QApplication::focusWidget(), static_cast<QWidget *>(d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)));
        ::Test::teclas(&d, u"2"_s);
        ::Test::tecla(&d, Qt::Key_Return);
        return d.result();
    });
    w.Anadir();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"REFRESCO"_s);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), dec("2"));
    EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), dec("25"));
}

// In the line dialog the first Enter belongs to the reader: it selects the product and moves to
// the quantity. Only the later Enter, from the discount field, accepts. If the first one accepted,
// the line would be added before a quantity was typed.
TEST_F(Consumesa, AReaderInTheLineDialogLeavesTheFocusInTheQuantity)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    w.setAbreDialogo([&](QDialog &d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *cantidad = d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s);
        // The reader types the code and its Enter: the product, then the quantity.
        ::Test::teclas(&d, u"7501234567890"_s);
        ::Test::tecla(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "the reader's Enter pressed the default button";
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(cantidad));
        ::Test::teclas(&d, u"3"_s);
        // One Tab from the quantity reaches the discount; the arrows take no focus.
        ::Test::tecla(&d, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(d.findChild<Gui::MoneyEdit *>(u"descuentoEdit"_s)));
        ::Test::tecla(&d, Qt::Key_Return);
        return d.result();
    });
    w.Anadir();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"REFRESCO"_s);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), dec("3"));
}

// A time line is refused silently: no dialog, no message and no supervisor prompt. Deletion is
// exercised on the billiard side only.
TEST_F(Consumesa, TimeLinesAreNeverModifiedNorDeletedHere)
{
    for (DatosMesas::Lado lado : { DatosMesas::Lado::Billar, DatosMesas::Lado::Bar }) {
        SCOPED_TRACE(lado == DatosMesas::Lado::Bar ? "bar" : "billiard");
        const int folio = abreVenta(0);
        s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                              u"Values (:F, 1, 'TIEMPODEZORVEL', 1.05, 60, 65)"_s,
            { { u"F"_s, folio } });
        TFConsumesa &w = abrePantalla(folio, 0, lado);
        bool abierto = false;
        w.setAbreDialogo([&](QDialog &) {
            abierto = true;
            return int(QDialog::Rejected);
        });
        // A supervisor would agree if asked, so the empty m_pedidos shows that the line was turned
        // away before rights came into it.
        m_autoriza = true;
        w.Modificar();
        EXPECT_FALSE(abierto);
        if (lado == DatosMesas::Lado::Billar) {
            w.Borrar();
            EXPECT_EQ(lineas(folio).size(), 1);
        }
        EXPECT_TRUE(m_mensajes.texts().isEmpty());
        EXPECT_TRUE(m_pedidos.isEmpty());
        // Needed before the second round, which opens a new data module for the other side.
        m_ventana.reset();
    }
}

// The sale is marked as charged through a second connection after the screen has opened, so the
// screen's own copy still shows it as open. The write itself has to notice: no line, no stock row,
// and timers that stay stopped.
TEST_F(Consumesa, ASaleChargedAtAnotherStationRefusesTheNextWrite)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    otra->execute(u"Update Ventas Set FLG = 3 Where FOLIO = :F"_s, { { u"F"_s, folio } });

    w.codigoLeido(u"7501234567890"_s);
    EXPECT_EQ(m_mensajes.texts(), QStringList { MensajeFolioCerrado(folio) });
    EXPECT_TRUE(lineas(folio).isEmpty());
    EXPECT_TRUE(s_db->datos().select(u"Select * From Inventario"_s).isEmpty());
    EXPECT_FALSE(w.relojesActivos()) << "timers started again for a closed sale";

    // Cleared so that the same message coming from Anadir is counted by itself.
    m_mensajes.clearEntries();
    w.Anadir();
    EXPECT_EQ(m_mensajes.texts(), QStringList { MensajeFolioCerrado(folio) });
    otra->close();
}

// Started at 13:25 with the clock at 14:30, the table has run 65 minutes, shown as 1:05 and
// costing 65 at 60 an hour. With 25 of products the total is 90. Closing must store that time as a
// line and only then hand the folio to the charge.
TEST_F(Consumesa, LiveTimeThenTheCloseWritesTheTimeLineAndGoesToTheCharge)
{
    const int folio = abreVenta(3, 65);
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'REFRESCO', 2, 12.50, 25)"_s,
        { { u"F"_s, folio } });
    std::optional<int> cobrado;
    // Both flags start as true and are read inside the callback, so they turn false only if the
    // charge was called with the window already hidden and its timers stopped.
    bool visibleEnCobro = true;
    bool relojesEnCobro = true;
    TFConsumesa &w = abrePantalla(
        folio, 3, DatosMesas::Lado::Billar,
        [&](int f) {
            cobrado = f;
            visibleEnCobro = m_ventana->isVisible();
            relojesEnCobro = m_ventana->relojesActivos();
        });
    EXPECT_EQ(w.windowTitle(), u"Consumo De La Mesa 3"_s);
    EXPECT_EQ(w.findChild<QLabel *>(u"tiempoLabel"_s)->text(), u"1:05"_s);
    EXPECT_EQ(w.findChild<QLabel *>(u"importeTiempoLabel"_s)->text(), m_datos->muestraImporte(Fb::Value(dec("65"))));
    EXPECT_EQ(w.findChild<QLabel *>(u"totalLabel"_s)->text(), m_datos->muestraImporte(Fb::Value(dec("90"))));
    EXPECT_EQ(w.findChild<QPushButton *>(u"cerrarButton"_s)->text(), u"Cerrar Tiempo"_s);

    // Without the right the supervisor is asked; refused: nothing happens.
    m_autoriza = false;
    w.Cerrar();
    EXPECT_EQ(m_pedidos, QStringList { u"Especiales+Habilitar menu abrir/cerrar mesas"_s });
    EXPECT_TRUE(m_mensajes.shown(u"Usted no esta autorizado a cerrar mesas"_s));
    EXPECT_EQ(w.fin(), FinConsumo::Abierta);
    EXPECT_TRUE(w.relojesActivos());

    // With the rights granted, the second attempt goes straight to the confirmation, and the
    // message list must contain that question alone.
    derechos(true);
    m_mensajes.clearEntries();
    m_mensajes.answer(Gui::Button::Ok);
    w.Cerrar();
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Desea cerrar el tiempo de la mesa 3"_s });
    EXPECT_EQ(w.fin(), FinConsumo::Cerrada);
    EXPECT_EQ(cobrado, folio);
    EXPECT_FALSE(visibleEnCobro);
    EXPECT_FALSE(relojesEnCobro);
    EXPECT_FALSE(w.relojesActivos());
    const Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.value(1, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
    // The quantity of a time line is hours and minutes, not a decimal fraction: 1 hour 5 minutes
    // is stored as 1.05.
    EXPECT_EQ(r.value(1, u"CANTIDAD"_s).toDecimal(), dec("1.05"));
    EXPECT_EQ(r.value(1, u"TOTAL"_s).toDecimal(), dec("65"));
    // Closing moves FLG from 0 to 1. The value 3, which other tests write for a sale charged
    // elsewhere, must not appear yet.
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select FLG From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt(), 1);
}

TEST_F(Consumesa, ClosingABarTableAsksTheBarsOwnRight)
{
    const int folio = abreVenta(3);
    // Turns the sale into a table of the bar: no order name, MESA_ZORVEL 'N' and no start of time.
    // The close then has no time to charge.
    s_db->datos().execute(u"Update Ventas Set ORDEN = Null, MESA_ZORVEL = 'N', FECHA_HORA = Null Where FOLIO = :F"_s,
        { { u"F"_s, folio } });
    std::optional<int> cobrado;
    // Without the billiard screen's table right; a supervisor would give it, were it asked.
    m_autoriza = true;
    TFConsumesa &w = abrePantalla(
        folio, 3, DatosMesas::Lado::Bar, [&](int f) { cobrado = f; });
    EXPECT_EQ(w.findChild<QPushButton *>(u"cerrarButton"_s)->text(), u"Cerrar mesa"_s);
    m_mensajes.answer(Gui::Button::Ok);
    w.Cerrar();
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Desea cerrar la mesa 3"_s });
    EXPECT_TRUE(m_pedidos.isEmpty()) << "asked for: " << m_pedidos.join(u", "_s).toStdString();
    EXPECT_EQ(w.fin(), FinConsumo::Cerrada);
    EXPECT_EQ(cobrado, folio);
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select FLG From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt(), 1);
    EXPECT_TRUE(lineas(folio).isEmpty()) << "no time line on a bar table";
}

// The question is still asked, because the screen has not yet noticed the change. The close then
// finds the sale no longer open, reports YaCerrada, skips the charge and leaves FLG at 3 instead
// of lowering it to 1.
TEST_F(Consumesa, ClosingASaleAlreadyClosedElsewhereWritesNothing)
{
    const int folio = abreVenta(0);
    bool cobro = false;
    TFConsumesa &w = abrePantalla(folio, 0, DatosMesas::Lado::Bar, [&](int) { cobro = true; });
    EXPECT_EQ(w.findChild<QPushButton *>(u"cerrarButton"_s)->text(), u"&Cerrar Consumo"_s);
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where FOLIO = :F"_s, { { u"F"_s, folio } });
    m_mensajes.answer(Gui::Button::Ok);
    w.Cerrar();
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Desea cerrar el consumo Orden 1"_s });
    EXPECT_EQ(w.fin(), FinConsumo::YaCerrada);
    EXPECT_FALSE(cobro);
    EXPECT_TRUE(m_pedidos.isEmpty()) << "an order's close asks no table right";
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select FLG From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt(), 3);
}

// Two ticks around a change made elsewhere. The first finds the sale open and changes nothing; the
// second finds FLG 1, tells the user, ends the screen as YaCerrada and stops the timers.
TEST_F(Consumesa, TheMinuteTickNoticesASaleClosedElsewhere)
{
    const int folio = abreVenta(3, 10);
    TFConsumesa &w = abrePantalla(folio, 3);
    w.tickCorte();
    EXPECT_EQ(w.fin(), FinConsumo::Abierta);
    EXPECT_TRUE(w.relojesActivos());
    s_db->datos().execute(u"Update Ventas Set FLG = 1 Where FOLIO = :F"_s, { { u"F"_s, folio } });
    w.tickCorte();
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"La mesa ha sido cerrada, verifique por favor"_s });
    EXPECT_EQ(w.fin(), FinConsumo::YaCerrada);
    EXPECT_FALSE(w.relojesActivos());
}

TEST_F(Consumesa, GroupedViewAndBarTicket)
{
    const int folio = abreVenta(3, 10);
    for (const QString &sql : {
             u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, DTOS) "
             u"Values (:F, 1, 'REFRESCO', 1, 12.50, 12.50, 0, 0)"_s,
             u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, DTOS) "
             u"Values (:F, 2, 'MICHE', 1, 50, 50, 0, 0)"_s,
             u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, DTOS) "
             u"Values (:F, 3, 'refresco', 2, 12.50, 25, 0, 0)"_s,
             u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, PORC_DTOS, DTOS) "
             u"Values (:F, 4, 'REFRESCO', 1, 12.50, 11.25, 10, 1.25)"_s,
         })
        s_db->datos().execute(sql, { { u"F"_s, folio } });
    TFConsumesa &w = abrePantalla(folio, 3);
    QStringList filas;
    w.setAbreDialogo([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Consumo De La Mesa 3 [Agrupar Productos]"_s);
        auto *vista = d.findChild<QTableView *>(u"agrupadoGrid"_s);
        for (int i = 0; i < vista->model()->rowCount(); ++i)
            filas << vista->model()->index(i, 0).data().toString() + u" "_s
                    + vista->model()->index(i, 1).data().toString();
        return int(QDialog::Accepted);
    });
    w.AgruparProductos();
    EXPECT_EQ(filas, (QStringList { u"Refresco de cola 3.00"_s, u"Michelada 1.00"_s, u"Refresco de cola 1.00"_s }));

    // Bar ticket of the current line only (the Michelada); Cancel in the print dialog prints nothing.
    m_datos->QryPart_Ventas.setRecNo(1);
    bool relojesEnDialogo = true;
    // A null printer is how cancelling is reported. The timers must be stopped while the choice is
    // pending, which the flag set to true beforehand makes visible.
    w.setEligeImpresora([&](QWidget *) -> std::unique_ptr<QPrinter> {
        relojesEnDialogo = w.relojesActivos();
        return nullptr;
    });
    w.ImprimeTicketBarra();
    EXPECT_FALSE(relojesEnDialogo);
    EXPECT_FALSE(QFile::exists(m_impresoras.fileFor(u"Barra"_s)));
    w.setEligeImpresora([&](QWidget *) { return m_impresoras.open(u"Barra"_s); });
    w.ImprimeTicketBarra();
    ASSERT_TRUE(QFile::exists(m_impresoras.fileFor(u"Barra"_s)));
    const QString texto = ::Test::pdfText(m_impresoras.fileFor(u"Barra"_s));
    EXPECT_TRUE(texto.contains(u"ORDEN DE BARRA"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Michelada"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::number(folio))) << texto.toStdString();
    // The soft drink is on the sale but not on the current row, so its absence shows that the
    // ticket carries just the selected line.
    EXPECT_FALSE(texto.contains(u"Refresco"_s)) << texto.toStdString();
    EXPECT_TRUE(w.isEnabled());
}

// Checks the price, discount and total that the line dialog stores at different times and display
// settings. The two promotions run from 14:00 to 16:00, so the fixed 14:30 falls inside them.
TEST_F(Consumesa, LineDialogPricesWithPromotionsAndAsDisplayed)
{
    s_db->cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                         u"Values ('MICHE', 1400, 1600, 0, 10, '12345')"_s);
    s_db->cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                         u"Values ('REFRESCO', 1400, 1600, 10, 0, '12345')"_s);
    struct Caso
    {
        const char *nombre;
        QString producto;
        const char *cantidad;
        const char *descuento; ///< typed; nullptr: left as the dialog set it
        QString decimales;
        bool derecho; ///< a supervisor prompt is expected
        const char *precio, *total, *dtos, *porc;
    };
    // MICHE: 2 x 50 = 100, less 10 % is 90. REFRESCO: 2 x 10 = 20, less 5 % is 19. In whole units
    // the price is rounded before multiplying, so 12.50 becomes 13 and two cost 26, not 25.
    const Caso casos[] = {
        { "discount promotion: locked, no prompt", u"MICHE"_s, "2", nullptr, u"S"_s, false, "50", "90", "10", "10" },
        { "price promotion, a manual 5 % asks", u"REFRESCO"_s, "2", "5", u"S"_s, true, "10", "19", "1", "5" },
        { "whole units: 12.50 is 13", u"REFRESCO"_s, "2", nullptr, u"N"_s, false, "13", "26", "0", "0" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_valores.gDecimales = c.decimales;
        m_reloj.ahora = c.decimales == u"S"_s ? AHORA : AHORA.addSecs(3600 * 3); // 17:30: no promotion
        m_pedidos.clear();
        m_autoriza = true;
        const int folio = abreVenta(0);
        TFConsumesa &w = abrePantalla(folio, 0);
        bool bloqueado = false;
        w.setAbreDialogo([&](QDialog &d) {
            auto *producto = d.findChild<QComboBox *>(u"productoCombo"_s);
            producto->setCurrentIndex(producto->findData(c.producto));
            d.findChild<Gui::MoneyEdit *>(u"cantidadEdit"_s)->setValue(dec(c.cantidad));
            auto *descuento = d.findChild<Gui::MoneyEdit *>(u"descuentoEdit"_s);
            // Read before accepting, while the dialog still shows the state that choosing the
            // product left it in.
            bloqueado = !descuento->isEnabled();
            if (c.descuento)
                descuento->setValue(dec(c.descuento));
            d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
            return d.result();
        });
        w.Anadir();
        // The expected lock is derived from the case's name: only a name beginning with "discount"
        // expects the field to be disabled. Renaming a case can therefore break this check.
        EXPECT_EQ(bloqueado, std::string(c.nombre).starts_with("discount"));
        EXPECT_EQ(m_pedidos.size(), c.derecho ? 1 : 0);
        const Fb::RowSet r = lineas(folio);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.value(0, u"PRECIO"_s).toDecimal(), dec(c.precio));
        EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), dec(c.total));
        EXPECT_EQ(r.value(0, u"DTOS"_s).toDecimal(), dec(c.dtos));
        EXPECT_EQ(r.value(0, u"PORC_DTOS"_s).toDecimal(), dec(c.porc));
        m_ventana.reset();
    }
    // The catalogue is shared by the suite, so the two added promotions go and the sweet's, set up
    // for all tests, stays.
    s_db->cata().execute(u"Delete From Promociones Where CLAVE <> 'DULCE'"_s);
}

// Works on the dialogs for new and renamed orders directly, without the consumption screen. One
// order goes through the whole story, so each step depends on the name the previous one left in
// the database.
TEST_F(Consumesa, NamedOrdersAreCreatedAndRenamedOnlyWhileOpen)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const QStringList listadas { u"Orden 1"_s, u"Orden 2"_s, u"Orden 3"_s };
    {
        TFAlconsumesa d(nullptr, datos, listadas, 7);
        auto *campo = d.findChild<QLineEdit *>(u"ordenEdit"_s);
        // With orders 1 to 3 listed, the next free number is offered.
        EXPECT_EQ(campo->text(), u"Orden 4"_s);
        // Differs from the listed "Orden 3" in case only and must still count as a duplicate.
        campo->setText(u"orden 3"_s);
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
        EXPECT_EQ(m_mensajes.texts(), QStringList { u"Ya existe una orden de consumo orden 3"_s });
        campo->setText(u"   "_s);
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
        EXPECT_TRUE(m_mensajes.shown(u"Introduzca la orden del consumo"_s));
        // Neither the duplicate nor the blank name may have created a sale; the folio appears only
        // after a successful accept.
        EXPECT_FALSE(d.folio());
        campo->setText(u"Terraza"_s);
        d.findChild<QPushButton *>(u"aceptaButton"_s)->click();
        ASSERT_TRUE(d.folio());
        const Fb::RowSet v = s_db->datos().select(
            u"Select ORDEN, FLG, MESERO, MESA, FEC_HORA From Ventas Where FOLIO = :F"_s, { { u"F"_s, *d.folio() } });
        ASSERT_EQ(v.size(), 1);
        EXPECT_EQ(v.value(0, u"ORDEN"_s).toString(), u"Terraza"_s);
        EXPECT_EQ(v.value(0, u"FLG"_s).toInt(), 0);
        EXPECT_EQ(v.value(0, u"MESERO"_s).toInt(), 7);
        EXPECT_TRUE(v.value(0, u"MESA"_s).isNull());
        EXPECT_EQ(v.value(0, u"FEC_HORA"_s).toDateTime(), AHORA);

        const int folio = *d.folio();
        TFMoconsumesa m(nullptr, datos, folio, u"Terraza"_s, listadas);
        auto *acepta = m.findChild<QPushButton *>(u"aceptaButton"_s);
        // Accepting stays disabled until the name differs from the one the dialog opened with. The
        // keys typed next are appended to it, giving "Terraza 2".
        EXPECT_FALSE(acepta->isEnabled());
        QTest::keyClicks(m.findChild<QLineEdit *>(u"ordenEdit"_s), u" 2"_s);
        EXPECT_TRUE(acepta->isEnabled());
        acepta->click();
        EXPECT_TRUE(m.renombrada());
        EXPECT_EQ(
            s_db->datos().selectValue(u"Select ORDEN From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toString(),
            u"Terraza 2"_s);

        // Renamed at another station since the list showed it: nothing written.
        TFMoconsumesa otra(nullptr, datos, folio, u"Terraza"_s, listadas);
        QTest::keyClicks(otra.findChild<QLineEdit *>(u"ordenEdit"_s), u" vieja"_s);
        // This dialog still believes the name is "Terraza", while the database already has
        // "Terraza 2". The rename must be refused so that the other station's name is not
        // overwritten.
        otra.findChild<QPushButton *>(u"aceptaButton"_s)->click();
        EXPECT_FALSE(otra.renombrada());
        EXPECT_EQ(
            s_db->datos().selectValue(u"Select ORDEN From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toString(),
            u"Terraza 2"_s);

        s_db->datos().execute(u"Update Ventas Set FLG = 1 Where FOLIO = :F"_s, { { u"F"_s, folio } });
        // Here the old name is correct, so the closed sale is the only reason left for refusing.
        TFMoconsumesa tarde(nullptr, datos, folio, u"Terraza 2"_s, listadas);
        QTest::keyClicks(tarde.findChild<QLineEdit *>(u"ordenEdit"_s), u"x"_s);
        tarde.findChild<QPushButton *>(u"aceptaButton"_s)->click();
        EXPECT_FALSE(tarde.renombrada());
        EXPECT_EQ(
            s_db->datos().selectValue(u"Select ORDEN From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toString(),
            u"Terraza 2"_s);
    }
}

// The sale runs from 13:00 to 14:30 and crosses into a dearer band at 14:00. One tick must write a
// line for the first stretch, keep the sale open and move its start forward, so that the live time
// counts the rest.
TEST_F(Consumesa, TheMinuteTickSplitsAtABandChangeAndTheLineShowsInTheGrid)
{
    s_db->cata().execute(u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                         u"Values ('1', 0, 1400, 2359, 120)"_s);
    s_db->cata().execute(u"Update Parametros Set CORTE_TIEMPO = 'S'"_s);
    const int folio = abreVenta(3, 90); // since 13:00; the 14:00 band is dearer
    TFConsumesa &w = abrePantalla(folio, 3);
    EXPECT_EQ(m_datos->QryPart_Ventas.recordCount(), 0);
    w.tickCorte();
    // Undone straight after the tick and before any assertion, because a fatal one would end the
    // test and leave the shared catalogue changed.
    s_db->cata().execute(u"Update Parametros Set CORTE_TIEMPO = 'N'"_s);
    s_db->cata().execute(u"Delete From Precio_Hora Where HORA_INI = 1400"_s);
    const Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    // The stretch of the first band, as the split rule charges it (its own tests hold the minutes).
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
    // The stored quantity is hours and minutes, so it is converted before comparing: 0.59 is 59
    // minutes and 1.00 is 60. At one per minute the total must equal that same count.
    const std::int64_t minutos = MinutosDeHMM(r.value(0, u"CANTIDAD"_s).toDecimal());
    EXPECT_GE(minutos, 59);
    EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), Fb::Decimal::fromInt(minutos).rescaled(2));
    EXPECT_EQ(m_datos->QryPart_Ventas.recordCount(), 1) << "the new line shows in the grid";
    EXPECT_EQ(w.fin(), FinConsumo::Abierta);
    EXPECT_TRUE(w.relojesActivos());
    // The live time now counts from the band boundary.
    w.tickTiempo();
    const QDateTime desde = s_db->datos()
                                .selectValue(u"Select FEC_HORA From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } })
                                .toDateTime();
    EXPECT_GT(desde, AHORA.addSecs(-90 * 60));
    // The expected text is worked out from the start now stored. If that were 14:00, for example,
    // 30 minutes would have passed by 14:30, giving 0 hours and 30 minutes.
    const std::int64_t corridos = desde.secsTo(AHORA) / 60;
    EXPECT_EQ(w.findChild<QLabel *>(u"tiempoLabel"_s)->text(), TextoTiempo(corridos / 60, int(corridos % 60)));
}

TEST_F(Consumesa, AnotherStationHoldingTheSaleIsWaitedOutThenReportedInSpanish)
{
    const int folio = abreVenta(0);
    TFConsumesa &w = abrePantalla(folio, 0);
    std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    {
        // The other station writes a line of this sale and keeps its transaction open throughout.
        Fb::Transaction retiene(*otra);
        // The transaction stays uncommitted while the code is scanned, so the screen meets a
        // locked sale. It must give up with the lock message instead of waiting for ever or adding
        // a line.
        retiene.execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, TOTAL) Values (:F, 1, 'MICHE', 50)"_s,
            { { u"F"_s, folio } });
        w.codigoLeido(u"7501234567890"_s);
        EXPECT_EQ(
            m_mensajes.texts(), QStringList { MensajeFalla(u"No se pudo añadir el producto"_s, CausaFalla::Bloqueo) });
        retiene.commit();
    }
    EXPECT_EQ(lineas(folio).size(), 1) << "only the other station's line";
    // The failed scan must leave no partial work behind, and that includes the stock row of the
    // product.
    EXPECT_TRUE(s_db->datos().select(u"Select * From Inventario Where CLAVE = 'REFRESCO'"_s).isEmpty());
    m_mensajes.clearEntries();
    // Once the other station has committed, the same scan succeeds. The grid then shows two lines,
    // although it had never read the other station's.
    w.codigoLeido(u"7501234567890"_s);
    EXPECT_TRUE(m_mensajes.texts().isEmpty());
    EXPECT_EQ(lineas(folio).size(), 2);
    EXPECT_EQ(m_datos->QryPart_Ventas.recordCount(), 2);
    otra->close();
}

// A click or a released key in the grid reads the current line again by its key and refreshes the
// order's totals, without fetching the list. Lines added elsewhere therefore count in the total
// before they show as rows.
TEST_F(Consumesa, TouchingALineReadsThatLineAgainByItsKeyAndTheOrdersTotals)
{
    const int folio = abreVenta(0);
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'MICHE', 1, 50, 50)"_s,
        { { u"F"_s, folio } });
    TFConsumesa &w = abrePantalla(folio, 0);
    muestra();
    auto *grid = w.findChild<QTableView *>(u"lineasGrid"_s);
    const auto cantidadMostrada = [&] { return m_datos->QryPart_Ventas.value(u"CANTIDAD"_s).toDecimal(); };

    // Another station changes this line and adds one: a click shows the line as it is now,
    // without reading the whole list again.
    s_db->datos().execute(
        u"Update Part_Ventas Set CANTIDAD = 2, TOTAL = 100 Where FOLIO = :F And CONSE = 1"_s, { { u"F"_s, folio } });
    ASSERT_TRUE(AgregaLineaProducto(s_db->cata(), s_db->datos(), folio,
        { u"REFRESCO"_s, dec("2"), PrecioMostrado(dec("12.50"), dec("2"), dec("0"), 2) }, AHORA.date()));
    // Item views receive the mouse on their viewport, and visualRect() is given in that viewport's
    // coordinates, so the click lands in the middle of the first row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    EXPECT_EQ(cantidadMostrada(), dec("2"));
    EXPECT_EQ(m_datos->QryPart_Ventas.recordCount(), 1) << "one line read by its key, not the list";
    EXPECT_EQ(m_datos->QryPart_Ventas.value(u"CONSE"_s).toInt(), 1) << "the clicked line stays current";
    // The changed line is now 100 and the unseen one is 25, so the total is 125 although the grid
    // holds a single row.
    EXPECT_EQ(w.findChild<QLabel *>(u"totalLabel"_s)->text(), m_datos->muestraImporte(Fb::Value(dec("125"))))
        << "an order's totals follow";

    // A key let go in the grid does the same.
    s_db->datos().execute(
        u"Update Part_Ventas Set CANTIDAD = 3, TOTAL = 150 Where FOLIO = :F And CONSE = 1"_s, { { u"F"_s, folio } });
    grid->setFocus();
    QTest::keyRelease(grid, Qt::Key_Down);
    EXPECT_EQ(cantidadMostrada(), dec("3"));
    EXPECT_EQ(w.findChild<QLabel *>(u"totalLabel"_s)->text(), m_datos->muestraImporte(Fb::Value(dec("175"))));
}

// No printer handler is set here, so the screen's own selection dialog opens and has to be
// answered from within its modal loop.
TEST_F(Consumesa, BarTicketGoesToThePrinterChosenAmongTheStationsPrinters)
{
    const int folio = abreVenta(0);
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'MICHE', 2, 50, 100)"_s,
        { { u"F"_s, folio } });
    TFConsumesa &w = abrePantalla(folio, 0, DatosMesas::Lado::Bar);
    QStringList ofrecidas;
    // Queued before the blocking call. The timer fires once the dialog runs its event loop, and by
    // then it is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialogo = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialogo);
        ofrecidas = dialogo->comboBoxItems();
        EXPECT_EQ(m_teclado.current(), nullptr) << "the reader sees the print dialog's keys";
        dialogo->setTextValue(u"Caja"_s);
        dialogo->accept();
    });
    w.ImprimeTicketBarra();
    EXPECT_EQ(ofrecidas, m_impresoras.names());
    // The file of the chosen printer exists and the other one's does not, so the choice made in
    // the dialog decides where the ticket goes.
    ASSERT_TRUE(QFile::exists(m_impresoras.fileFor(u"Caja"_s)));
    EXPECT_FALSE(QFile::exists(m_impresoras.fileFor(u"Barra"_s)));
    const QString texto = ::Test::pdfText(m_impresoras.fileFor(u"Caja"_s));
    EXPECT_TRUE(texto.contains(u"Orden 1"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Michelada"_s)) << texto.toStdString();
}
