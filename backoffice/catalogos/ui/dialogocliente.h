#pragma once

#include <array>

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class GestionCatalogos;
class QComboBox;
class QLineEdit;
class QSpinBox;
namespace Gui {
class MoneyEdit;
}

/// Adds a customer or modifies the current row of `clientes`: its data, commission, credit,
/// points with their confirmed ID, and its host among the other customers.
class DialogoCliente final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoCliente)

public:
    DialogoCliente(
        QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &clientes, bool modificar);

    RegistroCliente registro() const;

signals:
    /// Written, before the list is read again: the host lookups follow it.
    void guardado();

private:
    std::uint8_t revisaClave();
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_clientes;
    std::int64_t m_propia = 0;
    /// The points ID as read, and as last left (its confirmation empties when it changes).
    QString m_idLeido;
    QString m_idVisto;
    QSpinBox *m_clave = nullptr;
    /// Nombre, calle, C.P., ciudad, R.F.C., CURP, contacto, teléfono, fax, correo.
    std::array<QLineEdit *, 10> m_textos {};
    Gui::MoneyEdit *m_comision = nullptr;
    QSpinBox *m_dias = nullptr;
    Gui::MoneyEdit *m_puntos = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_confirma = nullptr;
    QComboBox *m_anfitrion = nullptr;
};
