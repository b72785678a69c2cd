#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QStringList>

#include "core/ventas/reglaslinea.h"
#include "core/services.h"

class DatosMesas;
class QComboBox;
class QLabel;
class QPushButton;
namespace Gui {
class MoneyEdit;
}

/// The supervisor prompt as the consumption windows call it: the approving user, or nothing.
using Autorizacion = std::function<std::optional<QString>(const QStringList &derechos, QWidget *parent)>;
/// AutorizaUsuario of the services.
Autorizacion AutorizacionDe(const Services &services);

/// "Consumo [Añadir]" and "Consumo [Modificar]" (billiard and bar alike, the side from the
/// screen's DatosMesas): a product line of sale `folio`. The product list is the screen's
/// QryProductos2 (opened by the caller). The line is written through AgregaLineaProducto /
/// ModificaLineaProducto, so only while the sale is still open; prices are kept as numbers.
class TFAlconsumo : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAlconsumo)

public:
    /// Add a line (no `conse`) or modify line `conse`.
    TFAlconsumo(QWidget *parent, DatosMesas &datos, int folio, std::optional<int> conse = std::nullopt,
        Autorizacion autoriza = {});
    ~TFAlconsumo() override;

    /// The line written (its CONSE); nullopt when nothing was.
    std::optional<int> conseEscrito() const { return m_escrito; }
    /// The sale was found closed when writing (its message already shown).
    bool ventaCerrada() const { return m_cerrada; }

    /// The line as it would be written now.
    PrecioLinea precioActual() const;

private:
    void productoElegido();
    void recalcula();
    void escribe();
    int decimales() const;

    DatosMesas &m_datos;
    int m_folio;
    std::optional<int> m_conse;
    Autorizacion m_autoriza;
    QComboBox *m_producto = nullptr;
    Gui::MoneyEdit *m_cantidad = nullptr;
    Gui::MoneyEdit *m_descuento = nullptr;
    QLabel *m_precioLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_dtosLabel = nullptr;
    QPushButton *m_acepta = nullptr;
    Fb::Decimal m_precio = Fb::money(0); ///< the unit price shown, as a number
    std::optional<int> m_escrito;
    bool m_cerrada = false;
};

/// The modify twin: the same dialog on line `conse`.
class TFMoconsumo final : public TFAlconsumo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMoconsumo)

public:
    TFMoconsumo(QWidget *parent, DatosMesas &datos, int folio, int conse, Autorizacion autoriza = {})
        : TFAlconsumo(parent, datos, folio, conse, std::move(autoriza))
    {
    }
    ~TFMoconsumo() override = default;
};
