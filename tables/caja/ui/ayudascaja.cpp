/*
 * Gives the cash-desk windows their common steps: the check before a dialog opens, the text of
 * money and dates, list views tied to a record set, and searches by key or folio. VistaLista sets
 * the model and then hands the view to EnlazaVista, which carries the current row both ways;
 * VistaListaRefrescada also hangs a Refrescador on the view, which reads the touched row again.
 * Reads that may fail run inside EjecutaAccion with the text for that failure.
 */
#include "tables/caja/ui/ayudascaja.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/principal/caja.h"
#include "core/catalogos/llaves.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/dataset.h"
#include "platform/fb/value.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/descuento.h"

using namespace Qt::Literals::StringLiterals;

QString MensajeCajaCerrada()
{
    return u"La caja no ha sido abierta"_s;
}

bool PuedeUsarCaja(const Services &services, const QString &derecho, const QString &negativa, QWidget *parent)
{
    // The conditions run left to right, so a supervisor is asked for approval only when the user's
    // own tree lacks the right.
    if (services.treeUsu && !TieneAcceso(*services.treeUsu, derecho) && !AutorizaUsuario(services, { derecho }, parent)) {
        services.messages->information(negativa);
        return false;
    }
    std::optional<bool> abierta;
    if (!EjecutaAccion(
            services, u"No se pudo leer el estado de la caja"_s, [&] { abierta = CajaAbierta(*services.cataFIB); }))
        return false;
    // An empty optional also differs from true, so a state that was never set is refused like a
    // closed cash.
    if (abierta != true) {
        services.messages->information(MensajeCajaCerrada());
        return false;
    }
    return true;
}

int NumDecimales(const Services &services)
{
    return services.values ? services.values->gNumDecimales : 2;
}

// Mask and locale are worked out once and copied into the returned function, which needs nothing
// of `services` later; a column already built keeps its mask if the setting changes.
std::function<QString(const Fb::Value &)> FormatoDinero(const Services &services)
{
    const LocaleFormat locale = LocaleFormat::system();
    const QString mascara = MascaraMoneda(services.values ? services.values->gDecimales : u"S"_s, locale);
    return [mascara, locale](
               const Fb::Value &v) { return v.isNull() ? QString() : MuestraImporte(v.toDecimal(), mascara, locale); };
}

QString TextoImporte(const Services &services, const Fb::Decimal &importe)
{
    return FormatoImporte(importe, NumDecimales(services), LocaleFormat::system());
}

// The view must already have its model: setModel replaces the selection model, and a connection
// made before would hang on the old one. The two directions do not chase each other, because each
// does nothing when the rows already agree. `registros` is held as a plain pointer, so it must
// live as long as the view uses it.
void EnlazaVista(QTableView *vista, Fb::RecordSet *registros, const Services &services)
{
    vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista->setSelectionMode(QAbstractItemView::SingleSelection);
    vista->verticalHeader()->hide();
    const auto sincroniza = [vista, registros] {
        if (!vista->model() || registros->recNo() < 0)
            return;
        // The column the user stands on is kept, so a move of the record does not throw the cursor
        // back to the first column.
        const int columna = vista->currentIndex().isValid() ? vista->currentIndex().column() : 0;
        const QModelIndex i = vista->model()->index(registros->recNo(), columna);
        if (i.isValid() && vista->currentIndex().row() != i.row())
            vista->setCurrentIndex(i);
    };
    QObject::connect(vista->selectionModel(), &QItemSelectionModel::currentRowChanged, vista,
        [registros, services](const QModelIndex &actual) {
            if (!actual.isValid() || actual.row() == registros->recNo() || registros->isEditing())
                return;
            EjecutaAccion(services, u"No se pudo leer el registro"_s, [&] { registros->setRecNo(actual.row()); });
        });
    QObject::connect(registros, &Fb::RecordSet::currentChanged, vista, sincroniza);
    QObject::connect(registros, &Fb::RecordSet::reset, vista, sincroniza);
}

std::function<QString(const Fb::Value &)> FormatoFecha(const QString &formato)
{
    return [formato](const Fb::Value &v) { return v.isNull() ? QString() : v.toDateTime().toString(formato); };
}

QTableView *VistaLista(QWidget *parent, Fb::RecordSet *registros, std::vector<Fb::TableModel::ColumnSpec> columnas,
    const Services &services)
{
    auto *vista = new QTableView(parent);
    vista->setModel(new Fb::TableModel(registros, std::move(columnas), vista));
    vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    EnlazaVista(vista, registros, services);
    return vista;
}

namespace {

// A child of the view it watches, so it goes away with the view and nobody has to keep a pointer
// to it.
class Refrescador final : public QObject
{
public:
    Refrescador(QTableView *vista, Fb::Dataset *registros, const Services &services, std::function<void()> despues)
        : QObject(vista)
        , m_registros(registros)
        , m_services(services)
        , m_despues(std::move(despues))
    {
        vista->installEventFilter(this);
        // The press has already moved the current row when clicked arrives, so the row read is the
        // one touched.
        connect(vista, &QTableView::clicked, this, [this] { refresca(); });
        connect(vista, &QTableView::doubleClicked, this, [this] { refresca(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Auto-repeat sends a release per step: the row is read once the key is let go.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            refresca();
        // The event is only watched; the view still has to handle it.
        return false;
    }

private:
    void refresca()
    {
        if (!m_registros->isOpen() || m_registros->isEmpty() || m_registros->isEditing())
            return;
        // `despues` runs whatever EjecutaAccion returned, so it must cope with a row that was not
        // refreshed.
        EjecutaAccion(m_services, u"No se pudo leer el registro"_s, [this] { RefrescaRegistro(*m_registros); });
        if (m_despues)
            m_despues();
    }

    Fb::Dataset *m_registros;
    Services m_services;
    std::function<void()> m_despues;
};

} // namespace

void RefrescaAlTocar(QTableView *vista, Fb::Dataset *registros, const Services &services, std::function<void()> despues)
{
    new Refrescador(vista, registros, services, std::move(despues));
}

QTableView *VistaListaRefrescada(QWidget *parent, Fb::Dataset *registros,
    std::vector<Fb::TableModel::ColumnSpec> columnas, const Services &services)
{
    QTableView *vista = VistaLista(parent, registros, std::move(columnas), services);
    RefrescaAlTocar(vista, registros, services);
    return vista;
}

QString NombreEnLista(const Fb::RecordSet &lista, const QString &campo, const Fb::Value &clave)
{
    if (clave.isNull() || !lista.isOpen())
        return {};
    // Rows are read by number, which leaves the list's current record where it was; with a
    // repeated key the first row wins.
    for (int i = 0; i < lista.recordCount(); ++i)
        if (lista.valueAt(i, u"CLAVE"_s) == clave)
            return lista.valueAt(i, campo).toString();
    return {};
}

void BuscaFolioEn(const Services &services, Fb::Dataset &lista, const QString &titulo, const QString &pregunta)
{
    if (!lista.isOpen() || lista.isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta = services.messages->guide(titulo, pregunta, {});
    if (!respuesta)
        return;
    const std::optional<Fb::Decimal> folio = TextoANumero(respuesta->request, false, LocaleFormat::system());
    if (!folio)
        return;
    // Decimals are dropped: 125.9 looks for folio 125.
    EjecutaAccion(services, u"No se pudo buscar el folio"_s,
        [&] { lista.locate(u"FOLIO"_s, { Fb::Value(folio->rescaled(0, Fb::Rounding::Down)) }); });
}

bool ConcluyeEscritura(DatosMesas &datos, int folio, ResultadoEscritura r)
{
    const Services &services = datos.services();
    const QString mensaje = MensajeEscritura(folio, r);
    if (!mensaje.isEmpty())
        services.messages->information(mensaje);
    // A refused tip changed nothing, so the sale is not read again. The other results do read it,
    // even when nothing was written, because the sale may have been charged meanwhile.
    if (r == ResultadoEscritura::PropinaNegativa)
        return false;
    EjecutaAccion(services, u"No se pudo leer la venta por cobrar"_s, [&] {
        if (datos.tieneVenta(folio, DatosMesas::Ventas::PorCobrar))
            datos.refrescaVenta(folio, DatosMesas::Ventas::PorCobrar);
    });
    return r == ResultadoEscritura::Hecho;
}
