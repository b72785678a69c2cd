#include "tables/tiempo/bandasprecio.h"

#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A band of the table itself sorts before the kind's band (MESA 0). Overlapping bands of the
// same MESA are not allowed by the catalog; should they exist, the latest start wins so that the
// choice does not depend on the order the server happens to return.
const QString SQL_BUSCA = u"Select first 1 PRECIO, HORA_INI, MESA From Precio_Hora "
                          u"Where Tipo_Mesa = :O_Tipo_Mesa And :O_Hora >= Hora_Ini And :O_Hora <= Hora_Fin "
                          u"and ((Mesa = :O_Mesa) or (Mesa = 0)) "
                          u"order by Mesa desc, Hora_Ini desc"_s;
const QString SQL_SIGUIENTES = u"Select PRECIO, HORA_INI From Precio_Hora "
                               u"Where Tipo_Mesa = :O_Tipo_Mesa and Mesa = :O_Mesa and Hora_Ini > :O_Hora_Ini "
                               u"Order By Hora_Ini"_s;
const QString SQL_PRIMERA = u"Select First 1 HORA_INI From Precio_Hora "
                            u"Where Tipo_Mesa = :O_Tipo_Mesa and Mesa = :O_Mesa "
                            u"Order By Hora_Ini"_s;

// A band without a price charges nothing, as one of price 0 (and cuts nothing).
Fb::Decimal precio(const Fb::Value &v)
{
    return v.toMoneyOr(Fb::money(0));
}

} // namespace

BandasPrecio::BandasPrecio(Fb::Connection &cataFIB)
    : m_cata(cataFIB)
{
}

std::optional<BandaPrecio> BandasPrecio::busca(QChar tipo, int mesa, int hhmm)
{
    const Fb::RowSet rows = m_cata.select(
        SQL_BUSCA, { { u"O_Tipo_Mesa"_s, QString(tipo) }, { u"O_Hora"_s, hhmm }, { u"O_Mesa"_s, mesa } });
    if (rows.isEmpty())
        return std::nullopt;
    return BandaPrecio { static_cast<int>(rows.value(0, u"MESA"_s).toInt()),
        static_cast<int>(rows.value(0, u"HORA_INI"_s).toInt()), precio(rows.value(0, u"PRECIO"_s)) };
}

std::vector<BandaPrecio> BandasPrecio::siguientes(QChar tipo, int mesa, int horaIni)
{
    const Fb::RowSet rows = m_cata.select(
        SQL_SIGUIENTES, { { u"O_Tipo_Mesa"_s, QString(tipo) }, { u"O_Mesa"_s, mesa }, { u"O_Hora_Ini"_s, horaIni } });
    std::vector<BandaPrecio> bandas;
    for (int i = 0; i < rows.size(); ++i) {
        bandas.push_back(
            { mesa, static_cast<int>(rows.value(i, u"HORA_INI"_s).toInt()), precio(rows.value(i, u"PRECIO"_s)) });
    }
    return bandas;
}

std::optional<int> BandasPrecio::primera(QChar tipo, int mesa)
{
    const Fb::Value v = m_cata.selectValue(SQL_PRIMERA, { { u"O_Tipo_Mesa"_s, QString(tipo) }, { u"O_Mesa"_s, mesa } });
    if (v.isNull())
        return std::nullopt;
    return static_cast<int>(v.toInt());
}
