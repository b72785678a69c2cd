/*
 * Decides from ownership and mode bits whether a program given by path may be run. Links are
 * resolved once; the file and each folder above it are then checked by the resolved path, which is
 * also the one handed back. The first check that fails sets the refusal and leaves the path empty.
 */
#include "platform/settings/trust.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace Settings {

namespace {

/// Why an entry is not root's alone; empty when it is.
QString notRootsAlone(const QString &path, const struct stat &info)
{
    if (info.st_uid != 0)
        return u"%1 no pertenece a root"_s.arg(path);
    const bool writable = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // In a sticky folder only an entry's owner, the folder's owner or root may rename or delete
    // it, so /tmp with mode 1777 passes while a folder with 0777 is refused. On a file the bit
    // gives no such protection.
    const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    if (writable && !sticky)
        return u"otros usuarios pueden modificar %1"_s.arg(path);
    return {};
}

} // namespace

TrustedProgram trustedProgram(const QString &path)
{
    TrustedProgram result;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        result.refusal = u"el programa %1 no se indica con su ruta absoluta"_s.arg(path);
        return result;
    }
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved) {
        result.refusal = u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);

    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(real).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.refusal = u"%1 no es un archivo normal"_s.arg(real);
        return result;
    }
    if (QString why = notRootsAlone(real, info); !why.isEmpty()) {
        result.refusal = why;
        return result;
    }
    // Every folder above it: whoever may write one of them may put another program in its place.
    for (QString folder = QFileInfo(real).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            result.refusal = u"%1 no es una carpeta"_s.arg(folder);
            return result;
        }
        if (QString why = notRootsAlone(folder, info); !why.isEmpty()) {
            result.refusal = why;
            return result;
        }
        // Tested after the checks, so that / is examined too; the parent of / is / again, and the
        // loop would not end without this.
        if (folder == u"/"_s)
            break;
    }
    result.path = real;
    return result;
}

} // namespace Settings
