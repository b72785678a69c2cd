#pragma once

#include <QByteArray>
#include <QString>

#include "core/derechos/rightstree.h"

namespace Fb {
class Connection;
}

/// The caption of the right that opens the users window: somebody must always keep it.
inline constexpr char16_t DERECHO_USUARIOS[] = u"Usuarios";

/// A user's tree brought up to the template: the template's nodes in the template's order; each
/// marked node (states 1 to 4) becomes a check box, granted when `usuario` grants the first node
/// of that caption; headings stay without a mark.
RightsTree ActualizaArbol(const RightsTree &plantilla, const RightsTree &usuario);

/// What the users windows write, as typed.
struct DatosUsuario
{
    QString clave; ///< login name
    QString nombre; ///< full name
    QString contrasena; ///< blank on a change: the stored hash stays
    RightsTree acceso;
};

/// The writes of the users windows, without widgets. Every change that could take the right
/// "Usuarios" away from somebody first locks every user row (`With Lock`) in its transaction, so
/// two stations cannot each remove a different last manager; the second gets a lock conflict.
class GestionUsuarios
{
public:
    enum class Resultado
    {
        Hecho,
        NombreExiste, ///< another user has that login name
        Cambiado, ///< the user was changed, renamed or deleted by another station; nothing written
        UnicoUsuario, ///< deleting would leave no user at all
        SinAdministrador ///< nobody would be left who can open "Usuarios"
    };

    /// `claveDerechos` deciphers and enciphers the trees.
    GestionUsuarios(Fb::Connection &cata, QByteArray claveDerechos);

    /// A new user; the password is stored as its hash.
    Resultado alta(const DatosUsuario &datos);
    /// The user read as `claveLeida` gets `datos` (a new login name too).
    Resultado modifica(const QString &claveLeida, const DatosUsuario &datos);
    Resultado borra(const QString &clave);
    /// Every user's tree brought up to `plantilla`, all users in one transaction.
    Resultado actualizaTodos(const RightsTree &plantilla);

    /// Whether the rights file `acceso` lets its user open "Usuarios".
    bool administra(const QByteArray &acceso) const;

private:
    Fb::Connection &m_cata;
    QByteArray m_clave;
};
