#pragma once

#include <array>

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class QCheckBox;
class QTimeEdit;
namespace Gui {
class MoneyEdit;
}

/// Adds a promotion to the product `producto` or modifies the current row of `promociones`:
/// its hours, a price or a discount, and its weekdays. Promotions of a product may share no
/// moment on a shared weekday.
class DialogoPromocion final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoPromocion)

public:
    DialogoPromocion(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &promociones,
        const QString &producto, bool modificar);

    RegistroPromocion registro() const;

private:
    bool revisaLlave();
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_promociones;
    QString m_producto;
    int m_iniAnt = 0;
    QTimeEdit *m_ini = nullptr;
    QTimeEdit *m_fin = nullptr;
    Gui::MoneyEdit *m_precio = nullptr;
    Gui::MoneyEdit *m_descuento = nullptr;
    /// Monday first.
    std::array<QCheckBox *, 7> m_dias {};
};
