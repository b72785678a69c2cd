#pragma once

#include <functional>
#include <vector>

#include <QLocale>
#include <QString>

namespace Fb {
class Connection;
}
namespace Sys {
class Clock;
}

/// A row of the workbook that cannot be loaded, and why (Spanish, lower case).
struct FallaRenglon
{
    int renglon = 0;
    QString motivo;

    friend bool operator==(const FallaRenglon &, const FallaRenglon &) = default;
};

/// What an import did. Nothing is written unless `cargado()`.
struct ResultadoImportacion
{
    QString problemaArchivo; ///< the file is no readable workbook (whole Spanish sentence)
    std::vector<FallaRenglon> fallas; ///< rows refused, in row order
    int renglones = 0; ///< last used row of the sheet (row 1 holds the headings)
    int creados = 0; ///< products created
    int actualizados = 0; ///< product rows written over an existing product
    int entradas = 0; ///< rows with an initial stock written

    bool cargado() const { return problemaArchivo.isEmpty() && fallas.empty(); }
};

/// Loads the product catalog from a workbook's first sheet: row 1 holds headings; from row 2,
/// column A the key, B the description, C the price, D the bar code (an empty cell keeps the
/// product's code), E the initial stock (0 or less, or empty: none).
///
/// Every row is checked before anything is written; one bad row refuses the whole workbook.
/// A good workbook is written in one transaction over both databases: each product is created
/// or written over (storable and for sale), gets its stock row when it has none, and a stock
/// of more than 0 becomes its "INVENTARIO INICIAL" entry dated today, replacing the quantity of
/// an entry made before. Database failures throw Fb::Error; nothing is then written.
class ImportacionProductos
{
public:
    /// Called as rows are written: the sheet's row and its last row.
    using Avance = std::function<void(int renglon, int total)>;

    /// Keys of the time-line products, which the import never writes.
    static const QStringList CLAVES_TIEMPO;
    /// Concept of the initial-stock entry.
    static const QString CONCEPTO_INICIAL;

    ImportacionProductos(Fb::Connection &cata, Fb::Connection &datos, const Sys::Clock &clock,
        const QLocale &locale = QLocale::system());

    ResultadoImportacion importa(const QString &archivo, const Avance &avance = {});

    /// A path pasted between double quotes loses its first and last character.
    static QString sinComillas(const QString &ruta);
    /// The message that lists the refused rows (at most `maximo` of them, then how many more).
    static QString mensajeFallas(const std::vector<FallaRenglon> &fallas, int maximo = 25);

private:
    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
    const Sys::Clock &m_clock;
    QLocale m_locale;
};
