// One unit read by the bar-code reader on the consumption screen of a sale with 200 lines, end to
// end against the server: the code looked up (one catalog statement: product, promotion, stock flag,
// materials), the line written with its stock row and material exit (one transaction), the new row
// appended to the grid and the totals shown. Reports the median and the worst of 200 reads, the
// same write without the screen, and the floor: the raw inserts the action needs (the line, and the
// material exit for the product that has one), prepared once, one transaction per read, measured
// in the same run, the three steps taken in turn (so a load that comes and goes weighs on all
// alike); the ratios are medians over the floor's median.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCH=ON
//   cmake --build build-rel --target bench_consumo
//   set -a; . /etc/zorvel/dblogin.conf; set +a; QT_QPA_PLATFORM=offscreen build-rel/bin/bench_consumo
//
// Release build, local server, machine shared with other builds at a load of 17-20. Three runs,
// median (worst) in ms:
//   floor             3.26 (28.4)   3.33 (12.9)   3.00 (16.4)
//   screen            5.19 (33.0)   5.25 (18.4)   4.76 (19.3)   1.59x  1.57x  1.59x the floor
//   lookup and write  5.13 (19.6)   5.10 (18.6)   4.67 (19.8)   1.57x  1.53x  1.56x the floor
// Before (four catalog reads, the sale locked twice, the number read apart, counts of rows asked
// for, then the whole sale re-read and the total read; floor measured first, then the actions):
// floor 3.14, screen 9.62 (3.06x), lookup and write 7.36 (2.34x).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>

#include "bench/benchsupport.h"
#include "core/ventas/codigobarras.h"
#include "core/ventas/reglaslinea.h"
#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/consumo/ui/consumesa.h"
#include "tables/mesas/datosmesas.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int LINEAS = 200;
constexpr int LECTURAS = 200;

/// Any message during the run is a failure of the bench.
class SinMensajes final : public Gui::MessageService
{
public:
    Gui::Button message(const QString &text, Gui::Icon, const Gui::Buttons &) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++fallos;
        return Gui::Button::None;
    }
    std::optional<Gui::GuideAnswer> guide(
        const QString &, const QString &, const QStringList &, const QString &) override
    {
        return std::nullopt;
    }
    void hint(const QString &) override { }
    void standardMessage(const QString &text, Gui::Icon) override { message(text, Gui::Icon::Information, {}); }
    int fallos = 0;
};

struct Cifras
{
    double mediana = 0;
    double peor = 0;
};

/// Runs the steps in turn, LECTURAS rounds, each timed on its own: a load that comes and goes
/// on the machine weighs on the floor and on the actions alike.
std::vector<Cifras> MideAlternando(const std::vector<std::function<void()>> &pasos)
{
    std::vector<std::vector<double>> ms(pasos.size());
    for (int i = 0; i < LECTURAS; ++i) {
        for (size_t p = 0; p < pasos.size(); ++p) {
            const auto t0 = std::chrono::steady_clock::now();
            pasos[p]();
            ms[p].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::vector<Cifras> cifras;
    for (std::vector<double> &m : ms) {
        std::sort(m.begin(), m.end());
        cifras.push_back({ (m[LECTURAS / 2 - 1] + m[LECTURAS / 2]) / 2, m.back() });
    }
    return cifras;
}

int abreVenta(Fb::Connection &datos)
{
    const int folio = static_cast<int>(datos.nextValue(u"FOLIO_VTA"_s));
    datos.execute(u"Insert Into Ventas (FOLIO, FLG, ORDEN, FEC_HORA) Values (:F, 0, 'Orden 1', current_timestamp)"_s,
        { { u"F"_s, folio } });
    datos.execute(uR"(execute block (F integer = :F, N integer = :N) as
        declare i integer = 1;
        begin
          while (i <= n) do begin
            insert into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL)
                values (:f, :i, 'REFRESCO', 1, 12.5, 12.5);
            i = i + 1;
          end
        end)"_s,
        { { u"F"_s, folio }, { u"N"_s, LINEAS } });
    return folio;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString directorio = Bench::makeDirectory();

    int rc = 0;
    try {
        InitDb::createDatabases(u"localhost"_s, directorio, false);
        Fb::Connection cata;
        cata.open(Bench::database(directorio, InitDb::CATALOG_FILE));
        Fb::Connection datos;
        datos.open(Bench::database(directorio, InitDb::OPERATIONS_FILE));
        cata.execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                     u"Values ('REFRESCO', 'Refresco de cola', 12.50, 'S', '7501234567890', 'S')"_s);
        cata.execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                     u"Values ('MICHE', 'Michelada', 50, 'S', '7501234567891', 'S')"_s);
        cata.execute(
            u"Insert Into Mat_Prod (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) Values ('MICHE', 'CERVEZA', 1.5, 'N')"_s);

        SinMensajes mensajes;
        ProgramValues valores;
        valores.gDecimales = u"S"_s;
        Sys::SystemClock reloj;
        Services services;
        services.cataFIB = &cata;
        services.datosFIB = &datos;
        services.messages = &mensajes;
        services.values = &valores;
        services.clock = &reloj;

        // The floor: the line (and for MICHE its exit) inserted raw, numbers and values known.
        const int folioPiso = abreVenta(datos);
        int piso = 0;
        auto pasoPiso = [&] {
            const bool miche = piso % 2 != 0;
            Fb::Transaction t(datos);
            t.execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                      u"PORC_DTOS) Values (:F, :C, :P, 1, :PR, :PR, 0, 0)"_s,
                { { u"F"_s, folioPiso }, { u"C"_s, LINEAS + 1 + piso }, { u"P"_s, miche ? u"MICHE"_s : u"REFRESCO"_s },
                    { u"PR"_s, miche ? Fb::money(5000) : Fb::money(1250) } });
            if (miche) {
                t.execute(u"Insert Into Mov_Inventario (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                          u"Values ('CERVEZA', '2', :K, current_date, 1.5)"_s,
                    { { u"K"_s, u"Piso %1"_s.arg(piso) } });
            }
            t.commit();
            ++piso;
        };

        // The screen, on an order of its own.
        const int folioPantalla = abreVenta(datos);
        DatosMesas datosMesas(services, DatosMesas::Lado::Bar);
        AperturaConsumo a;
        a.folio = folioPantalla;
        a.orden = true;
        a.nombreOrden = u"Orden 1"_s;
        TFConsumesa pantalla(nullptr, datosMesas, a);
        int leidas = 0;
        auto pasoPantalla = [&] { pantalla.codigoLeido(leidas++ % 2 ? u"7501234567891"_s : u"7501234567890"_s); };

        // The lookup and the write alone, on a third sale.
        const int folioEscritura = abreVenta(datos);
        int escritas = 0;
        auto pasoEscritura = [&] {
            const ResultadoEscaneo r
                = LeeProductoEscaneado(cata, escritas++ % 2 ? u"7501234567891"_s : u"7501234567890"_s, reloj);
            LineaEscrita escrita;
            if (!AgregaProductoEscaneado(datos, folioEscritura, *r.producto, escrita))
                throw std::runtime_error("sale closed");
        };

        const std::vector<Cifras> c = MideAlternando({ pasoPiso, pasoPantalla, pasoEscritura });
        std::printf(
            "floor, raw inserts of the line and its exit: median %.2f ms, worst %.2f ms\n", c[0].mediana, c[0].peor);
        std::printf("screen, scanned unit into a sale of %d..%d lines: median %.2f ms, worst %.2f ms, "
                    "%.2fx the floor\n",
            LINEAS, LINEAS + LECTURAS, c[1].mediana, c[1].peor, c[1].mediana / c[0].mediana);
        std::printf("lookup and write only (no grid, no totals): median %.2f ms, worst %.2f ms, %.2fx the floor\n",
            c[2].mediana, c[2].peor, c[2].mediana / c[0].mediana);
        if (datosMesas.QryPart_Ventas.recordCount() != LINEAS + LECTURAS)
            throw std::runtime_error("the grid does not show every line");
        if (mensajes.fallos > 0)
            rc = 1;
        cata.close();
        datos.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_consumo: %s\n", e.what());
        rc = 1;
    }
    Bench::dropDatabases(directorio);
    return rc;
}
