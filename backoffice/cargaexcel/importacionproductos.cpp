#include "backoffice/cargaexcel/importacionproductos.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/xlsx/workbook.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcCargaExcel, "zorvel.cargaexcel")

namespace {

constexpr int LARGO_CLAVE = 15;
constexpr int LARGO_DESCRIPCION = 60;
constexpr int LARGO_CODIGO = 13;
// PRODUCTOS.PRECIO is NUMERIC(15,2), MOV_INVENTARIO.CANTIDAD NUMERIC(18,4).
constexpr double LIMITE_PRECIO = 1e13;
constexpr double LIMITE_CANTIDAD = 1e14;
constexpr int DECIMALES_CANTIDAD = 4;
/// Rows written per statement on each database: one round trip per 25 rows instead of three
/// per row. A row takes up to five of the 256 contexts a statement may have (50 rows came near,
/// 100 went beyond), and the text stays far below the server's 64 KB.
constexpr int RENGLONES_POR_BLOQUE = 25;

struct Renglon
{
    int renglon = 0;
    QString clave;
    QString descripcion;
    Fb::Decimal precio;
    QString codigo; ///< empty: the product keeps its code
    Fb::Decimal inventario; ///< 0: no entry
};

QString mensajeArchivo(Xlsx::Error::Kind kind, const QString &archivo)
{
    const QString nombre = QFileInfo(archivo).fileName();
    switch (kind) {
    case Xlsx::Error::Kind::Unreadable: return u"No se pudo leer el archivo de excel "_s + archivo;
    case Xlsx::Error::Kind::EmptyFile: return u"El archivo de excel "_s + nombre + u" está vacío"_s;
    case Xlsx::Error::Kind::NotAWorkbook:
        return u"El archivo "_s + nombre + u" no es un libro de Excel (.xlsx o .xls)"_s;
    case Xlsx::Error::Kind::Damaged: return u"El archivo de excel "_s + nombre + u" está dañado y no se pudo leer"_s;
    case Xlsx::Error::Kind::Protected:
        return u"El archivo de excel "_s + nombre
            + u" está protegido con contraseña; guárdelo sin contraseña y cárguelo de nuevo"_s;
    case Xlsx::Error::Kind::TooLarge:
        return u"El archivo de excel "_s + nombre + u" es demasiado grande para cargarlo"_s;
    }
    return u"No se pudo leer el archivo de excel "_s + archivo;
}

/// The number as the sheet shows it, to 15 significant digits (a formula's 3.3000000000000003
/// is the 3.3 its user sees), at `decimales` places; nullopt when it has more places than
/// that, which the column would round away without a word. For values within the columns.
std::optional<Fb::Decimal> exacto(double valor, int decimales)
{
    const double mostrado = QString::number(valor, 'e', 14).toDouble();
    const QString texto = QString::number(mostrado, 'f', QLocale::FloatingPointShortest);
    const qsizetype punto = texto.indexOf(u'.');
    if (punto >= 0 && texto.size() - punto - 1 > decimales)
        return std::nullopt;
    const std::optional<Fb::Decimal> numero = Fb::Decimal::parse(texto);
    return numero ? std::optional(numero->rescaled(decimales)) : std::nullopt;
}

/// Reads and checks one row; nullopt for a row without key (skipped). Failures go to `fallas`.
std::optional<Renglon> leeRenglon(
    const Xlsx::Workbook &libro, int r, const QLocale &locale, std::vector<FallaRenglon> &fallas)
{
    Renglon renglon;
    renglon.renglon = r;
    renglon.clave = Xlsx::asText(libro.cell(r, 1)).trimmed();
    if (renglon.clave.isEmpty())
        return std::nullopt;
    auto falla = [&fallas, r](const QString &motivo) { fallas.push_back({ r, motivo }); };

    if (renglon.clave.size() > LARGO_CLAVE)
        falla(u"la clave "_s + renglon.clave + u" tiene más de 15 caracteres"_s);
    if (ImportacionProductos::CLAVES_TIEMPO.contains(renglon.clave, Qt::CaseInsensitive))
        falla(u"la clave "_s + renglon.clave + u" es la de un producto de tiempo de mesa y no se puede cargar"_s);

    renglon.descripcion = Xlsx::asText(libro.cell(r, 2));
    if (renglon.descripcion.size() > LARGO_DESCRIPCION)
        falla(u"la descripción tiene más de 60 caracteres"_s);

    const Xlsx::Cell precio = libro.cell(r, 3);
    const std::optional<double> valorPrecio = Xlsx::asNumber(precio, locale);
    if (precio.kind == Xlsx::CellKind::Empty) {
        falla(u"falta el precio"_s);
    } else if (!valorPrecio) {
        falla(u"el precio no es un número"_s);
    } else if (*valorPrecio < 0) {
        falla(u"el precio no puede ser negativo"_s);
    } else if (*valorPrecio >= LIMITE_PRECIO) {
        falla(u"el precio es demasiado grande"_s);
    } else if (const std::optional<Fb::Decimal> valor = exacto(*valorPrecio, Fb::MONEY_SCALE); !valor) {
        falla(u"el precio tiene más de 2 decimales"_s);
    } else {
        renglon.precio = *valor;
        // The import puts every product on sale, and a product on sale needs its price.
        if (renglon.precio.isZero())
            falla(u"el precio debe ser mayor que 0, el producto queda a la venta"_s);
    }

    renglon.codigo = Xlsx::asText(libro.cell(r, 4)).trimmed();
    if (renglon.codigo.size() > LARGO_CODIGO)
        falla(u"el código de barras tiene más de 13 caracteres"_s);

    const Xlsx::Cell inventario = libro.cell(r, 5);
    if (inventario.kind != Xlsx::CellKind::Empty) {
        const std::optional<double> cantidad = Xlsx::asNumber(inventario, locale);
        if (!cantidad)
            falla(u"el inventario inicial no es un número"_s);
        else if (std::fabs(*cantidad) >= LIMITE_CANTIDAD)
            falla(u"el inventario inicial es demasiado grande"_s);
        else if (*cantidad > 0) {
            if (const std::optional<Fb::Decimal> valor = exacto(*cantidad, DECIMALES_CANTIDAD))
                renglon.inventario = *valor;
            else
                falla(u"el inventario inicial tiene más de 4 decimales"_s);
        }
    }
    return renglon;
}

/// Bar codes after the import (the sheet's last code for a key, else the product's own) must
/// belong to one product each. Only the sheet's codes are checked.
void revisaCodigos(const std::vector<Renglon> &renglones, const std::map<QString, QString> &codigosActuales,
    std::vector<FallaRenglon> &fallas)
{
    std::map<QString, QString> codigoFinal = codigosActuales; // key -> code
    std::map<QString, int> renglonDelCodigo; // key -> row that gave its final code
    for (const Renglon &r : renglones) {
        if (!r.codigo.isEmpty()) {
            codigoFinal[r.clave] = r.codigo;
            renglonDelCodigo[r.clave] = r.renglon;
        }
    }
    std::map<QString, std::vector<QString>> duenos; // code -> keys
    for (const auto &[clave, codigo] : codigoFinal) {
        if (!codigo.isEmpty())
            duenos[codigo].push_back(clave);
    }
    for (const auto &[clave, renglon] : renglonDelCodigo) {
        const QString &codigo = codigoFinal[clave];
        for (const QString &otra : duenos[codigo]) {
            const auto deLaHoja = renglonDelCodigo.find(otra);
            // Two rows of the sheet with one code: the later row is the one refused.
            if (otra == clave || (deLaHoja != renglonDelCodigo.end() && deLaHoja->second > renglon))
                continue;
            fallas.push_back({ renglon,
                u"el código de barras "_s + codigo + u" también es del producto "_s + otra
                    + (deLaHoja != renglonDelCodigo.end() ? u" (renglón "_s + QString::number(deLaHoja->second) + u')'
                                                          : QString()) });
            break;
        }
    }
}

/// Writes the products of one block in the catalog; returns the rows changed.
int escribeProductos(Fb::Transaction &t, Fb::Connection &cata, const std::vector<const Renglon *> &bloque,
    const std::vector<bool> &inserta)
{
    QStringList entrada;
    QString cuerpo;
    Fb::Params params;
    for (size_t i = 0; i < bloque.size(); ++i) {
        const Renglon &r = *bloque[i];
        const QString n = QString::number(i);
        entrada << u"K"_s + n + u" VARCHAR(15) = :K"_s + n << u"D"_s + n + u" VARCHAR(60) = :D"_s + n
                << u"P"_s + n + u" NUMERIC(15,2) = :P"_s + n;
        params.push_back({ u"K"_s + n, r.clave });
        params.push_back({ u"D"_s + n, r.descripcion });
        params.push_back({ u"P"_s + n, r.precio });
        if (!r.codigo.isEmpty()) {
            entrada << u"C"_s + n + u" VARCHAR(13) = :C"_s + n;
            params.push_back({ u"C"_s + n, r.codigo });
        }
        if (inserta[i]) {
            cuerpo += u"INSERT INTO PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA, CODIGO) VALUES (:K"_s + n
                + u", :D"_s + n + u", :P"_s + n + u", 'S', 'S', "_s + (r.codigo.isEmpty() ? u"NULL"_s : u":C"_s + n)
                + u");\n"_s;
        } else {
            cuerpo += u"UPDATE PRODUCTOS SET DESCRIPCION = :D"_s + n + u", PRECIO = :P"_s + n
                + u", ALMACENABLE = 'S', VENTA = 'S'"_s + (r.codigo.isEmpty() ? QString() : u", CODIGO = :C"_s + n)
                + u" WHERE CLAVE = :K"_s + n + u";\n"_s;
        }
        cuerpo += u"N = N + ROW_COUNT;\n"_s;
    }
    const QString sql = u"EXECUTE BLOCK ("_s + entrada.join(u", "_s) + u") RETURNS (N INTEGER) AS BEGIN\nN = 0;\n"_s
        + cuerpo + u"SUSPEND;\nEND"_s;
    return static_cast<int>(t.selectValue(cata, sql, params).toInt());
}

/// Writes the stock rows and initial-stock entries of one block in the operations database.
void escribeInventario(
    Fb::Transaction &t, Fb::Connection &datos, const std::vector<const Renglon *> &bloque, const QDate &hoy)
{
    QStringList entrada { u"F DATE = :F"_s };
    QString cuerpo;
    Fb::Params params { { u"F"_s, hoy } };
    for (size_t i = 0; i < bloque.size(); ++i) {
        const Renglon &r = *bloque[i];
        const QString n = QString::number(i);
        entrada << u"K"_s + n + u" VARCHAR(15) = :K"_s + n;
        params.push_back({ u"K"_s + n, r.clave });
        // Only the key: the database computes the balances.
        cuerpo += u"IF (NOT EXISTS (SELECT 1 FROM INVENTARIO WHERE CLAVE = :K"_s + n
            + u")) THEN INSERT INTO INVENTARIO (CLAVE) VALUES (:K"_s + n + u");\n"_s;
        if (!r.inventario.isZero()) {
            entrada << u"Q"_s + n + u" NUMERIC(18,4) = :Q"_s + n;
            params.push_back({ u"Q"_s + n, r.inventario });
            // One initial entry per product: a second import replaces its quantity, and the
            // database counts only the difference.
            cuerpo += u"UPDATE OR INSERT INTO MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) VALUES (:K"_s + n
                + u", '1', '"_s + ImportacionProductos::CONCEPTO_INICIAL + u"', :F, :Q"_s + n
                + u") MATCHING (CLAVE, MOV, CONCEPTO);\n"_s;
        }
    }
    t.execute(datos, u"EXECUTE BLOCK ("_s + entrada.join(u", "_s) + u") AS BEGIN\n"_s + cuerpo + u"END"_s, params);
}

} // namespace

const QStringList ImportacionProductos::CLAVES_TIEMPO
    = { u"TIEMPODEZORVEL"_s, u"TIEMPODECARAMBO"_s, u"TIEMPODEDOMINO"_s, u"TIEMPOMESAPLUS"_s };
const QString ImportacionProductos::CONCEPTO_INICIAL = u"INVENTARIO INICIAL"_s;

ImportacionProductos::ImportacionProductos(
    Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock, const QLocale &locale)
    : m_cata(cata)
    , m_datos(datos)
    , m_clock(clock)
    , m_locale(locale)
{
}

QString ImportacionProductos::sinComillas(const QString &ruta)
{
    if (ruta.startsWith(u'"'))
        return ruta.mid(1, ruta.size() - 2);
    return ruta;
}

QString ImportacionProductos::mensajeFallas(const std::vector<FallaRenglon> &fallas, int maximo)
{
    QString texto = u"No se cargó ningún producto. Corrija estos renglones del archivo de excel y cárguelo de nuevo:"_s;
    const int mostrados = std::min(maximo, static_cast<int>(fallas.size()));
    for (int i = 0; i < mostrados; ++i) {
        const FallaRenglon &f = fallas[static_cast<size_t>(i)];
        texto += u"\nRenglón "_s + QString::number(f.renglon) + u": "_s + f.motivo;
    }
    if (static_cast<int>(fallas.size()) > mostrados)
        texto += u"\n... y "_s + QString::number(static_cast<int>(fallas.size()) - mostrados) + u" más"_s;
    return texto;
}

ResultadoImportacion ImportacionProductos::importa(const QString &archivo, const Avance &avance)
{
    ResultadoImportacion resultado;
    std::optional<Xlsx::Workbook> libro;
    try {
        libro = Xlsx::Workbook::open(archivo);
    } catch (const Xlsx::Error &error) {
        qCInfo(lcCargaExcel).noquote() << archivo << u"|"_s << QString::fromLocal8Bit(error.what());
        resultado.problemaArchivo = mensajeArchivo(error.kind(), archivo);
        return resultado;
    }
    resultado.renglones = libro->rowCount();

    std::vector<Renglon> renglones;
    for (int r = 2; r <= resultado.renglones; ++r) {
        if (std::optional<Renglon> renglon = leeRenglon(*libro, r, m_locale, resultado.fallas))
            renglones.push_back(std::move(*renglon));
    }
    libro.reset();

    std::map<QString, QString> codigos; // key -> bar code, every product
    const Fb::RowSet productos = m_cata.select(u"Select CLAVE, CODIGO From PRODUCTOS"_s);
    for (int i = 0; i < productos.size(); ++i)
        codigos.emplace(productos.row(i)[0].toString(), productos.row(i)[1].toString());
    revisaCodigos(renglones, codigos, resultado.fallas);
    std::stable_sort(resultado.fallas.begin(), resultado.fallas.end(),
        [](const FallaRenglon &a, const FallaRenglon &b) { return a.renglon < b.renglon; });
    if (!resultado.fallas.empty())
        return resultado;

    // Which keys are new is read before the transaction; the writes check it: an insert of a
    // key another station created meanwhile fails as a duplicate, an update of a product it
    // deleted changes no row.
    std::set<QString> nuevas;
    for (const Renglon &r : renglones) {
        if (!codigos.contains(r.clave) && !nuevas.contains(r.clave)) {
            nuevas.insert(r.clave);
            ++resultado.creados;
        } else {
            ++resultado.actualizados;
        }
        if (!r.inventario.isZero())
            ++resultado.entradas;
    }

    const QDate hoy = m_clock.now().date();
    Fb::Transaction t(m_cata, m_datos);
    std::set<QString> insertadas;
    for (size_t desde = 0; desde < renglones.size(); desde += RENGLONES_POR_BLOQUE) {
        const size_t hasta = std::min(renglones.size(), desde + RENGLONES_POR_BLOQUE);
        std::vector<const Renglon *> bloque;
        std::vector<bool> inserta;
        for (size_t i = desde; i < hasta; ++i) {
            const Renglon &r = renglones[i];
            bloque.push_back(&r);
            // A new key listed twice is inserted once and then written over, in row order.
            inserta.push_back(nuevas.contains(r.clave) && insertadas.insert(r.clave).second);
        }
        const int escritos = escribeProductos(t, m_cata, bloque, inserta);
        if (escritos != static_cast<int>(bloque.size())) {
            throw Fb::Error(Fb::Error::Kind::ChangedElsewhere,
                u"a product of rows "_s + QString::number(bloque.front()->renglon) + u".."_s
                    + QString::number(bloque.back()->renglon) + u" was deleted by another station"_s);
        }
        escribeInventario(t, m_datos, bloque, hoy);
        if (avance)
            avance(bloque.back()->renglon, resultado.renglones);
    }

    // The codes were checked against what was read; another station may have given one of them
    // to a product meanwhile.
    std::set<QString> codigosHoja;
    for (const Renglon &r : renglones) {
        if (!r.codigo.isEmpty())
            codigosHoja.insert(r.codigo);
    }
    if (!codigosHoja.empty()) {
        const Fb::RowSet repetidos = t.select(
            m_cata, u"Select CODIGO From PRODUCTOS Where CODIGO Is Not Null Group By CODIGO Having Count(*) > 1"_s);
        for (int i = 0; i < repetidos.size(); ++i) {
            if (codigosHoja.contains(repetidos.row(i)[0].toString())) {
                throw Fb::Error(Fb::Error::Kind::ChangedElsewhere,
                    u"bar code "_s + repetidos.row(i)[0].toString() + u" was given to another product meanwhile"_s);
            }
        }
    }
    t.commit();
    qCInfo(lcCargaExcel).noquote() << archivo << u"| created"_s << resultado.creados << u"updated"_s
                                   << resultado.actualizados << u"initial stock"_s << resultado.entradas;
    if (avance && !renglones.empty())
        avance(resultado.renglones, resultado.renglones);
    return resultado;
}
