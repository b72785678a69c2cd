/*
 * Supplies the parts that the table screens share, working on the screen's own data and services.
 * A cash-desk button runs its action under a key capture and passes on the side it was built for.
 * The waiter selector refills itself from the query when it is dropped down, while the order list
 * writes each change to its items and to the Ordenes table together, so neither should be changed
 * from outside. Charging runs in a fixed order: confirmation, a fresh check of the sale, an
 * optional discount, then the charging dialog.
 */
#include "tables/mesas/ui/pantallamesas.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/cobranza/ui/pagonotas.h"
#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "platform/ui/messageservice.h"
#include "tables/cobro/ui/cobrar.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/ui/desc.h"
#include "tables/caja/ui/dinero.h"
#include "tables/caja/ui/gastosing.h"
#include "platform/fb/memtable.h"
#include "tables/caja/ui/retiro.h"

using namespace Qt::Literals::StringLiterals;

DeshabilitaPrincipal::DeshabilitaPrincipal(QWidget *ventana)
    : m_principal(ventana ? ventana->window() : nullptr)
    , m_frente(ventana)
{
    if (m_principal) {
        // The earlier state is saved before disabling so that guards can be nested. An inner guard
        // finds the window disabled, leaves it disabled and returns no focus; the outer one does
        // both when it ends.
        m_habilitada = m_principal->isEnabled();
        m_principal->setEnabled(false);
    }
}

DeshabilitaPrincipal::~DeshabilitaPrincipal()
{
    // The QPointer is null if there was no window to begin with or if it was destroyed while the
    // guard lived.
    if (!m_principal)
        return;
    m_principal->setEnabled(m_habilitada);
    if (m_habilitada)
        m_frente.giveBack();
}

void AccionNoDisponible(const Services &services, const QString &accion)
{
    services.messages->information(u"\""_s + accion + u"\" aún no está disponible en esta versión"_s);
}

BarraCaja::BarraCaja(QWidget *parent, const Services &services, OrigenCaja lado)
    : QWidget(parent)
    , m_services(services)
    , m_lado(lado)
{
    // The layout must exist before the first agrega, which adds its button through layout().
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    agrega(u"Ventas x cobrar"_s, QStyle::SP_FileDialogDetailedView, &BarraCaja::ventasPorCobrar);
    agrega(u"Retiro de dinero"_s, QStyle::SP_ArrowUp, &BarraCaja::retiro);
    agrega(u"Gastos/Ingresos"_s, QStyle::SP_FileDialogContentsView, &BarraCaja::gastosIngresos);
    agrega(u"CxC"_s, QStyle::SP_DirHomeIcon, &BarraCaja::cxc);
    agrega(u"Dinero en caja"_s, QStyle::SP_DialogApplyButton, &BarraCaja::dinero);
    fila->addStretch();
}

QToolButton *BarraCaja::agrega(const QString &texto, QStyle::StandardPixmap icono, void (BarraCaja::*accion)())
{
    auto *boton = new QToolButton(this);
    boton->setText(texto);
    boton->setObjectName(texto);
    boton->setIcon(style()->standardIcon(icono));
    boton->setIconSize(QSize(32, 32));
    boton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boton->setAutoRaise(true);
    // A click must not move the keyboard focus from the screen to the bar.
    boton->setFocusPolicy(Qt::NoFocus);
    QFont letra = boton->font();
    letra.setPointSizeF(letra.pointSizeF() * 1.3);
    boton->setFont(letra);
    layout()->addWidget(boton);
    connect(boton, &QToolButton::clicked, this, [this, accion] {
        // Keys typed into the dialog are not table numbers.
        Input::CaptureGuard nada(m_services.teclado);
        (this->*accion)();
    });
    m_botones.push_back(boton);
    return boton;
}

// Finds a button by its exact label, accents and spaces included; the result is null when no label
// matches. The bar keeps ownership.
QToolButton *BarraCaja::boton(const QString &texto) const
{
    for (QToolButton *b : m_botones) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

void BarraCaja::ventasPorCobrar()
{
    if (m_ventasPorCobrar)
        m_ventasPorCobrar();
    else
        AccionNoDisponible(m_services, u"Ventas x cobrar"_s);
}

void BarraCaja::retiro()
{
    TFRetiro::abre(window(), m_services, m_lado);
}

void BarraCaja::gastosIngresos()
{
    TFGtosing::abre(window(), m_services, m_lado);
}

void BarraCaja::cxc()
{
    AbrePagoNotas(m_services, m_lado == OrigenCaja::Bar ? UsoPagoNotas::MesasBar : UsoPagoNotas::Mesas, window());
}

void BarraCaja::dinero()
{
    TFDinero::abre(window(), m_services, m_lado);
}

SelectorMesero::SelectorMesero(QWidget *parent, DatosMesas &datos)
    : QComboBox(parent)
    , m_datos(datos)
{
    setObjectName(u"DBLookupComboBox2"_s);
    setMinimumContentsLength(20);
}

void SelectorMesero::recarga()
{
    // The choice is read before clear(), which drops it. Reopening also comes before clear(), so a
    // query that throws leaves the old list in place.
    const std::optional<int> antes = mesero();
    m_datos.QryMeseros2.reopen();
    clear();
    for (int i = 0; i < m_datos.QryMeseros2.recordCount(); ++i) {
        addItem(m_datos.QryMeseros2.valueAt(i, u"NOMBRE"_s).toString(),
            static_cast<int>(m_datos.QryMeseros2.valueAt(i, u"CLAVE"_s).toInt()));
    }
    // Qt selects the first item added to an empty combo box, and eligeMesero ignores a key it
    // can't find. With waiters 3, 5 and 8 and 5 chosen, 5 is selected again; if 5 is gone, 3 stays
    // selected.
    if (antes)
        eligeMesero(*antes);
    if (currentIndex() < 0 && count() > 0)
        setCurrentIndex(0);
}

void SelectorMesero::showPopup()
{
    // The result is ignored on purpose of showing something: after a failed reading the list still
    // opens with what it holds.
    EjecutaAccion(m_datos.services(), u"No se pudieron leer los meseros"_s, [this] { recarga(); });
    QComboBox::showPopup();
}

std::optional<int> SelectorMesero::mesero() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().toInt();
}

void SelectorMesero::eligeMesero(int clave)
{
    const int i = findData(clave);
    if (i >= 0)
        setCurrentIndex(i);
}

ListaOrdenes::ListaOrdenes(QWidget *parent, Fb::MemTable &ordenes, const QIcon &icono)
    : QListWidget(parent)
    , m_ordenes(ordenes)
    , m_icono(icono)
{
    setObjectName(u"TeListView2"_s);
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (!m_ordenes.isOpen())
        m_ordenes.open();
}

void ListaOrdenes::carga(const std::vector<VentaAbierta> &ordenes)
{
    clear();
    // Both sides are emptied before adding, because agrega numbers each order from the list's
    // count and the numbering has to restart at 0.
    m_ordenes.clear();
    for (const VentaAbierta &v : ordenes)
        agrega(v.folio, v.orden);
}

int ListaOrdenes::agrega(int folio, const QString &nombre)
{
    // Read before the item is created, since an item built with the list as parent inserts itself
    // and raises the count. With two orders listed, the new one gets position 2.
    const int posicion = count();
    auto *item = new QListWidgetItem(m_icono, nombre, this);
    item->setData(Qt::UserRole, folio);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_ordenes.append();
    m_ordenes.setValue(u"Item"_s, posicion);
    m_ordenes.setValue(u"Folio"_s, folio);
    m_ordenes.post();
    return posicion;
}

int ListaOrdenes::folio(int posicion) const
{
    // Searches by the Item field and not by row number, so the answer doesn't depend on the order
    // of the table's rows.
    for (int i = 0; i < m_ordenes.recordCount(); ++i) {
        if (m_ordenes.valueAt(i, u"Item"_s).toIntOr(-1) == posicion)
            return static_cast<int>(m_ordenes.valueAt(i, u"Folio"_s).toIntOr(0));
    }
    return 0;
}

void ListaOrdenes::quita(int posicion)
{
    if (posicion < 0 || posicion >= count())
        return;
    // Delete the row of the position, then move every later one down by one.
    for (int i = m_ordenes.recordCount() - 1; i >= 0; --i) {
        if (m_ordenes.valueAt(i, u"Item"_s).toIntOr(-1) == posicion) {
            m_ordenes.setRecNo(i);
            m_ordenes.remove();
        }
    }
    // Closes the gap: with positions 0, 1, 2 and 3, removing 1 turns 2 into 1 and 3 into 2, while
    // 0 is left alone.
    for (int i = 0; i < m_ordenes.recordCount(); ++i) {
        const std::int64_t item = m_ordenes.valueAt(i, u"Item"_s).toIntOr(-1);
        if (item > posicion) {
            m_ordenes.setRecNo(i);
            m_ordenes.setValue(u"Item"_s, item - 1);
            m_ordenes.post();
        }
    }
    // takeItem hands ownership of the item to the caller, so it has to be deleted here.
    delete takeItem(posicion);
}

bool SecuenciaCobro(QWidget *parent, DatosMesas &datos, int folio)
{
    const Services &services = datos.services();
    Input::CaptureGuard nada(services.teclado);
    const QString numero = QString::number(folio);
    if (services.messages->message(u"Desea realizar el cobro del folio "_s + numero, Gui::Icon::Information,
            { Gui::Button::Ok, Gui::Button::Cancel })
        != Gui::Button::Ok)
        return false;
    // Checked after the question is answered, because the sale may have been charged or cancelled
    // while the message was on screen. Only a row that still has FLG 1 goes on.
    const bool espera
        = !services.datosFIB->select(u"Select FOLIO From Ventas Where Folio = :F And Flg = 1"_s, { { u"F"_s, folio } })
               .isEmpty();
    if (!espera) {
        services.messages->information(u"El folio "_s + numero + u" ya fue cobrado ó cancelado, verifique por favor"_s);
        return false;
    }
    // The discount comes before the charging dialog, and its result is not consulted: charging
    // follows whether or not a discount was applied.
    if (OfreceDescuento(services, folio))
        TFDesc::aplica(parent, datos, folio);
    return TFCobrar::cobra(parent, datos, folio);
}
