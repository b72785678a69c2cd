#pragma once

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class GestionCatalogos;
class QCheckBox;
class QLineEdit;
namespace Gui {
class MoneyEdit;
}

/// Adds a product or modifies the current row of `productos`. `materias` is the current
/// product's raw materials: a modified key may not be one of them.
class DialogoProducto final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoProducto)

public:
    DialogoProducto(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &productos,
        Fb::Dataset &materias, bool modificar);

    /// The product as the fields say.
    RegistroProducto registro() const;

signals:
    /// A product added, or written under a new key: the lists follow it.
    void guardado(const QString &clave);

private:
    bool revisaLlave();
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_productos;
    Fb::Dataset &m_materias;
    QLineEdit *m_clave = nullptr;
    QLineEdit *m_codigo = nullptr;
    QLineEdit *m_descripcion = nullptr;
    Gui::MoneyEdit *m_precio = nullptr;
    QCheckBox *m_almacenable = nullptr;
    QCheckBox *m_venta = nullptr;
};
