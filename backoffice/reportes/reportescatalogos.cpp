/*
 * Builds the printable layouts of the catalog lists. One builder per layout fills a Print::Report
 * with its columns and band callbacks, and CreaReporteCatalogo picks the builder. The callbacks
 * hold no rows: they read the current row from the band context by field name, so the row source
 * has to supply the names used here. The products layout alone also queries the database while it
 * prints, for the materials and promotions under a product, so its connection must outlive the
 * report.
 */
#include "reportescatalogos.h"

#include "backoffice/catalogos/catalogos.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Print::Align;
using Print::Cell;
using Print::Line;
using Print::Style;

Cell Texto(int columna, const QString &texto, std::optional<Align> alineacion = std::nullopt, int ancho = 1)
{
    return Print::textCell(columna, texto, alineacion, ancho);
}

Line Renglon(Style estilo, std::vector<Cell> celdas)
{
    Line l;
    l.style = estilo;
    l.cells = std::move(celdas);
    return l;
}

/// A field through one of the catalog window's display masks; NULL is empty.
Cell ConMascara(int columna, const Fb::Value &v, const QString &mascara, const LocaleFormat &formato)
{
    // A NULL gives an empty text cell and no number, which keeps a missing price apart from a
    // price of 0.00.
    if (v.isNull())
        return Texto(columna, QString());
    // The cell carries the decimal itself beside its masked text, so the number is not tied to the
    // mask's rounding.
    const Fb::Decimal d = v.toDecimal();
    return Print::numberCell(columna, FormateaMascara(d, mascara, formato), d);
}

QString Campo(const Fb::RowView &r, const QString &nombre)
{
    return r.value(nombre).toString();
}

// The callbacks copy `formato` but keep just the address of `cata`.
std::unique_ptr<Print::Report> Productos(Fb::Connection &cata, const LocaleFormat &formato)
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = u"Reporte De Catalogo De Productos"_s;
    r->title = u"Catalogo De Productos"_s;
    // The widths below add up to 195.9, the same total as in FormasPago, the other portrait layout
    // here; widening one column means narrowing another to keep it.
    r->orientation = Print::Orientation::Portrait;
    // Four columns under the description leave room for the materials' and promotions' lines.
    r->columns = { { u"CLAVE"_s, 24, Align::Left }, { u"DESCRIPCIÓN"_s, 32, Align::Left }, { QString(), 22 },
        { QString(), 34 }, { u"PRECIO"_s, 22, Align::Right }, { u"ALMACENABLE"_s, 34, Align::Center },
        { u"A LA VENTA"_s, 27.9, Align::Center } };
    // Tells whether the current product's promotion headings are out. The detail band clears it
    // for a new product and the sub-detail sets it. A shared pointer lets both callbacks, which
    // outlive this function, see the same flag.
    auto promocionesVistas = std::make_shared<bool>(false);
    r->detail.beforePrint = [formato, promocionesVistas](Print::BandContext &b) {
        const Fb::RowView &p = *b.row;
        *promocionesVistas = false;
        // The description spans columns 1 to 3 (32 + 22 + 34 = 88 of width), which the lines under
        // the product use one by one.
        b.add(Renglon(Style::Detail,
            { Texto(0, Campo(p, u"CLAVE"_s)), Texto(1, Campo(p, u"DESCRIPCION"_s), std::nullopt, 3),
                ConMascara(4, p.value(u"PRECIO"_s), u",0.00"_s, formato),
                Texto(5, DescripcionSiNo(p.value(u"ALMACENABLE"_s))),
                Texto(6, DescripcionSiNo(p.value(u"VENTA"_s))) }));
    };
    // Materials first, then promotions, both read by the product's key.
    Fb::Connection *base = &cata;
    // Feeds both queries through the same callback, so the sub-detail receives two shapes of row
    // in one sequence.
    r->subRows = [base](const Fb::RowView &producto, const Fb::RowCallback &cb) {
        const Fb::Params clave { { u"O_CLAVE"_s, producto.value(u"CLAVE"_s) } };
        // Keeps the callback's last answer. If it asks to stop among the materials, the promotions
        // are not queried; a product without materials leaves it true and goes straight on to
        // them.
        bool sigue = true;
        // The left join keeps a material whose key has no row in Productos; it prints with an
        // empty description.
        base->forEachRow(u"Select M.CLAVE_PROD, P.DESCRIPCION As DES_PROD, M.CANTIDAD From Mat_Prod M "
                         "Left Join Productos P On P.Clave = M.Clave_Prod Where M.Clave = :O_CLAVE "
                         "Order By M.Clave_Prod"_s,
            clave, [&](const Fb::RowView &material) { return sigue = cb(material); });
        if (sigue)
            base->forEachRow(u"Select HORA_INI, HORA_FIN, DIAS_APLICA, PRECIO, DESCUENTO From Promociones "
                             "Where Clave = :O_CLAVE Order By Hora_Ini"_s,
                clave, cb);
    };
    r->subDetail.beforePrint = [formato, promocionesVistas](Print::BandContext &b) {
        const Fb::RowView &s = *b.row;
        // The column set tells the two kinds of row apart: CLAVE_PROD is in the materials query
        // and not in the promotions one. Renaming it in that query would send materials to the
        // promotion layout below.
        if (s.indexOf(u"CLAVE_PROD"_s) >= 0) {
            // Materials come first, so index 0 is a reliable place for their headings.
            if (b.subIndex == 0) {
                b.add(Renglon(Style::Total, { Texto(1, u"Materia Prima"_s, std::nullopt, 3) }));
                Line titulos = Renglon(Style::Total,
                    { Texto(1, u"CLAVE"_s), Texto(2, u"DESCRIPCIÓN"_s, std::nullopt, 2),
                        Texto(4, u"CANTIDAD"_s, Align::Right) });
                titulos.ruleBelow = true;
                b.add(titulos);
            }
            b.add(Renglon(Style::Detail,
                { Texto(1, Campo(s, u"CLAVE_PROD"_s)), Texto(2, Campo(s, u"DES_PROD"_s), std::nullopt, 2),
                    ConMascara(4, s.value(u"CANTIDAD"_s), u",0.0000"_s, formato) }));
            return;
        }
        // The index cannot serve here: after two materials the first promotion is already the
        // third row. The flag prints the headings once per product, with or without materials
        // before them.
        if (!*promocionesVistas) {
            *promocionesVistas = true;
            b.add(Renglon(Style::Total, { Texto(1, u"Promociones"_s, std::nullopt, 3) }));
            Line titulos = Renglon(Style::Total,
                { Texto(1, u"HORA INICIAL"_s), Texto(2, u"HORA FINAL"_s), Texto(3, u"DÍAS DE APLICACIÓN"_s),
                    Texto(4, u"PRECIO"_s, Align::Right), Texto(5, u"DESCUENTO"_s, Align::Right) });
            titulos.ruleBelow = true;
            b.add(titulos);
        }
        // NULL is tested first because toIntOr(0) would turn a missing hour into the hour 0.
        const auto hora = [&](const QString &campo) {
            const Fb::Value &v = s.value(campo);
            return v.isNull() ? QString() : Hhmm(int(v.toIntOr(0)));
        };
        b.add(Renglon(Style::Detail,
            { Texto(1, hora(u"HORA_INI"_s)), Texto(2, hora(u"HORA_FIN"_s)),
                Texto(3, DescripcionDias(Campo(s, u"DIAS_APLICA"_s))),
                ConMascara(4, s.value(u"PRECIO"_s), u",0.00"_s, formato),
                ConMascara(5, s.value(u"DESCUENTO"_s), u"0.00 %"_s, formato) }));
    };
    return r;
}

// One layout serves both catalogs, as they share their field names; `meseros` changes just the two
// titles. A person takes two lines.
std::unique_ptr<Print::Report> Personas(bool meseros)
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = meseros ? u"Reporte De Catalogo De Meseros"_s : u"Reporte De Catalogo De Cajeros"_s;
    r->title = meseros ? u"Catalogo De Meseros"_s : u"Catalogo De Cajeros"_s;
    r->orientation = Print::Orientation::Landscape;
    r->columns = { { u"CLAVE"_s, 16, Align::Right }, { u"NOMBRE"_s, 70 }, { u"CALLE"_s, 70 }, { u"CIUDAD"_s, 50 },
        { u"C.P."_s, 20 }, { u"R.F.C."_s, 33.4 } };
    // Columns 1 to 5 were given no alignment above and become left-aligned here; column 0, the
    // key, stays at the right.
    for (std::size_t i = 1; i < r->columns.size(); ++i)
        r->columns[i].align = Align::Left;
    // Titles for the second line of a person. Their column numbers and the span of E-MAIL must
    // match the second line of the detail below.
    r->columnHeader.beforePrint = [](Print::BandContext &b) {
        Line l = Renglon(Style::ColumnHeader,
            { Texto(1, u"CURP"_s), Texto(2, u"TELEFONO"_s), Texto(3, u"FAX"_s),
                Texto(4, u"E-MAIL"_s, std::nullopt, 2) });
        l.ruleBelow = true;
        b.add(l);
    };
    r->detail.beforePrint = [](Print::BandContext &b) {
        const Fb::RowView &p = *b.row;
        b.add(Renglon(Style::Detail,
            { Texto(0, Campo(p, u"CLAVE"_s)), Texto(1, Campo(p, u"NOMBRE"_s)), Texto(2, Campo(p, u"CALLE"_s)),
                Texto(3, Campo(p, u"CIUDAD"_s)), Texto(4, Campo(p, u"CP"_s)), Texto(5, Campo(p, u"RFC"_s)) }));
        // Starts at column 1, so the key's column stays blank and the two lines read as one
        // record.
        b.add(Renglon(Style::Detail,
            { Texto(1, Campo(p, u"CURP"_s)), Texto(2, Campo(p, u"TEL"_s)), Texto(3, Campo(p, u"FAX"_s)),
                Texto(4, Campo(p, u"CORREO"_s), std::nullopt, 2) }));
    };
    return r;
}

std::unique_ptr<Print::Report> FormasPago()
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = u"Reporte De Catalogo De Formas De Pago"_s;
    r->title = u"Catalogo De Formas De Pago"_s;
    r->orientation = Print::Orientation::Portrait;
    r->columns = { { u"CLAVE"_s, 18, Align::Right }, { u"FORMA DE PAGO"_s, 68.9, Align::Left },
        { u"PERMITIR DEVOLUCIÓN"_s, 53, Align::Center }, { u"REQUIERE OBSERVACIÓN"_s, 56, Align::Center } };
    r->detail.beforePrint = [](Print::BandContext &b) {
        const Fb::RowView &f = *b.row;
        b.add(Renglon(Style::Detail,
            { Texto(0, Campo(f, u"CLAVE"_s)), Texto(1, Campo(f, u"FORMA_DE_PAGO"_s)),
                Texto(2, DescripcionSiNo(f.value(u"DEVO"_s))), Texto(3, DescripcionSiNo(f.value(u"OBS"_s))) }));
    };
    return r;
}

// Two lines per customer, as in Personas, over ten columns whose widths add up to 259.4, the total
// Personas has too.
std::unique_ptr<Print::Report> Clientes(const LocaleFormat &formato)
{
    auto r = std::make_unique<Print::Report>();
    r->documentTitle = u"Reporte De Catalogo De Clientes"_s;
    r->title = u"Catalogo De Clientes"_s;
    r->orientation = Print::Orientation::Landscape;
    // The second line's eight fields need the four columns after "R.F.C.".
    r->columns = { { u"CLAVE"_s, 16, Align::Right }, { u"NOMBRE"_s, 39 }, { u"CALLE"_s, 35.4 }, { u"CIUDAD"_s, 32 },
        { u"C.P."_s, 16 }, { u"R.F.C."_s, 27 }, { QString(), 29 }, { QString(), 27, Align::Right },
        { QString(), 18, Align::Right }, { QString(), 20, Align::Right } };
    r->columnHeader.beforePrint = [](Print::BandContext &b) {
        Line l = Renglon(Style::ColumnHeader,
            { Texto(1, u"CONTACTO"_s), Texto(2, u"TELEFONO"_s), Texto(3, u"FAX"_s),
                Texto(4, u"E-MAIL"_s, std::nullopt, 2), Texto(6, u"CURP"_s), Texto(7, u"DIAS CRED."_s),
                Texto(8, u"COMIS."_s), Texto(9, u"PUNTOS"_s) });
        l.ruleBelow = true;
        b.add(l);
    };
    r->detail.beforePrint = [formato](Print::BandContext &b) {
        const Fb::RowView &c = *b.row;
        b.add(Renglon(Style::Detail,
            { Texto(0, Campo(c, u"CLAVE"_s)), Texto(1, Campo(c, u"NOMBRE"_s)), Texto(2, Campo(c, u"CALLE"_s)),
                Texto(3, Campo(c, u"CIUDAD"_s)), Texto(4, Campo(c, u"CODIGO_POSTAL"_s)),
                Texto(5, Campo(c, u"RFC"_s)) }));
        // Credit days print as the field's own text, without a mask; NULL becomes an empty cell
        // instead of a 0.
        const Fb::Value &dias = c.value(u"DIAS_CREDITO"_s);
        b.add(Renglon(Style::Detail,
            { Texto(1, Campo(c, u"CONTACTO"_s)), Texto(2, Campo(c, u"TEL"_s)), Texto(3, Campo(c, u"FAX"_s)),
                Texto(4, Campo(c, u"CORREO"_s), std::nullopt, 2), Texto(6, Campo(c, u"CURP"_s)),
                dias.isNull() ? Texto(7, QString()) : Print::numberCell(7, dias.toString(), dias.toDecimal()),
                ConMascara(8, c.value(u"COMISION"_s), u"0.00 %"_s, formato),
                ConMascara(9, c.value(u"PUNTOS"_s), u",0.00"_s, formato) }));
    };
    return r;
}

} // namespace

// `cata` is used for the products alone. Clientes leaves the switch by break and shares the final
// return, so a value outside the enumeration also yields the customers report and every path
// returns one.
std::unique_ptr<Print::Report> CreaReporteCatalogo(
    ReporteCatalogo cual, Fb::Connection &cata, const LocaleFormat &formato)
{
    switch (cual) {
    case ReporteCatalogo::Productos: return Productos(cata, formato);
    case ReporteCatalogo::Meseros: return Personas(true);
    case ReporteCatalogo::Cajeros: return Personas(false);
    case ReporteCatalogo::FormasPago: return FormasPago();
    case ReporteCatalogo::Clientes: break;
    }
    return Clientes(formato);
}

// Without a connection the company line is an empty text and no query is made.
QString EmpresaReporte(Fb::Connection *cata)
{
    return cata ? cata->selectValue(u"Select EMPRESA_SIS From Parametros"_s).toString() : QString();
}
