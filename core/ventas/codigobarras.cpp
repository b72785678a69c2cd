#include "core/ventas/codigobarras.h"

#include "platform/fb/connection.h"
#include "platform/fb/rowset.h"

using namespace Qt::Literals::StringLiterals;

QString MensajeCodigoInexistente(const QString &codigo)
{
    return u"No existe el codigo de barras "_s + codigo;
}

ResultadoCodigo BuscaCodigoBarras(Fb::Connection &cataFIB, const QString &codigo, BusquedaCodigo busqueda)
{
    // Longer than the column: no product can carry it (and the server would refuse the value).
    if (codigo.isEmpty() || codigo.size() > LARGO_CODIGO)
        return { std::nullopt, MensajeCodigoInexistente(codigo) };
    // Several products may carry one code: always the same one is taken.
    const QString sql = busqueda == BusquedaCodigo::SoloAlmacenables
        ? u"Select CLAVE, ALMACENABLE, PRECIO From Productos Where Codigo = :O_Codigo And Almacenable = 'S' "
          u"Order By CLAVE Rows 1"_s
        : u"Select CLAVE, ALMACENABLE, PRECIO From Productos Where Codigo = :O_Codigo Order By CLAVE Rows 1"_s;
    const Fb::RowSet filas = cataFIB.select(sql, { { u"O_CODIGO"_s, codigo } });
    if (filas.isEmpty())
        return { std::nullopt, MensajeCodigoInexistente(codigo) };
    return { ProductoCodigo { filas.value(0, u"CLAVE"_s).toString(), filas.value(0, u"ALMACENABLE"_s).toString(),
                 filas.value(0, u"PRECIO"_s).toMoneyOr(Fb::money(0)) },
        {} };
}
