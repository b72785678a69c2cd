#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "platform/fb/decimal.h"
#include "core/services.h"
#include "backoffice/cobranza/movimientoscxc.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;
namespace Gui {
class MoneyEdit;
}

/// "Cobranza [Añadir]": a movement of the receivable `folio`. The amount starts at the note's
/// balance as listed; the write is AnadeMovimientoCxc. `autorizaCargo` is asked before a charge of
/// the sale note (kind 1) is added: the user's own "Especiales" right or a supervisor.
///
/// "Cobranza [Modificar]" (`TFMocob`) is the same form in modify mode, filled from the movement as
/// read: the panel is enabled from the start, "&Modificar" once a field changed; the key is
/// checked when it is pressed and the write is ModificaMovimientoCxc. `autorizaCargo` is asked
/// before the kind changes into or out of the sale note's charge.
class TFAlcob final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAlcob)

public:
    TFAlcob(QWidget *parent, const Services &services, int folio, const Fb::Decimal &saldo,
        std::function<bool()> autorizaCargo);
    TFAlcob(QWidget *parent, const Services &services, const MovimientoCxc &leido, std::function<bool()> autorizaCargo);
    ~TFAlcob() override;

    void anadir();
    void modificar();
    /// The movement as written, once the dialog was accepted.
    const MovimientoCxc &escrito() const { return m_escrito; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    /// Entering the movement or the document closes the amount until the key is checked again.
    void entraLlave();
    TFAlcob(QWidget *parent, const Services &services, int folio, std::function<bool()> autorizaCargo, bool modifica);

    int movimiento() const;
    /// Focus reaching "Fecha" (add mode): the key is checked and the panel enabled when it is free.
    void revisaLlave();
    void enfocaMovimientos();
    void yaExiste();
    /// The fields as a movement, after the document and amount checks (each with its message).
    std::optional<MovimientoCxc> captura();
    /// The end of a write: closes when done, else says why.
    void concluye(const ResultadoCxc &r, const MovimientoCxc &m);

    Services m_services;
    int m_folio;
    std::function<bool()> m_autorizaCargo;
    std::optional<MovimientoCxc> m_leido; ///< modify mode: the movement as read
    MovimientoCxc m_escrito;
    QButtonGroup *m_movimientos = nullptr;
    QLineEdit *m_documento = nullptr;
    QDateEdit *m_fecha = nullptr;
    QWidget *m_panel = nullptr;
    Gui::MoneyEdit *m_importe = nullptr;
    QLineEdit *m_obs = nullptr;
    QPushButton *m_aceptar = nullptr;
};
