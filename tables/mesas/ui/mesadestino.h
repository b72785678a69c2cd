#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "core/services.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/mesas/movimesas.h"

class DatosMesas;
class ServicioLuces;
class QLabel;
class QPushButton;
class QSpinBox;

/// What a move did, for the screen's pictures: the table left free, the table now running, and
/// the tables found running when the dialog checked them (their items may still show free).
struct MovimientoMesa
{
    bool movida = false;
    int mesaLibre = 0; ///< transfer: the old billiard table; bar table move: the bar table
    int mesaOcupada = 0;
    std::vector<int> ocupadasVistas;
};

/// The table-number dialogs of both table screens on one base: a number from 1 to PARAMETROS.MESAS,
/// the action button (default) and "&Cancelar". The sale is the folio given; the side is the
/// given `DatosMesas`'s. Lights switch (ServicioLuces, when given) only once the move committed.
///  - `Transferir`: "Mesa [Transferir]" (billiard table menu),
///  - `AsignaOrden`: "Consumo [Asignar mesa]" (billiard) / "Consumo [Asignar mesa zorvel]" (bar),
///  - `AsignaMesaBar`: "Mesas bar [Asignar mesa zorvel]" (bar table menu).
class TFMesaDestino final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMesaDestino)

public:
    enum class Uso
    {
        Transferir,
        AsignaOrden,
        AsignaMesaBar
    };

    TFMesaDestino(QWidget *parent, DatosMesas &datos, Uso uso, int folio, ServicioLuces *luces = nullptr);
    ~TFMesaDestino() override;

    /// One call each for the screens: shows the dialog modally and returns what moved.
    static MovimientoMesa transfiere(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces);
    static MovimientoMesa asignaOrden(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces);
    static MovimientoMesa asignaMesaBar(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces);

    const MovimientoMesa &movimiento() const { return m_movimiento; }
    QSpinBox *numero() const { return m_numero; }
    /// The action button ("&Transferir" / "&Asignar").
    void ejecuta();
    /// Replaces the light switching (ServicioLuces::CambiaLuz) for tests.
    void setCambiaLuz(std::function<void(int mesa, bool encendido)> cambiaLuz) { m_cambiaLuz = std::move(cambiaLuz); }

private:
    bool leeVenta();

    DatosMesas &m_datos;
    Services m_services;
    Uso m_uso;
    int m_folio;
    std::function<void(int, bool)> m_cambiaLuz;
    VentaMostrada m_venta;
    ParametrosTiempo m_parametros;
    QSpinBox *m_numero;
    QPushButton *m_accion;
    MovimientoMesa m_movimiento;
};
