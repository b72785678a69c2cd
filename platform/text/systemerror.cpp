#include "platform/text/systemerror.h"

#include <cerrno>
#include <cstring>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Text {

namespace {

const std::pair<int, const char16_t *> TEXTOS[] = {
    { EPERM, u"Operación no permitida" },
    { ENOENT, u"No existe el archivo o la carpeta" },
    { ESRCH, u"No existe el proceso" },
    { EINTR, u"Llamada al sistema interrumpida" },
    { EIO, u"Error de entrada/salida" },
    { ENXIO, u"No existe el dispositivo o la dirección" },
    { E2BIG, u"La lista de argumentos es demasiado larga" },
    { ENOEXEC, u"El archivo no es un programa ejecutable" },
    { EBADF, u"Descriptor de archivo no válido" },
    { EAGAIN, u"Recurso no disponible temporalmente" },
    { ENOMEM, u"No hay memoria suficiente" },
    { EACCES, u"Permiso denegado" },
    { EBUSY, u"El dispositivo o recurso está ocupado" },
    { EEXIST, u"El archivo ya existe" },
    { EXDEV, u"Enlace entre dispositivos no válido" },
    { ENODEV, u"No existe el dispositivo" },
    { ENOTDIR, u"No es una carpeta" },
    { EISDIR, u"Es una carpeta" },
    { EINVAL, u"Argumento no válido" },
    { ENFILE, u"Demasiados archivos abiertos en el sistema" },
    { EMFILE, u"Demasiados archivos abiertos" },
    { ETXTBSY, u"El archivo de texto está ocupado" },
    { EFBIG, u"El archivo es demasiado grande" },
    { ENOSPC, u"No queda espacio en el dispositivo" },
    { ESPIPE, u"Búsqueda no válida" },
    { EROFS, u"Sistema de archivos de sólo lectura" },
    { EMLINK, u"Demasiados enlaces" },
    { EPIPE, u"Tubería rota" },
    { ENAMETOOLONG, u"El nombre del archivo es demasiado largo" },
    { ENOTEMPTY, u"La carpeta no está vacía" },
    { ELOOP, u"Demasiados niveles de enlaces simbólicos" },
    { EDQUOT, u"Se excedió la cuota de disco" },
    { ETIMEDOUT, u"Se agotó el tiempo de espera de la conexión" },
    { ECONNREFUSED, u"Conexión rechazada" },
    { ECONNRESET, u"El otro extremo reinició la conexión" },
    { EHOSTUNREACH, u"No hay ruta hasta el equipo" },
    { ENETUNREACH, u"La red no es accesible" },
    { EADDRINUSE, u"La dirección ya está en uso" },
};

QString english(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

} // namespace

QString systemErrorText(int errnum)
{
    for (const auto &[numero, texto] : TEXTOS) {
        if (numero == errnum)
            return QString::fromUtf16(texto);
    }
    return u"Error del sistema %1"_s.arg(errnum);
}

QString inSpanish(const QString &message)
{
    // The longest system text found wins, so that one text inside another is not taken for it.
    int mejor = 0;
    QString encontrado;
    for (const auto &[numero, texto] : TEXTOS) {
        const QString original = english(numero);
        if (original.size() > encontrado.size() && message.contains(original, Qt::CaseInsensitive)) {
            mejor = numero;
            encontrado = original;
        }
    }
    if (mejor == 0)
        return message;
    QString resultado = message;
    return resultado.replace(encontrado, systemErrorText(mejor), Qt::CaseInsensitive);
}

} // namespace Text
