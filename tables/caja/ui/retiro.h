#pragma once

#include <QDialog>

#include "core/services.h"
#include "tables/caja/ui/ayudascaja.h"
#include "platform/fb/memtable.h"
#include "tables/caja/serviciocaja.h"

class GridConteo;
class QPushButton;

/// A withdrawal of money from the drawer: counted in the counting grid, stored pending until the
/// next final cut (GuardaRetiro). One class for the cuts window ("Retiro de dinero [Corte]") and
/// the billiard and bar screens ("Mesas/Consumos [Retiro de dinero]").
class TFRetiro final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRetiro)

public:
    TFRetiro(QWidget *parent, const Services &services, OrigenCaja origen);
    ~TFRetiro() override;

    /// The screens' button: the right of "Cortes De Caja" and the cash open, then the dialog.
    static void abre(QWidget *parent, const Services &services, OrigenCaja origen);

    GridConteo *grid() const { return m_grid; }
    QPushButton *boton() const { return m_retirar; }
    /// The withdrawal ticket's header (GENERALES); its lines (PARTIDAS) are the grid's FP.
    Fb::MemTable &General() { return m_general; }
    /// The button.
    void retira();

    /// Escape and the close box: a typed count is dropped only once the user agrees.
    void reject() override;

private:
    /// Fills the withdrawal ticket's data: General from the stored withdrawal; the lines are the
    /// counting grid (grid()->FP()). The ticket "Ticket_retiro.rep" prints from these two.
    void llenaDatosTicket(const Retiro &retiro);

    Services m_services;
    OrigenCaja m_origen;
    GridConteo *m_grid;
    QPushButton *m_retirar;
    Fb::MemTable m_general;
};
