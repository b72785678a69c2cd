#pragma once

#include <QString>

namespace Text {

/// The operating system's message for error number `errnum`, in Spanish ("Permiso denegado" for
/// EACCES); an error without a Spanish text is named by its number.
QString systemErrorText(int errnum);

/// `message` with the system's own (English) error text in it said in Spanish, as Qt's
/// errorString() gives it ("Permission denied", "...: No such file or directory"), and Qt's own
/// texts of sockets and started programs ("Host not found", "Process crashed"); any other text
/// comes back as it was.
QString inSpanish(const QString &message);

} // namespace Text
