/*
 * Builds the datasets and in-memory tables that the billiard and bar table screens share, and
 * keeps the totals of a payment and of a split account up to date as rows are edited. The
 * constructor gives each dataset its SQL and then hooks the memory tables FP and Datos. Sales are
 * found by folio in one of three lists, and reads and changes go through that lookup. Posting an
 * FP row compares the payments with the sale's total, and posting a Datos row prices the separated
 * share and adds up the shares. The results leave through callbacks that a screen registers with
 * setCobro and setSeparacion. The flag gAlta decides which memory table may gain or lose rows.
 */
#include "tables/mesas/datosmesas.h"

#include <stdexcept>

#include <QStringList>

#include "core/rutinas/cantidades.h"
#include "core/rutinas/rutinas.h"
#include "core/ventas/reglaslinea.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/separacion.h"
#include "tables/ticket/ticket.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a missing connection into an exception before a dataset is bound to it. The constructor
// passes only QryParametros and QryVentas through here and dereferences the pointers directly for
// the others, so those two must stay declared ahead of the other datasets of their database:
// members are built in declaration order.
Fb::Connection &conexion(Fb::Connection *c)
{
    if (!c)
        throw std::invalid_argument("DatosMesas needs both database connections");
    return *c;
}

/// Insert, update, delete and refresh statements of a dataset that writes `columnas` of `tabla`,
/// finding its row by `llaves` as read. An update writes only the columns that changed, and
/// only while they and `guardas` still hold what was read; a delete only while `guardas` do.
/// `lista` is what the refresh reads back (the select's own column list).
void escribe(Fb::Dataset &ds, const QString &tabla, const QStringList &llaves, const QStringList &columnas,
    const QString &lista = u"*"_s, bool soloActualiza = false, const QStringList &guardas = {})
{
    QStringList valores;
    for (const QString &c : columnas)
        valores << u':' + c;
    // Two ways to find the row: by the key as it was read (OLD_), for writes, and by the key as it
    // is now, for the refresh, which must still find a row whose key was just assigned.
    QStringList porViejo;
    QStringList porNuevo;
    for (const QString &k : llaves) {
        porViejo << k + u" = :OLD_"_s + k;
        porNuevo << k + u" = :"_s + k;
    }
    // "Is Not Distinct From" treats two nulls as equal; with a plain "=" a guard column read as
    // null would match no row and the write would do nothing.
    for (const QString &g : guardas)
        porViejo << g + u" Is Not Distinct From :OLD_"_s + g;
    if (!soloActualiza) {
        ds.setInsertSql(u"Insert Into "_s + tabla + u" ("_s + columnas.join(u", "_s) + u") Values ("_s
            + valores.join(u", "_s) + u')');
        // For the sales this gives "Delete From Ventas Where FOLIO = :OLD_FOLIO And FLG Is Not
        // Distinct From :OLD_FLG".
        ds.setDeleteSql(u"Delete From "_s + tabla + u" Where "_s + porViejo.join(u" And "_s));
    }
    ds.setChangedOnlyUpdate(tabla, llaves, columnas, guardas);
    // The refresh leaves the guards out on purpose of its use: a sale whose FLG has just changed
    // is still read back by its key.
    ds.setRefreshSql(u"Select "_s + lista + u" From "_s + tabla + u" Where "_s + porNuevo.join(u" And "_s));
}

} // namespace

// Both texts read all the columns of the sales with FLG 1, so the write statements given to
// QryVentas2 fit either of them.
const QString DatosMesas::VENTAS2_POR_COBRAR = u"Select * From Ventas Where Flg = 1 Order By Folio"_s;
const QString DatosMesas::VENTAS2_UN_FOLIO = u"Select * From Ventas Where Flg = 1 And Folio = :O_Folio"_s;

DatosMesas::DatosMesas(const Services &services, Lado lado, QObject *parent)
    : QObject(parent)
    , QryParametros(conexion(services.cataFIB))
    , QryProductos(*services.cataFIB)
    , QryProductos2(*services.cataFIB)
    , QryProductos3(*services.cataFIB)
    , QryPromociones(*services.cataFIB)
    , QryMat_Prod(*services.cataFIB)
    , QryMeseros(*services.cataFIB)
    , QryMeseros2(*services.cataFIB)
    , QryClientes(*services.cataFIB)
    , QryClientes2(*services.cataFIB)
    , QryClientes3(*services.cataFIB)
    , QryFormas_Pago(*services.cataFIB)
    , QryCajeros(*services.cataFIB)
    , QryCtrl_luces(*services.cataFIB)
    , QryPrecio_Hora(*services.cataFIB)
    , QryPrecio_Hora2(*services.cataFIB)
    , QryPrecio_Hora3(*services.cataFIB)
    , QryVentas(conexion(services.datosFIB))
    , QryPart_Ventas(*services.datosFIB)
    , QryInventario2(*services.datosFIB)
    , QryMov_Inventario(*services.datosFIB)
    , QryVentas2(*services.datosFIB)
    , QryVentas4(*services.datosFIB)
    , QryPart_Ventas2(*services.datosFIB)
    , QryFp_Ventas(*services.datosFIB)
    , QryCxc(*services.datosFIB)
    , QryCobranza(*services.datosFIB)
    , QryCxc2(*services.datosFIB)
    , QryCortes_Z(*services.datosFIB)
    , QryFP_Cortes_Z(*services.datosFIB)
    , QryVentas3(*services.datosFIB)
    , QryVentas5(*services.datosFIB)
    , QryGastos(*services.datosFIB)
    , QryIng(*services.datosFIB)
    , QryGastos_ing(*services.datosFIB)
    , Mesas({ { u"Mesa"_s, Fb::MemTable::Tipo::Entero }, { u"Tipo"_s, Fb::MemTable::Tipo::Texto, 1 } })
    , Ordenes({ { u"Item"_s, Fb::MemTable::Tipo::Entero }, { u"Folio"_s, Fb::MemTable::Tipo::Entero } })
    , ControLuz({ { u"Mesa"_s, Fb::MemTable::Tipo::Entero }, { u"Puerto"_s, Fb::MemTable::Tipo::Texto, 4 },
          { u"Pin"_s, Fb::MemTable::Tipo::Entero } })
    , General(CamposGeneral())
    , Datos(CamposDatos())
    , FP({ { u"FP"_s, Fb::MemTable::Tipo::Entero }, { u"Importe"_s, Fb::MemTable::Tipo::Numero },
          { u"Obs"_s, Fb::MemTable::Tipo::Texto, 50 } })
    , m_services(services)
    , m_lado(lado)
{
    // The body runs once all members exist, so configuraDatasets can branch on m_lado and both
    // methods can hand out pointers to the datasets.
    configuraDatasets();
    configuraMemoria();
}

DatosMesas::~DatosMesas() = default;

// Assigns select and write texts, generators and lookups; no dataset is opened here. Parameters
// named O_... have to be given a value by whoever opens the dataset.
void DatosMesas::configuraDatasets()
{
    // Catalog.
    QryParametros.setSelectSql(u"Select * From Parametros"_s);
    QryProductos.setSelectSql(u"Select CLAVE, DESCRIPCION, ALMACENABLE From Productos"_s);
    QryProductos2.setSelectSql(u"Select * From Productos Where Venta = 'S' Order By Descripcion"_s);
    QryProductos3.setSelectSql(u"Select CLAVE, ALMACENABLE, PRECIO From Productos Where Codigo = :O_Codigo"_s);
    // Both ends of the hour range count, so a promotion still applies at exactly Hora_Fin.
    QryPromociones.setSelectSql(u"Select PRECIO, DESCUENTO, DIAS_APLICA From PROMOCIONES "
                                u"Where Clave = :O_Clave And :O_Hora >= Hora_Ini And :O_Hora <= Hora_Fin"_s);
    QryMat_Prod.setSelectSql(u"Select * From Mat_Prod Where Clave = :O_Clave"_s);
    QryMeseros.setSelectSql(u"Select CLAVE, NOMBRE From Meseros Order By Nombre"_s);
    QryMeseros2.setSelectSql(u"Select CLAVE, NOMBRE From Meseros Order By Nombre"_s);
    QryClientes.setSelectSql(u"Select CLAVE, NOMBRE, DIAS_CREDITO, ANFITRION, PUNTOS From Clientes Order By Nombre"_s);
    QryClientes2.setSelectSql(u"Select CLAVE, NOMBRE From Clientes"_s);
    QryClientes3.setSelectSql(u"Select CLAVE, PUNTOS From Clientes Where Clave = :O_Clave"_s);
    // Update only: customers are neither added nor deleted through this dataset, and only a
    // changed CLAVE or PUNTOS is written.
    escribe(QryClientes3, u"Clientes"_s, { u"CLAVE"_s }, { u"CLAVE"_s, u"PUNTOS"_s }, u"CLAVE, PUNTOS"_s, true);
    QryFormas_Pago.setSelectSql(u"Select * From Formas_Pago Order By Forma_De_Pago"_s);
    QryCajeros.setSelectSql(u"Select NOMBRE From Cajeros Where Clave = :O_Clave"_s);
    QryCtrl_luces.setSelectSql(
        u"Select IP, PIN, CANALES, TIPO, \"KEY\", ID, MESA from CTRL_LUCES where Mesa = :O_Mesa"_s);
    // The hourly price queries get their text on the billiard side alone; on the bar side these
    // three datasets have none from here.
    if (m_lado == Lado::Billar) {
        // Finds the price in force at O_Hora. Ordering by Mesa descending puts a table's own price
        // before the general one stored under table 0: with rows for 5 and 0, table 5 gets its
        // own. Among several that fit, the latest start wins.
        QryPrecio_Hora.setSelectSql(u"Select first 1 PRECIO, HORA_INI, MESA From Precio_Hora "
                                    u"Where Tipo_Mesa = :O_Tipo_Mesa And :O_Hora >= Hora_Ini And :O_Hora <= Hora_Fin "
                                    u"and ((Mesa = :O_Mesa) or (Mesa = 0)) order by Mesa desc, Hora_Ini desc"_s);
        // The bands that start after a given one, earliest first. Mesa is matched exactly here and
        // in QryPrecio_Hora3, without falling back to 0, so the MESA that QryPrecio_Hora returned
        // is the one to pass on.
        QryPrecio_Hora2.setSelectSql(u"Select PRECIO, HORA_INI From Precio_Hora "
                                     u"Where Tipo_Mesa = :O_Tipo_Mesa and Mesa = :O_Mesa and Hora_Ini > :O_Hora_Ini "
                                     u"Order By Hora_Ini"_s);
        QryPrecio_Hora3.setSelectSql(u"Select First 1 HORA_INI From Precio_Hora "
                                     u"Where Tipo_Mesa = :O_Tipo_Mesa and Mesa = :O_Mesa Order By Hora_Ini"_s);
    }

    // Operations.
    QStringList ventas { u"FOLIO"_s, u"FEC_HORA"_s, u"MESA"_s, u"TOTAL"_s, u"FLG"_s, u"ORDEN"_s, u"DTOS"_s, u"MESERO"_s,
        u"CORTE"_s, u"PROPINA"_s, u"FECHA_HORA"_s, u"CVE_CLI"_s, u"PUNTOS"_s, u"MESA_ZORVEL"_s };
    // Copied before the bar side adds PERSONAS, so the column enters each list once. QryVentas2
    // can write it on both sides, QryVentas only on the bar side.
    QStringList ventas2 = ventas;
    ventas2 << u"PERSONAS"_s;
    if (m_lado == Lado::Bar)
        ventas << u"PERSONAS"_s;
    QryVentas.setSelectSql(u"Select * From Ventas Where Flg = 0 Order By Orden"_s);
    // Another station may split the time (FEC_HORA), add lines (TOTAL) or close the sale while this
    // screen holds it: a write never puts back what it read, and stops once the sale left its state.
    const QStringList estado { u"FLG"_s };
    escribe(QryVentas, u"Ventas"_s, { u"FOLIO"_s }, ventas, u"*"_s, false, estado);
    QryVentas2.setSelectSql(VENTAS2_POR_COBRAR);
    escribe(QryVentas2, u"Ventas"_s, { u"FOLIO"_s }, ventas2, u"*"_s, false, estado);
    // A sale started on a screen takes its folio as it starts, as every station draws from one generator.
    QryVentas.setGeneratorField(u"FOLIO"_s, u"FOLIO_VTA"_s);
    QryVentas2.setGeneratorField(u"FOLIO"_s, u"FOLIO_VTA"_s);
    // PROPINA is read so that Tot can add it, but it is not among the columns written below: a
    // change to it through this list does not reach the database.
    QryVentas4.setSelectSql(u"Select FOLIO, MESA, ORDEN, TOTAL, FLG, PROPINA From Ventas "
                            u"Where Flg = 1 And Folio <> :O_Folio Order By Folio"_s);
    escribe(QryVentas4, u"Ventas"_s, { u"FOLIO"_s }, { u"FOLIO"_s, u"MESA"_s, u"ORDEN"_s, u"TOTAL"_s, u"FLG"_s },
        u"FOLIO, MESA, ORDEN, TOTAL, FLG, PROPINA"_s, false, estado);

    const QStringList partes { u"FOLIO"_s, u"CONSE"_s, u"CVE_PROD"_s, u"CANTIDAD"_s, u"PRECIO"_s, u"TOTAL"_s, u"DTOS"_s,
        u"PORC_DTOS"_s, u"FEC_INI"_s, u"FEC_FIN"_s };
    QryPart_Ventas.setSelectSql(u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s);
    escribe(QryPart_Ventas, u"Part_Ventas"_s, { u"FOLIO"_s, u"CONSE"_s }, partes);
    // The same lines in reverse, so the first row carries the highest CONSE of the sale.
    QryPart_Ventas2.setSelectSql(u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse Desc"_s);
    escribe(QryPart_Ventas2, u"Part_Ventas"_s, { u"FOLIO"_s, u"CONSE"_s }, partes);
    // The lines live in the operations database and the products in the catalog one, which a
    // single select cannot join; the description and the stock flag are therefore looked up
    // through QryProductos.
    for (Fb::Dataset *lineas : { &QryPart_Ventas, &QryPart_Ventas2 }) {
        lineas->addLookup({ u"Des_Prod"_s, &QryProductos, u"CVE_PROD"_s, u"CLAVE"_s, u"DESCRIPCION"_s });
        lineas->addLookup({ u"Almacenable"_s, &QryProductos, u"CVE_PROD"_s, u"CLAVE"_s, u"ALMACENABLE"_s });
    }

    QryInventario2.setSelectSql(u"Select * From INVENTARIO Where Clave = :O_Clave"_s);
    // ENTRADAS, SALIDAS and SALDO are kept by the database: only the key is written.
    escribe(QryInventario2, u"Inventario"_s, { u"CLAVE"_s }, { u"CLAVE"_s });
    QryMov_Inventario.setSelectSql(u"Select * From Mov_Inventario "
                                   u"Where Clave = :O_Clave And Mov = :O_Mov And Concepto = :O_Concepto"_s);
    escribe(QryMov_Inventario, u"Mov_Inventario"_s, { u"CLAVE"_s, u"MOV"_s, u"CONCEPTO"_s },
        { u"CLAVE"_s, u"MOV"_s, u"CONCEPTO"_s, u"FECHA"_s, u"CANTIDAD"_s });

    QryFp_Ventas.setSelectSql(u"Select * From Fp_Ventas Where Folio = :O_Folio"_s);
    escribe(QryFp_Ventas, u"Fp_Ventas"_s, { u"FOLIO"_s, u"ORDEN"_s },
        { u"FOLIO"_s, u"ORDEN"_s, u"FP"_s, u"IMPORTE"_s, u"OBS"_s });
    QryCxc.setSelectSql(u"Select * From CXC Where Folio = :O_Folio"_s);
    escribe(QryCxc, u"CXC"_s, { u"FOLIO"_s },
        { u"FOLIO"_s, u"FECHA"_s, u"CVE_CLI"_s, u"TOTAL"_s, u"SALDO"_s, u"CARGOS"_s, u"ABONOS"_s, u"FEC_VENC"_s });
    QryCobranza.setSelectSql(u"Select * From COBRANZA Where Folio = :O_Folio And Movimiento = 1"_s);
    escribe(QryCobranza, u"Cobranza"_s, { u"FOLIO"_s, u"MOVIMIENTO"_s, u"DOCUMENTO"_s },
        { u"FOLIO"_s, u"MOVIMIENTO"_s, u"DOCUMENTO"_s, u"FECHA"_s, u"IMPORTE"_s, u"OBS"_s });
    QryCxc2.setSelectSql(u"Select FOLIO, FECHA, CVE_CLI, TOTAL, SALDO, CARGOS, ABONOS From CXC "
                         u"Where Saldo > 0 Order By Folio Desc"_s);
    escribe(QryCxc2, u"CXC"_s, { u"FOLIO"_s },
        { u"FOLIO"_s, u"FECHA"_s, u"CVE_CLI"_s, u"TOTAL"_s, u"SALDO"_s, u"CARGOS"_s, u"ABONOS"_s },
        u"FOLIO, FECHA, CVE_CLI, TOTAL, SALDO, CARGOS, ABONOS"_s);

    QryCortes_Z.setSelectSql(u"Select * From Cortes_Z Where Fecha_Hora = '30.12.1899'"_s);
    escribe(QryCortes_Z, u"Cortes_Z"_s, { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s },
        { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s, u"TOTAL"_s });
    QryFP_Cortes_Z.setSelectSql(u"Select * From FP_CORTES_Z "
                                u"Where Fecha_Hora = '30.12.1899' And Fecha_Hora_Z = :O_Fecha_Hora_Z"_s);
    escribe(QryFP_Cortes_Z, u"FP_Cortes_Z"_s, { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s, u"ORDEN"_s },
        { u"FECHA_HORA"_s, u"FECHA_HORA_Z"_s, u"ORDEN"_s, u"FP"_s, u"IMPORTE"_s, u"OBS"_s });

    // Driven from the open shift's sales (by their mark), never from every payment ever made.
    QryVentas3.setSelectSql(u"Select F.Fp, F.Importe, V.Corte From Ventas V "
                            u"Join Fp_Ventas F On F.Folio = V.Folio Where V.Corte = 'S' And V.Flg <> 2"_s);
    // Adding 0 to Flg keeps Firebird from using an index on that column, leaving the search to
    // Corte. A sum over no rows is null, not zero, so a shift without such sales returns one row
    // with both totals null.
    QryVentas5.setSelectSql(u"Select cast(sum(Total) as decimal(18,2)) Totventa, "
                            u"cast(sum(Propina) as decimal(18,2)) Totpropina From Ventas "
                            u"Where Corte = 'S' And Flg + 0 = 3"_s);
    // Here and in QryIng the sum is null when the shift has no matching movement.
    QryGastos.setSelectSql(u"Select cast(sum(Importe) as decimal(18,2)) Totgasto From Gastos_Ing "
                           u"Where Tipo = 'G' And Corte = 'S'"_s);
    QryIng.setSelectSql(u"Select cast(sum(Importe) as decimal(18,2)) Toting From Gastos_Ing "
                        u"Where Tipo = 'I' And Corte = 'S'"_s);
    // First 1 without an order returns an arbitrary row, so the record it brings must not be taken
    // for the latest one.
    QryGastos_ing.setSelectSql(u"Select First 1 * From GASTOS_ING"_s);
    escribe(QryGastos_ing, u"Gastos_Ing"_s, { u"FECHA_HORA"_s, u"TIPO"_s },
        { u"FECHA_HORA"_s, u"TIPO"_s, u"IMPORTE"_s, u"ENTREGA"_s, u"OBS"_s, u"CORTE"_s, u"CAJERO"_s });
}

// Connects the memory tables to this object's methods. The hooks capture this and run on posts,
// inserts and deletes, whether a user or code causes them.
void DatosMesas::configuraMemoria()
{
    FP.addLookup(u"Des_FP"_s, &QryFormas_Pago, u"FP"_s, u"CLAVE"_s, u"FORMA_DE_PAGO"_s);
    FP.addLookup(u"Req_Obs"_s, &QryFormas_Pago, u"FP"_s, u"CLAVE"_s, u"OBS"_s);
    // The user edits amounts and observations only; code adds and prunes the rows.
    FP.beforeInsert = [this] { return gAlta; };
    FP.beforeDelete = [this] { return gAlta; };
    FP.afterPost = [this] { fpAfterPost(); };

    // While the split account is open its rows are fixed; ticket builds append freely.
    Datos.beforeInsert = [this] { return !gAlta; };
    // gAlta works in opposite senses for the two tables: true lets FP gain and lose rows and
    // freezes those of Datos, false does the reverse. Code that fills either table has to set the
    // flag to suit it first.
    Datos.beforeDelete = [this] { return !gAlta; };
    Datos.beforePost = [this] { datosBeforePost(); };
    Datos.afterPost = [this] { datosAfterPost(); };
}

// Maps a list to its dataset; Abiertas leaves the switch and shares the final return.
Fb::Dataset &DatosMesas::ventas(Ventas lista)
{
    switch (lista) {
    case Ventas::PorCobrar: return QryVentas2;
    case Ventas::Otras: return QryVentas4;
    case Ventas::Abiertas: break;
    }
    return QryVentas;
}

const Fb::Dataset &DatosMesas::ventas(Ventas lista) const
{
    // The cast only reuses the switch above, which changes nothing; the caller gets the dataset
    // back as const.
    return const_cast<DatosMesas *>(this)->ventas(lista);
}

// Searches row by row with valueAt, so the dataset's current record does not move. Returns a row
// index from 0, or -1 when the folio is absent or the list is closed. The index holds only until
// the list is reloaded or reordered.
int DatosMesas::filaVenta(int folio, Ventas lista) const
{
    const Fb::Dataset &ds = ventas(lista);
    if (!ds.isOpen())
        return -1;
    for (int fila = 0; fila < ds.recordCount(); ++fila) {
        if (ds.valueAt(fila, u"FOLIO"_s) == Fb::Value(folio))
            return fila;
    }
    return -1;
}

bool DatosMesas::tieneVenta(int folio, Ventas lista) const
{
    return filaVenta(folio, lista) >= 0;
}

// Reads one column of a sale from the rows already loaded, not from the database, so it can be
// older than what another station wrote. A folio outside the list throws; call tieneVenta first
// where absence is normal.
Fb::Value DatosMesas::venta(int folio, const QString &columna, Ventas lista) const
{
    const int fila = filaVenta(folio, lista);
    if (fila < 0)
        throw Fb::Error(Fb::Error::Kind::NoData, u"La venta %1 no está en la lista"_s.arg(folio));
    return ventas(lista).valueAt(fila, columna);
}

Fb::Decimal DatosMesas::Tot(int folio, Ventas lista) const
{
    return venta(folio, u"TOTAL"_s, lista).toMoney() + venta(folio, u"PROPINA"_s, lista).toMoneyOr(Fb::money(0));
}

namespace {

/// Puts the list back on the record it was on, however the work in between ends.
class RegresaAlRegistro
{
public:
    explicit RegresaAlRegistro(Fb::Dataset &ds)
        : m_ds(ds)
        , m_fila(ds.recNo())
    {
    }
    // Runs on exceptions too. A post that threw can leave the record in edit, so the edit is
    // dropped before moving. The bounds check covers a list that was empty (no row to return to)
    // or became shorter.
    ~RegresaAlRegistro()
    {
        if (m_ds.isEditing())
            m_ds.cancel();
        if (m_fila >= 0 && m_fila < m_ds.recordCount())
            m_ds.setRecNo(m_fila);
    }
    // A copy would cancel and move the dataset a second time.
    RegresaAlRegistro(const RegresaAlRegistro &) = delete;
    RegresaAlRegistro &operator=(const RegresaAlRegistro &) = delete;

private:
    Fb::Dataset &m_ds;
    // A position, not a folio: it returns to the same record only while the rows keep their order.
    int m_fila;
};

} // namespace

// Edits one sale of a loaded list and posts it, in the caller's transaction when one is passed.
// Since the datasets guard FLG, the write does not apply to a sale whose state changed after it
// was read.
void DatosMesas::cambiaVenta(int folio, const Fb::Params &cambios, Ventas lista, Fb::Transaction *transaction)
{
    Fb::Dataset &ds = ventas(lista);
    // Must come before the guard object is made: its destructor cancels any edit it finds, which
    // would throw away one already under way.
    if (ds.isEditing())
        throw Fb::Error(Fb::Error::Kind::Other, u"La lista de ventas tiene un registro en edición"_s);
    const int fila = filaVenta(folio, lista);
    if (fila < 0)
        throw Fb::Error(Fb::Error::Kind::NoData, u"La venta %1 no está en la lista"_s.arg(folio));
    // Has to be a named object created before the move: it records the present row and must live
    // until the function ends.
    const RegresaAlRegistro regreso(ds);
    ds.setRecNo(fila);
    ds.edit();
    for (const auto &[columna, valor] : cambios)
        ds.setValue(columna, valor);
    ds.post(transaction);
}

// Reads one sale again from the database and returns to the record that was current. Throws when
// the folio is not in the list.
void DatosMesas::refrescaVenta(int folio, Ventas lista)
{
    Fb::Dataset &ds = ventas(lista);
    const int fila = filaVenta(folio, lista);
    if (fila < 0)
        throw Fb::Error(Fb::Error::Kind::NoData, u"La venta %1 no está en la lista"_s.arg(folio));
    // Remembers the folio rather than the row number, so the record is found again even if its
    // position changes. A null means there was no current record.
    const Fb::Value actual = ds.recNo() >= 0 ? ds.valueAt(ds.recNo(), u"FOLIO"_s) : Fb::Value();
    ds.setRecNo(fila);
    ds.refreshRecord();
    const int regreso = actual.isNull() ? -1 : filaVenta(static_cast<int>(actual.toInt()), lista);
    // With nothing to return to, the list stays where the refresh left it.
    if (regreso >= 0)
        ds.setRecNo(regreso);
}

// Without shared values the answer is no decimals.
bool DatosMesas::conDecimales() const
{
    return m_services.values && m_services.values->gDecimales == u"S";
}

// A null amount shows as empty text rather than as zero.
QString DatosMesas::muestraImporte(const Fb::Value &valor) const
{
    if (valor.isNull())
        return {};
    const QString decimales = m_services.values ? m_services.values->gDecimales : QString();
    const LocaleFormat locale = LocaleFormat::system();
    return MuestraImporte(valor.toDecimal(), MascaraMoneda(decimales, locale), locale);
}

// Registers the sale being paid, the source of its tip and the receiver of the result. They are
// kept until the next call, so a screen whose functions refer to itself must replace them with
// empty ones before it goes away.
void DatosMesas::setCobro(int folio, std::function<Fb::Decimal()> propina, std::function<void(bool)> cuadra)
{
    m_folioCobro = folio;
    m_propina = std::move(propina);
    m_cuadra = std::move(cuadra);
}

// The receiver stays registered in the same way; an empty function stops the reports.
void DatosMesas::setSeparacion(std::function<void(const Fb::Decimal &)> totalSeparado)
{
    m_totalSeparado = std::move(totalSeparado);
}

// The order of the tests matters: the value is read only once the table is active and has a row.
bool DatosMesas::obsEditable() const
{
    return FP.isActive() && !FP.isEmpty() && FP.value(u"Req_Obs"_s).isFlagSet();
}

// After each payment row is posted, tells the receiver whether the payments match total plus tip.
// Does nothing until setCobro has given a receiver.
void DatosMesas::fpAfterPost()
{
    if (!m_cuadra)
        return;
    // Asks first because venta throws for a folio outside the list; a sale no longer there counts
    // as 0.
    const Fb::Decimal total = tieneVenta(m_folioCobro, Ventas::PorCobrar)
        ? venta(m_folioCobro, u"TOTAL"_s, Ventas::PorCobrar).toMoney()
        : Fb::money(0);
    const Fb::Decimal propina = m_propina ? m_propina() : Fb::money(0);
    m_cuadra(PagosCuadran(FP, total, propina, conDecimales()));
}

// Works out Tot_Sep, the amount of the separated part, before the row is stored, so that it is
// saved in the same post. Skipped while gAlta is false, when tickets fill the table.
void DatosMesas::datosBeforePost()
{
    if (!gAlta)
        return;
    // A row being filled in has fields still empty: an empty quantity or total separates nothing.
    const Fb::Decimal cantidad = Datos.value(u"Cantidad"_s).toDecimalOr(Fb::Decimal());
    Fb::Decimal separada = Datos.value(u"Cant_Sep"_s).toDecimalOr(Fb::Decimal());
    // No more than the line holds can be separated: 5 typed on a line of 3 becomes 3. The cap
    // comes before the quantity check, which therefore sees the capped value.
    if (separada > cantidad) {
        separada = cantidad;
        Datos.setValue(u"Cant_Sep"_s, separada);
    }
    // Nothing typed separates nothing; anything else is a quantity like any other.
    if (!separada.isZero()) {
        const CantidadRevisada r = RevisaCantidad(separada, ReglaCantidadVenta({}), LocaleFormat::system());
        if (!r.aceptada())
            throw Fb::Error(Fb::Error::Kind::Other, r.mensaje);
    }
    const Fb::Decimal total = Datos.value(u"Total"_s).toDecimalOr(Fb::money(0));
    // Time lines are time on both sides: a bar order may hold the time of a billiard table it was.
    const bool lineaTiempo = isTimeKey(Datos.value(u"Cve_Prod"_s).toString());
    // Ordinary lines are shared by quantity: 2 of 3 pieces on a total of 90.00 give 60.00. Halves
    // go to the even cent, so half of 10.01 (5.005) gives 5.00. The zero test avoids a division by
    // zero.
    if (!lineaTiempo) {
        // Total × Cant_Sep ÷ Cantidad to two places, halves to even; nothing of an empty line.
        const Fb::Decimal tot = cantidad.isZero()
            ? Fb::money(0)
            : Fb::Decimal::mulDiv(total, separada, cantidad, Fb::MONEY_SCALE, Fb::Rounding::HalfEven);
        Datos.setValue(u"Tot_Sep"_s, tot);
        return;
    }
    // A time line: quantities are hours.minutes, the share goes by minutes.
    const std::int64_t s = MinutosDeCantidad(&separada);
    // MinutosDeCantidad received the quantity by pointer, so the value is stored back in whatever
    // form the call left it.
    Datos.setValue(u"Cant_Sep"_s, separada);
    // A copy, because the function needs a variable it may change and cantidad is const.
    Fb::Decimal cantidadLinea = cantidad;
    const std::int64_t l = MinutosDeCantidad(&cantidadLinea);
    // Stays false when the parameters are not open or have no row.
    bool alza = false;
    if (QryParametros.isOpen() && !QryParametros.isEmpty())
        alza = QryParametros.value(u"REDONDEO_ALZA"_s).isFlagSet();
    // The share by minutes: 30 of 120 minutes on 110.00 is 27.5, which mulDiv rounds to the even
    // whole number 28 before RedondeaImporte applies the time rounding. A line of zero minutes
    // gives 0 instead of dividing by zero.
    const Fb::Decimal t = total.rescaled(Fb::MONEY_SCALE);
    // Total × separated minutes ÷ the line's minutes, a whole amount rounded as time is.
    const Fb::Decimal tot = l == 0
        ? Fb::Decimal::fromInt(0)
        : RedondeaImporte(
            Fb::Decimal::mulDiv(t, Fb::Decimal::fromInt(s), Fb::Decimal::fromInt(l), 0, Fb::Rounding::HalfEven), alza);
    Datos.setValue(u"Tot_Sep"_s, tot);
}

// Adds Tot_Sep over all the rows, the one just posted included, and reports the sum: 60.00, 28 and
// a row still empty give 88.00. Adding from scratch each time keeps a corrected row from being
// counted twice.
void DatosMesas::datosAfterPost()
{
    if (!gAlta || !m_totalSeparado)
        return;
    Fb::Decimal suma = Fb::money(0);
    for (int i = 0; i < Datos.recordCount(); ++i)
        suma += Datos.valueAt(i, u"Tot_Sep"_s).toMoneyOr(Fb::money(0)); // a row not separated yet
    m_totalSeparado(suma);
}

// Adds the payments by row index, leaving the current row of the table where it is, and lets
// PagadoCuadra judge the sum. A table without rows counts as 0 paid.
bool PagosCuadran(const Fb::MemTable &fp, const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales)
{
    Fb::Decimal pagado = Fb::money(0);
    for (int i = 0; i < fp.recordCount(); ++i)
        pagado += fp.valueAt(i, u"Importe"_s).toDecimalOr(Fb::money(0)); // an amount not typed yet pays nothing
    return PagadoCuadra(pagado, total, propina, conDecimales);
}
