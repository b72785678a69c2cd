#pragma once

namespace Fb {

class Connection;

/// Recomputes the selectivity of every user index of the database (SET STATISTICS INDEX),
/// which the optimizer goes by. An index keeps the statistics of when it was created (or last
/// recomputed), so indexes created on empty tables look useless to the optimizer and it scans
/// whole tables instead. Run after creating a database, after loading data into it (demo data,
/// an import) and after the day's closing cut. Returns the number of indexes recomputed.
///
/// Needs the right to alter each index's table: the owner of the database or of the table,
/// SYSDBA, or ALTER ANY TABLE. The connection's kept statements are prepared afresh afterwards.
int recomputeIndexStatistics(Connection &connection);

} // namespace Fb
