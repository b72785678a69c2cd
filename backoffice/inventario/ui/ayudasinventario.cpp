/*
 * Gives the stock windows their product queries, the description field looked up beside a list's
 * keys, and a way to run a dialog with the key reader silenced.
 */
#include "backoffice/inventario/ui/ayudasinventario.h"

#include <QDialog>

#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/nombresporclave.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/llaves.h"

using namespace Qt::Literals::StringLiterals;

int EjecutaSinCaptura(QDialog &dialogo, const Services &services)
{
    // The guard is a local, so it holds from before the dialog opens until exec() has returned.
    Input::CaptureGuard nadie(services.teclado);
    return dialogo.exec();
}

ConsultasProductos NuevasConsultasProductos(QObject *padre, Fb::Connection &cata)
{
    return { NuevaConsulta(padre, cata, u"QryProductos"_s, u"Select Clave, Descripcion From Productos"_s),
        NuevaConsulta(padre, cata, u"QryProductos2"_s,
            u"Select CLAVE, DESCRIPCION From Productos Where Almacenable = 'S' Order By Descripcion"_s) };
}

NombresPorClave *DescripcionesDeLista(QWidget &ventana, const Services &services, Fb::RecordSet &lista,
    const QString &campo, std::function<void()> releer)
{
    // Without catalog events: each reading of the list reads its descriptions again.
    auto *nombres = new NombresPorClave(
        *services.cataFIB, nullptr, u"Productos"_s, lista, u"CLAVE"_s, &ventana, u"DESCRIPCION"_s);
    lista.addLookup(nombres->comoCampo(campo));
    // The window is the connection's context object: Qt drops the connection when the window goes,
    // so the captured reference is not used after that. services is copied and releer moved into
    // the lambda because both must outlast this call.
    QObject::connect(nombres, &NombresPorClave::lecturaFallida, &ventana,
        [&ventana, services, releer = std::move(releer)](const Fb::Error &error) {
            AvisaDespues(services, ventana, u"No se pudieron leer los productos de la lista"_s, error, releer);
        });
    return nombres;
}

