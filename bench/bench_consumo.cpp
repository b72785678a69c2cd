// One unit read by the bar-code reader on the consumption screen of a sale with 200 lines, end to
// end against the server: the code looked up, the line written with its stock row and material
// exit (one transaction), the lines re-read with their descriptions and the totals refreshed.
// Reports the median and the worst of 200 reads, and the same write without the screen.
//
//   set -a; . /etc/zorvel/dblogin.conf; set +a; QT_QPA_PLATFORM=offscreen build/bin/bench_consumo

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>

#include "bench/benchsupport.h"
#include "core/codigobarras.h"
#include "core/reglaslinea.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/consumesa.h"
#include "tables/datosmesas.h"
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

Cifras Mide(const std::function<void()> &paso)
{
    std::vector<double> ms;
    for (int i = 0; i < LECTURAS; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        paso();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return { (ms[LECTURAS / 2 - 1] + ms[LECTURAS / 2]) / 2, ms.back() };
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

        {
            const int folio = abreVenta(datos);
            DatosMesas datosMesas(services, DatosMesas::Lado::Bar);
            AperturaConsumo a;
            a.folio = folio;
            a.orden = true;
            a.nombreOrden = u"Orden 1"_s;
            TFConsumesa pantalla(nullptr, datosMesas, a);
            int i = 0;
            const Cifras c = Mide([&] { pantalla.codigoLeido(i++ % 2 ? u"7501234567891"_s : u"7501234567890"_s); });
            std::printf("screen, scanned unit into a sale of %d..%d lines: median %.2f ms, worst %.2f ms\n", LINEAS,
                LINEAS + LECTURAS, c.mediana, c.peor);
            if (datosMesas.QryPart_Ventas.recordCount() != LINEAS + LECTURAS)
                throw std::runtime_error("the grid does not show every line");
        }
        {
            const int folio = abreVenta(datos);
            int i = 0;
            const Cifras c = Mide([&] {
                const ResultadoCodigo r = BuscaCodigoBarras(
                    cata, i++ % 2 ? u"7501234567891"_s : u"7501234567890"_s, BusquedaCodigo::CualquierProducto);
                if (!AgregaUnidadEscaneada(cata, datos, folio, *r.producto, reloj))
                    throw std::runtime_error("sale closed");
            });
            std::printf(
                "lookup and write only (no grid, no totals): median %.2f ms, worst %.2f ms\n", c.mediana, c.peor);
        }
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
