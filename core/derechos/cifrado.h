#pragma once

#include <QByteArray>

/// The program's reversible byte scrambler, applied before the cipher. Each byte b becomes the
/// pair (v, digit sum of v) with v = b x 7/5 rounded, or (v - 255, 28) when v passes 255.
/// Unscrambling checks every digit sum and gives an empty result at the first mismatch. An empty
/// or all-blank text gives an empty result both ways.
QByteArray RevuelveTexto(const QByteArray &texto, bool revolver);

/// Enciphers (`cifrar` true) or deciphers a text with the key text `clave`: scramble, Blowfish in
/// CFB mode with 8-bit feedback keyed with the SHA-1 digest of `clave` (initialization vector: the
/// Blowfish encryption of eight zero bytes), then standard Base64 with "=" fill. Deciphering text
/// that is not Base64, was enciphered with another key or is damaged gives an empty result.
QByteArray CifraTexto(const QByteArray &texto, bool cifrar, const QByteArray &clave);
