#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/xlsx/workbook.h"

namespace Xlsx::Detail {

/// The largest part of a package (a sheet's XML, the shared strings) that is read, uncompressed.
/// A sheet of 20,000 products is about 3 MB; far beyond it is a damaged or hostile file.
inline constexpr qint64 MAX_PART_BYTES = 256LL * 1024 * 1024;

/// Reads the first worksheet of an Office Open XML package into `book`; throws Xlsx::Error.
void readOoxml(const QString &path, Workbook &book);
/// Reads the first worksheet of an Excel 97-2003 file into `book` through FreeXL; throws
/// Xlsx::Error. Only the reader program (zorvel-xls) calls it: FreeXL was seen reading out of
/// bounds on damaged files, so it never runs inside the program.
void readBiff(const QString &path, Workbook &book);

/// How long the reader program may take with one file.
inline constexpr int XLS_READER_TIMEOUT_MS = 60000;
/// The reader program beside the running executable.
QString xlsReaderProgram();
/// Reads an .xls into `book` by running `program` on it in a process of its own. A reader that
/// crashes, hangs past `timeoutMs` (it is killed) or answers nonsense makes the file Damaged;
/// a missing reader makes it Unreadable; the reader's own Xlsx::Error comes back as it was.
void readBiffApart(const QString &path, Workbook &book, const QString &program, int timeoutMs);

/// The reader's answer on its standard output: the sheet read, or why not.
QByteArray encodeAnswer(const Workbook &book);
QByteArray encodeAnswer(const Error &error);
/// Fills `book` from an answer; throws the reader's Xlsx::Error, or Damaged for an answer that
/// is cut short or malformed.
void decodeAnswer(const QByteArray &answer, Workbook &book);

/// Adds what FreeXL leaves out of the first worksheet of an .xls: the results stored with
/// formulas (numbers, texts, booleans, errors), and booleans and errors typed as such. Throws
/// Xlsx::Error for a damaged container.
void readBiffResults(const QString &path, Workbook &book);

/// Whether a number format shows its number as a date or a time: the built-in date formats
/// (14-22, 27-36, 45-47, 50-58) or a format code with day, month, year, hour or second
/// placeholders outside quoted text, escapes and colours.
bool isDateFormat(int numFmtId, const QString &formatCode);
/// A serial day number as a wall-clock date and time tagged Qt::UTC (1900 date system, with
/// its 29 February 1900 that never was, or the 1904 one); invalid outside 0..9999-12-31.
QDateTime dateFromSerial(double serial, bool date1904);

/// Whether a file whose first bytes are the compound-file signature is an encrypted Office
/// document (the "EncryptedPackage" stream a password-protected .xlsx is stored in).
bool isEncryptedPackage(const QByteArray &fileBytes);

} // namespace Xlsx::Detail
