#pragma once

#include <optional>

#include "core/catalogos/ui/ventanacatalogo.h"

class GestionCatalogos;
class QLineEdit;
class QSpinBox;

/// Adds a wifi plug light control or modifies the current row of `controles`: the table (1 to
/// `mesas`), the plug's ID and its key, which never shows in clear.
class DialogoWifi final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoWifi)

public:
    DialogoWifi(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &controles, int mesas,
        bool modificar);

private:
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_controles;
    std::optional<int> m_mesaAnt;
    QSpinBox *m_mesa = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_key = nullptr;
};
