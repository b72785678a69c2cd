#pragma once

#include <functional>

#include <QWidget>

#include "core/catalogos/llaves.h"
#include "core/catalogos/nombresporclave.h"
#include "core/services.h"

class QPushButton;
class QTableView;
namespace Fb {
class Dataset;
class TableModel;
} // namespace Fb

/// "Cobranza": the receivables, newest first, with the balances the database keeps, and the
/// movements of the current one; adds, changes and deletes movements and records one payment on several
/// notes ("Pago Global"). Writes only COBRANZA, through movimientoscxc.h and AplicaPagoNotas.
class TFCobranza final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCobranza)

public:
    TFCobranza(QWidget *parent, const Services &services);
    ~TFCobranza() override;

    Fb::Dataset &QryCxc() { return *m_qryCxc; }
    Fb::Dataset &QryCobranza() { return *m_qryCobranza; }
    /// The names of the customers of the notes read.
    const NombresPorClave &clientes() const { return *m_clientes; }

    void buscar();
    void refrescar();
    void refrescarMovimientos();
    void anadir();
    void modificar();
    void borrar();
    void pagoGlobal();

    /// Who may add or delete the charge of a sale note, or change a movement into or out of it: by default the user's
    /// "Especiales" right, else a supervisor (AutorizaUsuario). Replaced by tests.
    void setAutorizaCargo(std::function<bool()> autoriza) { m_autorizaCargo = std::move(autoriza); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The data-change step: the movements of the current receivable when it is another one.
    void cambioRegistro();
    void abreMovimientos();
    void sincronizaVistas();
    void refrescaNota();
    /// Everything read again on the current rows (also after "Reintentar").
    void recarga();

    Services m_services;
    NombresPorClave *m_clientes = nullptr;
    Fb::Dataset *m_qryCxc = nullptr;
    Fb::Dataset *m_qryCobranza = nullptr;
    QTableView *m_cxcView = nullptr;
    QTableView *m_movView = nullptr;
    LlaveAnt m_gRegcxc;
    bool m_sincronizando = false;
    std::function<bool()> m_autorizaCargo;
};
