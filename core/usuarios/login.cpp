/*
 * Finds a user by login name and carries one login from the name field to an accepted password.
 * saleNombre keeps the row that BuscaUsuario returns, and acepta checks the typed password against
 * that row, so the lookup has to come first. ResultadoAutorizacion then combines the accepted
 * state with a rights tree into one answer.
 */
#include "core/usuarios/login.h"

#include "core/usuarios/password.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

std::optional<UsuarioAcceso> BuscaUsuario(Fb::Connection &cata, const QString &clave)
{
    const Fb::RowSet rows
        = cata.select(u"Select * From Usuarios Where Clave = :O_Clave"_s, { { u"O_CLAVE"_s, clave } });
    // The server ignores trailing blanks when it compares texts; the name must match as typed.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.value(i, u"CLAVE"_s).toString() != clave)
            continue;
        return UsuarioAcceso { clave, rows.value(i, u"NOMBRE"_s).toString(), rows.value(i, u"PASSWD"_s).toString(),
            rows.value(i, u"ACCESO"_s).toBytes() };
    }
    return std::nullopt;
}

void AccesoUsuario::entraNombre()
{
    m_usuario.reset();
    m_claveTecleada.clear();
}

AccesoUsuario::Nombre AccesoUsuario::saleNombre(Fb::Connection &cata, const QString &clave)
{
    if (clave.trimmed().isEmpty())
        return Nombre::Vacio;
    // Forgotten before the lookup, which may throw: a failed search must not leave the previous
    // user here for acepta to match.
    m_usuario.reset();
    m_claveTecleada.clear();
    m_usuario = BuscaUsuario(cata, clave);
    if (!m_usuario)
        return Nombre::NoExiste;
    m_claveTecleada = clave;
    return Nombre::Encontrado;
}

bool AccesoUsuario::acepta(const QString &password)
{
    if (!m_usuario || !verifyPassword(password, m_usuario->passwd))
        return false;
    m_acceso = true;
    // Kept apart from m_claveTecleada, which the next visit to the name field clears.
    m_claveAceptada = m_claveTecleada;
    return true;
}

std::optional<QString> ResultadoAutorizacion(
    const AccesoUsuario &estado, const RightsTree &tree, const QStringList &derechos)
{
    if (!estado.acceso())
        return std::nullopt;
    for (const QString &derecho : derechos)
        if (!TieneAcceso(tree, derecho))
            return std::nullopt;
    return estado.claveAceptada();
}
