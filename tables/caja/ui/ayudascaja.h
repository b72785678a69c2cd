#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "core/services.h"
#include "platform/fb/decimal.h"
#include "platform/fb/tablemodel.h"

class DatosMesas;
class QTableView;
class QWidget;
enum class ResultadoEscritura;

namespace Fb {
class Dataset;
class RecordSet;
class Value;
} // namespace Fb

/// What the cash-desk windows share.

/// Where a dialog of the cash desk was opened from: the cuts window, or a table screen.
enum class OrigenCaja
{
    CortesCaja,
    Billar,
    Bar
};

/// The rights of the menu items that the table screens' buttons stand for.
inline constexpr char16_t DERECHO_CORTES[] = u"Cortes De Caja";
inline constexpr char16_t DERECHO_GASTOS[] = u"Gastos/Ingresos";

/// Before a dialog of the cash desk opens: the logged-in user holds `derecho` (or a supervisor who
/// does approves it, `negativa` is said otherwise) and the cash is open ("La caja no ha sido
/// abierta" otherwise).
bool PuedeUsarCaja(const Services &services, const QString &derecho, const QString &negativa, QWidget *parent);
/// "La caja no ha sido abierta".
QString MensajeCajaCerrada();

/// Money as the datasets show it (",0" or ",0.00" with the currency symbol); nothing for NULL.
std::function<QString(const Fb::Value &)> FormatoDinero(const Services &services);
/// A computed amount as the labels show it (gNumDecimales decimals).
QString TextoImporte(const Services &services, const Fb::Decimal &importe);
int NumDecimales(const Services &services);

/// Keeps a view's current row and the record set's current record together.
void EnlazaVista(QTableView *vista, Fb::RecordSet *registros, const Services &services);

/// A date/time column in `formato`; nothing for NULL.
std::function<QString(const Fb::Value &)> FormatoFecha(const QString &formato);
/// A read-only list over `registros`, linked by EnlazaVista; each column as wide as its caption
/// and its values, so amounts and dates are never cut.
QTableView *VistaLista(QWidget *parent, Fb::RecordSet *registros, std::vector<Fb::TableModel::ColumnSpec> columnas,
    const Services &services);
/// A list window's grid: VistaLista whose touched row is read again (RefrescaAlTocar).
QTableView *VistaListaRefrescada(QWidget *parent, Fb::Dataset *registros,
    std::vector<Fb::TableModel::ColumnSpec> columnas, const Services &services);
/// Click, double click and key release in the grid read its current row again (by its key, one
/// statement), then run `despues` when given.
void RefrescaAlTocar(
    QTableView *vista, Fb::Dataset *registros, const Services &services, std::function<void()> despues = {});

/// `campo` of the row whose CLAVE is `clave` in a small list read whole (the other database's
/// catalogs); nothing for NULL, a closed list or a key not there.
QString NombreEnLista(const Fb::RecordSet &lista, const QString &campo, const Fb::Value &clave);
/// Asks for a folio (`titulo`, `pregunta`) and moves `lista` to that sale; an empty list asks nothing.
void BuscaFolioEn(const Services &services, Fb::Dataset &lista, const QString &titulo, const QString &pregunta);

/// After the discount or tip dialog wrote (or found the sale charged meanwhile, or the tip refused,
/// which it says, MensajeEscritura): the screen reads the sale waiting to be charged again, so it
/// sees the totals the database derived. True when written.
bool ConcluyeEscritura(DatosMesas &datos, int folio, ResultadoEscritura r);
