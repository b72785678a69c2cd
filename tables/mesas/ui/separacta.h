#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QDialog>

#include "core/services.h"
#include "platform/fb/decimal.h"
#include "tables/tiempo/calculatiempo.h"

class DatosMesas;
class ServicioTiempo;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
namespace Fb {
class TableModel;
}
namespace Gui {
class MoneyEdit;
}

/// What the screens get back from a split.
struct CuentaSeparada
{
    bool abierta = true; ///< false: the sale was no longer open (the screen shows the table free)
    std::optional<int> folioNuevo; ///< the new sale waiting to be charged
};

/// "Consumo De La Mesa N [Cuentas Separadas]" / "Consumo De La Orden X [Cuentas Separadas]": moves
/// quantities of the lines of open sale `folio` and, for a billiard table, part of its running
/// time into a new sale (Separa, tables/separacion.h). TFSeparacta and TFSeparactabar are this one
/// class; the side is the given `DatosMesas`'s (the bar side has no time part). The lines live in
/// the screen's `Datos`, filled here; its `gAlta` is set while the dialog is open.
class TFSeparacta final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSeparacta)

public:
    TFSeparacta(QWidget *parent, DatosMesas &datos, int folio);
    ~TFSeparacta() override;

    /// The screens' one call: refuses an order without lines ("No existen consumos en la orden X,
    /// no es posible separar cuentas"), shows the dialog modally and reports what happened.
    static CuentaSeparada separa(QWidget *parent, DatosMesas &datos, int folio);

    bool abierta() const { return m_abierta; }
    bool modo() const { return !m_orden.isEmpty(); }
    bool conTiempo() const { return m_conTiempo; }
    int lineas() const;
    std::optional<int> folioNuevo() const { return m_folioNuevo; }

    QTableView *grid() const { return m_grid; }
    Gui::MoneyEdit *tiempoSeparado() const { return m_tiempoSep; }
    /// The labels' texts, as shown.
    QString texto(const char *etiqueta) const;

    /// Timer1: the running time at the clock's now.
    void actualizaTiempo();
    /// "&Separar".
    void separar();

private:
    void tiempoCambio();
    void muestraTotales();
    QString importe(const Fb::Decimal &valor) const;

    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    bool m_abierta = false;
    bool m_conTiempo = false;
    int m_mesa = 0;
    QString m_orden;
    QDateTime m_fecHora;
    QDateTime m_fechaHora;
    QChar m_tipo;
    Fb::Decimal m_gVta = Fb::money(0);
    ResultadoTiempo m_tiempo;
    std::int64_t m_minutosSep = 0;
    Fb::Decimal m_importeSep = Fb::Decimal::fromInt(0);
    Fb::Decimal m_productosSep = Fb::money(0);
    std::optional<int> m_folioNuevo;
    std::unique_ptr<ServicioTiempo> m_servicioTiempo;
    Fb::TableModel *m_modelo = nullptr;
    QTableView *m_grid;
    Gui::MoneyEdit *m_tiempoSep;
    QLabel *m_transcurrido;
    QLabel *m_importeTranscurrido;
    QLabel *m_consumo;
    QLabel *m_total;
    QLabel *m_importeTiempoSep;
    QLabel *m_consumoSep;
    QLabel *m_totalSep;
    QTimer *m_timer;
};
