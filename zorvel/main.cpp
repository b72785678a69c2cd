// The main program: builds the services, the main window and its windows, and runs the start-up.
#include <atomic>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include "platform/fb/termination.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/ui/espanol.h"
#include "platform/sys/logfile.h"
#include "platform/ui/qtmessageservice.h"
#include "core/usuarios/ui/acceso.h"
#include "core/utilerias/ui/acercade.h"
#include "core/principal/arranque.h"
#include "core/principal/estacion.h"
#include "core/utilerias/ui/param.h"
#include "core/principal/ui/principal.h"
#include "core/rutinas/procesos.h"
#include "core/utilerias/ui/temas.h"
#include "core/usuarios/ui/usuarios.h"
#include "tables/caja/ui/abrircaja.h"
#include "tables/caja/ui/cortescaja.h"
#include "tables/ventas/ui/fventas.h"
#include "tables/caja/ui/gastosing.h"
#include "tables/mesas/ui/mesas.h"
#include "tables/mesas/ui/mesasbar.h"
#include "tables/ventas/ui/vtaexpress.h"
#include "backoffice/cobranza/ui/cobranza.h"
#include "backoffice/catalogos/ui/fcatalogos.h"
#include "backoffice/inventario/ui/existencias.h"
#include "backoffice/inventario/ui/finventario.h"
#include "backoffice/inventario/ui/finvfisico.h"
#include "backoffice/reportes/ui/freportesmas.h"
#include "backoffice/reportes/ui/freportesventas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The factory of a window made from its parent and the services alone.
template <class T> QWidget *ventana(QWidget *parent, const Services &services)
{
    return new T(parent, services);
}

/// Every window the main menu opens: its item, how it opens, what makes it. One line a window.
void registraVentanas(TPrincipal &principal)
{
    TPrincipal *p = &principal;
    const auto muestraCatalogos = [p] { p->MuestraCatalogos(); };
    const Ventana ventanas[] = {
        { u"actionAbrirCaja"_s, ModoVentana::ModalCajaCerrada,
            [p, muestraCatalogos](QWidget *parent, const Services &services) {
                // The "+" button shows only when there is a catalog window to add the cashier in.
                const bool hayCatalogos = p->tieneVentana(u"actionCatalogos"_s);
                return new TFAbrircaja(
                    parent, services, hayCatalogos ? std::function<void()>(muestraCatalogos) : nullptr);
            } },
        { u"actionCatalogos"_s, ModoVentana::HijaMaximizada, ventana<TFCatalogos> },
        { u"actionUsuarios"_s, ModoVentana::Modal, ventana<TFUsuarios> },
        { u"actionParametros"_s, ModoVentana::Modal, ventana<TFParam> },
        { u"actionTemas"_s, ModoVentana::ModalSinOtrasVentanas,
            [](QWidget *parent, const Services &services) {
                auto *temas = new TFTemas(parent, services);
                temas->setGTemas(QString::fromUtf16(NOMBRE_SISTEMA));
                return temas;
            } },
        { u"actionAcercaDe"_s, ModoVentana::Modal, ventana<TFAcercaDe> },
        { u"actionCortesCaja"_s, ModoVentana::HijaMaximizada, ventana<TFCortescaja> },
        { u"actionGastosIngresos"_s, ModoVentana::HijaMaximizada, ventana<TFGastosing> },
        { u"actionCobranza"_s, ModoVentana::HijaMaximizada, ventana<TFCobranza> },
        { u"actionRepoFormasPago"_s, ModoVentana::Modal, ventana<TFRepofp> },
        { u"actionRepoGastosIng"_s, ModoVentana::Modal, ventana<TFRepogastosing> },
        { u"actionRepoEdoCta"_s, ModoVentana::Modal, ventana<TFRepoedocta> },
        { u"actionRepoMovFolio"_s, ModoVentana::Modal, ventana<TFRepomov> },
        { u"actionRepoMovTipo"_s, ModoVentana::Modal, ventana<TFRepotipo> },
        { u"actionRepoAntiguedad"_s, ModoVentana::Modal, ventana<TFRepoant> },
        { u"actionVentas"_s, ModoVentana::HijaMaximizada, ventana<TFVentas> },
        { u"actionRepoVentas"_s, ModoVentana::Modal, ventana<TFReporte> },
        { u"actionRepoCortes"_s, ModoVentana::Modal, ventana<TFRepocortes> },
        { u"actionRepoMesero"_s, ModoVentana::Modal, ventana<TFRepomese> },
        { u"actionRepoCliente"_s, ModoVentana::Modal, ventana<TFRepocli> },
        { u"actionMesasZorvel"_s, ModoVentana::HijaConCaja, ventana<TFMesas> },
        { u"actionInventario"_s, ModoVentana::HijaMaximizada, ventana<TFInventario> },
        { u"actionExistencias"_s, ModoVentana::HijaMaximizada, ventana<TFExistencias> },
        { u"actionInventarioFisico"_s, ModoVentana::HijaMaximizada, ventana<TFInvfisico> },
        { u"actionMesasBar"_s, ModoVentana::HijaConCaja, ventana<TFMesasbar> },
    };
    for (const Ventana &v : ventanas)
        principal.registraVentana(v);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(NOMBRE_SISTEMA));
    QApplication::setApplicationVersion(QStringLiteral(ZORVEL_VERSION));
    // Spanish dates and Qt texts also on a machine set to another language.
    Gui::installSpanish(app);

    // A station shut down (SIGTERM, Ctrl+C) ends the program the normal way, whatever dialog is up.
    // quit() does nothing before the main loop runs, so the login dialog would stay: exit() ends
    // every running loop, modal dialogs included, and the start-up stops at the next step. exit()
    // reaches only the loops running when it is called, and the start-up may open its next dialog
    // after that: a timer keeps ending loops until the program is out.
    static std::atomic<bool> terminando = false;
    Fb::onTerminationSignal([] {
        terminando = true;
        QMetaObject::invokeMethod(
            qApp,
            [] {
                auto *fin = new QTimer(qApp);
                fin->callOnTimeout(qApp, [] { QCoreApplication::exit(0); });
                fin->start(50);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });

    // What the user is not shown (server texts, codes) goes to the program's log.
    Sys::LogFile log(Sys::LogFile::defaultFolder());
    qInfo().noquote() << "Zorvel" << QCoreApplication::applicationVersion() << "starts, pid"
                      << QCoreApplication::applicationPid() << "| program folder" << QCoreApplication::applicationDirPath();

    Settings::Store settings;
    Gui::QtMessageService messages;
    Sys::SystemClock clock;
    // The station outlives its main window.
    std::unique_ptr<Estacion> estacion;
    std::unique_ptr<TPrincipal> principal;

    PasosArranque pasos;
    pasos.nombreEjecutable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Only this user's copies: several cashiers may share one computer.
    pasos.cuentaProcesos = [](const QString &nombre) { return CuentaProcesosDelUsuario(nombre, ::getuid()); };
    pasos.creaPrincipal = [&]() -> ProgramValues & {
        estacion = std::make_unique<Estacion>(messages, settings, clock);
        principal = std::make_unique<TPrincipal>(*estacion);
        registraVentanas(*principal);
        // No screen's key capture sees what is typed into a message or the guide prompt.
        messages.setKeyListener(estacion->services().teclado);
        return estacion->values();
    };
    pasos.ejecutaAcceso = [&] { return EjecutaAcceso(principal->services(), principal->MainMenu1()); };
    pasos.muestraPrincipal = [&] {
        // Maximized, and filling the screen also where no window manager maximizes it.
        if (const QScreen *pantalla = principal->screen())
            principal->setGeometry(pantalla->availableGeometry());
        principal->showMaximized();
    };
    pasos.liberaPrincipal = [&] {
        principal.reset();
        estacion.reset();
        QCoreApplication::processEvents();
    };

    pasos.avisa = [&messages](const QString &texto, bool error) {
        messages.standardMessage(texto, error ? Gui::Icon::Error : Gui::Icon::Information);
    };

    switch (EjecutaArranque(pasos, settings)) {
    case ResultadoArranque::Ejecutar: break;
    case ResultadoArranque::AccesoNegado: return 0;
    case ResultadoArranque::SegundaCopia:
    case ResultadoArranque::SinServidor:
    case ResultadoArranque::SinClaveDerechos:
    case ResultadoArranque::ConfiguracionIlegible: return 1;
    }
    if (terminando)
        return 0;
    // An express sale this station left open (the program ended while it was being filled) is
    // offered back first, to a user who may work the tables.
    QTimer::singleShot(0, principal.get(), [&principal] {
        for (const QString &mesas : { u"actionMesasZorvel"_s, u"actionMesasBar"_s }) {
            const QAction *accion = principal->findChild<QAction *>(mesas);
            if (accion && accion->isEnabled()) {
                TFVtaexpress::alArrancar(principal.get(), principal->services());
                return;
            }
        }
    });
    const int code = QApplication::exec();
    principal.reset();
    estacion.reset();
    return code;
}
