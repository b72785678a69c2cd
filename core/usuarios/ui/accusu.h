#pragma once

#include <memory>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "core/usuarios/login.h"
#include "core/derechos/rightstree.h"
#include "core/services.h"

namespace Ui {
class TFAccUsu;
}

/// The supervisor prompt "Acceso usuario": another user's name and password, checked on the
/// main catalog connection, with that user's rights in a tree of its own. Its approval is for one
/// action and never changes the logged-in user.
class TFAccUsu final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAccUsu)

public:
    explicit TFAccUsu(const Services &services, QWidget *parent = nullptr);
    ~TFAccUsu() override;

    const AccesoUsuario &estado() const { return m_estado; }
    /// The rights of the user recognized in the prompt.
    const RightsTree &TreeUsu() const { return m_treeUsu; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void entraUsuario();
    void saleUsuario();
    void aceptar();

    std::unique_ptr<Ui::TFAccUsu> m_ui;
    Services m_services;
    AccesoUsuario m_estado;
    RightsTree m_treeUsu;
    /// The name last looked up since the user entered the name field.
    std::optional<QString> m_claveRevisada;
    bool m_mostrado = false;
};

/// Asks for another user's approval: the login name of a user whose password was accepted and
/// who holds every right of `derechos`; nothing when the prompt is cancelled or a right is
/// missing. Callers pass {"Especiales", <right>} and run the action only on a name.
std::optional<QString> AutorizaUsuario(
    const Services &services, const QStringList &derechos, QWidget *parent = nullptr);
