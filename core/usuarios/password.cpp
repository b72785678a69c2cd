/*
 * Makes and checks password hashes with libsodium; both functions initialise the library first and
 * pass the password as UTF-8, so accented letters give the same bytes in both.
 */
#include "core/usuarios/password.h"

#include <mutex>
#include <stdexcept>

#include <sodium.h>

#include <QByteArray>

namespace {

void initSodium()
{
    static std::once_flag once;
    // If the initialisation throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

} // namespace

QString hashPassword(const QString &password)
{
    initSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("the password hash could not be computed (out of memory)");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &storedHash)
{
    const QByteArray stored = storedHash.trimmed().toLatin1();
    // crypto_pwhash_STRBYTES counts the closing NUL, so a hash text is at least one character
    // shorter; a longer one is refused before libsodium sees it.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    initSodium();
    const QByteArray bytes = password.toUtf8();
    // constData() of a QByteArray is always NUL-terminated, as the verify call needs.
    return crypto_pwhash_str_verify(
               stored.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
        == 0;
}
