#pragma once

#include <cstdint>
#include <vector>

#include "platform/fb/connection.h"

namespace Fb {

/// Transactions of the connection's database left prepared ("in limbo") by a two-database
/// transaction whose program ended between its two commit phases. Their rows block every
/// reader until they are resolved.
std::vector<std::int64_t> limboTransactions(Connection &connection);

/// Resolves the limbo transactions of the connection's database the way the server's own
/// two-phase recovery does (gfix -two_phase): from the description each prepared part keeps,
/// every database of the transaction is looked at; prepared everywhere (or already committed
/// somewhere) it is committed in all of them, otherwise rolled back in all of them. The other
/// databases are attached with `login` (the services manager cannot be used: the server could
/// not reattach to them with the deployment login). Returns how many were resolved; throws
/// Error (kind InLimbo) when some remain.
int recoverLimbo(Connection &connection, const Login &login = Login::fromDeployment());

} // namespace Fb
