#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Fb {
class Connection;
}

class RightsTree;

/// A row of USUARIOS as the login reads it.
struct UsuarioAcceso
{
    QString clave;
    QString nombre;
    QString passwd; ///< the stored password hash
    QByteArray acceso; ///< the rights file of the user
};

/// The user whose login name is exactly `clave` as typed ("Select * From Usuarios Where Clave =
/// :O_Clave"); a name with blanks the stored one lacks is not that user. Throws Fb::Error.
std::optional<UsuarioAcceso> BuscaUsuario(Fb::Connection &cata, const QString &clave);

/// What both access dialogs keep while the user types: the user recognized from the name field
/// (`Encontro`, `Passwd`) and whether a password was accepted (`Acceso`). No widget, no message.
class AccesoUsuario
{
public:
    enum class Nombre
    {
        Vacio, ///< blank name: nothing was looked up
        Encontrado,
        NoExiste
    };

    /// Entering the name field: forget the user recognized before.
    void entraNombre();
    /// Leaving the name field: looks the name up as typed. Throws Fb::Error.
    Nombre saleNombre(Fb::Connection &cata, const QString &clave);
    /// "&Aceptar": true (and acceso() from then on) when a user was recognized and `password`
    /// matches the stored hash.
    bool acepta(const QString &password);

    bool encontro() const { return m_usuario.has_value(); }
    bool acceso() const { return m_acceso; }
    /// The recognized user, while encontro().
    const std::optional<UsuarioAcceso> &usuario() const { return m_usuario; }
    /// The login name as it was typed when the password was accepted.
    QString claveAceptada() const { return m_claveAceptada; }

private:
    std::optional<UsuarioAcceso> m_usuario;
    QString m_claveTecleada;
    QString m_claveAceptada;
    bool m_acceso = false;
};

/// The result of a supervisor authorization: the login name when the password was accepted and
/// `tree` grants every right of `derechos`, nothing otherwise.
std::optional<QString> ResultadoAutorizacion(
    const AccesoUsuario &estado, const RightsTree &tree, const QStringList &derechos);
