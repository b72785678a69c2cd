// A station that dies inside the two-database commit of a product import, as when the machine
// is switched off: it imports the workbook and ends at once at the given step of the commit.
//
//   backoffice_importa_muere CATALOG OPERATIONS STEP WORKBOOK
//
// STEP: first-prepared, both-prepared or first-committed. Ends with 0 only at that step.
#include <cstdio>
#include <unistd.h>

#include <QLocale>
#include <QStringList>

#include "backoffice/cargaexcel/importacionproductos.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/sys/clock.h"

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s CATALOG OPERATIONS STEP WORKBOOK\n", argv[0]);
        return 2;
    }
    const QString paso = QString::fromLocal8Bit(argv[3]);
    Fb::Detail::CommitStep muereEn = Fb::Detail::CommitStep::BothPrepared;
    if (paso == QStringLiteral("first-prepared"))
        muereEn = Fb::Detail::CommitStep::FirstPrepared;
    else if (paso == QStringLiteral("first-committed"))
        muereEn = Fb::Detail::CommitStep::FirstCommitted;
    else if (paso != QStringLiteral("both-prepared")) {
        std::fprintf(stderr, "unknown step\n");
        return 2;
    }
    Fb::Detail::setCommitStepHook([muereEn](Fb::Detail::CommitStep llegado) {
        if (llegado == muereEn) {
            std::fflush(nullptr);
            _exit(0);
        }
    });
    try {
        Fb::Connection cata;
        Fb::Connection datos;
        cata.open(QString::fromLocal8Bit(argv[1]));
        datos.open(QString::fromLocal8Bit(argv[2]));
        Sys::SystemClock reloj;
        ImportacionProductos importacion(cata, datos, reloj, QLocale::c());
        const ResultadoImportacion resultado = importacion.importa(QString::fromLocal8Bit(argv[4]));
        std::fprintf(stderr, "the import ended without reaching the step (%s)\n",
            resultado.problemaArchivo.toLocal8Bit().constData());
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
