#pragma once

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class QCheckBox;
class QComboBox;
namespace Gui {
class MoneyEdit;
}

/// Adds a raw material to the product `producto` or modifies the current row of `materias`;
/// the choice is every other storable product.
class DialogoMateria final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoMateria)

public:
    DialogoMateria(
        QWidget *parent, const Services &services, Fb::Dataset &materias, const QString &producto, bool modificar);

    RegistroMateria registro() const;

private:
    bool revisaMateria();
    bool aceptar();

    Fb::Dataset &m_materias;
    QString m_producto;
    QComboBox *m_materia = nullptr;
    Gui::MoneyEdit *m_cantidad = nullptr;
    QCheckBox *m_factor = nullptr;
};
