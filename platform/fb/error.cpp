/*
 * Builds the exception that carries a failure's details.
 */
#include "error.h"

namespace Fb {

// The base class gets a UTF-8 copy, for what().
Error::Error(Kind kind, const QString &message, int sqlCode, std::vector<long> codes)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_sqlCode(sqlCode)
    , m_codes(std::move(codes))
{
}

} // namespace Fb
