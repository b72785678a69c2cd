/*
 * Carries out the writes to USUARIOS and answers with a Resultado; database errors other than a
 * duplicate key are thrown on to the caller. Changing, deleting and updating all users follow one
 * pattern: lock and read the rows, work out whether somebody could manage users before (habia) and
 * still could afterwards (queda), and commit only if that ability is not lost. An early return
 * leaves the transaction uncommitted, so nothing of it stays. Adding a user takes no right from
 * anybody and skips the pattern.
 */
#include "core/usuarios/gestionusuarios.h"

#include <functional>

#include "core/usuarios/password.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The locks last until the transaction ends, so the rights read here still hold when the write
// follows.
const QString TODOS_BLOQUEADOS = u"Select CLAVE, ACCESO From USUARIOS With Lock"_s;

} // namespace

RightsTree ActualizaArbol(const RightsTree &plantilla, const RightsTree &usuario)
{
    RightsTree resultado;
    for (const RightsTree::Node &nodo : plantilla.nodes()) {
        int estado = nodo.state;
        // A caption missing from the user's tree counts as not granted, so rights added to the
        // template start unchecked.
        if (estado != RightsTree::NoMark)
            estado = TieneAcceso(usuario, nodo.caption) ? RightsTree::Checked : RightsTree::Unchecked;
        resultado.append(nodo.level, nodo.caption, estado);
    }
    return resultado;
}

GestionUsuarios::GestionUsuarios(Fb::Connection &cata, QByteArray claveDerechos)
    : m_cata(cata)
    , m_clave(std::move(claveDerechos))
{
}

bool GestionUsuarios::administra(const QByteArray &acceso) const
{
    RightsTree arbol;
    CargaArbol(arbol, acceso, m_clave);
    return TieneAcceso(arbol, QString::fromUtf16(DERECHO_USUARIOS));
}

// Does not look for the login name beforehand: the insert itself reports a duplicate, which also
// covers two stations adding the same name at once.
GestionUsuarios::Resultado GestionUsuarios::alta(const DatosUsuario &datos)
{
    try {
        m_cata.execute(
            u"Insert Into USUARIOS (CLAVE, PASSWD, NOMBRE, ACCESO) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s,
            { { u"CLAVE"_s, datos.clave }, { u"PASSWD"_s, hashPassword(datos.contrasena) },
                { u"NOMBRE"_s, datos.nombre }, { u"ACCESO"_s, GuardaArbol(datos.acceso, m_clave) } });
    } catch (const Fb::Error &error) {
        if (error.isDuplicateKey())
            return Resultado::NombreExiste;
        throw;
    }
    return Resultado::Hecho;
}

GestionUsuarios::Resultado GestionUsuarios::modifica(const QString &claveLeida, const DatosUsuario &datos)
{
    const QByteArray acceso = GuardaArbol(datos.acceso, m_clave);
    Fb::Transaction transaccion(m_cata);
    const Fb::RowSet usuarios = transaccion.select(TODOS_BLOQUEADOS);
    bool habia = false;
    // Starts from the new tree of the user being changed; the loop then adds the others. That
    // user's stored tree counts only towards habia.
    bool queda = administra(acceso);
    for (int i = 0; i < usuarios.size(); ++i) {
        const bool puede = administra(usuarios.value(i, u"ACCESO"_s).toBytes());
        habia = habia || puede;
        if (usuarios.value(i, u"CLAVE"_s).toString() != claveLeida)
            queda = queda || puede;
    }
    // If only Ana can manage users and her new tree lacks the right, habia is true and queda
    // false, and the change is refused. If nobody could before, habia is false and the change
    // passes, so such a database can still be edited.
    if (habia && !queda)
        return Resultado::SinAdministrador;

    QString sql = u"Update USUARIOS Set NOMBRE = :NOMBRE, ACCESO = :ACCESO"_s;
    Fb::Params params { { u"NOMBRE"_s, datos.nombre }, { u"ACCESO"_s, acceso }, { u"OLD_CLAVE"_s, claveLeida } };
    if (datos.clave != claveLeida) {
        sql += u", CLAVE = :CLAVE"_s;
        params.push_back({ u"CLAVE"_s, datos.clave });
    }
    // A password is written only when one was typed; otherwise the stored hash stays as it is.
    if (!datos.contrasena.trimmed().isEmpty()) {
        sql += u", PASSWD = :PASSWD"_s;
        params.push_back({ u"PASSWD"_s, hashPassword(datos.contrasena) });
    }
    sql += u" Where CLAVE = :OLD_CLAVE"_s;
    try {
        // Zero rows means no user has the login name that was read any more.
        if (transaccion.execute(sql, params) == 0)
            return Resultado::Cambiado;
    } catch (const Fb::Error &error) {
        if (error.isDuplicateKey())
            return Resultado::NombreExiste;
        throw;
    }
    transaccion.commit();
    return Resultado::Hecho;
}

GestionUsuarios::Resultado GestionUsuarios::borra(const QString &clave)
{
    Fb::Transaction transaccion(m_cata);
    const Fb::RowSet usuarios = transaccion.select(TODOS_BLOQUEADOS);
    bool otros = false;
    bool habia = false;
    bool queda = false;
    for (int i = 0; i < usuarios.size(); ++i) {
        const bool puede = administra(usuarios.value(i, u"ACCESO"_s).toBytes());
        habia = habia || puede;
        // The user to be deleted counts towards habia but not towards those who remain.
        if (usuarios.value(i, u"CLAVE"_s).toString() == clave)
            continue;
        otros = true;
        queda = queda || puede;
    }
    if (!otros)
        return Resultado::UnicoUsuario;
    if (habia && !queda)
        return Resultado::SinAdministrador;
    // The statement itself keeps the last user as well.
    const int borrados = transaccion.execute(u"Delete From USUARIOS Where CLAVE = :CLAVE "
                                             u"And Exists (Select 1 From USUARIOS U Where U.CLAVE <> :CLAVE)"_s,
        { { u"CLAVE"_s, clave } });
    // Another user was seen above under lock, so zero rows here means that the user to delete is
    // already gone.
    if (borrados == 0)
        return Resultado::Cambiado;
    transaccion.commit();
    return Resultado::Hecho;
}

GestionUsuarios::Resultado GestionUsuarios::actualizaTodos(const RightsTree &plantilla)
{
    // Every user or none: a failure half-way leaves nobody with a tree of the other template.
    Fb::Transaction transaccion(m_cata);
    const Fb::RowSet usuarios = transaccion.select(TODOS_BLOQUEADOS);
    bool habia = false;
    bool queda = false;
    for (int i = 0; i < usuarios.size(); ++i) {
        RightsTree usuario;
        CargaArbol(usuario, usuarios.value(i, u"ACCESO"_s).toBytes(), m_clave);
        const QByteArray nuevo = GuardaArbol(ActualizaArbol(plantilla, usuario), m_clave);
        habia = habia || TieneAcceso(usuario, QString::fromUtf16(DERECHO_USUARIOS));
        // Judges the enciphered result, exactly what would be stored. A template without the
        // "Usuarios" caption leaves queda false for everybody.
        queda = queda || administra(nuevo);
        transaccion.execute(u"Update USUARIOS Set ACCESO = :ACCESO Where CLAVE = :CLAVE"_s,
            { { u"ACCESO"_s, nuevo }, { u"CLAVE"_s, usuarios.value(i, u"CLAVE"_s) } });
    }
    // The updates have already run by now; returning without a commit is what undoes them.
    if (habia && !queda)
        return Resultado::SinAdministrador;
    transaccion.commit();
    return Resultado::Hecho;
}
