#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/fb/value.h"

class QObject;

namespace Fb {
class Connection;
class Dataset;
} // namespace Fb

// Key routines shared by every window: existence of a key, collision of an edited key, and
// reopening a query on the row the user was on. The table comes from the query's select, the
// key columns from the database's metadata. Identifiers written into the statements built here
// are always names read from the metadata (quoted); values are always bound as parameters.

/// The key values of the record a window saw last (`gReg…`), or nothing.
using LlaveAnt = std::optional<std::vector<Fb::Value>>;

/// The result of VerificaLlave.
inline constexpr std::uint8_t LLAVE_SIN_CAMBIO = 255; ///< the values are the current record's own key
inline constexpr std::uint8_t LLAVE_OCUPADA = 1; ///< another row has that key
inline constexpr std::uint8_t LLAVE_LIBRE = 0;

/// The table of a select statement: parenthesised parts removed, the word after "FROM ",
/// upper case. Empty when there is no FROM.
QString NombreTabla(const QString &selectSql);
QString NombreTabla(const Fb::Dataset &dataSet);

/// The primary-key columns of the query's table in key order; nullopt when it has none (or the
/// table is not one the database knows).
std::optional<QStringList> CamposLlave(Fb::Dataset &dataSet);

/// Whether a row of the query's table has the given values in its first key columns (as many as
/// values are given). Throws Fb::Error when the table has no key or more values than key columns.
bool ExisteLlave(Fb::Dataset &dataSet, const std::vector<Fb::Value> &valores);

/// For an edited record: LLAVE_SIN_CAMBIO when `valores` equal the current record's key (no
/// query runs), LLAVE_OCUPADA when another row has that key, LLAVE_LIBRE when it is free.
/// Timestamps are compared by their whole value; texts without trailing blanks.
std::uint8_t VerificaLlave(const std::vector<Fb::Value> &valores, Fb::Dataset &dataSet);

/// Whether a row of `tabla` has the given values in `campos` (any columns). The table and every
/// column must exist in the database (compared without regard to case); otherwise Fb::Error.
bool ExisteRegistro(
    Fb::Connection &base, const QString &tabla, const QStringList &campos, const std::vector<Fb::Value> &valores);

/// Re-reads the current record when the query is not empty.
void RefrescaRegistro(Fb::Dataset &dataSet);

/// Reopens the query and returns to the record that was current (by key). A row deleted
/// meanwhile leaves the first record current. Throws Fb::Error when the table has no key.
void ReabrePosiciona(Fb::Dataset &dataSet);
/// The same with the bound controls suspended, and the remembered key cleared.
void ReabrePosicionaData(Fb::Dataset &dataSet, LlaveAnt &llaveAnt);

/// Reopens the query together with the lists of its lookup fields and returns to the record that
/// was current; a table without a key is reopened without relocating.
void ReconsultaPosiciona(Fb::Dataset &dataSet);
/// The same with the bound controls suspended, and the remembered key cleared.
void ReconsultaPosicionaData(Fb::Dataset &dataSet, LlaveAnt &llaveAnt);

/// Whether the current record is still the one remembered in `llaveAnt`; when not, remembers
/// it and returns false. Throws Fb::Error when the table has no key.
bool MismaLlave(Fb::Dataset &dataSet, LlaveAnt &llaveAnt);

/// Reopens the lists of the query's lookup fields and re-reads the current record.
void RefrescaLookups(Fb::Dataset &dataSet);

/// Reopens a list with its first `renglones` rows fetched and its first record current.
void AbreLista(Fb::Dataset &dataSet, int renglones);

/// What a lookup combo box offers to SincronizaLookup: the list it shows, the list's key column
/// and the combo's own key value. The combo widget implements it.
class LookupCombo
{
public:
    virtual ~LookupCombo() = default;
    virtual Fb::Dataset *lookupList() const = 0;
    virtual QString lookupKeyField() const = 0;
    virtual Fb::Value keyValue() const = 0;
    virtual void setKeyValue(const Fb::Value &value) = 0;
};

/// Makes the combo show the record that is current in its list.
void SincronizaLookup(LookupCombo &combo);

/// A window's query on `base`, named `nombre` (what the tests look it up by), owned by `padre`.
Fb::Dataset *NuevaConsulta(QObject *padre, Fb::Connection &base, const QString &nombre, const QString &select);
