#pragma once

#include <vector>

#include "core/rutinas/mesastipo.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/registroscatalogos.h"

class QComboBox;
class QTimeEdit;
namespace Gui {
class MoneyEdit;
}

/// Adds an hourly rate band or modifies the current row of `bandas`: the kind of table, the
/// table (0 for every table of the kind), its hours and price. A band may overlap no other of
/// the same kind and table.
class DialogoPrecioHora final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoPrecioHora)

public:
    DialogoPrecioHora(
        QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &bandas, bool modificar);

    RegistroBanda registro() const;

private:
    void llenaMesas();
    QString mensajeDuplicado() const;
    bool revisaLlave();
    bool aceptar();

    GestionCatalogos &m_gestion;
    Fb::Dataset &m_bandas;
    std::vector<MesaTipo> m_mesas;
    /// The modified band's key as read.
    QString m_tipoAnt;
    int m_mesaAnt = 0;
    int m_iniAnt = 0;
    QComboBox *m_tipo = nullptr;
    QComboBox *m_mesa = nullptr;
    QTimeEdit *m_ini = nullptr;
    QTimeEdit *m_fin = nullptr;
    Gui::MoneyEdit *m_precio = nullptr;
};
