#pragma once

#include <QDialog>

#include "core/services.h"
#include "tables/caja/ui/ayudascaja.h"
#include "platform/fb/memtable.h"
#include "tables/caja/serviciocaja.h"

class QLabel;

/// Money in the drawer: the statement of the open shift (LeeResumen, DineroEnCaja) on screen,
/// "&Imprimir" puts it on the ticket. One class for the cuts window ("Cortes de caja [Dinero en
/// caja]") and the billiard and bar screens ("Mesas/Ordenes [Dinero en caja]").
class TFDinero final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDinero)

public:
    TFDinero(QWidget *parent, const Services &services, OrigenCaja origen);
    ~TFDinero() override;

    /// The screens' button: the right of "Cortes De Caja" and the cash open, then the dialog.
    static void abre(QWidget *parent, const Services &services, OrigenCaja origen);

    const ResumenCaja &resumen() const { return m_resumen; }
    /// The amount beside a caption ("Total (=)"...).
    QString importe(const QString &etiqueta) const;
    Fb::MemTable &General() { return m_general; }
    /// "&Imprimir".
    void imprime();

private:
    /// Fills the drawer ticket's data (General, as shown); "Ticket_dinero.rep" prints from it.
    void llenaDatosTicket();

    Services m_services;
    ResumenCaja m_resumen;
    Fb::MemTable m_general;
    std::vector<std::pair<QString, QLabel *>> m_importes;
};
