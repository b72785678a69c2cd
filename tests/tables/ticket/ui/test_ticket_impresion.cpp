/*
 * Prints tickets to PDF files in a temporary folder and judges the result by what a station leaves
 * behind: the PDF, the log, the messages shown and the state of the window. Estacion builds that
 * station and is enough for the printer rules and the expense voucher. TicketDeVenta adds
 * databases holding one sale, from which ConstruyeTicketCliente or ImprimePrecuenta fills a header
 * table and a lines table before printing. A test that wants paper has to call impWin() first,
 * since a station starts without a chosen printer.
 */
#include "tables/ticket/ui/imprimeticket.h"

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/print/ui/printers.h"
#include "platform/settings/store.h"
#include "platform/sys/logfile.h"
#include "tables/mesas/datosmesas.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

// A file that can't be opened reads as empty text, so a log not yet written looks the same as an
// empty one.
QString contenido(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The layouts reinicia() puts back before each case. A layout printed by a test has to be in this
// list, or the program folder won't hold it.
const QStringList FORMATOS { u"Ticket.rep"_s, u"Ticket_salida.rep"_s, u"Ticket_inicial.rep"_s, u"Ticket_barra.rep"_s,
    u"Ticket_retiro.rep"_s, u"Ticket_gastos.rep"_s, u"Ticket_dinero.rep"_s, u"Ticket_corte.rep"_s };

/// A station: program folder with the shipped layouts, two PDF printers, its settings, its log,
/// the scripted assistant. No database: the printer rules need none.
class Estacion : public testing::Test
{
protected:
    // The services only get addresses of objects the fixture owns, so these are created first.
    // reinicia() comes last because it needs the program path, the printers and the message script
    // in place.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"programa"_s);
        // The trailing slash matters: layout paths are made by appending the file name straight to
        // this string.
        m_valores.gRutaPrograma = m_dir.filePath(u"programa/"_s);
        m_valores.gDecimales = u"S"_s;
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        // The names are given out of alphabetical order on purpose. Position 0 has to mean "Caja",
        // so a lookup in the unsorted list would print on "Laser" and be noticed.
        m_impresoras = std::make_unique<Print::PdfPrinters>(m_dir.path(), QStringList { u"Laser"_s, u"Caja"_s });
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.printers = m_impresoras.get();
        m_services.settings = m_settings.get();
        reinicia();
    }

    /// The station as installed: the shipped layouts, no "Imp_Win", an empty log, nothing printed.
    void reinicia()
    {
        for (const QString &f : FORMATOS) {
            const QString destino = m_valores.gRutaPrograma + f;
            // QFile::copy refuses to overwrite, so the old layout goes first. Without this a
            // layout damaged by one case would stay damaged for the next.
            QFile::remove(destino);
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/") + f, destino));
        }
        // Drops an Imp_Win written by an earlier case, which would otherwise give a printer to a
        // case that expects none.
        QFile::remove(m_dir.filePath(u"settings.ini"_s));
        // The old log object is destroyed before its file is deleted, and the new one is made
        // after that, so the text log() returns belongs to the current case alone.
        m_log.reset();
        QFile::remove(m_dir.filePath(u"log/zorvel.log"_s));
        m_log = std::make_unique<Sys::LogFile>(m_dir.filePath(u"log"_s));
        // The tests take the existence of a printer's PDF as proof of printing, so one left from
        // an earlier case would pass for a new ticket.
        for (const QString &p : m_impresoras->names())
            QFile::remove(m_impresoras->fileFor(p));
        m_mensajes.clearEntries();
    }

    // Positions count from 0 in the sorted list of printers. The value goes through the settings
    // store, the same one m_services hands to the printing code.
    void impWin(int posicion) { ASSERT_TRUE(m_settings->writeInteger(u"Zorvel"_s, u"Imp_Win"_s, posicion)); }

    QString log() const { return contenido(m_log->fileName()); }

    /// A one-row header as the expense voucher fills it.
    std::unique_ptr<Fb::MemTable> gasto()
    {
        // The caller owns the table and has to keep it until ImprimeTicket returns, which takes it
        // by reference. The row is posted here, so it is ready to print.
        auto g = std::make_unique<Fb::MemTable>(CamposGeneral());
        g->open();
        g->append();
        g->setValue(u"TIPO"_s, u"Gasto"_s);
        g->setValue(u"FEC_HORA"_s, QDateTime(QDate(2026, 3, 14), QTime(22, 5), Qt::UTC));
        g->setValue(u"TOTAL"_s, dec("150"));
        g->setValue(u"CAJERO"_s, u"ROSA MARTINEZ"_s);
        g->setValue(u"ENTREGA"_s, u"Hielos del Norte"_s);
        g->setValue(u"OBS"_s, u"Dos bolsas de hielo"_s);
        g->post();
        return g;
    }

    // Members are destroyed in reverse order, so the folder goes last, after the log, printers and
    // settings that use it, and m_services goes before the objects it points to.
    QTemporaryDir m_dir;
    ProgramValues m_valores;
    std::unique_ptr<Settings::Store> m_settings;
    std::unique_ptr<Print::PdfPrinters> m_impresoras;
    std::unique_ptr<Sys::LogFile> m_log;
    ::Test::ScriptedMessages m_mensajes;
    Services m_services;
};

// Each case sets up one printer position and one state of the layout file, then checks all the
// traces together: return value, window, message, PDFs and log. A failure has to come back as
// false and not as an exception, since nothing here catches one.
TEST_F(Estacion, PrinterChoiceAndFailuresNeverStopTheCaller)
{
    struct Caso
    {
        const char *nombre;
        int impWin; ///< -2: never written (reads -1)
        FormatoTicket formato;
        bool quitaFormato;
        bool danaFormato;
        bool mensaje;
        bool impreso;
        const char16_t *enLog; ///< null: nothing logged about the ticket
    };
    // Two printers make 0 and 1 the valid positions, so 2 is the first one beyond the list. With
    // no usable printer, TICKET_CLIENTE and TICKET_DINERO show the message while TICKET_GASTOS and
    // TICKET_RETIRO stay quiet. Being unset or -1 is a normal state and leaves no log entry; a
    // position beyond the list is logged even when a message is shown.
    const Caso casos[] = {
        { "no printer set, Message layout", -2, TICKET_DINERO, false, false, true, false, nullptr },
        { "-1, Message layout", -1, TICKET_CLIENTE, false, false, true, false, nullptr },
        { "-1, Silent layout", -1, TICKET_GASTOS, false, false, false, false, nullptr },
        { "a position beyond the list is no printer", 2, TICKET_CLIENTE, false, false, true, false,
            u"Imp_Win = 2 y la estación tiene 2 impresoras" },
        { "beyond the list, Silent", 7, TICKET_RETIRO, false, false, false, false, u"Imp_Win = 7" },
        { "missing layout: logged, nothing shown", 0, TICKET_GASTOS, true, false, false, false,
            u"no se imprimió Ticket_gastos.rep - No existe el formato de ticket" },
        { "damaged layout: logged with its line", 0, TICKET_GASTOS, false, true, false, false,
            u"no se imprimió Ticket_gastos.rep - Ticket_gastos.rep, línea 2: orden desconocida \"imprimir\"" },
        { "printed on the position's printer", 0, TICKET_GASTOS, false, false, false, true,
            u"ticket Ticket_gastos.rep impreso en" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Has to come before the steps below, which write the setting and remove or damage the
        // layout on top of the installed state.
        reinicia();
        // -2 leaves the key out of the settings altogether, which differs from storing -1 though
        // both must behave alike.
        if (c.impWin != -2)
            impWin(c.impWin);
        const QString archivo = m_valores.gRutaPrograma + QString::fromUtf16(c.formato.archivo);
        if (c.quitaFormato) {
            ASSERT_TRUE(QFile::remove(archivo));
        }
        if (c.danaFormato) {
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The unknown order stands on the second line of the file, which is where the expected
            // log entry gets its "línea 2".
            f.write("[Encabezado]\nimprimir: {TOTAL}\n");
        }
        QWidget ventana;
        const std::unique_ptr<Fb::MemTable> general = gasto();
        const bool impreso = ImprimeTicket(m_services, c.formato, *general, nullptr, &ventana);

        EXPECT_EQ(impreso, c.impreso);
        EXPECT_TRUE(ventana.isEnabled()) << "the window is given back";
        // An assertion and not an expectation, because first() below needs at least one entry.
        ASSERT_EQ(m_mensajes.entries().size(), c.mensaje ? 1 : 0);
        if (c.mensaje) {
            EXPECT_EQ(m_mensajes.entries().first().text, QString::fromUtf16(MENSAJE_SIN_IMPRESORA));
        }
        // Sorted, position 0 is "Caja": the first in the list the system gave is not.
        EXPECT_EQ(QFile::exists(m_impresoras->fileFor(u"Caja"_s)), c.impreso);
        EXPECT_FALSE(QFile::exists(m_impresoras->fileFor(u"Laser"_s)));
        // A printed ticket is logged as info and one that wasn't as a warning, so the level is
        // checked along with the text.
        if (c.enLog) {
            EXPECT_TRUE(log().contains(
                u"zorvel.print"_s + (c.impreso ? u" info: "_s : u" warning: "_s) + QString::fromUtf16(c.enLog)))
                << log().toStdString();
        } else {
            // Looks for the category and not for an empty log, so entries of other categories
            // don't matter.
            EXPECT_FALSE(log().contains(u"zorvel.print"_s)) << log().toStdString();
        }
    }
}

// Printing has to restore the state the window had, not simply enable it. A window that was
// already disabled by its own code would otherwise come back to life after a ticket.
TEST_F(Estacion, AWindowDisabledBeforeStaysDisabled)
{
    impWin(0);
    QWidget ventana;
    ventana.setEnabled(false);
    const std::unique_ptr<Fb::MemTable> general = gasto();
    EXPECT_TRUE(ImprimeTicket(m_services, TICKET_GASTOS, *general, nullptr, &ventana));
    EXPECT_FALSE(ventana.isEnabled());
}

TEST_F(Estacion, APrinterThatFailsIsLogged)
{
    impWin(0);
    // The position and the layout are both good here; only the folder for the PDF doesn't exist.
    // The failure therefore comes when the print job starts, later than in the cases above.
    // m_services keeps just the address, so this object has to outlive the call.
    const Print::PdfPrinters sinCarpeta(m_dir.filePath(u"no/existe"_s), { u"Caja"_s });
    m_services.printers = const_cast<Print::PdfPrinters *>(&sinCarpeta);
    QWidget ventana;
    const std::unique_ptr<Fb::MemTable> general = gasto();
    EXPECT_FALSE(ImprimeTicket(m_services, TICKET_GASTOS, *general, nullptr, &ventana));
    EXPECT_TRUE(ventana.isEnabled());
    EXPECT_TRUE(log().contains(u"no pudo empezar el ticket Ticket_gastos.rep"_s)) << log().toStdString();
    // TICKET_GASTOS is a silent layout, so the log is the only trace of the failure.
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

// Reads the text back from the PDF. Gaps between label and value are matched with \s+ because they
// depend on the layout's columns, and the currency sign is optional because it depends on the
// locale.
TEST_F(Estacion, VoucherShowsItsFields)
{
    impWin(0);
    const std::unique_ptr<Fb::MemTable> general = gasto();
    ASSERT_TRUE(ImprimeTicket(m_services, TICKET_GASTOS, *general, nullptr));
    const QString texto = ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s));
    SCOPED_TRACE(texto.toStdString());
    EXPECT_TRUE(texto.contains(u"COMPROBANTE DE GASTO"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Fecha:\\s+14/03/2026 22:05"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Cajero:\\s+ROSA MARTINEZ"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"A quien/de quien:\\s+Hielos del Norte"_s)));
    EXPECT_TRUE(texto.contains(u"Observaciones: Dos bolsas de hielo"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"IMPORTE\\s+\\$?150\\.00"_s)));
}

/// The customer ticket from the database: a sale with lines of two products and a split time.
class TicketDeVenta : public Estacion
{
protected:
    // The databases are made once for the whole suite and shared by its tests. Whatever a test
    // changes in them is still there for the next one, unless SetUp puts it back.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // Runs first because it creates the objects and fills m_services, to which the databases
        // are then added.
        Estacion::SetUp();
        ASSERT_TRUE(s_db) << "no test databases";
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        // Clears the rows of the previous test, as the same folio is inserted again below.
        s_db->datos().execute(u"Delete From PART_VENTAS"_s);
        s_db->datos().execute(u"Delete From VENTAS"_s);
        // Products whose key starts with TIEMPO stay: the sale below charges TIEMPODEZORVEL, which
        // this fixture doesn't insert itself.
        s_db->cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"_s);
        s_db->cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                             u"('CERV01', 'CERVEZA CLARA MEDIA DE 355 MILILITROS', 20, 'N', 'S')"_s);
        s_db->cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                             u"('REF01', 'REFRESCO DE COLA', 25, 'N', 'S')"_s);
        // Sets grouping back to 'S' for each test, since WithoutGroupingOneRowPerLine leaves it at
        // 'N' in the shared database.
        s_db->cata().execute(u"Update PARAMETROS Set AGRUPA_TICKET = 'S', EMPRESA_SIS = 'BILLAR EL TACO DE ORO'"_s);
        const QDateTime abre(QDate(2026, 3, 14), QTime(17, 0), Qt::UTC);
        s_db->datos().execute(u"Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, PROPINA, "
                              u"PUNTOS) Values (:F, 1, 4, 'S', :A, :A, 100, 12.5)"_s,
            { { u"F"_s, FOLIO }, { u"A"_s, abre } });
        struct L
        {
            int conse;
            const char16_t *cve;
            const char *cantidad, *precio, *total, *dtos, *porc;
            int ini, fin; ///< minutes after 17:00; -1 none
        };
        const L lineas[] = {
            { 1, u"TIEMPODEZORVEL", "1.10", "60", "70", "0", "0", 0, 70 },
            { 2, u"CERV01", "1", "20", "20", "0", "0", -1, -1 },
            { 3, u"cerv01", "2", "20", "40", "0", "0", -1, -1 },
            { 4, u"TIEMPODEZORVEL", "0.50", "90", "75", "0", "0", 70, 120 },
            { 5, u"CERV01", "1", "20", "18", "2", "10", -1, -1 },
            { 6, u"REF01", "1", "25", "25", "0", "0", -1, -1 },
        };
        for (const L &l : lineas) {
            // A minute of -1 is stored as null, so products have neither start nor end; the others
            // become an offset in seconds from 17:00.
            s_db->datos().execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                                  u"PORC_DTOS, FEC_INI, FEC_FIN) Values (:F, :C, :P, :Q, :PR, :T, :D, :PD, :I, :FI)"_s,
                { { u"F"_s, FOLIO }, { u"C"_s, l.conse }, { u"P"_s, QString::fromUtf16(l.cve) },
                    { u"Q"_s, dec(l.cantidad) }, { u"PR"_s, dec(l.precio) }, { u"T"_s, dec(l.total) },
                    { u"D"_s, dec(l.dtos) }, { u"PD"_s, dec(l.porc) },
                    { u"I"_s, l.ini < 0 ? Fb::Value() : Fb::Value(abre.addSecs(l.ini * 60)) },
                    { u"FI"_s, l.fin < 0 ? Fb::Value() : Fb::Value(abre.addSecs(l.fin * 60)) } });
        }
        // New and still unopened for each test; ConstruyeTicketCliente gets them in this state.
        m_general = std::make_unique<Fb::MemTable>(CamposGeneral());
        m_datos = std::make_unique<Fb::MemTable>(CamposDatos());
    }

    static constexpr int FOLIO = 4711;
    static std::unique_ptr<::Test::TestDatabases> s_db;
    std::unique_ptr<Fb::MemTable> m_general;
    std::unique_ptr<Fb::MemTable> m_datos;
};

std::unique_ptr<::Test::TestDatabases> TicketDeVenta::s_db;

// All variants fill the same two tables one after another, so the single header row also shows
// that a new build replaces the old row and doesn't add to it.
TEST_F(TicketDeVenta, VariantsFillTheHeaderAsTheirWindowsNeed)
{
    struct Caso
    {
        const char *nombre;
        ::TicketCliente variante;
        const char *total;
        // Covers the points as well as the tip: a variant fills both or leaves both null.
        bool conPropina;
        bool conLetra;
    };
    // Amounts carry the station's currency symbol, none under C.UTF-8.
    // The sale: lines 248.00 (the database keeps TOTAL), tip 100.
    const Caso casos[] = {
        { "charge", ::TicketCliente::Cobro, "348", true, true },
        { "pre-bill of an open sale", ::TicketCliente::Precuenta, "248", false, false },
        { "pre-bill of a sale to charge", ::TicketCliente::PrecuentaPorCobrar, "348", true, false },
        { "the bar's pre-bill of a sale to charge", ::TicketCliente::PrecuentaPorCobrarBar, "348", true, true },
        { "reprint", ::TicketCliente::Reimpresion, "348", true, true },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ConstruyeTicketCliente(m_services, c.variante, FOLIO, *m_general, *m_datos);
        ASSERT_EQ(m_general->recordCount(), 1);
        EXPECT_EQ(m_general->value(u"FOLIO"_s).toInt(), FOLIO);
        EXPECT_EQ(m_general->value(u"MESA"_s).toInt(), 4);
        EXPECT_EQ(m_general->value(u"SUB_TOTAL"_s).toDecimal(), dec("248"));
        EXPECT_EQ(m_general->value(u"DTOS"_s).toDecimal(), dec("2"));
        // With the tip the total is 248 + 100 = 348, without it 248. SUB_TOTAL stays at 248 in
        // every variant.
        EXPECT_EQ(m_general->value(u"TOTAL"_s).toDecimal(), dec(c.total));
        EXPECT_EQ(m_general->value(u"PROPINA"_s).isNull(), !c.conPropina);
        EXPECT_EQ(m_general->value(u"PUNTOS"_s).isNull(), !c.conPropina);
        EXPECT_EQ(m_general->value(u"CANT_LETRA"_s).toString(),
            c.conLetra ? u"TRESCIENTOS CUARENTA Y OCHO 00/100"_s : QString());
    }
}

// Follows the sale from its stored lines to the printed text: first the rows in m_datos, then the
// PDF made from them.
TEST_F(TicketDeVenta, LinesGroupedByTheParameterAndPrinted)
{
    impWin(0);
    ConstruyeTicketCliente(m_services, ::TicketCliente::Cobro, FOLIO, *m_general, *m_datos);
    // Beer at 0 % is one row (1 + 2), the 10 % beer its own, the two time stretches apart.
    ASSERT_EQ(m_datos->recordCount(), 5);
    // Rows stand in the order in which their first line was sold, so the second stretch of time
    // comes after the beer that was ordered before it.
    const char *claves[] = { "TIEMPODEZORVEL", "CERV01", "TIEMPODEZORVEL", "CERV01", "REF01" };
    const char *cantidades[] = { "1.10", "3", "0.50", "1", "1" };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_datos->valueAt(i, u"CVE_PROD"_s).toString(), QString::fromLatin1(claves[i]));
        EXPECT_EQ(m_datos->valueAt(i, u"CANTIDAD"_s).toDecimal(), dec(cantidades[i]));
    }
    // Twenty characters of the product's description, the last of them the space after MEDIA.
    EXPECT_EQ(m_datos->valueAt(1, u"DES_PROD"_s).toString(), u"CERVEZA CLARA MEDIA "_s);
    EXPECT_EQ(m_datos->valueAt(1, u"TOTAL"_s).toDecimal(), dec("60"));
    EXPECT_TRUE(m_datos->valueAt(1, u"FEC_INI"_s).isNull());

    ASSERT_TRUE(ImprimeTicket(m_services, TICKET_CLIENTE, *m_general, m_datos.get()));
    const QString texto = ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s));
    SCOPED_TRACE(texto.toStdString());
    EXPECT_TRUE(texto.contains(u"BILLAR EL TACO DE ORO"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Folio:\\s+4711"_s)));
    // Time is stored as 1.10 but printed as 1:10, while a product's quantity keeps its decimals,
    // as in 3.00 below.
    EXPECT_TRUE(texto.contains(QRegularExpression(u"1:10\\s+TIEMPO MESA BILLAR\\s+\\$?70\\.00"_s)));
    EXPECT_TRUE(texto.contains(u"17:00 a 18:10"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"0:50\\s+TIEMPO MESA BILLAR\\s+\\$?75\\.00"_s)));
    EXPECT_TRUE(texto.contains(u"18:10 a 19:00"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"3\\.00\\s+CERVEZA CLARA MEDIA\\s+\\$?60\\.00"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Desc\\. 10\\.00 %\\s+-\\$?2\\.00"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Subtotal:\\s+\\$?248\\.00"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Propina:\\s+\\$?100\\.00"_s)));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"TOTAL\\s+\\$?348\\.00"_s)));
    EXPECT_TRUE(texto.contains(u"(TRESCIENTOS CUARENTA Y OCHO 00/100)"_s));
    // Finding a text says nothing about its place, so these two compare positions: lines before
    // the subtotal, the total before its words. The search is case-sensitive, so "TOTAL " doesn't
    // match "Subtotal".
    EXPECT_TRUE(texto.indexOf(u"REFRESCO"_s) < texto.indexOf(u"Subtotal"_s));
    EXPECT_TRUE(texto.indexOf(u"TOTAL "_s) < texto.indexOf(u"TRESCIENTOS"_s));
}

/// What a customer reads on the ticket: the amounts down the lines' column (from the column
/// titles to the first line of the totals, "Name: amount"), discounts with their minus sign, and
/// the subtotal.
struct ColumnaTicket
{
    Fb::Decimal suma;
    // Stays empty when the ticket has no "Subtotal:" line, or one without an amount.
    std::optional<Fb::Decimal> subtotal;
};

// One index runs through three loops: skip to the column titles, add amounts until the totals
// begin, then look for the subtotal from that same line on. If the titles aren't found, the index
// ends beyond the list and the result is a sum of 0 with no subtotal.
ColumnaTicket leeColumna(const QString &texto)
{
    // Anchored at the end of the line, so "3.00 CERVEZA CLARA MEDIA 60.00" gives 60.00 and not the
    // quantity.
    const QRegularExpression importe(u"(-?)\\$?([0-9,]+\\.[0-9]{2})\\s*$"_s);
    // The first visible character may not be a digit. Otherwise "1:10 TIEMPO MESA BILLAR" or
    // "17:00 a 18:10" would pass for a "Name:" line and end the column too early.
    const QRegularExpression renglonDeTotales(u"^\\s*[^\\d\\s][^:]*:"_s);
    const auto monto = [&](const QString &linea) -> std::optional<Fb::Decimal> {
        const QRegularExpressionMatch m = importe.match(linea);
        if (!m.hasMatch())
            return std::nullopt;
        // Thousands commas are removed before parsing. The sign is captured apart because it
        // stands before the currency symbol, as in -$2.00.
        const Fb::Decimal d = *Fb::Decimal::parse(m.captured(2).remove(u','));
        return m.captured(1).isEmpty() ? d : -d;
    };
    ColumnaTicket c { Fb::money(0), std::nullopt };
    const QStringList lineas = texto.split(u'\n');
    qsizetype i = 0;
    while (i < lineas.size() && !lineas[i].contains(u"Importe"_s))
        ++i;
    // The first step skips the line with the titles. Lines without an amount, such as the hours of
    // a time stretch, count as 0.
    for (++i; i < lineas.size() && !renglonDeTotales.match(lineas[i]).hasMatch(); ++i)
        c.suma += monto(lineas[i]).value_or(Fb::money(0));
    for (; i < lineas.size(); ++i) {
        if (lineas[i].contains(u"Subtotal:"_s))
            c.subtotal = monto(lineas[i]);
    }
    return c;
}

// The column must add up for a customer with a pencil: 70 + 60 + 75 + 20 - 2 + 25 = 248. Printing
// 18 for the discounted beer with the -2.00 under it would take the discount off twice.
TEST_F(TicketDeVenta, TheAmountColumnAddsUpToTheSubtotal)
{
    impWin(0);
    DatosMesas mesas(m_services, DatosMesas::Lado::Billar);
    struct Caso
    {
        const char *nombre;
        std::function<bool()> imprime;
    };
    const Caso casos[] = {
        { "charge",
            [&] {
                ConstruyeTicketCliente(m_services, ::TicketCliente::Cobro, FOLIO, *m_general, *m_datos);
                return ImprimeTicket(m_services, TICKET_CLIENTE, *m_general, m_datos.get());
            } },
        { "pre-bill", [&] { return ImprimePrecuenta(m_services, mesas, FOLIO); } },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both cases print to the same file, so the first PDF is removed lest the second case read
        // it.
        QFile::remove(m_impresoras->fileFor(u"Caja"_s));
        ASSERT_TRUE(c.imprime());
        const QString pdf = m_impresoras->fileFor(u"Caja"_s);
        // Setting this variable to a folder keeps a copy of each PDF for looking at; the checks
        // don't depend on it.
        const QString carpeta = qEnvironmentVariable("ZORVEL_KEEP_TICKETS");
        if (!carpeta.isEmpty()) {
            const QString copia = QDir(carpeta).filePath(u"columna-%1.pdf"_s.arg(QString::fromLatin1(c.nombre)));
            QFile::remove(copia);
            QFile::copy(pdf, copia);
        }
        const QString texto = ::Test::pdfText(pdf);
        SCOPED_TRACE(texto.toStdString());
        // The 10 % beer: 20.00 before its discount, 2.00 off under it.
        EXPECT_TRUE(texto.contains(QRegularExpression(u"1\\.00\\s+CERVEZA CLARA MEDIA\\s+\\$?20\\.00"_s)));
        EXPECT_TRUE(texto.contains(QRegularExpression(u"Desc\\. 10\\.00 %\\s+-\\$?2\\.00"_s)));
        const ColumnaTicket columna = leeColumna(texto);
        // Compared as an optional, so a ticket without a subtotal fails the check and isn't
        // dereferenced.
        EXPECT_EQ(columna.subtotal, std::optional(dec("248")));
        EXPECT_EQ(columna.suma, dec("248"));
    }
}

TEST_F(TicketDeVenta, WithoutGroupingOneRowPerLine)
{
    s_db->cata().execute(u"Update PARAMETROS Set AGRUPA_TICKET = 'N'"_s);
    ConstruyeTicketCliente(m_services, ::TicketCliente::Reimpresion, FOLIO, *m_general, *m_datos);
    EXPECT_EQ(m_datos->recordCount(), 6);
    // The third line keeps the lower-case key it was stored with, as nothing merges it into the
    // line before.
    EXPECT_EQ(m_datos->valueAt(2, u"CVE_PROD"_s).toString(), u"cerv01"_s);
}

TEST_F(TicketDeVenta, PreBillOfTheTableScreens)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    QWidget ventana;
    // No printer: the message, nothing built.
    EXPECT_FALSE(ImprimePrecuenta(m_services, datos, FOLIO, &ventana));
    ASSERT_EQ(m_mensajes.entries().size(), 1);
    EXPECT_EQ(m_mensajes.entries().first().text, QString::fromUtf16(MENSAJE_SIN_IMPRESORA));
    // isActive() is asked first, since the table may not have been opened yet when printing stops
    // this early.
    EXPECT_FALSE(datos.General.isActive() && datos.General.recordCount() > 0);

    impWin(0);
    EXPECT_TRUE(ImprimePrecuenta(m_services, datos, FOLIO, &ventana));
    EXPECT_TRUE(ventana.isEnabled());
    // This sale is still open, so the pre-bill shows 248 without the tip of 100, and the word
    // "Propina" must not be printed either.
    EXPECT_EQ(datos.General.value(u"TOTAL"_s).toDecimal(), dec("248"));
    EXPECT_EQ(datos.Datos.recordCount(), 5);
    const QString texto = ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s));
    EXPECT_TRUE(texto.contains(QRegularExpression(u"TOTAL\\s+\\$?248\\.00"_s))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"Propina"_s));

    // A sale another station deleted: the error reaches the window's action, the window is back.
    EXPECT_THROW(ImprimePrecuenta(m_services, datos, FOLIO + 1, &ventana), Fb::Error);
    EXPECT_TRUE(ventana.isEnabled());
}

} // namespace
