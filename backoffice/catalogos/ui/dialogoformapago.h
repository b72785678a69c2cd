/*
 * Declares a dialog whose widgets hold the edited values until registro() gathers them into a
 * record for the private checks and the save.
 */
#pragma once

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

/// Adds a payment form or modifies the current row of `formas`.
class DialogoFormaPago final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoFormaPago)

public:
    DialogoFormaPago(
        QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &formas, bool modificar);

    RegistroFormaPago registro() const;

private:
    std::uint8_t revisaClave();
    bool aceptar();

    // Both are references, so the manager and the dataset must outlive the dialog.
    GestionCatalogos &m_gestion;
    Fb::Dataset &m_formas;
    QSpinBox *m_clave = nullptr;
    QLineEdit *m_nombre = nullptr;
    QCheckBox *m_obs = nullptr;
    QCheckBox *m_devo = nullptr;
};
