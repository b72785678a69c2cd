/*
 * Asks for a table number and moves one open sale to it: from one billiard table to another, from
 * an order to a table, or from a bar table to a billiard table. The constructor reads the
 * parameters and the highest table number; the action button runs `ejecuta`, which reads the sale
 * through `leeVenta`, hands it to `TransfiereMesa` or `AsignaMesa`, and then updates the lists and
 * the lights. The outcome gathers in `m_movimiento`, which the static calls return once the dialog
 * closes, so a cancelled dialog still reports the tables it found occupied.
 */
#include "tables/mesas/ui/mesadestino.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/mesas/datosmesas.h"
#include "tables/luces/luces.h"

using namespace Qt::Literals::StringLiterals;

TFMesaDestino::TFMesaDestino(QWidget *parent, DatosMesas &datos, Uso uso, int folio, ServicioLuces *luces)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_uso(uso)
    , m_folio(folio)
    , m_numero(new QSpinBox(this))
    , m_accion(new QPushButton(this))
{
    const bool bar = datos.lado() == DatosMesas::Lado::Bar;
    QString titulo;
    switch (uso) {
    case Uso::Transferir: titulo = u"Mesa [Transferir]"_s; break;
    case Uso::AsignaOrden: titulo = bar ? u"Consumo [Asignar mesa zorvel]"_s : u"Consumo [Asignar mesa]"_s; break;
    case Uso::AsignaMesaBar: titulo = u"Mesas bar [Asignar mesa zorvel]"_s; break;
    }
    setWindowTitle(titulo);
    setObjectName(uso == Uso::Transferir ? u"TFTransmesa"_s : u"TFAsignamesa"_s);
    m_accion->setText(uso == Uso::Transferir ? u"&Transferir"_s : u"&Asignar"_s);
    m_accion->setDefault(true);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    auto *forma = new QFormLayout;
    forma->addRow(uso == Uso::Transferir ? u"Mesa nueva"_s : u"Mesa"_s, m_numero);
    auto *botones = new QDialogButtonBox(this);
    botones->addButton(m_accion, QDialogButtonBox::AcceptRole);
    botones->addButton(cancelar, QDialogButtonBox::RejectRole);
    auto *capas = new QVBoxLayout(this);
    capas->addLayout(forma);
    capas->addWidget(botones);

    // Whole numbers from 1 to the number of tables; anything else typed is brought back in range.
    m_numero->setMinimum(1);
    // 99 stands when PARAMETROS has no row with key '1'.
    int mesas = 99;
    EjecutaAccion(m_services, u"No se pudieron leer los parámetros"_s, [&] {
        const Fb::RowSet p = m_services.cataFIB->select(u"Select * From PARAMETROS Where CLAVE = '1'"_s);
        if (!p.isEmpty()) {
            m_parametros = ParametrosTiempo::deRenglon(p, 0);
            mesas = static_cast<int>(p.value(0, u"MESAS"_s).toIntOr(99));
        }
    });
    // Held to 1..99 whatever MESAS says: 0 gives 1 and 250 gives 99, so the maximum cannot fall
    // below the minimum.
    m_numero->setMaximum(std::clamp(mesas, 1, 99));
    m_numero->setValue(1);
    m_numero->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    connect(m_accion, &QPushButton::clicked, this, &TFMesaDestino::ejecuta);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Without a lights service the function stays empty and `ejecuta` skips the switching. The
    // lambda keeps the plain pointer, so the service must outlive the dialog.
    if (luces)
        m_cambiaLuz = [luces](int mesa, bool encendido) { luces->CambiaLuz(mesa, encendido); };
    m_numero->setFocus();
}

TFMesaDestino::~TFMesaDestino() = default;

bool TFMesaDestino::leeVenta()
{
    // The sale as the screen's list showed it; read from the database when the list lacks it.
    m_venta = VentaMostrada { m_folio, 0, {}, {} };
    // Both sources go through this: null becomes an empty string and padding is cut, so the sale
    // reads the same from the list or from the database.
    auto texto = [](const Fb::Value &v) { return v.isNull() ? QString() : v.toString().trimmed(); };
    if (m_datos.tieneVenta(m_folio)) {
        m_venta.mesa = static_cast<int>(m_datos.venta(m_folio, u"MESA"_s).toIntOr(0));
        m_venta.orden = texto(m_datos.venta(m_folio, u"ORDEN"_s));
        m_venta.mesaZorvel = texto(m_datos.venta(m_folio, u"MESA_ZORVEL"_s));
        return true;
    }
    // FLG = 0 admits only a sale still open; one closed meanwhile gives no row, and the false
    // returned makes `ejecuta` report `VentaCambiada`.
    const Fb::RowSet v = m_services.datosFIB->select(
        u"Select MESA, ORDEN, MESA_ZORVEL From VENTAS Where FOLIO = :FOLIO And FLG = 0"_s, { { u"FOLIO"_s, m_folio } });
    if (v.isEmpty())
        return false;
    m_venta.mesa = static_cast<int>(v.value(0, u"MESA"_s).toIntOr(0));
    m_venta.orden = texto(v.value(0, u"ORDEN"_s));
    m_venta.mesaZorvel = texto(v.value(0, u"MESA_ZORVEL"_s));
    return true;
}

void TFMesaDestino::ejecuta()
{
    // Takes in a number typed but not yet committed, before the value is read.
    m_numero->interpretText();
    const int mesa = m_numero->value();
    // Starts as the refusal, so the early return below counts as a changed sale and not as a move
    // done.
    ResultadoMovimiento r = ResultadoMovimiento::VentaCambiada;
    const bool hecho = EjecutaAccion(m_services, u"No se pudo mover la venta a la mesa"_s, [&] {
        if (!leeVenta())
            return;
        if (m_uso == Uso::Transferir)
            r = TransfiereMesa(
                m_services, m_venta, TipoMesa(m_parametros, m_venta.mesa), mesa, TipoMesa(m_parametros, mesa));
        else
            r = AsignaMesa(m_services, m_venta, mesa, m_services.clock->now());
    });
    if (!hecho)
        return;
    if (r != ResultadoMovimiento::Hecho) {
        // Kept for the screen, which marks these tables as running whether or not a move follows.
        // Trying 4 and then 7, both occupied, leaves {4, 7}.
        if (r == ResultadoMovimiento::Ocupada)
            m_movimiento.ocupadasVistas.push_back(mesa);
        m_services.messages->information(MensajeMovimiento(r, m_folio, mesa, m_uso != Uso::Transferir));
        if (r == ResultadoMovimiento::VentaCambiada) {
            reject(); // nothing left to move: the screen shows the table's true state
            return;
        }
        // The dialog stays open with the number selected, so the next digits typed replace it.
        m_numero->setFocus();
        m_numero->selectAll();
        return;
    }

    m_movimiento.movida = true;
    m_movimiento.mesaOcupada = mesa;
    // An order leaves no table behind, so for `AsignaOrden` `mesaLibre` stays 0, which the screens
    // read as nothing to free.
    if (m_uso == Uso::Transferir || m_uso == Uso::AsignaMesaBar)
        m_movimiento.mesaLibre = m_venta.mesa;
    // The move is already done here: a failure leaves only the lists behind, and the dialog still
    // closes reporting the sale as moved.
    EjecutaAccion(m_services, u"No se pudo actualizar la lista de ventas"_s, [&] {
        if (m_datos.tieneVenta(m_folio))
            m_datos.refrescaVenta(m_folio);
        if (m_uso == Uso::AsignaOrden && m_datos.Ordenes.isOpen()
            && m_datos.Ordenes.locate(u"Folio"_s, Fb::Value(m_folio)))
            m_datos.Ordenes.remove();
    });
    // Only now that the sale is on the table: a refused move switches nothing.
    if (m_cambiaLuz) {
        // No input is taken while the lights switch, so the button cannot start a second move; the
        // guard enables the dialog again however the block ends.
        setEnabled(false);
        const auto habilita = qScopeGuard([this] { setEnabled(true); });
        EjecutaAccion(m_services, u"No se pudo cambiar la luz de la mesa"_s, [&] {
            // Only a transfer has an old light to put out: an order has no table and a bar table
            // has no light.
            if (m_uso == Uso::Transferir)
                m_cambiaLuz(m_venta.mesa, false);
            m_cambiaLuz(mesa, true);
        });
    }
    accept();
}

MovimientoMesa TFMesaDestino::transfiere(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces)
{
    TFMesaDestino d(parent, datos, Uso::Transferir, folio, luces);
    d.exec();
    return d.movimiento();
}

MovimientoMesa TFMesaDestino::asignaOrden(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces)
{
    TFMesaDestino d(parent, datos, Uso::AsignaOrden, folio, luces);
    d.exec();
    return d.movimiento();
}

MovimientoMesa TFMesaDestino::asignaMesaBar(QWidget *parent, DatosMesas &datos, int folio, ServicioLuces *luces)
{
    TFMesaDestino d(parent, datos, Uso::AsignaMesaBar, folio, luces);
    d.exec();
    return d.movimiento();
}
