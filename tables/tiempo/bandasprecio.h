/*
 * Answers each rate-band lookup with a select of its own on a borrowed connection, which must
 * outlive the object; no rows are kept between calls.
 */
#pragma once

#include "tables/tiempo/cortetiempo.h"

namespace Fb {
class Connection;
}

/// The rate bands of PRECIO_HORA in the catalog database.
class BandasPrecio final : public FuenteBandas
{
public:
    explicit BandasPrecio(Fb::Connection &cataFIB);

    std::optional<BandaPrecio> busca(QChar tipo, int mesa, int hhmm) override;
    std::vector<BandaPrecio> siguientes(QChar tipo, int mesa, int horaIni) override;
    std::optional<int> primera(QChar tipo, int mesa) override;

private:
    Fb::Connection &m_cata;
};
