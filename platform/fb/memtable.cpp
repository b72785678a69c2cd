/*
 * Adapts the generic record set to a table with declared, typed fields that lives only in memory.
 * The field list given at construction yields the columns of the empty row set that opening
 * installs, and it also decides how a value is converted. The owner's optional callbacks are
 * consulted through the overridden hooks. Clearing requires an earlier open, otherwise it throws.
 */
#include "platform/fb/memtable.h"

#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

MemTable::MemTable(std::vector<Campo> campos, QObject *parent)
    : RecordSet(parent)
    , m_campos(std::move(campos))
{
    m_nullWhenEmpty = true;
    m_editOnWrite = true;
}

MemTable::~MemTable() = default;

RowSet MemTable::emptyRows() const
{
    std::vector<Column> columnas;
    columnas.reserve(m_campos.size());
    for (const Campo &c : m_campos)
        columnas.push_back(Column { c.nombre, {}, 0, 0, c.tipo == Tipo::Texto ? c.tamano : 0 });
    return RowSet(std::move(columnas), {});
}

// Stored fields are searched first, so one hides a lookup of the same name. Lookups are numbered
// after them: with 5 stored fields, the second lookup gets index 6.
int MemTable::indice(const QString &nombre) const
{
    for (size_t i = 0; i < m_campos.size(); ++i) {
        if (m_campos[i].nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    for (size_t j = 0; j < lookups().size(); ++j) {
        if (lookups()[j].field.compare(nombre, Qt::CaseInsensitive) == 0)
            return static_cast<int>(m_campos.size() + j);
    }
    return -1;
}

void MemTable::addLookup(
    const QString &campo, Dataset *lista, const QString &llave, const QString &llaveLista, const QString &resultado)
{
    RecordSet::addLookup({ campo, lista, llave, llaveLista, resultado });
}

void MemTable::open()
{
    // Opening an active table again must not replace its rows with an empty set.
    if (!isActive())
        setRows(emptyRows());
}

void MemTable::close()
{
    // The fields stay known while inactive.
    clearRows(true);
}

void MemTable::clear()
{
    if (!isActive())
        throw Error(Error::Kind::NoData, u"Memory table is not active"_s);
    removeAllRows();
}

bool MemTable::locate(const QString &campo, const Value &valor)
{
    return RecordSet::locate(campo, { valor }, false);
}

bool MemTable::canInsert()
{
    // With no handler set, the insertion is allowed.
    return !beforeInsert || beforeInsert();
}

bool MemTable::canRemove()
{
    return !beforeDelete || beforeDelete();
}

void MemTable::aboutToPost()
{
    if (beforePost)
        beforePost();
}

void MemTable::posted()
{
    if (afterPost)
        afterPost();
}

// Converts by the declared type; null stays null for every type. The index must be that of a
// stored field, since lookups have no entry in m_campos.
Value MemTable::normalized(int indice, const Value &valor) const
{
    if (valor.isNull())
        return {};
    const Campo &c = m_campos[static_cast<size_t>(indice)];
    switch (c.tipo) {
    // A size of 0 means no limit; with size 4, "ABCDEF" becomes "ABCD".
    case Tipo::Texto: return c.tamano > 0 ? Value(valor.toString().left(c.tamano)) : Value(valor.toString());
    case Tipo::Memo: return valor.toString();
    case Tipo::Entero: return valor.toInt();
    case Tipo::Numero: return valor.toDecimal();
    case Tipo::FechaHora: return valor.toDateTime();
    case Tipo::Logico: {
        // A bool as it is, a number by being non-zero, a text by the "S" flag or a non-zero number.
        if (const auto *b = std::get_if<bool>(&valor.variant()))
            return Value(*b);
        // Text that does not parse counts as zero, so "2" gives true, while "0" gives false.
        if (const auto *t = std::get_if<QString>(&valor.variant()))
            return Value(valor.isFlagSet() || Decimal::parse(*t).value_or(Decimal()) != Decimal());
        return Value(valor.toDecimal() != Decimal());
    }
    }
    return valor;
}

} // namespace Fb
