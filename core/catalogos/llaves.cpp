/*
 * Finds the table of a query from its select text and the key columns from the metadata, and
 * builds on both to test whether a key exists, compare keys and reopen a query on the row it was
 * on. Existence checks end in one helper that quotes names and binds values. Reopening saves the
 * key values, closes, opens and locates; the Data variants do it with the bound controls suspended
 * and forget the remembered key. Routines that cannot work without a key throw Fb::Error, while
 * the reconsulta path reopens without relocating.
 */
#include "core/catalogos/llaves.h"

#include <set>

#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// An identifier as the statement writes it: always quoted, so a reserved word such as KEY and
/// the exact spelling of the metadata both survive.
QString quoted(const QString &name)
{
    // A quote inside the name is doubled, as SQL asks: A"B becomes "A""B".
    QString inner = name;
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

/// Parameter name for a column: O_ + the column, or O_ + its position when the column name is
/// not a plain identifier that a ":NAME" parameter could carry.
bool esIdentificadorSimple(const QString &name)
{
    static const QRegularExpression plain(u"^[A-Za-z][A-Za-z0-9_$]*$"_s);
    return plain.match(name).hasMatch();
}

QString paramName(const QString &column, int position)
{
    // The position counts from zero and is raised by one: a column "Mi Campo" at index 1 gives
    // O_2. That cannot clash with a plain column, whose name starts with a letter.
    return esIdentificadorSimple(column) ? u"O_"_s + column : u"O_%1"_s.arg(position + 1);
}

/// The existence query: whether a row of `table` has `values` in `columns`. Table and columns
/// must be metadata names.
bool existe(
    Fb::Connection &connection, const QString &table, const QStringList &columns, const std::vector<Fb::Value> &values)
{
    // Columns A and B of T give: Select First 1 "A", "B" From "T" Where "A" = :O_A And "B" = :O_B.
    // Each column takes the value at its own index, so callers must pass at least as many values
    // as columns. A null value matches no row, since SQL equality with null is never true.
    QStringList select;
    QStringList where;
    Fb::Params params;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = paramName(columns.at(i), i);
        select << quoted(columns.at(i));
        where << quoted(columns.at(i)) + u" = :"_s + name;
        params.emplace_back(name, values.at(static_cast<size_t>(i)));
    }
    const QString sql = u"Select First 1 "_s + select.join(u", "_s) + u" From "_s + quoted(table) + u" Where "_s
        + where.join(u" And "_s);
    return !connection.select(sql, params).isEmpty();
}

[[noreturn]] void sinLlave(const QString &table)
{
    throw Fb::Error(Fb::Error::Kind::Other,
        table.isEmpty() ? u"La consulta no indica su tabla"_s : u"La tabla %1 no tiene llave primaria"_s.arg(table));
}

QStringList camposLlaveRequeridos(Fb::Dataset &dataSet)
{
    const std::optional<QStringList> campos = CamposLlave(dataSet);
    if (!campos)
        sinLlave(NombreTabla(dataSet));
    return *campos;
}

const Fb::Column *columnaDe(const Fb::Dataset &dataSet, const QString &name)
{
    // Null when the query does not select that column; mismoValor then goes by the type the value
    // itself holds.
    for (const Fb::Column &column : dataSet.columns())
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

/// A text that is blank after trimming counts as no value, as the database stores it.
Fb::Value normalizado(const Fb::Value &value)
{
    if (const QString *text = std::get_if<QString>(&value.variant()); text && text->trimmed().isEmpty())
        return Fb::Value();
    return value;
}

QString sinBlancosFinales(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    text.truncate(n);
    return text;
}

/// Whether two key values name the same key, as the database would see it: timestamps by their
/// whole value (date and time), texts without trailing blanks, numbers by value.
bool mismoValor(const Fb::Value &left, const Fb::Value &right, const Fb::Column *column)
{
    // Both sides are normalised first, so a blank text equals a null, and two nulls name the same
    // key although SQL would not match them.
    const Fb::Value a = normalizado(left);
    const Fb::Value b = normalizado(right);
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();

    const auto &v = a.variant();
    // The column's type decides when it is known, because the two values may hold different types,
    // such as a typed text against a stored timestamp. Otherwise the left value's own type
    // decides.
    const bool timestamp = column ? column->isTimestamp() : std::holds_alternative<QDateTime>(v);
    const bool date = column ? column->isDate() : std::holds_alternative<QDate>(v);
    const bool time = column ? column->isTime() : std::holds_alternative<QTime>(v);
    const bool text = column ? column->isText() : std::holds_alternative<QString>(v);
    if (timestamp)
        return a.toDateTime() == b.toDateTime();
    if (date)
        return a.toDate() == b.toDate();
    if (time)
        return a.toTime() == b.toTime();
    if (text)
        return sinBlancosFinales(a.toString()) == sinBlancosFinales(b.toString());
    // One double is enough to compare both as doubles; the decimal comparison at the end is for
    // values where neither side is one.
    if (std::holds_alternative<double>(v) || std::holds_alternative<double>(b.variant()))
        return a.toDouble() == b.toDouble();
    if (std::holds_alternative<bool>(v))
        return a.toString() == b.toString();
    return a.toDecimal() == b.toDecimal();
}

std::vector<Fb::Value> valoresActuales(const Fb::Dataset &dataSet, const QStringList &campos)
{
    // An empty query yields one null per key column, so the result still has the size of campos
    // and can be compared index by index.
    std::vector<Fb::Value> values;
    values.reserve(static_cast<size_t>(campos.size()));
    for (const QString &campo : campos)
        values.push_back(dataSet.isEmpty() ? Fb::Value() : dataSet.value(campo));
    return values;
}

/// Suspends the controls bound to a dataset for a scope, even when the scope throws.
class ControlesSuspendidos
{
public:
    explicit ControlesSuspendidos(Fb::Dataset &dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet.disableControls();
    }
    ~ControlesSuspendidos() { m_dataSet.enableControls(); }
    // Not copyable: a second object would enable the controls once more than they were disabled.
    ControlesSuspendidos(const ControlesSuspendidos &) = delete;
    ControlesSuspendidos &operator=(const ControlesSuspendidos &) = delete;

private:
    Fb::Dataset &m_dataSet;
};

void reabreListas(Fb::Dataset &dataSet)
{
    // Several lookup fields may share one list; the set lets each list be reopened once. Lookups
    // without a list, such as those resolved by a function, are skipped.
    std::set<Fb::RecordSet *> hechas;
    for (const Fb::RecordSet::Lookup &lookup : dataSet.lookups()) {
        if (!lookup.list || !hechas.insert(lookup.list).second)
            continue;
        lookup.list->close();
        lookup.list->open();
    }
}

void reabre(Fb::Dataset &dataSet, LlaveAnt *llaveAnt)
{
    // The key columns are asked for first, so a table without a key throws while the query is
    // still open. The values must be read before close, when there is still a current record.
    const QStringList campos = camposLlaveRequeridos(dataSet);
    const bool vacio = dataSet.isEmpty();
    const std::vector<Fb::Value> valores = valoresActuales(dataSet, campos);
    dataSet.close();
    if (llaveAnt)
        llaveAnt->reset();
    dataSet.open();
    if (!vacio)
        dataSet.locate(campos.join(u';'), valores, true);
}

void reconsulta(Fb::Dataset &dataSet, LlaveAnt *llaveAnt)
{
    // Unlike reabre, a missing key is accepted here: campos stays empty and the query opens
    // without a locate. The key is not even looked up when there was no record to return to.
    const bool vacio = dataSet.isEmpty();
    std::optional<QStringList> campos;
    std::vector<Fb::Value> valores;
    if (!vacio) {
        campos = CamposLlave(dataSet);
        if (campos)
            valores = valoresActuales(dataSet, *campos);
    }
    dataSet.close();
    if (llaveAnt)
        llaveAnt->reset();
    // The lists are reopened while the query is closed, so its rows are read against fresh lists.
    reabreListas(dataSet);
    dataSet.open();
    if (!vacio && campos)
        dataSet.locate(campos->join(u';'), valores, true);
}

} // namespace

QString NombreTabla(const QString &selectSql)
{
    // For "Select A, (Select Max(B) From T) From U Where C = 1" the first pass removes "(B)" and
    // the second the whole sub-select, so the first FROM left is the outer one and the result is
    // U. An unclosed parenthesis cuts the text there. Line breaks become blanks because the search
    // needs "FROM " with a blank and the name ends at the next one.
    QString sql = selectSql.toUpper();
    // Sub-selects and expressions may carry a FROM of their own: drop every parenthesised part,
    // innermost first.
    for (qsizetype open = sql.indexOf(u'('); open >= 0; open = sql.indexOf(u'(')) {
        const qsizetype close = sql.indexOf(u')', open);
        if (close < 0) {
            sql.truncate(open);
            break;
        }
        const qsizetype innermost = sql.lastIndexOf(u'(', close);
        sql.remove(innermost, close - innermost + 1);
    }
    sql.replace(u"\r\n"_s, u" "_s);
    sql.replace(u'\r', u' ');
    sql.replace(u'\n', u' ');
    const qsizetype from = sql.indexOf(u"FROM "_s);
    if (from < 0)
        return {};
    const QString rest = sql.mid(from + 5).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    return blank < 0 ? rest : rest.left(blank);
}

QString NombreTabla(const Fb::Dataset &dataSet)
{
    return NombreTabla(dataSet.selectSql());
}

std::optional<QStringList> CamposLlave(Fb::Dataset &dataSet)
{
    // A name that is not a plain identifier (a procedure call, a quoted name) is no table the
    // key can be read for.
    const QString table = NombreTabla(dataSet);
    if (!esIdentificadorSimple(table))
        return std::nullopt;
    QStringList campos = dataSet.connection().primaryKey(table);
    for (QString &campo : campos)
        campo = campo.trimmed();
    // Names left blank by the trimming are dropped, so a key made only of them counts as no key.
    campos.removeAll(QString());
    if (campos.isEmpty())
        return std::nullopt;
    return campos;
}

bool ExisteLlave(Fb::Dataset &dataSet, const std::vector<Fb::Value> &valores)
{
    const QStringList campos = camposLlaveRequeridos(dataSet);
    // Fewer values than key columns test a prefix: with key (SERIE, NUMERO) and one value, the
    // check is whether any row has that SERIE.
    const auto n = static_cast<qsizetype>(valores.size());
    if (n == 0 || n > campos.size())
        throw Fb::Error(Fb::Error::Kind::Other,
            u"La llave de %1 tiene %2 columnas; se dieron %3 valores"_s.arg(NombreTabla(dataSet))
                .arg(campos.size())
                .arg(n));
    return existe(dataSet.connection(), NombreTabla(dataSet), campos.first(n), valores);
}

std::uint8_t VerificaLlave(const std::vector<Fb::Value> &valores, Fb::Dataset &dataSet)
{
    const QStringList campos = camposLlaveRequeridos(dataSet);
    if (static_cast<qsizetype>(valores.size()) != campos.size())
        throw Fb::Error(Fb::Error::Kind::Other,
            u"La llave de %1 tiene %2 columnas; se dieron %3 valores"_s.arg(NombreTabla(dataSet))
                .arg(campos.size())
                .arg(valores.size()));

    // While the record is being edited its own key is the one it was read with. A record being
    // inserted has no key of its own yet.
    const Fb::Dataset::State state = dataSet.state();
    if (!dataSet.isEmpty() && state != Fb::Dataset::State::Insert) {
        bool iguales = true;
        for (qsizetype i = 0; i < campos.size() && iguales; ++i) {
            const QString &campo = campos.at(i);
            // In edit state the old value is compared: a key read as 7, changed to 9 and typed
            // back to 7 still counts as unchanged. In other states the record's present value
            // serves.
            const Fb::Value actual = state == Fb::Dataset::State::Edit ? dataSet.oldValue(campo) : dataSet.value(campo);
            iguales = mismoValor(valores.at(static_cast<size_t>(i)), actual, columnaDe(dataSet, campo));
        }
        if (iguales)
            return LLAVE_SIN_CAMBIO;
    }
    // Blank texts are searched as null, the same reading mismoValor gives them, so a key with a
    // blank part finds no row and comes out as LLAVE_LIBRE.
    std::vector<Fb::Value> buscados;
    buscados.reserve(valores.size());
    for (const Fb::Value &valor : valores)
        buscados.push_back(normalizado(valor));
    return existe(dataSet.connection(), NombreTabla(dataSet), campos, buscados) ? LLAVE_OCUPADA : LLAVE_LIBRE;
}

bool ExisteRegistro(
    Fb::Connection &base, const QString &tabla, const QStringList &campos, const std::vector<Fb::Value> &valores)
{
    if (campos.isEmpty() || static_cast<size_t>(campos.size()) != valores.size())
        throw Fb::Error(
            Fb::Error::Kind::Other, u"Se dieron %1 columnas y %2 valores"_s.arg(campos.size()).arg(valores.size()));

    // Only names the database itself reports go into the statement: tables are plain identifiers,
    // kept upper case by the database.
    const QString table = tabla.trimmed().toUpper();
    // A name that is not a plain identifier never reaches the metadata query; it gives an empty
    // list and the same error as an unknown table.
    const QStringList columnas = esIdentificadorSimple(table) ? base.columns(table) : QStringList();
    if (columnas.isEmpty())
        throw Fb::Error(Fb::Error::Kind::Other, u"La tabla %1 no existe"_s.arg(tabla));

    QStringList nombres;
    for (const QString &campo : campos) {
        const QString buscado = campo.trimmed();
        // An exact spelling wins over one that differs in case, and the first of the latter is
        // kept meanwhile. With columns Nombre and NOMBRE, asking for NOMBRE takes the second,
        // while nombre takes the first.
        QString encontrado;
        for (const QString &columna : std::as_const(columnas)) {
            if (columna == buscado) {
                encontrado = columna;
                break;
            }
            if (encontrado.isEmpty() && columna.compare(buscado, Qt::CaseInsensitive) == 0)
                encontrado = columna;
        }
        if (encontrado.isEmpty())
            throw Fb::Error(Fb::Error::Kind::Other, u"La columna %1 no existe en la tabla %2"_s.arg(campo, table));
        nombres << encontrado;
    }
    return existe(base, table, nombres, valores);
}

void RefrescaRegistro(Fb::Dataset &dataSet)
{
    if (!dataSet.isEmpty())
        dataSet.refreshRecord();
}

void ReabrePosiciona(Fb::Dataset &dataSet)
{
    reabre(dataSet, nullptr);
}

void ReabrePosicionaData(Fb::Dataset &dataSet, LlaveAnt &llaveAnt)
{
    // Declared before the work so that its destructor enables the controls after the locate, or on
    // the way out if reabre throws.
    const ControlesSuspendidos suspendidos(dataSet);
    reabre(dataSet, &llaveAnt);
}

void ReconsultaPosiciona(Fb::Dataset &dataSet)
{
    reconsulta(dataSet, nullptr);
}

void ReconsultaPosicionaData(Fb::Dataset &dataSet, LlaveAnt &llaveAnt)
{
    const ControlesSuspendidos suspendidos(dataSet);
    reconsulta(dataSet, &llaveAnt);
}

bool MismaLlave(Fb::Dataset &dataSet, LlaveAnt &llaveAnt)
{
    const QStringList campos = camposLlaveRequeridos(dataSet);
    // Nothing remembered is treated as a key of nulls. A record with a real key then differs, is
    // remembered and gives false, while an empty query, whose values are all null, gives true.
    if (!llaveAnt)
        llaveAnt = std::vector<Fb::Value>(static_cast<size_t>(campos.size()));
    const std::vector<Fb::Value> actuales = valoresActuales(dataSet, campos);
    // The size is compared first, so a remembered key of another length counts as different and is
    // not indexed out of range.
    bool iguales = llaveAnt->size() == actuales.size();
    for (size_t i = 0; iguales && i < actuales.size(); ++i)
        iguales = mismoValor(actuales.at(i), llaveAnt->at(i), columnaDe(dataSet, campos.at(static_cast<qsizetype>(i))));
    if (iguales)
        return true;
    llaveAnt = actuales;
    return false;
}

void RefrescaLookups(Fb::Dataset &dataSet)
{
    reabreListas(dataSet);
    RefrescaRegistro(dataSet);
}

void AbreLista(Fb::Dataset &dataSet, int renglones)
{
    dataSet.close();
    dataSet.open();
    // Moving forward makes the rows get fetched. The way back uses the count moveBy returned, not
    // renglones, because a short list stops earlier: if only 2 of 20 steps were made, it goes back
    // 2.
    const int movidos = dataSet.moveBy(renglones);
    dataSet.moveBy(-movidos);
}

void SincronizaLookup(LookupCombo &combo)
{
    Fb::Dataset *lista = combo.lookupList();
    if (!lista || lista->isEmpty())
        return;
    const QString campo = combo.lookupKeyField();
    // The list leads and the combo follows. setKeyValue is called only when the keys differ, so a
    // combo already on that record is left alone; an empty list leaves it as it was.
    const Fb::Value actual = lista->value(campo);
    if (!mismoValor(actual, combo.keyValue(), columnaDe(*lista, campo)))
        combo.setKeyValue(actual);
}

Fb::Dataset *NuevaConsulta(QObject *padre, Fb::Connection &base, const QString &nombre, const QString &select)
{
    // The query is not opened here: the caller does that. It goes away with padre, and base must
    // stay alive as long as it is used.
    auto *d = new Fb::Dataset(base, padre);
    d->setObjectName(nombre);
    d->setSelectSql(select);
    return d;
}
