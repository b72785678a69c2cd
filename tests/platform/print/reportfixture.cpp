/*
 * Builds a small sales report whose result can be worked out without the report engine. The
 * constructor makes the rows and sets the callbacks of the bands: the detail adds to groupSum, the
 * group footer prints it and adds it to total, and the summary prints total. The expected sums are
 * counted straight from the rows, so tests can compare the two ways.
 */
#include "reportfixture.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace Test {

QString moneyText(const Fb::Decimal &value)
{
    // A fixed locale, so the thousands separator does not depend on the machine.
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const Fb::Decimal cents = value.rescaled(2);
    const QString digits
        = c.toString(static_cast<qlonglong>(cents.raw() / 100 < 0 ? -cents.raw() / 100 : cents.raw() / 100));
    const qint64 frac = (cents.raw() < 0 ? -cents.raw() : cents.raw()) % 100;
    // The sign is put in front apart from the digits, because whole units lose it: -50 cents
    // divide to 0, and the result must still be "-$0.50". For -123450 the parts are 1,234 and 50,
    // giving "-$1,234.50". One-digit cents are padded, 5 to "05".
    return (cents.isNegative() ? u"-$"_s : u"$"_s) + digits + u'.' + QString::number(frac).rightJustified(2, u'0');
}

SalesReport::SalesReport(int count)
{
    const auto column = [](const QString &name) {
        Fb::Column c;
        c.name = name;
        return c;
    };
    columns = { column(u"FOLIO"_s), column(u"PRODUCTO"_s), column(u"IMPORTE"_s) };
    static const QStringList products { u"Café Americano"_s, u"Refresco"_s, u"Tiempo de mesa"_s };
    for (int i = 0; i < count; ++i) {
        // Sorted by product as the statement would give them; amounts 1.01, 2.02 ... with cents.
        const int product = i * 3 / count;
        // The index i * 3 / count splits the rows into three runs in order: of 10 rows, 4, 3 and
        // 3.
        rows.push_back({ Fb::Value(1000 + i), Fb::Value(products[product]), Fb::Value(Fb::money(101 * (i + 1))) });
    }

    using namespace Print;
    report.documentTitle = u"Reporte De Prueba"_s;
    report.company = u"Billares Sánchez"_s;
    report.title = u"Ventas del 01/02/2026 al 28/02/2026"_s;
    report.printedAtText = u"17/12/2026 10:30:00"_s;
    report.columns
        = { { u"FOLIO"_s, 30, Align::Left }, { u"PRODUCTO"_s, 100, Align::Left }, { u"IMPORTE"_s, 40, Align::Right } };
    // Callbacks hold this, so the object has to stay where it was built while its report is in
    // use. Both sums start afresh with each pass; detailSteps and groupSums run on.
    report.onStart = [this] {
        groupSum = {};
        total = {};
    };
    Group byProduct;
    byProduct.key = [](const Fb::RowView &row) { return row.at(1).toString(); };
    byProduct.header.beforePrint = [](BandContext &band) {
        Line line;
        line.style = Style::GroupHeader;
        line.cells.push_back(textCell(0, u"Producto: "_s + band.row->at(1).toString(), std::nullopt, 3));
        band.add(line);
    };
    byProduct.footer.beforePrint = [this](BandContext &band) {
        // Recorded while groupSum still holds this group; afterPrint clears it for the next one.
        groupSums.emplace_back(band.groupKey, groupSum);
        Line line;
        line.style = Style::Total;
        line.cells.push_back(textCell(1, u"Suma de "_s + band.groupKey, Align::Right));
        Cell sum = numberCell(2, moneyText(groupSum), groupSum, NumberKind::Money);
        sum.ruleAbove = true;
        line.cells.push_back(sum);
        band.add(line);
        total += groupSum;
    };
    byProduct.footer.afterPrint = [this] { groupSum = {}; };
    report.groups.push_back(byProduct);
    report.detail.beforePrint = [this](BandContext &band) {
        ++detailSteps;
        // A NULL amount counts as zero.
        const Fb::Decimal amount = band.row->at(2).toMoneyOr(Fb::money(0));
        groupSum += amount;
        Line line;
        line.cells.push_back(textCell(0, band.row->at(0).toString()));
        line.cells.push_back(textCell(1, band.row->at(1).toString()));
        line.cells.push_back(numberCell(2, moneyText(amount), amount, NumberKind::Money));
        band.add(line);
    };
    // Relies on the last group footer having run, since total grows there and not in the detail.
    report.summary.beforePrint = [this](BandContext &band) {
        Line line;
        line.style = Style::Total;
        line.ruleAbove = true;
        line.cells.push_back(textCell(1, u"TOTAL GENERAL"_s, Align::Right));
        line.cells.push_back(numberCell(2, moneyText(total), total, NumberKind::Money));
        band.add(line);
    };
}

Fb::Decimal SalesReport::expectedSum(const QString &product) const
{
    Fb::Decimal sum;
    for (const auto &row : rows) {
        if (row.at(1).toString() == product)
            sum += row.at(2).toDecimal();
    }
    return sum;
}

Fb::Decimal SalesReport::expectedTotal() const
{
    Fb::Decimal sum;
    for (const auto &row : rows)
        sum += row.at(2).toDecimal();
    return sum;
}

} // namespace Test
