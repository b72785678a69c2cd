/*
 * Puts system error numbers and English error messages into Spanish with two fixed tables. A
 * number is looked up directly in the first table. A message is searched for the English wording
 * of the numbers in that same table, and the best match is swapped for the text the number lookup
 * gives. The second table then replaces fixed English phrases in whatever the first step left.
 * Text that no table entry matches passes through unchanged, so a file name or prefix around the
 * error survives.
 */
#include "platform/text/systemerror.h"

#include <cerrno>
#include <cstring>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Text {

namespace {

// Serves both directions: systemErrorText() looks a number up here, and inSpanish() takes the
// numbers as the list of errors whose English wording it searches for. One new row therefore
// extends both. No row may use 0, because inSpanish() takes 0 to mean that nothing was found.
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

// Qt's own English texts around a system error (sockets, started programs, ports, pictures).
const std::pair<const char16_t *, const char16_t *> TEXTOS_QT[] = {
    { u"The remote host closed the connection", u"El otro equipo cerró la conexión" },
    { u"Host not found", u"No se encontró el equipo" },
    { u"Socket operation timed out", u"Se agotó el tiempo de espera de la conexión" },
    { u"Connection timed out", u"Se agotó el tiempo de espera de la conexión" },
    { u"Network unreachable", u"La red no es accesible" },
    { u"Network operation timed out", u"Se agotó el tiempo de espera de la red" },
    { u"Operation on socket is not supported", u"Operación no permitida en la conexión" },
    { u"Process failed to start", u"No se pudo iniciar el programa" },
    { u"Child process set up failed", u"No se pudo preparar el programa" },
    { u"Process crashed", u"El programa terminó de forma anormal" },
    { u"Process operation timed out", u"Se agotó el tiempo de espera del programa" },
    { u"Error reading from process", u"Error al leer del programa" },
    { u"Error writing to process", u"Error al escribir al programa" },
    { u"No program defined", u"No se indicó el programa" },
    { u"Unsupported image format", u"Formato de imagen no reconocido" },
    { u"Unable to read image data", u"No se pudieron leer los datos de la imagen" },
    { u"File not found", u"No se encontró el archivo" },
    { u"Unknown error", u"Error desconocido" },
};

QString english(int errnum)
{
    // The text is copied into a QString at once, since strerror() may reuse its buffer on the next
    // call.
    return QString::fromLocal8Bit(std::strerror(errnum));
}

} // namespace

QString systemErrorText(int errnum)
{
    // A linear search in which the first row with the number wins.
    for (const auto &[numero, texto] : TEXTOS) {
        if (numero == errnum)
            return QString::fromUtf16(texto);
    }
    // Reached when no row has the number, so the caller still gets a text that identifies the
    // error: 9999 gives "Error del sistema 9999".
    return u"Error del sistema %1"_s.arg(errnum);
}

QString inSpanish(const QString &message)
{
    // The longest system text found wins, so that one text inside another is not taken for it.
    int mejor = 0;
    // Holds the longest English text matched so far. Its length is the mark to beat, and its
    // wording is what gets replaced afterwards.
    QString encontrado;
    for (const auto &[numero, texto] : TEXTOS) {
        const QString original = english(numero);
        // On Linux "No such device or address" (ENXIO, 25 characters) contains "No such device"
        // (ENODEV, 14). Both occur in an ENXIO message, but 14 > 25 fails, so ENXIO stays. Without
        // the length test the later row would win and leave "or address" in English. The test is
        // strict, so of two equally long matches the earlier row is kept.
        if (original.size() > encontrado.size() && message.contains(original, Qt::CaseInsensitive)) {
            mejor = numero;
            encontrado = original;
        }
    }
    QString resultado = message;
    // The replacement ignores case just as the search did; otherwise a text found in another case
    // would be matched but left untranslated.
    if (mejor != 0)
        resultado.replace(encontrado, systemErrorText(mejor), Qt::CaseInsensitive);
    // Runs even after a system text was replaced, because a message can hold both kinds: "Process
    // failed to start: Permission denied" becomes "No se pudo iniciar el programa: Permiso
    // denegado". Rows apply in table order, so a phrase that contains another has to stand before
    // it.
    for (const auto &[original, texto] : TEXTOS_QT)
        resultado.replace(QString::fromUtf16(original), QString::fromUtf16(texto), Qt::CaseInsensitive);
    return resultado;
}

} // namespace Text
