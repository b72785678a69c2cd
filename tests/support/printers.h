#pragma once

// How a failing comparison shows our values and Qt's: as text, not as bytes of memory.
// Every test program that links zv_testsupport includes this header first (see CMakeLists.txt),
// so gtest finds these printers wherever it compares such values.

#include <iosfwd>

class QString;
class QDate;
class QTime;
class QDateTime;
class QByteArray;
class QVariant;

namespace Fb {
class Decimal;
class Value;
void PrintTo(const Decimal &value, std::ostream *out);
void PrintTo(const Value &value, std::ostream *out);
} // namespace Fb

void PrintTo(const QString &value, std::ostream *out);
void PrintTo(const QDate &value, std::ostream *out);
void PrintTo(const QTime &value, std::ostream *out);
void PrintTo(const QDateTime &value, std::ostream *out);
void PrintTo(const QByteArray &value, std::ostream *out);
void PrintTo(const QVariant &value, std::ostream *out);
