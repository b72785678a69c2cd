#pragma once

#include <functional>

#include <QDialog>

#include "platform/fb/decimal.h"
#include "core/services.h"

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QWidget;
namespace Gui {
class MoneyEdit;
}

/// "Cobranza [Añadir]": a movement of the receivable `folio`. The amount starts at the note's
/// balance as listed; the write is AnadeMovimientoCxc. `autorizaCargo` is asked before a charge of
/// the sale note (kind 1) is added: the user's own "Especiales" right or a supervisor.
class TFAlcob final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAlcob)

public:
    TFAlcob(QWidget *parent, const Services &services, int folio, const Fb::Decimal &saldo,
        std::function<bool()> autorizaCargo);
    ~TFAlcob() override;

    void anadir();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int movimiento() const;
    /// Focus reaching "Fecha": the key is checked and the panel enabled when it is free.
    void revisaLlave();
    void enfocaMovimientos();
    void yaExiste();

    Services m_services;
    int m_folio;
    std::function<bool()> m_autorizaCargo;
    QButtonGroup *m_movimientos = nullptr;
    QLineEdit *m_documento = nullptr;
    QDateEdit *m_fecha = nullptr;
    QWidget *m_panel = nullptr;
    Gui::MoneyEdit *m_importe = nullptr;
    QLineEdit *m_obs = nullptr;
};
