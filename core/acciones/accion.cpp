/*
 * Turns an exception from a user action into a log line and a Spanish sentence. IntentaAccion runs
 * the action and, if it throws, hands the stored exception first to RegistraFalla and then to
 * ClasificaFalla. The resulting cause selects the text that MensajeFalla joins to the description
 * of what failed.
 */
#include "core/acciones/accion.h"

#include <algorithm>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcAcciones, "zorvel.acciones")

namespace {

bool esArchivoFaltante(const Fb::Error &error)
{
    // isc_io_error: the server could not open the file it was asked for.
    constexpr long IO_ERROR = 335544344L;
    // An error can carry several codes, so the whole list is searched, not just its first entry.
    return std::find(error.codes().begin(), error.codes().end(), IO_ERROR) != error.codes().end();
}

} // namespace

CausaFalla ClasificaFalla(std::exception_ptr falla)
{
    // Rethrowing is how the stored exception gets its type back for the handlers below. `falla`
    // must not be null: rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(falla);
    } catch (const Fb::Error &error) {
        switch (error.kind()) {
        case Fb::Error::Kind::LockConflict: return CausaFalla::Bloqueo;
        case Fb::Error::Kind::DuplicateKey: return CausaFalla::Duplicado;
        case Fb::Error::Kind::Login: return CausaFalla::Acceso;
        case Fb::Error::Kind::LoginUnreadable: return CausaFalla::SinLogin;
        // One kind covers both a lost connection and a file that could not be opened; only the
        // code list tells them apart.
        case Fb::Error::Kind::Unavailable: return esArchivoFaltante(error) ? CausaFalla::SinBase : CausaFalla::Conexion;
        case Fb::Error::Kind::ChangedElsewhere: return CausaFalla::Cambiado;
        case Fb::Error::Kind::InLimbo: return CausaFalla::Pendiente;
        // These kinds have no cause of their own and end as Otra, like exceptions that are not
        // Fb::Error.
        case Fb::Error::Kind::NoData:
        case Fb::Error::Kind::Other: break;
        }
        return CausaFalla::Otra;
    } catch (...) {
        return CausaFalla::Otra;
    }
}

QString TextoCausa(CausaFalla causa)
{
    // Each text is a fragment that follows a colon, hence the lower case. Otra leaves the switch
    // for the general text at the end.
    switch (causa) {
    case CausaFalla::Bloqueo: return u"otra estación está modificando este registro, intente de nuevo"_s;
    case CausaFalla::Conexion: return u"se perdió la conexión con el servidor de la base de datos o no responde"_s;
    case CausaFalla::SinBase: return u"el servidor no pudo abrir el archivo de la base de datos"_s;
    case CausaFalla::Duplicado: return u"ya existe un registro con la misma clave"_s;
    case CausaFalla::Cambiado: return u"otra estación modificó o borró este registro; no se guardó nada"_s;
    case CausaFalla::Acceso: return u"el servidor rechazó el usuario de la base de datos"_s;
    case CausaFalla::SinLogin:
        return u"esta estación no puede leer el usuario de la base de datos (archivo "_s + Fb::Login::deploymentFile()
            + u"): el usuario del sistema debe pertenecer al grupo zorvel; el administrador lo añade con "
              u"\"sudo usermod -aG zorvel USUARIO\" y el usuario vuelve a iniciar su sesión"_s;
    case CausaFalla::Pendiente:
        return u"el registro está retenido por una operación que quedó a medias, avise al administrador"_s;
    case CausaFalla::Otra: break;
    }
    return u"ocurrió un error inesperado, el detalle quedó en la bitácora del programa"_s;
}

QString MensajeFalla(const QString &queFallo, CausaFalla causa)
{
    // For example, "No se pudo guardar el usuario" with Duplicado gives "No se pudo guardar el
    // usuario: ya existe un registro con la misma clave."
    return queFallo + u": "_s + TextoCausa(causa) + u'.';
}

void RegistraFalla(const QString &queFallo, std::exception_ptr falla)
{
    // The Fb::Error handler stands before the general ones because the first matching handler
    // wins, and only this one can log the kind, SQL code and server codes.
    try {
        std::rethrow_exception(falla);
    } catch (const Fb::Error &error) {
        // noquote() writes line breaks unescaped, so those in the server's message are replaced: a
        // message of two lines is logged with " / " between them.
        QStringList codigos;
        for (long codigo : error.codes())
            codigos << QString::number(codigo);
        // One line per failure, so that the log reads line by line.
        qCWarning(lcAcciones).noquote() << queFallo << u"| Fb::Error kind"_s << int(error.kind()) << u"sqlcode"_s
                                        << error.sqlCode() << u"codes"_s << codigos.join(u',') << u"|"_s
                                        << QString(error.message()).replace(u'\n', u" / "_s);
    } catch (const std::exception &error) {
        qCWarning(lcAcciones).noquote() << queFallo << u"| exception:"_s << QString::fromLocal8Bit(error.what());
    } catch (...) {
        qCWarning(lcAcciones).noquote() << queFallo << u"| unknown exception"_s;
    }
}

std::optional<FallaAccion> IntentaAccion(const QString &queFallo, const std::function<void()> &accion)
{
    try {
        accion();
        return std::nullopt;
    } catch (...) {
        // The pointer keeps the exception alive, so it can be rethrown twice, once for the log and
        // once for the cause. Logging comes first, so the detail is written before the user's
        // sentence is built.
        const std::exception_ptr falla = std::current_exception();
        RegistraFalla(queFallo, falla);
        const CausaFalla causa = ClasificaFalla(falla);
        return FallaAccion { causa, MensajeFalla(queFallo, causa) };
    }
}
