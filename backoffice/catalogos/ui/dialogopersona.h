#pragma once

#include <array>

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class QLineEdit;
class QSpinBox;

/// Adds a waiter or a cashier (`catalogo`) or modifies the current row of `personas`. A new
/// one gets the next free key proposed; a waiter's key stays while the cash is open.
class DialogoPersona final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoPersona)

public:
    DialogoPersona(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &personas,
        CatalogoClave catalogo, bool modificar);

    RegistroPersona registro() const;

private:
    bool meseros() const { return m_catalogo == CatalogoClave::Meseros; }
    std::uint8_t revisaClave();
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_personas;
    CatalogoClave m_catalogo;
    QSpinBox *m_clave = nullptr;
    /// Nombre, calle, C.P., ciudad, R.F.C., CURP, teléfono, fax, correo.
    std::array<QLineEdit *, 9> m_textos {};
};
