#pragma once

#include <optional>

#include "core/catalogos/ui/ventanacatalogo.h"

class GestionCatalogos;
class QComboBox;
class QLineEdit;
class QSpinBox;

/// Adds a relay board light control or modifies the current row of `controles`: the table
/// (1 to `mesas`), its address, pin and channels. No two tables on one address and pin.
class DialogoSainsmart final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoSainsmart)

public:
    DialogoSainsmart(QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &controles,
        int mesas, bool modificar);

private:
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_controles;
    std::optional<int> m_mesaAnt;
    QSpinBox *m_mesa = nullptr;
    QLineEdit *m_ip = nullptr;
    QSpinBox *m_pin = nullptr;
    QComboBox *m_canales = nullptr;
};
