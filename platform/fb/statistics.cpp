#include "platform/fb/statistics.h"

#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

int recomputeIndexStatistics(Connection &connection)
{
    const RowSet indexes = connection.select(u"SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                             "AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0 ORDER BY RDB$INDEX_NAME"_s);
    for (int i = 0; i < indexes.size(); ++i) {
        // The name comes from the database itself; quoted, so that any name it holds stays one name.
        QString name = indexes.row(i).front().toString();
        name.replace(u'"', u"\"\""_s);
        connection.execute(u"SET STATISTICS INDEX \"%1\""_s.arg(name));
    }
    return indexes.size();
}

} // namespace Fb
