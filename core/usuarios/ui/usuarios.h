#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDialog>

#include "core/usuarios/gestionusuarios.h"
#include "core/catalogos/llaves.h"
#include "core/derechos/rightstree.h"
#include "core/services.h"

namespace Fb {
class Dataset;
class TableModel;
} // namespace Fb
namespace Ui {
class TFUsuarios;
}

/// "Usuarios": the users of the system with the rights of the current one; adds, modifies,
/// deletes and searches users, and brings every user's rights up to the template.
class TFUsuarios final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFUsuarios)

public:
    TFUsuarios(QWidget *parent, const Services &services);
    ~TFUsuarios() override;

    Fb::Dataset &QryUsuarios() { return *m_qryUsuarios; }

    void anadir();
    void borrar();
    void modificar();
    void buscar();
    /// The refresh button: reopens the list on the current row.
    void refrescar();
    /// Brings every user's tree up to the template "AccUsu.Elt", all users in one transaction.
    void actualizar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The data-change step: shows the current user's rights when the row is another one.
    void cambioRegistro();
    void sincronizaVista();
    void refrescaRegistro();
    /// The list read again on the current row (also after "Reintentar").
    void recarga();

    std::unique_ptr<Ui::TFUsuarios> m_ui;
    Services m_services;
    Fb::Dataset *m_qryUsuarios = nullptr;
    Fb::TableModel *m_modelo = nullptr;
    LlaveAnt m_gRegusu;
    bool m_sincronizando = false;
};
