#pragma once

#include <vector>

#include <QDialog>

#include "core/cobranza/cobranza.h"
#include "core/services.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;
namespace Fb {
class Dataset;
class TableModel;
} // namespace Fb
namespace Gui {
class MoneyEdit;
}

/// Where the payment of several notes is opened from; only texts and the caller's follow-up
/// differ.
enum class UsoPagoNotas
{
    Cobranza, ///< "Pago Global" of the receivables window ("Pagos globales [Cobranza]")
    Mesas, ///< "CxC" of the billiard-table screen ("Mesas/Ordenes [CxC]")
    MesasBar ///< "CxC" of the bar-table screen ("Mesas/Ordenes [CxC]")
};

/// The dialog: one payment under one document on the notes selected in `notas` (FOLIO, FECHA,
/// CVE_CLI, SALDO and the lookup DES_CLI; the list of notes with balance). The write is
/// AplicaPagoNotas; the dialog closes after it ran.
class TFPagofact final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFPagofact)

public:
    TFPagofact(QWidget *parent, const Services &services, UsoPagoNotas uso, Fb::Dataset &notas);
    ~TFPagofact() override;

    /// "&Importe Total": tells the total of the selected notes; writes nothing.
    void importeTotal();
    /// "&Cobrar".
    void cobrar();
    /// Whether a payment row was written.
    bool registro() const { return m_registro; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// The selected notes, in list order.
    std::vector<int> filasElegidas() const;
    int movimiento() const;
    void refrescaNota();
    QString mensajeNota(const ResultadoNota &r, const QString &documento) const;

    Services m_services;
    UsoPagoNotas m_uso;
    Fb::Dataset &m_notas;
    Fb::TableModel *m_modelo = nullptr;
    QTableView *m_vista = nullptr;
    QButtonGroup *m_movimientos = nullptr;
    QLineEdit *m_documento = nullptr;
    QDateEdit *m_fecha = nullptr;
    Gui::MoneyEdit *m_importe = nullptr;
    bool m_registro = false;
    bool m_sincronizando = false;
};

/// The whole "Pago Global" / "CxC" action in one call: reads the notes with a balance (and the
/// customers' names), says "No existen notas de venta con saldo disponible para cobrar" when there
/// is none, otherwise shows the dialog modally; every key capture of the opener (the table-number
/// shortcut) is off while it is open. Returns whether a payment was written (the receivables
/// window then reopens its list). Failures are reported through EjecutaAccion.
bool AbrePagoNotas(const Services &services, UsoPagoNotas uso, QWidget *parent);
