#pragma once

#include <vector>

#include <QString>

#include "platform/fb/decimal.h"
#include "platform/print/report.h"

#include "tests/support/programoutput.h"

namespace Test {

/// A small sales list: folio, product and amount, grouped by product, with a sum per product and
/// a grand total; sums are counted in the detail step, so they must stay right with the detail
/// switched off.
struct SalesReport
{
    explicit SalesReport(int rows);

    std::vector<Fb::Column> columns;
    std::vector<std::vector<Fb::Value>> rows;
    Print::Report report;
    Fb::Decimal groupSum;
    Fb::Decimal total;
    int detailSteps = 0;
    std::vector<std::pair<QString, Fb::Decimal>> groupSums; ///< each footer's product and sum, as printed

    Fb::Decimal expectedSum(const QString &product) const;
    Fb::Decimal expectedTotal() const;
};

/// "$1,234.50": the money text the fixture prints.
QString moneyText(const Fb::Decimal &value);

} // namespace Test
