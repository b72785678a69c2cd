#pragma once

#include <QString>

/// The stored form of a password for USUARIOS.PASSWD: an Argon2id text that holds its own random
/// salt and parameters (interactive limits). Two hashes of one password differ. Throws
/// std::runtime_error when the hash cannot be computed (out of memory).
QString hashPassword(const QString &password);

/// Whether `password` is the one `storedHash` was made from. A stored text that is empty or not
/// a valid hash never accepts anything.
bool verifyPassword(const QString &password, const QString &storedHash);
