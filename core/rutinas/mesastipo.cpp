/*
 * Works out the kind of each table from three comma-separated lists and treats the remaining
 * numbers as billiard tables. ListaMesas fixes the reading order, and that order decides
 * conflicts: TipoMesa returns the first match and MesasPorTipo keeps the first entry of a repeated
 * number. Changing the order would therefore change the kind of a table listed twice.
 */
#include "core/rutinas/mesastipo.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QStringList>

#include "core/rutinas/rutinas.h"
#include "platform/fb/decimal.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A field of a table list read as a number; blank, zero and unreadable fields count as no table.
int numeroDeCampo(const QString &campo)
{
    const std::optional<Fb::Decimal> n = TextoANumero(campo, false, LocaleFormat::system());
    if (!n || !(*n > Fb::Decimal::fromInt(0)))
        return 0;
    // Fractions are cut, so "12.7" with a decimal point reads as table 12 and "0.5" as 0, no
    // table.
    return static_cast<int>(n->rawAt(0, Fb::Rounding::Down));
}

} // namespace

std::vector<MesaTipo> ListaMesas(const QString &mesasCaram, const QString &mesasDomino, const QString &mesasPlus)
{
    // Within one field position, the order of these pairs gives carambola precedence over domino,
    // and domino over plus.
    const std::array<std::pair<QStringList, QChar>, 3> listas { {
        { mesasCaram.split(u','), QChar(TIPO_CARAMBOLA) },
        { mesasDomino.split(u','), QChar(TIPO_DOMINO) },
        { mesasPlus.split(u','), QChar(TIPO_PLUS) },
    } };
    std::vector<MesaTipo> mesas;
    for (int campo = 0; campo < CAMPOS_LISTA_MESAS; ++campo) {
        // With carambola "5,7" and domino "7,5", field 1 yields 5 carambola and 7 domino first, so
        // table 7 counts as domino although carambola lists it too.
        for (const auto &[lista, tipo] : listas) {
            if (campo >= lista.size())
                continue;
            const int mesa = numeroDeCampo(lista.at(campo));
            if (mesa > 0)
                mesas.push_back({ mesa, tipo });
        }
    }
    return mesas;
}

QChar TipoMesa(const std::vector<MesaTipo> &mesas, int mesa)
{
    for (const MesaTipo &m : mesas) {
        if (m.mesa == mesa)
            return m.tipo;
    }
    return QChar(TIPO_BILLAR);
}

std::vector<MesaTipo> MesasPorTipo(
    const QString &mesasCaram, const QString &mesasDomino, const QString &mesasPlus, int mesas)
{
    std::vector<MesaTipo> todas;
    const auto yaEsta = [&](int mesa) {
        return std::any_of(todas.begin(), todas.end(), [mesa](const MesaTipo &m) { return m.mesa == mesa; });
    };
    // A table listed twice keeps its first kind, as TipoMesa reads it.
    for (const MesaTipo &m : ListaMesas(mesasCaram, mesasDomino, mesasPlus)) {
        // Listed numbers above `mesas` are kept as well; that limit bounds only the billiard
        // tables added below.
        if (!yaEsta(m.mesa))
            todas.push_back(m);
    }
    for (int mesa = 1; mesa <= mesas; ++mesa) {
        if (!yaEsta(mesa))
            todas.push_back({ mesa, QChar(TIPO_BILLAR) });
    }
    std::sort(todas.begin(), todas.end(),
        [](const MesaTipo &a, const MesaTipo &b) { return a.tipo != b.tipo ? a.tipo < b.tipo : a.mesa < b.mesa; });
    return todas;
}

QString DescripcionTipo(const QString &tipo)
{
    if (tipo == u"1")
        return u"Zorvel"_s;
    if (tipo == u"2")
        return u"Carambola"_s;
    if (tipo == u"3")
        return u"Domino"_s;
    if (tipo == u"4")
        return u"Plus"_s;
    return {};
}
