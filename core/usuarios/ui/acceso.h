#pragma once

#include <memory>

#include <QDialog>

#include "core/usuarios/login.h"
#include "core/services.h"

class QMenuBar;

namespace Fb {
class Connection;
}

namespace Ui {
class TFAcceso;
}

/// The login dialog "Acceso al sistema": runs before the main window is shown, with its own
/// connection to the catalog database. A recognized name loads that user's rights into the main
/// window's tree (and its menu); "&Aceptar" with the right password grants access.
class TFAcceso final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAcceso)

public:
    /// `mainMenu` is the main window's menu that follows the rights (none in tests).
    explicit TFAcceso(const Services &services, QMenuBar *mainMenu = nullptr, QWidget *parent = nullptr);
    ~TFAcceso() override;

    /// Whether a password was accepted.
    bool Acceso() const { return m_estado.acceso(); }
    /// The login name as typed when access was granted.
    QString usuario() const { return m_estado.claveAceptada(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void conecta();
    void entraUsuario();
    void saleUsuario();
    void aceptar();

    std::unique_ptr<Ui::TFAcceso> m_ui;
    Services m_services;
    QMenuBar *m_mainMenu;
    std::unique_ptr<Fb::Connection> m_conexion;
    AccesoUsuario m_estado;
    bool m_mostrado = false;
};

/// The login of the start-up: loads the style named by the "Tema" setting from the program
/// folder, shows the login dialog and returns whether access was granted. On success the
/// logged-in name is in `services.values->gUsuario` and the style name in `gTemaActual`. A style
/// that cannot be loaded is reported and refuses access.
bool EjecutaAcceso(const Services &services, QMenuBar *mainMenu = nullptr, QWidget *parent = nullptr);
