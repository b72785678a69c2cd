/*
 * Carries the rules behind the catalog windows: free functions for time windows, weekday digits
 * and the serial light map, and GestionCatalogos, which checks and writes over the catalog and
 * operations databases. Deletes and key changes go through usoClave, which walks the USOS table
 * inside the caller's transaction and gives back the first use that stops them. Saves post the
 * caller's dataset in that same transaction and commit last, so a refusal returns before anything
 * is committed. Bands and promotions share one overlap test, fed by a reader that is either the
 * plain connection or the transaction about to write. MapaLucesSet holds light map entries as rows
 * in memory.
 */
#include "backoffice/catalogos/catalogos.h"

#include <algorithm>

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/transaction.h"
#include "platform/settings/store.h"
#include "platform/sys/serialport.h"
#include "core/services.h"
#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

// The number is a decimal pair, not a count of minutes: 930 / 100 gives 9 and 930 % 100 gives 30,
// each padded to two digits. It is only split, so the caller must pass a valid time.
QString Hhmm(int hhmm)
{
    return u"%1:%2"_s.arg(hhmm / 100, 2, 10, QChar(u'0')).arg(hhmm % 100, 2, 10, QChar(u'0'));
}

bool SeTraslapan(const Intervalo &a, const Intervalo &b)
{
    // Strict comparisons keep touching ends as an overlap: 900-1000 and 1000-1100 pass this test
    // because 1000 > 1000 is false. Both windows need ini no later than fin, since nothing here
    // wraps past midnight.
    if (a.ini > b.fin || b.ini > a.fin)
        return false;
    // One side without days is enough for the hours alone to decide, which is how rate bands are
    // compared.
    if (a.dias.isEmpty() || b.dias.isEmpty())
        return true;
    // One common digit suffices: "135" and "57" share the 5, "12" and "67" share none.
    return std::any_of(a.dias.begin(), a.dias.end(), [&](QChar dia) { return b.dias.contains(dia); });
}

std::optional<Intervalo> Traslape(const std::vector<Intervalo> &existentes, const Intervalo &nuevo)
{
    // The order of the list decides which collision is reported; the callers below read by
    // HORA_INI, so it is the earliest one.
    for (const Intervalo &e : existentes) {
        if (SeTraslapan(e, nuevo))
            return e;
    }
    return std::nullopt;
}

QString DescripcionDias(const QString &dias)
{
    static const char16_t *const NOMBRES[] = { u"Lu", u"Ma", u"Mi", u"Ju", u"Vi", u"Sa", u"Do" };
    QStringList partes;
    for (int i = 0; i < 7; ++i) {
        // Position i stands for digit i + 1, so the stored order does not matter: "713" gives
        // "Lu,Mi,Do". Repeated digits show once and other characters are ignored.
        if (dias.contains(QChar(u'1' + i)))
            partes.append(QString::fromUtf16(NOMBRES[i]));
    }
    return partes.join(u',');
}

QString DiasDeMarcas(const std::array<bool, 7> &marcas)
{
    QString dias;
    // Sunday first, as the stored values have always been written.
    if (marcas[6])
        dias += u'7';
    // Index 0 is Monday, digit 1. With Monday and Sunday ticked the result is "71"; with nothing
    // ticked it is empty.
    for (int i = 0; i < 6; ++i) {
        if (marcas[std::size_t(i)])
            dias += QChar(u'1' + i);
    }
    return dias;
}

QString DescripcionSiNo(const Fb::Value &valor, const QString &otro)
{
    // The match is exact: null, a lower-case "s" and every other text give `otro`.
    return !valor.isNull() && valor.toString() == u"S" ? u"Si"_s : otro;
}

std::vector<EntradaLuz> LeeMapaLuces(const QString &valor)
{
    std::vector<EntradaLuz> entradas;
    const QStringList campos = valor.split(u'|');
    // The bar that closes the last entry leaves one empty field at the end, which this bound never
    // reaches: "3|COM3|2|" splits into four fields, and at i = 3 the test 5 < 4 ends the loop.
    for (qsizetype i = 0; i + 2 < campos.size(); i += 3) {
        const QString mesa = campos.at(i).trimmed();
        const QString puerto = campos.at(i + 1).trimmed();
        const QString pin = campos.at(i + 2).trimmed();
        if (mesa.isEmpty() || puerto.isEmpty() || pin.isEmpty())
            break;
        bool mesaOk = false;
        bool pinOk = false;
        const int m = mesa.toInt(&mesaOk);
        const int p = pin.toInt(&pinOk);
        // A table or pin that is not a number drops only its own group: the fields still line up
        // in threes, so reading goes on with the next one.
        if (mesaOk && pinOk)
            entradas.push_back({ m, puerto, p });
    }
    return entradas;
}

QString EscribeMapaLuces(const std::vector<EntradaLuz> &entradas)
{
    QString valor;
    // Each entry brings its own closing bar, so entries are joined without a separator. An empty
    // list gives an empty text, which LeeMapaLuces reads back as no entries.
    for (const EntradaLuz &e : entradas)
        valor += u"%1|%2|%3|"_s.arg(e.mesa).arg(e.puerto).arg(e.pin);
    return valor;
}

bool PuertoValido(const QString &puerto)
{
    // LeeMapaLuces trims each field, so a port with surrounding blanks would come back different
    // from what was written.
    return !puerto.trimmed().isEmpty() && puerto == puerto.trimmed() && !puerto.contains(u'|');
}

std::vector<EntradaLuz> CargaMapaLuces(const Settings::Store &settings)
{
    return LeeMapaLuces(
        settings.readString(QString::fromUtf16(SETTINGS_SECTION), QString::fromUtf16(VALOR_CONTROL_LUCES)));
}

bool GuardaMapaLuces(Settings::Store &settings, const std::vector<EntradaLuz> &entradas)
{
    // The map is one settings value, so this replaces all of it: an entry missing from `entradas`
    // is gone afterwards. Change a map by loading it, editing the list and saving the whole list.
    return settings.writeString(
        QString::fromUtf16(SETTINGS_SECTION), QString::fromUtf16(VALOR_CONTROL_LUCES), EscribeMapaLuces(entradas));
}

QStringList PuertosSeriales(const Settings::Store &settings)
{
    QStringList puertos;
    for (int n = 1; n <= 32; ++n) {
        const QString nombre = u"Com%1"_s.arg(n);
        const QString dispositivo = Sys::serialDevice(settings, QString::fromUtf16(SETTINGS_SECTION), nombre);
        // The name must lead to a device path and that path must exist at this moment, so the list
        // can differ between two calls.
        if (!dispositivo.isEmpty() && QFileInfo::exists(dispositivo))
            puertos.append(nombre);
    }
    return puertos;
}

bool TextoSeguroFlujo(const QString &texto)
{
    // Only ASCII letters count, so an accented letter or "ñ" fails, and the + makes an empty text
    // fail too.
    static const QRegularExpression SEGURO(u"^[A-Za-z0-9_-]+$"_s);
    return SEGURO.match(texto).hasMatch();
}

QString EnmascaraClave(const QString &clave)
{
    return QString(clave.size(), u'*');
}

bool SinDetalleProducto(const QString &clave)
{
    return clave == u"TIEMPODEZORVEL" || clave == u"TIEMPODEDOMINO" || clave == u"TIEMPODECARAMBO";
}

bool ProductoBloqueado(const QString &clave)
{
    // A wider set than SinDetalleProducto: TIEMPOMESAPLUS is locked itself, yet it is not among
    // the products that refuse materials and promotions.
    return SinDetalleProducto(clave) || clave == u"TIEMPOMESAPLUS";
}

// ---------------------------------------------------------------------------------------------

GestionCatalogos::GestionCatalogos(Fb::Connection &cata, Fb::Connection &datos)
    : m_cata(cata)
    , m_datos(datos)
{
}

std::int64_t GestionCatalogos::claveSiguiente(const QString &tabla)
{
    // The table name is joined into the SQL, where a parameter cannot stand for it, so only these
    // names get through. Another name gives 1 without a query.
    static const QStringList TABLAS = { u"MESEROS"_s, u"CAJEROS"_s, u"FORMAS_PAGO"_s, u"CLIENTES"_s };
    if (!TABLAS.contains(tabla.toUpper()))
        return 1;
    // Max over an empty table is null; Coalesce makes it 0, so the first key is 1. The number is a
    // proposal: nothing reserves it until a row is posted.
    return m_cata.selectValue(u"Select Coalesce(Max(CLAVE), 0) From "_s + tabla.toUpper()).toIntOr(0) + 1;
}

namespace {

using Borrado = GestionCatalogos::Borrado;

/// One place where rows keep a catalog's key. `desde` is the "From ... Where ..." of the rows
/// that use the key :C; the first row's `columna` fills the %1 of `motivo`.
struct UsoDeClave
{
    CatalogoClave catalogo;
    bool enDatos; ///< in the operations database, else in the catalog
    bool impideBorrar; ///< stops a delete
    bool impideCambio; ///< stops a key change
    // What borra answers when this use stops a delete; borraProducto returns the sentence instead.
    Borrado borrado;
    // Also the name the value is read back by. The entries with a plain 1 here have no %1 in their
    // `motivo`.
    const char16_t *columna;
    // Used in two places, after "Select First 1 columna" in usoClave and inside "Not Exists
    // (Select 1 ...)" in borra, so it has to be valid in both.
    const char16_t *desde;
    const char16_t *motivo;
};

// A product's key change carries the rows where it is another product's material (with its own
// materials and promotions), so that use stops only its delete.
constexpr UsoDeClave USOS[] = {
    { CatalogoClave::Productos, true, true, true, Borrado::EnUso, u"1",
        u"From RDB$DATABASE Where Exists (Select 1 From INVENTARIO Where CLAVE = :C And SALDO <> 0) "
        u"Or Exists (Select 1 From MOV_INVENTARIO Where CLAVE = :C) "
        u"Or Exists (Select 1 From PART_VENTAS Where CVE_PROD = :C) "
        u"Or Exists (Select 1 From PART_INV_FISICO Where CLAVE = :C)",
        u"tiene existencias, movimientos de inventario, ventas o inventarios físicos" },
    { CatalogoClave::Productos, false, true, false, Borrado::EnUso, u"CLAVE",
        u"From MAT_PROD Where CLAVE_PROD = :C And CLAVE <> :C", u"es materia prima del producto %1" },
    { CatalogoClave::Meseros, false, true, true, Borrado::CajaAbierta, u"CAJA_ABIERTA",
        u"From PARAMETROS Where CAJA_ABIERTA = 'S'", u"la caja está abierta" },
    { CatalogoClave::Meseros, true, false, true, Borrado::EnUso, u"FOLIO", u"From VENTAS Where MESERO = :C",
        u"tiene ventas registradas (folio %1)" },
    { CatalogoClave::Cajeros, false, true, true, Borrado::CajaAbierta, u"CAJERO",
        u"From PARAMETROS Where CAJA_ABIERTA = 'S' And CAJERO = :C", u"es el cajero de la caja abierta" },
    { CatalogoClave::Cajeros, true, false, true, Borrado::EnUso, u"FECHA_HORA", u"From CORTES Where CAJERO = :C",
        u"tiene cortes de caja registrados" },
    { CatalogoClave::Cajeros, true, false, true, Borrado::EnUso, u"FECHA_HORA", u"From GASTOS_ING Where CAJERO = :C",
        u"tiene gastos o ingresos registrados" },
    { CatalogoClave::FormasPago, true, true, true, Borrado::EnUso, u"FOLIO", u"From FP_VENTAS Where FP = :C",
        u"hay ventas pagadas con ella (folio %1)" },
    { CatalogoClave::FormasPago, true, false, true, Borrado::EnUso, u"1",
        u"From RDB$DATABASE Where Exists (Select 1 From FP_CORTES Where FP = :C) "
        u"Or Exists (Select 1 From FP_CORTES_Z Where FP = :C)",
        u"hay cortes de caja registrados con ella" },
    { CatalogoClave::Clientes, true, true, true, Borrado::ConSaldo, u"FOLIO",
        u"From CXC Where CVE_CLI = :C And SALDO <> 0", u"tiene cuentas por cobrar con saldo (folio %1)" },
    { CatalogoClave::Clientes, false, true, true, Borrado::Anfitrion, u"CLAVE",
        u"From CLIENTES Where ANFITRION = :C And CLAVE <> :C", u"es anfitrión del cliente %1" },
    { CatalogoClave::Clientes, true, false, true, Borrado::EnUso, u"FOLIO", u"From CXC Where CVE_CLI = :C",
        u"tiene cuentas por cobrar (folio %1)" },
    { CatalogoClave::Clientes, true, false, true, Borrado::EnUso, u"FOLIO", u"From VENTAS Where CVE_CLI = :C",
        u"tiene ventas registradas (folio %1)" },
};

/// "el producto X" for a delete, "la clave del producto X" for a key change.
QString queSeImpide(CatalogoClave catalogo, const Fb::Value &clave, bool borrar)
{
    // Rows follow the order of CatalogoClave, because the enum value is the index: Clientes is 4,
    // and [4][1] gives "la clave del cliente ". A catalog added to the enum needs its row here at
    // the same position.
    static const char16_t *const NOMBRES[][2] = { { u"el producto ", u"la clave del producto " },
        { u"el mesero ", u"la clave del mesero " }, { u"el cajero ", u"la clave del cajero " },
        { u"la forma de pago ", u"la clave de la forma de pago " }, { u"el cliente ", u"la clave del cliente " } };
    const QString verbo = borrar ? u"No es posible borrar "_s : u"No es posible cambiar "_s;
    return verbo + QString::fromUtf16(NOMBRES[int(catalogo)][borrar ? 0 : 1]) + clave.toString();
}

} // namespace

std::optional<GestionCatalogos::UsoClave> GestionCatalogos::usoClave(
    Fb::Transaction &t, CatalogoClave catalogo, const Fb::Value &clave, bool borrar)
{
    // The first hit wins, so the order of USOS chooses the answer. For a customer's key change the
    // receivables with a balance come before the plain CXC entry: with only settled ones the first
    // finds nothing and the later one still refuses.
    for (const UsoDeClave &uso : USOS) {
        if (uso.catalogo != catalogo || !(borrar ? uso.impideBorrar : uso.impideCambio))
            continue;
        const QString columna = QString::fromUtf16(uso.columna);
        // For a waiter's sales this runs "Select First 1 FOLIO From VENTAS Where MESERO = :C" on
        // the operations database. The open cash entry for waiters does not name :C, so it stops
        // the change or delete of every waiter.
        const Fb::RowSet fila = t.select(uso.enDatos ? m_datos : m_cata,
            u"Select First 1 "_s + columna + u" "_s + QString::fromUtf16(uso.desde), { { u"C"_s, clave } });
        if (fila.isEmpty())
            continue;
        QString motivo = QString::fromUtf16(uso.motivo);
        // Some sentences have no place for a value, and QString::arg warns when it finds no marker
        // to fill.
        if (motivo.contains(u"%1"_s))
            motivo = motivo.arg(fila.value(0, columna).toString());
        return UsoClave { uso.borrado, queSeImpide(catalogo, clave, borrar) + u", "_s + motivo };
    }
    return std::nullopt;
}

std::optional<QString> GestionCatalogos::guardaProducto(Fb::Dataset &qry)
{
    const bool insertando = qry.state() == Fb::RecordSet::State::Insert;
    const QString nueva = qry.value(u"CLAVE"_s).toString();
    // An insert has no earlier key, so it never enters the rename branch below.
    const QString anterior = insertando ? QString() : qry.oldValue(u"CLAVE"_s).toString();
    Fb::Transaction t(m_cata, m_datos);
    // The texts are compared exactly, so a change of case alone also counts as a new key and moves
    // the rows.
    if (!insertando && nueva != anterior) {
        // Read inside the transaction that moves the rows: nothing moves when it has history.
        if (const std::optional<UsoClave> uso = usoClave(t, CatalogoClave::Productos, anterior, false))
            return uso->motivo;
        const Fb::Params claves = { { u"NUEVA"_s, nueva }, { u"ANTERIOR"_s, anterior } };
        // The key stands in two columns of MAT_PROD: as owner of a recipe here and as material of
        // another product in the next update. Renaming A to B turns (A, X) into (B, X) and (Z, A)
        // into (Z, B).
        t.execute(m_cata, u"Update MAT_PROD Set CLAVE = :NUEVA Where CLAVE = :ANTERIOR"_s, claves);
        t.execute(m_cata, u"Update MAT_PROD Set CLAVE_PROD = :NUEVA Where CLAVE_PROD = :ANTERIOR"_s, claves);
        t.execute(m_cata, u"Update PROMOCIONES Set CLAVE = :NUEVA Where CLAVE = :ANTERIOR"_s, claves);
        // Its stock row holds nothing (no history): it goes, and comes again under the new key.
        t.execute(m_datos, u"Delete From INVENTARIO Where CLAVE = :ANTERIOR"_s, { { u"ANTERIOR"_s, anterior } });
    }
    // Posting in `t` ties the product row to the moved rows: they are committed together or not at
    // all.
    qry.post(&t);
    if (qry.value(u"ALMACENABLE"_s).toString() == u"S") {
        // RDB$DATABASE has exactly one row, so the select yields one key or none, and an existing
        // stock row keeps its balance. After a rename the old row was deleted above, so a new one
        // is made under the new key.
        t.execute(m_datos,
            u"Insert Into INVENTARIO (CLAVE) Select :C From RDB$DATABASE "
            "Where Not Exists (Select 1 From INVENTARIO Where CLAVE = :C)"_s,
            { { u"C"_s, nueva } });
    }
    t.commit();
    return std::nullopt;
}

std::optional<QString> GestionCatalogos::guardaRegistro(Fb::Dataset &q, CatalogoClave catalogo)
{
    Fb::Transaction t(m_cata, m_datos);
    // Only an edit has an old key that other rows may point at; an insert goes straight to the
    // post.
    if (q.state() == Fb::RecordSet::State::Edit) {
        const Fb::Value anterior = q.oldValue(u"CLAVE"_s);
        // These catalogs have numeric keys, so they are compared as numbers, with null taken as 0.
        if (q.value(u"CLAVE"_s).toIntOr(0) != anterior.toIntOr(0)) {
            if (const std::optional<UsoClave> uso = usoClave(t, catalogo, anterior, false))
                return uso->motivo;
        }
    }
    q.post(&t);
    t.commit();
    return std::nullopt;
}

std::optional<QString> GestionCatalogos::borraProducto(const QString &clave)
{
    Fb::Transaction t(m_cata, m_datos);
    if (const std::optional<UsoClave> uso = usoClave(t, CatalogoClave::Productos, clave, true))
        return uso->motivo;
    const Fb::Params p = { { u"C"_s, clave } };
    // Only the product's own recipe goes. Rows where it is the material of another product have
    // already stopped the delete in usoClave.
    t.execute(m_cata, u"Delete From MAT_PROD Where CLAVE = :C"_s, p);
    t.execute(m_cata, u"Delete From PROMOCIONES Where CLAVE = :C"_s, p);
    // A stock row still here has no balance, since a SALDO other than 0 was refused above.
    t.execute(m_datos, u"Delete From INVENTARIO Where CLAVE = :C"_s, p);
    // No row deleted means the product was already gone. Returning before the commit leaves the
    // three deletes above uncommitted as well.
    if (t.execute(m_cata, u"Delete From PRODUCTOS Where CLAVE = :C"_s, p) == 0)
        return u"Otra estación ya borró el producto "_s + clave;
    t.commit();
    return std::nullopt;
}

// `sqlBorra` must end inside its Where clause and name the key :C, because the guards are appended
// to it with And.
GestionCatalogos::Borrado GestionCatalogos::borra(CatalogoClave catalogo, const QString &sqlBorra, std::int64_t clave)
{
    Fb::Transaction t(m_cata, m_datos);
    if (const std::optional<UsoClave> uso = usoClave(t, catalogo, clave, true))
        return uso->borrado;
    // The catalog's own uses are asked again by the delete itself: a cash opened meanwhile, or a
    // host chosen meanwhile, keeps the row.
    QString guarda;
    for (const UsoDeClave &uso : USOS) {
        // The delete runs in the catalog and cannot see tables of the operations database, so only
        // catalog uses become guards. For a cashier the statement gains "And Not Exists (Select 1
        // From PARAMETROS Where CAJA_ABIERTA = 'S' And CAJERO = :C)".
        if (uso.catalogo == catalogo && uso.impideBorrar && !uso.enDatos)
            guarda += u" And Not Exists (Select 1 "_s + QString::fromUtf16(uso.desde) + u")"_s;
    }
    // Zero rows can mean that a guard held the row or that no row matched. Asking usoClave again
    // tells them apart, and without a use the answer is NoExiste.
    if (t.execute(m_cata, sqlBorra + guarda, { { u"C"_s, clave } }) == 0) {
        const std::optional<UsoClave> uso = usoClave(t, catalogo, clave, true);
        return uso ? uso->borrado : Borrado::NoExiste;
    }
    t.commit();
    return Borrado::Hecho;
}

GestionCatalogos::Borrado GestionCatalogos::borraMesero(std::int64_t clave)
{
    // Registered sales do not stop this delete, only an open cash does; the sales entry in USOS
    // stops just a key change.
    return borra(CatalogoClave::Meseros, u"Delete From MESEROS Where CLAVE = :C"_s, clave);
}

GestionCatalogos::Borrado GestionCatalogos::borraCajero(std::int64_t clave)
{
    // Only being the cashier of the open cash stops it; past cuts, expenses and income block a key
    // change alone.
    return borra(CatalogoClave::Cajeros, u"Delete From CAJEROS Where CLAVE = :C"_s, clave);
}

GestionCatalogos::Borrado GestionCatalogos::borraFormaPago(std::int64_t clave)
{
    // Forms with keys 1 to 3 stay whatever their use: the condition matches no row, and borra
    // answers NoExiste unless it finds a use.
    return borra(CatalogoClave::FormasPago, u"Delete From FORMAS_PAGO Where CLAVE = :C And CLAVE > 3"_s, clave);
}

GestionCatalogos::Borrado GestionCatalogos::borraCliente(std::int64_t clave)
{
    // Customer 0 is kept in the same way, by a condition that never matches its row.
    return borra(CatalogoClave::Clientes, u"Delete From CLIENTES Where CLAVE = :C And CLAVE <> 0"_s, clave);
}

bool GestionCatalogos::existeIdPuntos(const QString &id, std::int64_t excepto)
{
    // A customer whose ID_PUNTOS is null is never counted, since equality with null is not true in
    // SQL.
    return m_cata
               .selectValue(u"Select Count(*) From CLIENTES Where Trim(ID_PUNTOS) = :ID And CLAVE <> :C"_s,
                   { { u"ID"_s, id.trimmed() }, { u"C"_s, excepto } })
               .toIntOr(0)
        > 0;
}

namespace {

std::vector<Intervalo> intervalos(const Fb::RowSet &filas, bool conDias)
{
    std::vector<Intervalo> lista;
    for (int i = 0; i < filas.size(); ++i) {
        // The bands' query does not select DIAS_APLICA, so the column is read only when `conDias`
        // says it is there. A null hour becomes 0.
        lista.push_back({ int(filas.value(i, u"HORA_INI"_s).toIntOr(0)), int(filas.value(i, u"HORA_FIN"_s).toIntOr(0)),
            conDias ? filas.value(i, u"DIAS_APLICA"_s).toString() : QString() });
    }
    return lista;
}

} // namespace

std::optional<Intervalo> GestionCatalogos::traslapeBanda(
    const Lectura &lee, const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    // Without a start to leave out, -1 is passed. No time of day has that value, so the condition
    // then excludes no band.
    const Fb::RowSet filas = lee(u"Select HORA_INI, HORA_FIN From PRECIO_HORA "
                                 "Where TIPO_MESA = :T And MESA = :M And HORA_INI <> :SIN "
                                 "Order By HORA_INI"_s,
        { { u"T"_s, tipo }, { u"M"_s, mesa }, { u"SIN"_s, sinHoraIni.value_or(-1) } });
    // The days of `nuevo` are dropped, so bands are compared by hours alone.
    return Traslape(intervalos(filas, false), { nuevo.ini, nuevo.fin, {} });
}

std::optional<Intervalo> GestionCatalogos::traslapePromocion(
    const Lectura &lee, const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    const Fb::RowSet filas = lee(u"Select HORA_INI, HORA_FIN, DIAS_APLICA From PROMOCIONES "
                                 "Where CLAVE = :C And HORA_INI <> :SIN Order By HORA_INI"_s,
        { { u"C"_s, producto }, { u"SIN"_s, sinHoraIni.value_or(-1) } });
    // A promotion without days applies on none; it cannot collide.
    std::vector<Intervalo> lista = intervalos(filas, true);
    // SeTraslapan takes empty days as every day, so without this step a promotion with no days
    // would collide with others at its hours.
    std::erase_if(lista, [](const Intervalo &i) { return i.dias.isEmpty(); });
    return Traslape(lista, nuevo);
}

std::optional<Intervalo> GestionCatalogos::traslapeBanda(
    const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    // Reads through the connection, outside the transaction that will write, so the answer can be
    // out of date by the time of saving. guardaBanda therefore asks the same question again under
    // its lock.
    return traslapeBanda([this](const QString &sql, const Fb::Params &p) { return m_cata.select(sql, p); }, tipo, mesa,
        nuevo, sinHoraIni);
}

std::optional<Intervalo> GestionCatalogos::traslapePromocion(
    const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    // The same early check for promotions, repeated by guardaPromocion before it posts.
    return traslapePromocion(
        [this](const QString &sql, const Fb::Params &p) { return m_cata.select(sql, p); }, producto, nuevo, sinHoraIni);
}

namespace {

/// Locks the parameter row for the rest of `t`: windows of the day are written one station at
/// a time (another waits for nothing: it gets a lock conflict and is told to try again).
void bloqueaVentanasDelDia(Fb::Transaction &t)
{
    t.select(u"Select CLAVE From PARAMETROS With Lock"_s);
}

} // namespace

std::optional<Intervalo> GestionCatalogos::guardaBanda(
    Fb::Dataset &q, const QString &tipo, int mesa, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    Fb::Transaction t(m_cata);
    // The lock has to come before the overlap is read: taken afterwards, another station could
    // save a colliding band between the read and the post. Bands and promotions lock the same row,
    // so they also wait their turn with each other.
    bloqueaVentanasDelDia(t);
    // The reader goes through `t`, so the check and the post belong to one transaction.
    const std::optional<Intervalo> choca = traslapeBanda(
        [&t](const QString &sql, const Fb::Params &p) { return t.select(sql, p); }, tipo, mesa, nuevo, sinHoraIni);
    if (choca)
        return choca;
    q.post(&t);
    t.commit();
    return std::nullopt;
}

std::optional<Intervalo> GestionCatalogos::guardaPromocion(
    Fb::Dataset &q, const QString &producto, const Intervalo &nuevo, std::optional<int> sinHoraIni)
{
    Fb::Transaction t(m_cata);
    // Same order as guardaBanda: lock, read the overlap in `t`, post, commit.
    bloqueaVentanasDelDia(t);
    const std::optional<Intervalo> choca = traslapePromocion(
        [&t](const QString &sql, const Fb::Params &p) { return t.select(sql, p); }, producto, nuevo, sinHoraIni);
    if (choca)
        return choca;
    q.post(&t);
    t.commit();
    return std::nullopt;
}

bool GestionCatalogos::existeIpPin(const QString &ip, int pin, std::optional<int> excepto)
{
    const std::optional<QString> buscada = NormalizaIp(ip);
    // SQL narrows the rows by kind and pin; the addresses are compared in code because the stored
    // spelling may differ from the normalised one. -1 stands for no table to leave out.
    const Fb::RowSet filas = m_cata.select(u"Select IP From CTRL_LUCES Where TIPO = 'S' And PIN = :P And MESA <> :M"_s,
        { { u"P"_s, pin }, { u"M"_s, excepto.value_or(-1) } });
    for (int i = 0; i < filas.size(); ++i) {
        const QString guardada = filas.value(i, u"IP"_s).toString();
        // An address that cannot be normalised is compared as trimmed text, on either side.
        if (NormalizaIp(guardada).value_or(guardada.trimmed()) == buscada.value_or(ip.trimmed()))
            return true;
    }
    return false;
}

bool GestionCatalogos::existeIdKey(const QString &id, const QString &key, std::optional<int> excepto)
{
    // ID and key must both match on the same row: a shared ID with a different key is not a
    // duplicate. Rows of both kinds in CTRL_LUCES are looked at.
    return m_cata
               .selectValue(u"Select Count(*) From CTRL_LUCES Where Trim(ID) = :ID And Trim(\"KEY\") = :K "
                            "And MESA <> :M"_s,
                   { { u"ID"_s, id.trimmed() }, { u"K"_s, key.trimmed() }, { u"M"_s, excepto.value_or(-1) } })
               .toIntOr(0)
        > 0;
}

// ---------------------------------------------------------------------------------------------

MapaLucesSet::MapaLucesSet(QObject *parent)
    : Fb::RecordSet(parent)
{
}

void MapaLucesSet::carga(const std::vector<EntradaLuz> &entradas)
{
    // The column order here must match the order of the values pushed for each row below.
    std::vector<Fb::Column> columnas(3);
    columnas[0].name = u"MESA"_s;
    columnas[1].name = u"PUERTO"_s;
    columnas[2].name = u"PIN"_s;
    std::vector<std::vector<Fb::Value>> filas;
    for (const EntradaLuz &e : entradas)
        filas.push_back({ Fb::Value(e.mesa), Fb::Value(e.puerto), Fb::Value(e.pin) });
    setRows(Fb::RowSet(std::move(columnas), std::move(filas)));
}

std::vector<EntradaLuz> MapaLucesSet::entradas() const
{
    std::vector<EntradaLuz> lista;
    for (int i = 0; i < recordCount(); ++i) {
        // Reads the columns by the names given in carga; a null table or pin comes back as 0.
        lista.push_back({ int(valueAt(i, u"MESA"_s).toIntOr(0)), valueAt(i, u"PUERTO"_s).toString(),
            int(valueAt(i, u"PIN"_s).toIntOr(0)) });
    }
    return lista;
}

void MapaLucesSet::open()
{
    // Opening a closed set gives it zero rows. One that is already open is left alone, so loaded
    // or edited entries are not wiped.
    if (!isOpen())
        carga({});
}
