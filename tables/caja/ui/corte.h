#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QDialog>

#include "core/services.h"

class GridConteo;
struct VentaExpressPendiente;
class QPushButton;

/// The final cut, "Cortes de caja [Corte]": the cashier counts the drawer in the counting grid
/// and "&Corte" closes the shift (HazCorte). Modal, opened by "Corte" of the cuts window.
class TFCorte final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCorte)

public:
    TFCorte(QWidget *parent, const Services &services);
    ~TFCorte() override;

    /// "Corte": "La caja no ha sido abierta" or the open-sales refusal, otherwise the dialog.
    /// Returns the key of the cut made.
    static std::optional<QDateTime> abre(QWidget *parent, const Services &services);

    GridConteo *grid() const { return m_grid; }
    /// "&Corte".
    void corte();
    /// The key of the cut once made.
    std::optional<QDateTime> hecho() const { return m_hecho; }

    /// Escape and the close box: a typed count is dropped only once the user agrees.
    void reject() override;

private:
    Services m_services;
    GridConteo *m_grid;
    QPushButton *m_corte;
    std::optional<QDateTime> m_hecho;
};

/// "No es posible hacer corte de caja, porque existen ventas abiertas ó x cobrar", followed by
/// the express sales still being filled, by folio and station, and how to finish them.
QString MensajeVentasAbiertas(const std::vector<VentaExpressPendiente> &express = {});
