/*
 * Gives report tests a shared set of sales, expenses and receivables, and a way to print a report
 * and read its text back. The data is loaded once for the suite, then each test gets its own
 * services and output folder. Printing goes from the existence check through the report's pages to
 * a PDF, whose cleaned lines are kept for searching. Expected amounts in the tests depend on the
 * rows loaded here, so changing one can alter several reports.
 */
#include "tests/backoffice/reportes/ui/fixturereportesmas.h"

#include <QDir>
#include <QUuid>

#include "platform/print/ui/preview.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace Test {

// One pair of databases serves the whole suite, so rows changed by one test remain changed for the
// next.
std::unique_ptr<TestDatabases> ReportesMasTest::s_db;

namespace {

QDateTime momento(int mes, int dia, QTime hora)
{
    return QDateTime(QDate(2026, mes, dia), hora, Qt::UTC);
}

} // namespace

void ReportesMasTest::SetUpTestSuite()
{
    s_db = std::make_unique<TestDatabases>();
    Fb::Connection &cata = s_db->cata();
    Fb::Connection &datos = s_db->datos();
    cata.execute(u"Update Parametros Set EMPRESA_SIS = 'Billares del Centro'"_s);
    // Customer 0 is kept and then renamed, because the update would change nothing if its row were
    // gone. Removing the others frees keys 5 and 7 for the inserts.
    cata.execute(u"Delete From Clientes Where CLAVE <> 0"_s);
    cata.execute(u"Update Clientes Set NOMBRE = 'MOSTRADOR' Where CLAVE = 0"_s);
    cata.execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (5, 'ANA RUIZ')"_s);
    cata.execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (7, 'BETO SOLIS')"_s);
    cata.execute(u"Delete From Formas_Pago"_s);
    cata.execute(u"Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO) Values (1, 'EFECTIVO')"_s);
    cata.execute(u"Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO) Values (2, 'TARJETA')"_s);
    cata.execute(u"Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO) Values (3, 'VALES')"_s);

    // Sales: 101 at the first day's midnight, paid cash and card; 102 in the last day's last
    // half second, paid with a form no longer in the catalog; 103 cancelled, 104 never charged,
    // 105 the day after.
    const auto venta = [&](int folio, int flg, QDateTime cuando, int cliente, const char *total, const char *propina) {
        // Amounts travel as text and are parsed to exact decimals; the result is dereferenced
        // directly, so each must be a well-formed number. A null propina pointer stores a null
        // tip, which differs from "0".
        datos.execute(u"Insert Into Ventas (FOLIO, FLG, FEC_HORA, MESA, ORDEN, CVE_CLI, TOTAL, PROPINA) "
                      "Values (:F, :G, :T, 3, 'A1', :C, :IMP, :P)"_s,
            { { u"F"_s, folio }, { u"G"_s, flg }, { u"T"_s, cuando }, { u"C"_s, cliente },
                { u"IMP"_s, *Fb::Decimal::parse(QString::fromLatin1(total)) },
                { u"P"_s, propina ? Fb::Value(*Fb::Decimal::parse(QString::fromLatin1(propina))) : Fb::Value() } });
        // The header's total is the sum of its lines.
        datos.execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
                      "Values (:F, 1, 'TIEMPO', 1, :IMP, :IMP, 0)"_s,
            { { u"F"_s, folio }, { u"IMP"_s, *Fb::Decimal::parse(QString::fromLatin1(total)) } });
    };
    // A sale may have several payments, told apart by orden.
    const auto pago = [&](int folio, int orden, int fp, const char *importe, const char *obs) {
        datos.execute(u"Insert Into Fp_Ventas (FOLIO, ORDEN, FP, IMPORTE, OBS) Values (:F, :O, :FP, :I, :OBS)"_s,
            { { u"F"_s, folio }, { u"O"_s, orden }, { u"FP"_s, fp },
                { u"I"_s, *Fb::Decimal::parse(QString::fromLatin1(importe)) }, { u"OBS"_s, QString::fromUtf8(obs) } });
    };
    // The payments include the tip: 300 cash plus 250 card make 550, the total of 500 plus 50.
    venta(101, 1, momento(3, 9, QTime(0, 0)), 5, "500", "50");
    pago(101, 1, 1, "300", "");
    pago(101, 2, 2, "250", "VISA 1234");
    venta(102, 1, momento(3, 10, QTime(23, 59, 59, 500)), 0, "100", nullptr);
    pago(102, 1, 8, "100", "");
    // It has a payment like a valid sale, so its flag is what sets it apart; 104 is the reverse,
    // with a normal flag and no payment.
    venta(103, 2, momento(3, 10, QTime(12, 0)), 5, "80", "0");
    pago(103, 1, 1, "80", "");
    venta(104, 1, momento(3, 10, QTime(13, 0)), 5, "60", "0");
    venta(105, 1, momento(3, 11, QTime(0, 0)), 5, "70", "0");
    pago(105, 1, 1, "70", "");

    const auto gasto = [&](QDateTime cuando, const char *tipo, const char *importe, const char *entrega) {
        datos.execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, OBS, CORTE) "
                      "Values (:T, :TI, :I, :E, 'obs', 'N')"_s,
            { { u"T"_s, cuando }, { u"TI"_s, QString::fromLatin1(tipo) },
                { u"I"_s, *Fb::Decimal::parse(QString::fromLatin1(importe)) },
                { u"E"_s, QString::fromUtf8(entrega) } });
    };
    gasto(momento(3, 9, QTime(0, 0)), "G", "150", "Proveedor de hielo");
    gasto(momento(3, 10, QTime(10, 0)), "I", "500", "Socio");
    gasto(momento(3, 10, QTime(23, 59, 59, 500)), "G", "40.50", "Papelería");
    gasto(momento(3, 11, QTime(0, 0)), "G", "999", "Fuera del periodo");

    // Receivables: 201 (the counter customer) charged 500 on 1 March, 200 paid on 10 March; 202 fully
    // paid; 203 dated on the end of March; 204 overpaid, of a customer missing from the catalog;
    // 205 with every other kind of movement.
    const auto nota = [&](int folio, QDate fecha, int cliente) {
        // The header's total stays at 0, so a balance has to be worked out from the movements in
        // Cobranza.
        datos.execute(u"Insert Into Cxc (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:F, :D, :C, 0)"_s,
            { { u"F"_s, folio }, { u"D"_s, fecha }, { u"C"_s, cliente } });
    };
    const auto mov = [&](int folio, int kind, const char *doc, QDate fecha, const char *importe) {
        // Amounts are stored positive for charges and payments alike; the movement number tells
        // them apart.
        datos.execute(u"Insert Into Cobranza (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS) "
                      "Values (:F, :M, :D, :FE, :I, 'o')"_s,
            { { u"F"_s, folio }, { u"M"_s, kind }, { u"D"_s, QString::fromLatin1(doc) }, { u"FE"_s, fecha },
                { u"I"_s, *Fb::Decimal::parse(QString::fromLatin1(importe)) } });
    };
    // The balance depends on the cut date: 500 up to 9 March and 300 from the 10th.
    nota(201, QDate(2026, 3, 1), 0);
    mov(201, 1, "N201", QDate(2026, 3, 1), "500");
    mov(201, 6, "REC1", QDate(2026, 3, 10), "200");
    // Still owes 100 until the payment of 25 March brings it to zero.
    nota(202, QDate(2026, 3, 20), 5);
    mov(202, 1, "N202", QDate(2026, 3, 20), "100");
    mov(202, 6, "R2", QDate(2026, 3, 25), "100");
    nota(203, QDate(2026, 3, 31), 5);
    mov(203, 1, "N203", QDate(2026, 3, 31), "80");
    // Charged 50 and credited 70, it ends at -20; customer 9 is not among those inserted above.
    nota(204, QDate(2026, 2, 1), 9);
    mov(204, 1, "N204", QDate(2026, 2, 1), "50");
    mov(204, 7, "NC1", QDate(2026, 2, 5), "70");
    // Uses movements 2, 3, 4, 5 and 8, so together with the other notes the numbers 1 to 8 all
    // appear.
    nota(205, QDate(2026, 3, 15), 7);
    mov(205, 2, "DEV1", QDate(2026, 3, 15), "10");
    mov(205, 3, "CHQ1", QDate(2026, 3, 16), "20");
    mov(205, 4, "OTR1", QDate(2026, 3, 17), "30");
    mov(205, 5, "CHQ2", QDate(2026, 3, 18), "15");
    mov(205, 8, "OTR2", QDate(2026, 3, 19), "5");
}

void ReportesMasTest::SetUp()
{
    // Stops here if the suite setup left no databases, before the pointer is dereferenced below.
    ASSERT_TRUE(s_db) << "no test databases";
    m_valores.gDecimales = u"S"_s;
    m_valores.gNumDecimales = 2;
    // The services hold bare pointers to the shared connections and to members of this fixture, so
    // they must not be used after the test ends.
    m_services.cataFIB = &s_db->cata();
    m_services.datosFIB = &s_db->datos();
    m_services.messages = &m_mensajes;
    m_services.values = &m_valores;
    // A fresh name for each test keeps runs at the same time from overwriting each other's PDF.
    m_dir = QDir::temp().filePath(u"zv-reportesmas-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(m_dir);
}

ContextoReporte ReportesMasTest::contexto() const
{
    const LocaleFormat formato;
    return { &s_db->datos(), &s_db->cata(), TextosDinero(u"S"_s, 2, formato), formato,
        QLocale(QLocale::Spanish, QLocale::Mexico) };
}

QString ReportesMasTest::pdf() const
{
    return QDir(m_dir).filePath(u"reporte.pdf"_s);
}

// Returns false without creating a report when the job has no rows. Otherwise the report and its
// pages stay in the fixture after the call, so a test can examine them as well as the text.
bool ReportesMasTest::imprime(const TrabajoReporte &trabajo)
{
    // Cleared before the check, so after a false result linea finds nothing left from an earlier
    // print.
    m_lineas.clear();
    m_reporte.reset();
    if (!ExistenRenglones(trabajo))
        return false;
    m_reporte = trabajo.creaReporte();
    m_reporte->company = u"Billares del Centro"_s;
    // A fixed print time keeps the printed text the same on each run.
    m_reporte->printedAt = QDateTime(QDate(2026, 4, 1), QTime(9, 30), Qt::UTC);
    m_paginas = std::make_unique<Print::PageStore>();
    Print::runReport(*m_reporte, RenglonesDe(trabajo), *m_paginas);
    EXPECT_TRUE(Print::exportPages(*m_paginas, *m_reporte, pdf()));
    m_lineas = LineasPdf(pdf());
    return true;
}

// Returns the first line with that beginning, or an empty string if there is none. Spaces are
// already collapsed, so the text sought must use single ones.
QString ReportesMasTest::linea(const QString &inicio) const
{
    for (const QString &l : m_lineas) {
        if (l.startsWith(inicio))
            return l;
    }
    return {};
}

QStringList LineasPdf(const QString &pdf)
{
    QStringList lineas;
    for (const QString &l : pdfText(pdf).split(u'\n')) {
        // Column gaps vary with the layout; reducing each run of white space to one space lets
        // tests compare whole lines. Lines left empty are dropped.
        const QString s = l.simplified();
        if (!s.isEmpty())
            lineas << s;
    }
    return lineas;
}

} // namespace Test
