#include "backoffice/inventario/ui/ayudasinventario.h"

#include <QDialog>

#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/llaves.h"

using namespace Qt::Literals::StringLiterals;

int EjecutaSinCaptura(QDialog &dialogo, const Services &services)
{
    Input::CaptureGuard nadie(services.teclado);
    return dialogo.exec();
}

ConsultasProductos NuevasConsultasProductos(QObject *padre, Fb::Connection &cata)
{
    return { NuevaConsulta(padre, cata, u"QryProductos"_s, u"Select Clave, Descripcion From Productos"_s),
        NuevaConsulta(padre, cata, u"QryProductos2"_s,
            u"Select CLAVE, DESCRIPCION From Productos Where Almacenable = 'S' Order By Descripcion"_s) };
}
