/*
 * Turns a text into enciphered Base64 and back. CifraTexto scrambles the bytes into checked pairs,
 * enciphers them in place and encodes the result; deciphering takes the same steps in reverse. The
 * cipher accepts any key without complaint, so it is the digit sums checked in unscramble that
 * reveal a wrong key or damaged data. Every failure comes back as an empty array, the same as for
 * a blank text.
 */
#include "core/derechos/cifrado.h"

#include <array>
#include <cstdint>

#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

namespace {

// The scramble ratio r = 7/5. With an odd denominator b x r is never halfway between two
// integers, and v / r lands within 2/7 of b, so unscrambling is exact.
constexpr int RATIO_NUM = 7;
constexpr int RATIO_DEN = 5;
// Cannot be mistaken for a digit sum: the largest sum for a value up to 255 is 19, from 199.
constexpr char OVERFLOW_MARK = 28;

// Nearest integer to num / den (num, den > 0), halves to even.
int nearest(int num, int den)
{
    const int q = num / den;
    const int rest = num % den;
    if (2 * rest > den || (2 * rest == den && q % 2 != 0))
        return q + 1;
    return q;
}

int digitSum(int value)
{
    int sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

// An empty text counts as blank too, since the loop finds nothing against it.
bool isBlank(const QByteArray &text)
{
    for (const char c : text) {
        if (c != ' ')
            return false;
    }
    return true;
}

// Byte 67 gives 469 / 5, rounded to 94, and is stored as 94, 13. Byte 200 gives 280, stored as 25,
// 28. The highest byte, 255, gives 357 and leaves 102, so the reduced value still fits a byte.
QByteArray scramble(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const int v = nearest(static_cast<unsigned char>(c) * RATIO_NUM, RATIO_DEN);
        if (v < 256) {
            out.append(static_cast<char>(v));
            out.append(static_cast<char>(digitSum(v)));
        } else {
            out.append(static_cast<char>(v - 255));
            out.append(OVERFLOW_MARK);
        }
    }
    return out;
}

QByteArray unscramble(QByteArray text)
{
    // Loses no scrambled data: a pair ends in a digit sum of at most 19 or in 28, never in a blank
    // (32).
    while (text.endsWith(' '))
        text.chop(1);
    QByteArray out;
    out.reserve(text.size() / 2 + 1);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int c = static_cast<unsigned char>(text.at(i));
        // A last byte without a partner is checked against sum 0, which only a zero byte meets.
        const int d = i + 1 < text.size() ? static_cast<unsigned char>(text.at(i + 1)) : 0;
        int b = 0;
        if (d == OVERFLOW_MARK) {
            // Puts back the 255 taken off: 25 becomes 280, and 280 x 5/7 is 200.
            b = nearest((c + 255) * RATIO_DEN, RATIO_NUM);
        } else {
            if (digitSum(c) != d)
                return {};
            b = nearest(c * RATIO_DEN, RATIO_NUM);
        }
        // Only a marked pair can get here: a first byte of 103 or more would give 256 or above,
        // which scramble never writes.
        if (b > 255)
            return {};
        out.append(static_cast<char>(b));
    }
    return out;
}

// Blowfish block encryption with the signature the CFB functions expect.
void blowfishBlock(const void *ctx, size_t length, std::uint8_t *dst, const std::uint8_t *src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}

// The CFB functions advance `iv` as they work, so one Cipher serves a single message.
struct Cipher
{
    blowfish_ctx ctx;
    std::array<std::uint8_t, BLOWFISH_BLOCK_SIZE> iv {};
};

// A fresh cipher state per call: key = SHA-1 of the key text, IV = E(0^8).
Cipher makeCipher(const QByteArray &clave)
{
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, static_cast<size_t>(clave.size()), reinterpret_cast<const std::uint8_t *>(clave.constData()));
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest {};
    sha1_digest(&sha, digest.size(), digest.data());

    Cipher cipher;
    // A weak key is still a valid key; every station must derive the same one.
    static_cast<void>(blowfish_set_key(&cipher.ctx, digest.size(), digest.data()));
    // The key must already be set, as this block is enciphered with it.
    const std::array<std::uint8_t, BLOWFISH_BLOCK_SIZE> zero {};
    blowfish_encrypt(&cipher.ctx, zero.size(), cipher.iv.data(), zero.data());
    return cipher;
}

QByteArray toBase64(const QByteArray &bytes)
{
    QByteArray out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(
        out.data(), static_cast<size_t>(bytes.size()), reinterpret_cast<const std::uint8_t *>(bytes.constData()));
    return out;
}

// Strict: only whole groups of the standard alphabet, "=" fill at the end.
bool fromBase64(const QByteArray &text, QByteArray &bytes)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return false;
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // An upper bound; "=" fill makes the real length shorter, hence the second resize.
    bytes.resize(BASE64_DECODE_LENGTH(text.size()));
    size_t length = static_cast<size_t>(bytes.size());
    if (!base64_decode_update(&ctx, &length, reinterpret_cast<std::uint8_t *>(bytes.data()),
            static_cast<size_t>(text.size()), text.constData())
        || !base64_decode_final(&ctx))
        return false;
    bytes.resize(static_cast<qsizetype>(length));
    return true;
}

} // namespace

QByteArray RevuelveTexto(const QByteArray &texto, bool revolver)
{
    if (isBlank(texto))
        return {};
    return revolver ? scramble(texto) : unscramble(texto);
}

QByteArray CifraTexto(const QByteArray &texto, bool cifrar, const QByteArray &clave)
{
    if (cifrar) {
        QByteArray data = RevuelveTexto(texto, true);
        if (data.isEmpty())
            return {};
        Cipher cipher = makeCipher(clave);
        auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
        // With 8-bit feedback the data needs no padding to whole blocks: 26 characters become 52
        // bytes, then 72 of Base64.
        cfb8_encrypt(&cipher.ctx, blowfishBlock, BLOWFISH_BLOCK_SIZE, cipher.iv.data(),
            static_cast<size_t>(data.size()), bytes, bytes);
        return toBase64(data);
    }
    QByteArray data;
    if (!fromBase64(texto, data) || data.isEmpty())
        return {};
    Cipher cipher = makeCipher(clave);
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    // CFB runs the block cipher forwards in both directions, so blowfishBlock serves here as well.
    cfb8_decrypt(&cipher.ctx, blowfishBlock, BLOWFISH_BLOCK_SIZE, cipher.iv.data(), static_cast<size_t>(data.size()),
        bytes, bytes);
    return RevuelveTexto(data, false);
}
