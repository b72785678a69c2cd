#pragma once

#include <optional>

#include <QDateTime>
#include <QDialog>
#include <QWidget>

#include "core/services.h"
#include "platform/fb/dataset.h"
#include "tables/caja/ui/ayudascaja.h"
#include "platform/fb/memtable.h"
#include "tables/caja/serviciocaja.h"

namespace Gui {
class MoneyEdit;
}
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Fb {
class TableModel;
}

/// Adding or modifying an expense or income: "Gastos/Ingresos [Añadir]" and "[Modificar]" of the
/// window, "Gastos/Ingresos" of the table screens. The checks and the write are
/// AgregaGastoIng / ModificaGastoIng, against the cash available when the button is pressed.
class TFGtosing final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFGtosing)

public:
    /// Adds when `fechaHora` is empty; otherwise modifies that row, read as `leido`.
    TFGtosing(QWidget *parent, const Services &services, OrigenCaja origen,
        std::optional<QDateTime> fechaHora = std::nullopt, const GastoIng &leido = {});
    ~TFGtosing() override;

    /// The screens' button: the right of "Gastos/Ingresos" and the cash open, then the add dialog.
    static void abre(QWidget *parent, const Services &services, OrigenCaja origen);

    QComboBox *tipo() const { return m_tipo; }
    Gui::MoneyEdit *importe() const { return m_importe; }
    QLineEdit *entrega() const { return m_entrega; }
    QLineEdit *obs() const { return m_obs; }
    QPushButton *boton() const { return m_boton; }
    Fb::Decimal disponible() const { return m_disponible; }
    /// The key of the row added or modified.
    std::optional<QDateTime> guardado() const { return m_guardado; }
    Fb::MemTable &General() { return m_general; }
    /// "&Añadir" / "&Modificar".
    void guarda();

private:
    GastoIng capturado() const;
    /// The maximum of the amount: the cash available while "Gasto" is chosen (never below zero:
    /// with nothing available the button refuses), none for "Ingreso".
    void ponMaximo();
    /// Fills the expense ticket's data (General); "Ticket_gastos.rep" prints from it.
    void llenaDatosTicket(const QDateTime &fechaHora, const GastoIng &gasto);

    Services m_services;
    std::optional<QDateTime> m_fechaHora;
    GastoIng m_leido;
    Fb::Decimal m_disponible;
    std::optional<QDateTime> m_guardado;
    QComboBox *m_tipo;
    Gui::MoneyEdit *m_importe;
    QLineEdit *m_entrega;
    QLineEdit *m_obs;
    QPushButton *m_boton;
    Fb::MemTable m_general;
};

/// "Gastos/Ingresos": the list of expenses and income (newest first); pending rows may be
/// modified or deleted, cut rows not. Child window of the main menu.
class TFGastosing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFGastosing)

public:
    TFGastosing(QWidget *parent, const Services &services);
    ~TFGastosing() override;

    Fb::Dataset &QryGastos_ing() { return m_qry; }
    QTableView *vista() const { return m_vista; }

    void anade();
    void modifica();
    void borra();
    void busca();
    /// Reads the list again and stays on the row with that key (the current one without it).
    void recarga(std::optional<std::pair<QDateTime, QString>> llave = std::nullopt);

private:
    GastoIng leido() const;

    Services m_services;
    Fb::Dataset m_qry;
    Fb::Dataset m_cajeros;
    Fb::TableModel *m_modelo;
    QTableView *m_vista;
};
