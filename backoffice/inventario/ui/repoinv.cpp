/*
 * Asks for a product range and a day range and prints the stock report for them. The constructor
 * opens the list of initial keys; each change of the initial key reruns the second query, so the
 * final list offers no key below it. imprime() checks that both keys are chosen, builds the report
 * from the window's connections and presents it with that window's settings. The dialog closes
 * only after a report has been presented.
 */
#include "backoffice/inventario/ui/repoinv.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/catalogos/llaves.h"
#include "core/catalogos/ui/combolookup.h"
#include "backoffice/inventario/reportesinventario.h"
#include "backoffice/inventario/ui/ayudasinventario.h"
#include "backoffice/inventario/ui/finventario.h"

using namespace Qt::Literals::StringLiterals;

TFRepoinv::TFRepoinv(TFInventario &inventario)
    : QDialog(&inventario)
    , m_inventario(inventario)
{
    setObjectName(u"FRepoinv"_s);
    setWindowTitle(u"Inventario de productos [Imprimir]"_s);
    const Services &s = inventario.services();
    Fb::Connection &cata = *s.cataFIB;
    m_qryProductos3 = NuevaConsulta(this, cata, u"QryProductos3"_s,
        u"Select CLAVE, DESCRIPCION From Productos Where Almacenable = 'S' Order By Clave"_s);
    m_qryProductos4 = NuevaConsulta(this, cata, u"QryProductos4"_s,
        u"Select CLAVE, DESCRIPCION From Productos Where Clave >= :O_Clave And Almacenable = 'S' Order By Clave"_s);
    m_inicial = new ComboLookup(this);
    m_inicial->setObjectName(u"productoInicial"_s);
    // Key column and shown column are both CLAVE, which is what lets imprime() use currentText()
    // as the key.
    m_inicial->setLista(m_qryProductos3, u"CLAVE"_s, u"CLAVE"_s);
    m_final = new ComboLookup(this);
    m_final->setObjectName(u"productoFinal"_s);
    m_final->setLista(m_qryProductos4, u"CLAVE"_s, u"CLAVE"_s);
    for (ComboLookup *c : { m_inicial, m_final })
        c->view()->setMinimumWidth(350);
    const QDate hoy = s.clock->now().date();
    m_fechaInicial = new QDateEdit(hoy, this);
    m_fechaInicial->setObjectName(u"fechaInicial"_s);
    m_fechaInicial->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fechaInicial);
    m_fechaFinal = new QDateEdit(hoy, this);
    m_fechaFinal->setObjectName(u"fechaFinal"_s);
    m_fechaFinal->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fechaFinal);
    m_fechaFinal->setMinimumDate(hoy);
    // Raising the minimum also pushes up an earlier final date: with a final date of 5 March, an
    // initial date of 10 March moves it to 10 March. Moving the initial date back lowers the limit
    // but leaves the final date where it is.
    connect(m_fechaInicial, &QDateEdit::editingFinished, this,
        [this] { m_fechaFinal->setMinimumDate(m_fechaInicial->date()); });
    auto *forma = new QFormLayout;
    forma->addRow(u"Producto inicial"_s, m_inicial);
    forma->addRow(u"Producto final"_s, m_final);
    forma->addRow(u"Fecha inicial"_s, m_fechaInicial);
    forma->addRow(u"Fecha final"_s, m_fechaFinal);
    auto *imprimir = new QPushButton(u"&Imprimir"_s, this);
    imprimir->setObjectName(u"imprimirButton"_s);
    imprimir->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(forma);
    layout->addWidget(imprimir, 0, Qt::AlignRight);
    connect(imprimir, &QPushButton::clicked, this, &TFRepoinv::imprime);
    // The final list starts at the initial key.
    connect(m_inicial, &ComboLookup::claveCambiada, this, [this, &s] {
        EjecutaAccion(s, u"No se pudo leer la lista de productos"_s, [this] {
            // Closed first so that the reopened query uses the new O_Clave. With keys A1, B2 and
            // C3, choosing B2 leaves B2 and C3; with no initial key the query stays closed.
            m_qryProductos4->close();
            if (!m_inicial->vacio()) {
                m_qryProductos4->setParam(u"O_Clave"_s, m_inicial->keyValue());
                m_qryProductos4->open();
            }
            m_final->llena();
        });
    });
    // Only the first query opens here, since the second has no O_Clave until an initial key is
    // chosen.
    EjecutaAccion(s, u"No se pudo leer la lista de productos"_s, [this] {
        m_qryProductos3->open();
        m_inicial->llena();
    });
}

TFRepoinv::~TFRepoinv() = default;

void TFRepoinv::imprime()
{
    const Services &s = m_inventario.services();
    if (m_inicial->vacio()) {
        s.messages->information(u"Seleccione el producto inicial"_s);
        m_inicial->setFocus();
        return;
    }
    if (m_final->vacio()) {
        s.messages->information(u"Seleccione el producto final"_s);
        m_final->setFocus();
        return;
    }
    const QString primero = m_inicial->currentText();
    const QString ultimo = m_final->currentText();
    // A return inside the lambda leaves only the lambda, so this flag tells the code after it
    // whether the report was presented.
    bool cerrar = false;
    EjecutaAccion(s, u"No se pudo imprimir el reporte de inventario"_s, [&] {
        QString mensaje;
        std::optional<ReporteInventario> r = ReporteInventarioProductos(
            *s.cataFIB, *s.datosFIB, primero, ultimo, m_fechaInicial->date(), m_fechaFinal->date(), &mensaje);
        // No report means `mensaje` holds the reason; the dialog stays open with its ranges so the
        // user can change them and try again.
        if (!r) {
            s.messages->information(mensaje);
            m_inicial->setFocus();
            return;
        }
        PresentaConEmpresa(s, m_inventario.presentacion(), *r->reporte, r->renglones);
        cerrar = true;
    });
    if (cerrar)
        accept();
}
