// A station that dies in the middle of the two-database commit of a charge, a cut or a
// cancellation, and the recovery another station runs afterwards: the action stands in both
// databases or in neither.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "core/acciones/accion.h"
#include "core/principal/pendientes.h"
#include "platform/fb/limbo.h"
#include "tables/cobro/cobro.h"
#include "tables/caja/serviciocaja.h"
#include "tables/ventas/ventas.h"
#include "tests/tables/ventacobro.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;

namespace {

struct Paso
{
    const char *nombre;
    /// Whether the action must stand after the recovery.
    bool queda;
};
// Killed between the two prepares, after both, after the catalog's commit.
const Paso PASOS[] = { { "first-prepared", false }, { "both-prepared", true }, { "first-committed", true } };

class EstacionCaida : public TestCobro::VentaPorCobrar
{
protected:
    /// Runs the action in a station of its own that dies at `paso` of its commit, then recovers
    /// as the next station to start does.
    void muereYSeRecupera(const char *paso, const QStringList &accion)
    {
        muere(paso, accion);
        EXPECT_EQ(ResuelvePendientes(s_db->cata(), s_db->datos()), std::nullopt);
        EXPECT_EQ(enLimbo(), 0u);
    }

    static std::size_t enLimbo()
    {
        return Fb::limboTransactions(s_db->cata()).size() + Fb::limboTransactions(s_db->datos()).size();
    }

    /// The station dies and nobody recovers: its rows stay in limbo.
    void muere(const char *paso, const QStringList &accion)
    {
        const QString programa = QFileInfo(u"/proc/self/exe"_s).canonicalPath() + u"/tables_estacion_muere"_s;
        QProcess estacion;
        estacion.start(
            programa, QStringList { s_db->cataDatabase(), s_db->datosDatabase(), QString::fromLatin1(paso) } + accion);
        ASSERT_TRUE(estacion.waitForFinished(60000)) << programa.toStdString();
        ASSERT_EQ(estacion.exitCode(), 0) << estacion.readAllStandardError().toStdString();
        // The server lets the dead station's attachment go a moment after it ended.
        for (int i = 0; i < 500 && enLimbo() == 0; ++i)
            QThread::msleep(10);
        ASSERT_GT(enLimbo(), 0u) << "the station left nothing half committed";
    }

    Cobro cobroEfectivo(int folio, const char *total, int cliente)
    {
        Cobro c;
        c.folio = folio;
        c.totalMostrado = dec(total);
        c.cliente = cliente;
        c.mesero = 1;
        c.propina = dec("0");
        c.pagos = { { 1, dec(total), {} } };
        return c;
    }
};

TEST_F(EstacionCaida, ChargeStandsWholeOrNotAtAll)
{
    int folio = 600;
    for (const Paso &paso : PASOS) {
        SCOPED_TRACE(paso.nombre);
        ++folio;
        venta(folio, { { "250", false } });
        const Fb::Decimal antes = puntos(1);
        muereYSeRecupera(paso.nombre, { u"cobro"_s, QString::number(folio), u"250"_s, u"1"_s });
        EXPECT_EQ(ventaCol(folio, "FLG").toInt(), paso.queda ? FLG_COBRADA : FLG_CERRADA);
        EXPECT_EQ(cuenta("FP_VENTAS", folio), paso.queda ? 1 : 0);
        EXPECT_EQ(puntos(1), paso.queda ? antes + dec("2.50") : antes);
        // Charged again where nothing stayed: the points are added once.
        if (!paso.queda) {
            EXPECT_EQ(Cobra(m_services, cobroEfectivo(folio, "250", 1)).resultado, ResultadoCobro::Cobrado);
            EXPECT_EQ(puntos(1), antes + dec("2.50"));
        }
    }
}

TEST_F(EstacionCaida, CancellationStandsWholeOrNotAtAll)
{
    int folio = 700;
    for (const Paso &paso : PASOS) {
        SCOPED_TRACE(paso.nombre);
        ++folio;
        venta(folio, { { "250", false } });
        ASSERT_EQ(Cobra(m_services, cobroEfectivo(folio, "250", 1)).resultado, ResultadoCobro::Cobrado);
        const Fb::Decimal cobrado = puntos(1);
        muereYSeRecupera(paso.nombre, { u"cancela"_s, QString::number(folio), QString::number(FLG_COBRADA) });
        EXPECT_EQ(ventaCol(folio, "FLG").toInt(), paso.queda ? FLG_CANCELADA : FLG_COBRADA);
        EXPECT_EQ(puntos(1), paso.queda ? cobrado - dec("2.50") : cobrado);
    }
}

TEST_F(EstacionCaida, CutStandsWholeOrNotAtAll)
{
    Fb::Connection &d = s_db->datos();
    for (const char16_t *tabla : { u"CORTES", u"FP_CORTES", u"CORTES_Z", u"FP_CORTES_Z", u"GASTOS_ING" })
        d.execute(u"Delete From "_s + QString::fromUtf16(tabla));
    int folio = 800;
    int cortes = 0;
    for (const Paso &paso : PASOS) {
        SCOPED_TRACE(paso.nombre);
        ++folio;
        s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S', EFECTIVO = 100 Where CLAVE = '1'"_s);
        d.execute(u"Insert Into VENTAS (FOLIO, FLG, CORTE, TOTAL, PROPINA, MESA) Values (:F, 3, 'S', 250, 0, 4)"_s,
            { { u"F"_s, folio } });
        d.execute(u"Insert Into CORTES_Z (FECHA_HORA, FECHA_HORA_Z, TOTAL) Values ('30.12.1899', :Z, 50)"_s,
            { { u"Z"_s, QDateTime(QDate(2026, 3, 1), QTime(20, folio % 60), Qt::UTC) } });
        muereYSeRecupera(paso.nombre, { u"corte"_s });
        if (paso.queda)
            ++cortes;
        EXPECT_EQ(s_db->cata().selectValue(u"Select CAJA_ABIERTA From PARAMETROS Where CLAVE = '1'"_s).toString(),
            paso.queda ? u"N"_s : u"S"_s);
        EXPECT_EQ(d.selectValue(u"Select Count(*) From CORTES"_s).toInt(), cortes);
        EXPECT_EQ(ventaCol(folio, "CORTE").toString(), paso.queda ? u"N"_s : u"S"_s);
        EXPECT_EQ(d.selectValue(u"Select Count(*) From CORTES_Z Where FECHA_HORA = '30.12.1899'"_s).toInt(),
            paso.queda ? 0 : 1);
        // What a cut left undone is taken by the next one.
        if (!paso.queda)
            d.execute(u"Update VENTAS Set CORTE = 'N' Where FOLIO = :F"_s, { { u"F"_s, folio } });
        d.execute(u"Delete From CORTES_Z Where FECHA_HORA = '30.12.1899'"_s);
    }
}

// A running station meets the rows a dead station left in limbo (the customer's points, the
// sale) while it charges and cuts: the limbo is resolved on the way and the action is done,
// without a word to the cashier.
TEST_F(EstacionCaida, RunningStationGoesOnPastWhatADeadStationLeft)
{
    venta(901, { { "100", false } });
    venta(902, { { "250", false } });
    const Fb::Decimal antes = puntos(1);
    muere("both-prepared", { u"cobro"_s, u"901"_s, u"100"_s, u"1"_s });

    CobroHecho cobro;
    const std::optional<FallaAccion> fallaCobro = IntentaAccion(
        u"No se pudo cobrar la venta"_s, [&] { cobro = Cobra(m_services, cobroEfectivo(902, "250", 1)); });
    EXPECT_FALSE(fallaCobro) << fallaCobro->mensaje.toStdString();
    EXPECT_EQ(cobro.resultado, ResultadoCobro::Cobrado);
    EXPECT_EQ(puntos(1), antes + dec("1.00") + dec("2.50"));
    EXPECT_EQ(ventaCol(901, "FLG").toInt(), FLG_COBRADA);

    Fb::Connection &d = s_db->datos();
    for (const char16_t *tabla : { u"CORTES", u"FP_CORTES", u"CORTES_Z", u"FP_CORTES_Z", u"GASTOS_ING" })
        d.execute(u"Delete From "_s + QString::fromUtf16(tabla));
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S', EFECTIVO = 100 Where CLAVE = '1'"_s);
    venta(903, { { "80", false } });
    muere("both-prepared", { u"cobro"_s, u"903"_s, u"80"_s, u"0"_s });

    Corte corte;
    const std::optional<FallaAccion> fallaCorte = IntentaAccion(
        u"No se pudo hacer el corte de caja"_s, [&] { corte = HazCorte(s_db->cata(), d, m_reloj, {}); });
    EXPECT_FALSE(fallaCorte) << fallaCorte->mensaje.toStdString();
    EXPECT_EQ(corte.resultado, ResultadoCorte::Hecho);
    EXPECT_EQ(d.selectValue(u"Select TOT_FOLIOS From CORTES"_s).toInt(), 3);
    EXPECT_EQ(enLimbo(), 0u);

    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
}

} // namespace
