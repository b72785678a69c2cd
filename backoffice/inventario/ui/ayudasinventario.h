#pragma once

#include <functional>

#include <Qt>

#include "core/services.h"
#include "backoffice/reportes/ui/presentareporte.h"

class NombresPorClave;
class QDialog;
class QObject;
class QWidget;

namespace Fb {
class Connection;
class Dataset;
class RecordSet;
} // namespace Fb

// What the stock windows share.

/// Numbers in the stock lists.
inline constexpr Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;

/// The product lists of the stock windows: every product (QryProductos, the descriptions beside
/// the keys) and the stockable ones by description (QryProductos2, what the dialogs offer).
struct ConsultasProductos
{
    Fb::Dataset *todos = nullptr;
    Fb::Dataset *almacenables = nullptr;
};
ConsultasProductos NuevasConsultasProductos(QObject *padre, Fb::Connection &cata);

/// The descriptions of the products of `lista`'s rows (its CLAVE) as its field `campo`, read with
/// the rows; a failed read is told in `ventana`, whose `releer` reads the list again.
NombresPorClave *DescripcionesDeLista(QWidget &ventana, const Services &services, Fb::RecordSet &lista,
    const QString &campo, std::function<void()> releer);

/// Runs `dialogo` with no capture hearing the keys: a reader's window stays deaf while a dialog
/// of its own is over it.
int EjecutaSinCaptura(QDialog &dialogo, const Services &services);
