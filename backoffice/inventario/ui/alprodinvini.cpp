/*
 * Dialog that registers opening stock quantities through the inventory window's gestion(), by
 * typing or by scanning. When typing, reaching the quantity field checks the concept and product
 * and enables the add button, and a successful add closes the dialog. A scanned code is registered
 * at once and the dialog stays open for the next one. The product list is a query owned by the
 * inventory window, opened when the dialog is built and closed when it is destroyed.
 */
#include "backoffice/inventario/ui/alprodinvini.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/fb/dataset.h"
#include "platform/input/keylistener.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/catalogos/ui/combolookup.h"
#include "backoffice/inventario/ui/finventario.h"

using namespace Qt::Literals::StringLiterals;

TFAlprodinvini::TFAlprodinvini(TFInventario &inventario, std::unique_ptr<Input::BufferTimer> timer)
    : QDialog(&inventario)
    , m_inventario(inventario)
{
    setObjectName(u"FAlprodinvini"_s);
    setWindowTitle(u"Inventario inicial de productos [Añadir]"_s);
    setMinimumWidth(480);
    const Services &s = inventario.services();
    auto *forma = new QFormLayout;
    m_concepto = new QLineEdit(this);
    m_concepto->setObjectName(u"concepto"_s);
    m_concepto->setMaxLength(35);
    m_fecha = new QDateEdit(this);
    m_fecha->setObjectName(u"fecha"_s);
    m_fecha->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fecha);
    // Today comes from the clock service, not from the system directly, so it follows whatever
    // clock the services carry.
    m_fecha->setDate(s.clock->now().date());
    m_producto = new ComboLookup(this);
    m_producto->setObjectName(u"producto"_s);
    m_producto->setLista(&inventario.QryProductos2(), u"CLAVE"_s, u"DESCRIPCION"_s);
    m_cantidad = new Gui::MoneyEdit(this);
    m_cantidad->setObjectName(u"cantidad"_s);
    m_cantidad->setDecimals(3);
    m_cantidad->setDisplayFormat(u",0.000"_s);
    forma->addRow(u"Concepto"_s, m_concepto);
    forma->addRow(u"Fecha"_s, m_fecha);
    // The button may be null, in which case the combo takes the row alone. After the catalogs have
    // been used, the query is read again before the combo is refilled; refilling alone would show
    // the old rows.
    if (QToolButton *catalogos = BotonCatalogos(this, s, [this] {
            EjecutaAccion(m_inventario.services(), u"No se pudo leer la lista de productos"_s, [this] {
                m_inventario.QryProductos2().reopen();
                m_producto->llena();
            });
        })) {
        auto *fila = new QHBoxLayout;
        fila->addWidget(m_producto, 1);
        fila->addWidget(catalogos);
        forma->addRow(u"Producto"_s, fila);
    } else {
        forma->addRow(u"Producto"_s, m_producto);
    }
    forma->addRow(u"Cantidad"_s, m_cantidad);
    m_anadir = new QPushButton(u"&Añadir"_s, this);
    m_anadir->setObjectName(u"anadirButton"_s);
    // Starts disabled; entraCantidad() is what enables it, once the concept and product pass.
    m_anadir->setEnabled(false);
    m_salir = new QPushButton(u"Salir"_s, this);
    m_salir->setObjectName(u"salirButton"_s);
    // Enter ends a scan; it must never close the dialog.
    m_salir->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(m_anadir);
    botones->addWidget(m_salir);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(forma);
    layout->addLayout(botones);
    connect(m_anadir, &QPushButton::clicked, this, &TFAlprodinvini::anadir);
    connect(m_salir, &QPushButton::clicked, this, &QDialog::reject);
    // Checks on entering a field run when the user moves between the fields, never when the
    // dialog gets the focus back from its own message (that would ask again for ever).
    Gui::FocusWatcher::watch(m_concepto, [this] { m_anadir->setEnabled(false); }, {});
    // Going back to the concept or the product withdraws the earlier approval, since either may
    // change; entering the quantity again repeats the check.
    Gui::FocusWatcher::watch(m_producto, [this] { m_anadir->setEnabled(false); }, {});
    Gui::FocusWatcher::watch(m_cantidad, [this] { entraCantidad(); }, {});

    // The reader is heard only while the product combo has the focus.
    m_lector = std::make_unique<LectorCodigos>(
        s.teclado, std::move(timer), this, [this] { return m_producto->hasFocus(); },
        [this](const QString &codigo) { codigoLeido(codigo); });
    // Comes last because llena() needs the combo already bound to the query, and the query open.
    EjecutaAccion(s, u"No se pudo leer la lista de productos"_s, [this] {
        m_inventario.QryProductos2().open();
        m_producto->llena();
    });
}

TFAlprodinvini::~TFAlprodinvini()
{
    // The reader goes first: its callbacks use this dialog and the combo, and a code must not
    // arrive once the product query is closed.
    m_lector.reset();
    m_inventario.QryProductos2().close();
}

void TFAlprodinvini::entraCantidad()
{
    const Services &s = m_inventario.services();
    EjecutaAccion(s, u"No se pudo revisar la entrada"_s, [&] {
        // With nothing chosen an empty key is passed on, leaving the refusal and its wording to
        // gestion().
        const QString clave = m_producto->vacio() ? QString() : m_producto->keyValue().toString();
        if (const auto r = m_inventario.gestion().revisaInicial(m_concepto->text(), clave)) {
            // Lives until the end of this block, so it covers the whole time the message is on
            // screen.
            Input::CaptureGuard nadie(s.teclado);
            s.messages->information(r->mensaje);
        } else {
            m_anadir->setEnabled(true);
        }
    });
}

void TFAlprodinvini::enfoca(Campo campo)
{
    // Any field other than the concept or the quantity leads to the product combo, which is also
    // where scanning works.
    switch (campo) {
    case Campo::Concepto: m_concepto->setFocus(); break;
    case Campo::Cantidad: m_cantidad->setFocus(); break;
    default: m_producto->setFocus(); break;
    }
}

void TFAlprodinvini::anadir()
{
    const Services &s = m_inventario.services();
    // Set only at the end of the action, so a refusal or an exception on the way leaves the dialog
    // open with what was typed.
    bool cerrar = false;
    EjecutaAccion(s, u"No se pudo añadir la entrada"_s, [&] {
        const QString clave = m_producto->vacio() ? QString() : m_producto->keyValue().toString();
        // The quantity takes part for the first time here, as entraCantidad() passes just the
        // concept and the key. A refusal names the field at fault, which gets the focus after the
        // message.
        if (const auto r
            = m_inventario.gestion().registraInicial(m_concepto->text(), clave, m_fecha->date(), m_cantidad->value())) {
            s.messages->information(r->mensaje);
            enfoca(r->campo);
            return;
        }
        cerrar = true;
    });
    if (cerrar)
        accept();
}

void TFAlprodinvini::codigoLeido(const QString &codigo)
{
    const Services &s = m_inventario.services();
    EjecutaAccion(s, u"No se pudo registrar el código leído"_s, [&] {
        // Takes the concept and date from the form but not the quantity field, and does not depend
        // on the add button being enabled.
        const ResultadoEscaneoInventario r
            = m_inventario.gestion().escaneaInicial(m_concepto->text(), codigo, m_fecha->date());
        // A non-empty message means the code was not simply accepted. If the focus then goes to
        // the concept, the reader stays unheard until the user returns to the product.
        if (!r.mensaje.isEmpty()) {
            s.messages->information(r.mensaje);
            enfoca(r.foco);
            return;
        }
        // The reader is heard only with the focus on this combo, so this keeps a series of scans
        // going.
        m_producto->setFocus();
    });
}
