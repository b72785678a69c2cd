// A station that dies inside the two-database commit of a cash-desk action, as when the machine
// is switched off: it runs the action and ends at once at the given step of its commit.
//
//   tables_estacion_muere CATALOG OPERATIONS STEP cobro FOLIO TOTAL CUSTOMER
//   tables_estacion_muere CATALOG OPERATIONS STEP corte
//   tables_estacion_muere CATALOG OPERATIONS STEP cancela FOLIO SHOWN_FLG
//
// STEP: first-prepared, both-prepared or first-committed. Ends with 0 only at that step.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QStringList>

#include "core/services.h"
#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/sys/clock.h"
#include "tables/cobro/cobro.h"
#include "tables/caja/serviciocaja.h"
#include "tables/ventas/ventas.h"

namespace {

int uso(const char *programa)
{
    std::fprintf(stderr, "usage: %s CATALOG OPERATIONS STEP (cobro FOLIO TOTAL CUSTOMER | corte | cancela FOLIO FLG)\n",
        programa);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5)
        return uso(argv[0]);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Fb::Detail::CommitStep paso = Fb::Detail::CommitStep::BothPrepared;
    if (args[2] == QStringLiteral("first-prepared"))
        paso = Fb::Detail::CommitStep::FirstPrepared;
    else if (args[2] == QStringLiteral("first-committed"))
        paso = Fb::Detail::CommitStep::FirstCommitted;
    else if (args[2] != QStringLiteral("both-prepared"))
        return uso(argv[0]);
    Fb::Detail::setCommitStepHook([paso](Fb::Detail::CommitStep llegado) {
        if (llegado == paso) {
            std::fflush(nullptr);
            _exit(0);
        }
    });
    try {
        Fb::Connection cata;
        Fb::Connection datos;
        cata.open(args[0]);
        datos.open(args[1]);
        Sys::SystemClock reloj;
        ProgramValues valores;
        valores.gDecimales = QStringLiteral("S");
        valores.gNumDecimales = 2;
        Services services;
        services.cataFIB = &cata;
        services.datosFIB = &datos;
        services.clock = &reloj;
        services.values = &valores;
        const QString accion = args[3];
        if (accion == QStringLiteral("cobro") && args.size() == 7) {
            Cobro cobro;
            cobro.folio = args[4].toInt();
            cobro.totalMostrado = *Fb::Decimal::parse(args[5]);
            cobro.cliente = args[6].toInt();
            cobro.mesero = 1;
            cobro.propina = Fb::money(0);
            cobro.pagos = { { 1, cobro.totalMostrado, {} } };
            Cobra(services, cobro);
        } else if (accion == QStringLiteral("corte") && args.size() == 4) {
            HazCorte(cata, datos, reloj, {});
        } else if (accion == QStringLiteral("cancela") && args.size() == 6) {
            CancelaVenta(services, args[4].toInt(), args[5].toInt());
        } else {
            return uso(argv[0]);
        }
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "the action ended without reaching the step\n");
    return 1;
}
