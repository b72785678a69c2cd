/*
 * Builds the record sets behind the catalog windows, nearly all of them queries on the catalog
 * connection. For most tables `escribe` derives the insert, update, delete and refresh statements
 * from the select, the key columns and the writable columns. Sets that do not fit that pattern
 * replace a statement afterwards or write all of theirs by hand. Materials and promotions are read
 * for one product through the O_Clave parameter, and the serial light map is an in-memory set
 * without SQL.
 */
#include "backoffice/catalogos/datoscatalogos.h"

#include <QStringList>

#include "platform/fb/dataset.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/catalogos.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Products read at a time: a few screens of the grid.
constexpr int PAGINA_PRODUCTOS = 100;

// Shared by MESEROS and CAJEROS, so a column added here must exist in both tables. CLIENTES has
// its own list, with CODIGO_POSTAL instead of CP.
const QStringList COLUMNAS_PERSONAS = { u"CLAVE"_s, u"NOMBRE"_s, u"CALLE"_s, u"CP"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s,
    u"TEL"_s, u"FAX"_s, u"CORREO"_s };

/// Insert, column-only guarded update, delete and refresh of a table keyed by `llaves`.
void escribe(Fb::Dataset &d, const QString &tabla, const QStringList &llaves, const QStringList &columnas,
    const QStringList &guardas = {})
{
    QStringList valores;
    for (const QString &c : columnas)
        valores << u":"_s + c;
    // Two conditions on the same key: `donde` uses the value before the edit, to find the stored
    // row for a delete, and `dondeNuevo` the current one, to read the row again after its key
    // changed.
    QStringList donde;
    QStringList dondeNuevo;
    for (const QString &k : llaves) {
        donde << k + u" = :OLD_"_s + k;
        dondeNuevo << k + u" = :"_s + k;
    }
    d.setInsertSql(u"Insert Into "_s + tabla + u" ("_s + columnas.join(u", "_s) + u") Values ("_s
        + valores.join(u", "_s) + u")"_s);
    d.setChangedOnlyUpdate(tabla, llaves, columnas, guardas);
    d.setDeleteSql(u"Delete From "_s + tabla + u" Where "_s + donde.join(u" And "_s));
    // The refresh is built from the select, so the dataset must already have its select when it
    // comes here.
    QString refresco = d.selectSql();
    // The select with its order cut off, read by the new key.
    const qsizetype orden = refresco.lastIndexOf(u" Order By"_s, -1, Qt::CaseInsensitive);
    // A condition cannot follow Order By. "Select * From Meseros Order By Nombre" is cut and
    // becomes "Select * From Meseros Where CLAVE = :CLAVE".
    if (orden >= 0)
        refresco.truncate(orden);
    // A select that already filters is extended with And, so its own filter stays: the 'S' boards
    // are refreshed with Tipo = 'S' And MESA = :MESA.
    const bool conWhere = refresco.contains(u" where "_s, Qt::CaseInsensitive);
    d.setRefreshSql(refresco + (conWhere ? u" And "_s : u" Where "_s) + dondeNuevo.join(u" And "_s));
}

} // namespace

DatosCatalogos::DatosCatalogos(Fb::Connection &cata, QObject *parent)
    : QObject(parent)
{
    // Every product: read a page at a time in description order (the key breaks ties).
    m_qryProductos = NuevaConsulta(this, cata, u"QryProductos"_s, u"Select * From Productos"_s);
    // The select has no Order By of its own; the order comes from these paging columns.
    // Descriptions can repeat, and the key gives such rows a fixed place between pages.
    m_qryProductos->setPaging({ { u"DESCRIPCION"_s, {}, false, true }, { u"CLAVE"_s } }, PAGINA_PRODUCTOS);
    escribe(*m_qryProductos, u"PRODUCTOS"_s, { u"CLAVE"_s },
        { u"CLAVE"_s, u"DESCRIPCION"_s, u"PRECIO"_s, u"ALMACENABLE"_s, u"CODIGO"_s, u"VENTA"_s });
    // The material's description comes with it, so no list of every product is read for it.
    m_qryMatProd = NuevaConsulta(this, cata, u"QryMat_Prod"_s,
        u"Select M.*, P.DESCRIPCION As DES_PROD From Mat_Prod M Left Join Productos P On P.CLAVE = M.CLAVE_PROD"
        " Where M.Clave = :O_Clave Order By M.Clave_Prod"_s);
    // DES_PROD is left out of the written columns because it belongs to PRODUCTOS and only arrives
    // through the join.
    escribe(*m_qryMatProd, u"MAT_PROD"_s, { u"CLAVE"_s, u"CLAVE_PROD"_s },
        { u"CLAVE"_s, u"CLAVE_PROD"_s, u"CANTIDAD"_s, u"FACTOR"_s });
    // Replaces the refresh that `escribe` just set, so it must come after it. Both joined tables
    // have a CLAVE column, and the derived condition names it without the M. prefix, which would
    // be ambiguous.
    m_qryMatProd->setRefreshSql(
        u"Select M.*, P.DESCRIPCION As DES_PROD From Mat_Prod M Left Join Productos P On P.CLAVE = M.CLAVE_PROD"
        " Where M.CLAVE = :CLAVE And M.CLAVE_PROD = :CLAVE_PROD"_s);
    m_qryMatProd->setParam(u"O_Clave"_s, QString());
    m_qryPromociones = NuevaConsulta(
        this, cata, u"QryPromociones"_s, u"Select * from PROMOCIONES where Clave = :O_Clave order by Hora_ini"_s);
    // The start hour is part of the key, so one product can have several promotions. Changing that
    // hour still finds the stored row through OLD_HORA_INI.
    escribe(*m_qryPromociones, u"PROMOCIONES"_s, { u"CLAVE"_s, u"HORA_INI"_s },
        { u"CLAVE"_s, u"HORA_INI"_s, u"HORA_FIN"_s, u"PRECIO"_s, u"DESCUENTO"_s, u"DIAS_APLICA"_s });
    m_qryPromociones->setParam(u"O_Clave"_s, QString());
    m_qryMeseros = NuevaConsulta(this, cata, u"QryMeseros"_s, u"Select * From Meseros Order By Nombre"_s);
    escribe(*m_qryMeseros, u"MESEROS"_s, { u"CLAVE"_s }, COLUMNAS_PERSONAS);
    m_qryCajeros = NuevaConsulta(this, cata, u"QryCajeros"_s, u"Select * From Cajeros Order By Nombre"_s);
    escribe(*m_qryCajeros, u"CAJEROS"_s, { u"CLAVE"_s }, COLUMNAS_PERSONAS);
    m_qryFormasPago
        = NuevaConsulta(this, cata, u"QryFormas_Pago"_s, u"Select * From Formas_Pago Order By Forma_De_Pago"_s);
    escribe(
        *m_qryFormasPago, u"FORMAS_PAGO"_s, { u"CLAVE"_s }, { u"CLAVE"_s, u"FORMA_DE_PAGO"_s, u"OBS"_s, u"DEVO"_s });
    // A short list used to look up host names; it gets no write statements.
    m_qryClientes2
        = NuevaConsulta(this, cata, u"QryClientes2"_s, u"Select CLAVE, NOMBRE From Clientes Order By Clave"_s);
    m_qryClientes = NuevaConsulta(this, cata, u"QryClientes"_s, u"Select * From CLIENTES Order By Nombre"_s);
    escribe(*m_qryClientes, u"CLIENTES"_s, { u"CLAVE"_s },
        { u"CLAVE"_s, u"NOMBRE"_s, u"CALLE"_s, u"CODIGO_POSTAL"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s, u"CONTACTO"_s,
            u"TEL"_s, u"FAX"_s, u"CORREO"_s, u"COMISION"_s, u"DIAS_CREDITO"_s, u"PUNTOS"_s, u"ID_PUNTOS"_s,
            u"ANFITRION"_s });
    // Finds the customer whose CLAVE equals ANFITRION in the short list and shows its NOMBRE as
    // Des_Anfitrion. The list must be created first, since its pointer is handed over here.
    m_qryClientes->addLookup({ u"Des_Anfitrion"_s, m_qryClientes2, u"ANFITRION"_s, u"CLAVE"_s, u"NOMBRE"_s });
    m_qryPrecioHora = NuevaConsulta(
        this, cata, u"QryPrecio_Hora"_s, u"Select * From Precio_Hora Order By Tipo_Mesa, Mesa, Hora_Ini"_s);
    escribe(*m_qryPrecioHora, u"PRECIO_HORA"_s, { u"TIPO_MESA"_s, u"MESA"_s, u"HORA_INI"_s },
        { u"TIPO_MESA"_s, u"MESA"_s, u"HORA_INI"_s, u"HORA_FIN"_s, u"PRECIO"_s });
    m_qrySainsmart = NuevaConsulta(this, cata, u"QrySainsmart"_s,
        u"Select MESA, IP, PIN, CANALES, TIPO from CTRL_LUCES where Tipo = 'S' order by Mesa"_s);
    // CTRL_LUCES keeps both kinds of light control, told apart by TIPO, so TIPO is passed as a
    // guard for the update.
    escribe(*m_qrySainsmart, u"CTRL_LUCES"_s, { u"MESA"_s }, { u"MESA"_s, u"IP"_s, u"PIN"_s, u"CANALES"_s, u"TIPO"_s },
        { u"TIPO"_s });
    m_qryCtrlLuces = NuevaConsulta(this, cata, u"QryCtrl_luces"_s,
        u"Select MESA, ID, \"KEY\", TIPO from CTRL_LUCES where Tipo = 'W' order by Mesa"_s);
    // The kind is a constant in the statement, so a new row is stored as 'W' whatever the record
    // holds in TIPO.
    m_qryCtrlLuces->setInsertSql(u"Insert Into CTRL_LUCES (MESA, ID, \"KEY\", TIPO) Values (:MESA, :ID, :KEY, 'W')"_s);
    // "KEY" must be quoted, which the column-only update does not do; every guard is in place.
    m_qryCtrlLuces->setUpdateSql(u"Update CTRL_LUCES Set MESA = :MESA, ID = :ID, \"KEY\" = :KEY "
                                 "Where MESA = :OLD_MESA And TIPO = 'W' And ID Is Not Distinct From :OLD_ID "
                                 "And \"KEY\" Is Not Distinct From :OLD_KEY"_s);
    m_qryCtrlLuces->setDeleteSql(u"Delete From CTRL_LUCES Where MESA = :OLD_MESA And TIPO = 'W'"_s);
    m_qryCtrlLuces->setRefreshSql(
        u"Select MESA, ID, \"KEY\", TIPO from CTRL_LUCES where Tipo = 'W' And MESA = :MESA"_s);
    // Has no connection or statements: its rows come from MapaLucesSet::carga, and edits stay in
    // memory until someone stores entradas().
    m_controLuz = new MapaLucesSet(this);
    m_controLuz->setObjectName(u"ControLuz"_s);
}

DatosCatalogos::~DatosCatalogos() = default;
