/*
 * Holds two small dialogs, one that opens a sale under an order name and one that renames such a
 * sale. Both build their form through Botones and test the name against a list of names given by
 * the caller, then write to Ventas inside EjecutaAccion. They accept only when that action ran,
 * and keep the outcome in members for the caller to read. The duplicate test sees just the list
 * passed in, not the table.
 */
#include "tables/consumo/ui/ordenconsumo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/mesas/datosmesas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Lays out the whole dialog, so it can be called once per dialog. Cancel is already wired to
// reject; the accept button is returned unconnected, and the caller has to give it its action.
QPushButton *Botones(QDialog *dialogo, QLineEdit *campo, const QString &acepta)
{
    auto *boton = new QPushButton(acepta, dialogo);
    boton->setObjectName(u"aceptaButton"_s);
    boton->setDefault(true);
    auto *cancela = new QPushButton(u"&Cancelar"_s, dialogo);
    cancela->setObjectName(u"cancelaButton"_s);
    cancela->setAutoDefault(false);
    QObject::connect(cancela, &QPushButton::clicked, dialogo, &QDialog::reject);
    auto *forma = new QFormLayout;
    forma->addRow(u"Orden"_s, campo);
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(boton);
    fila->addWidget(cancela);
    auto *todo = new QVBoxLayout(dialogo);
    todo->addLayout(forma);
    todo->addLayout(fila);
    return boton;
}

} // namespace

// Compares whole names without regard to case: "orden 1" repeats "Orden 1", but "Orden 10" does
// not.
bool OrdenRepetida(const QStringList &ordenes, const QString &texto)
{
    return ordenes.contains(texto, Qt::CaseInsensitive);
}

TFAlconsumesa::TFAlconsumesa(QWidget *parent, DatosMesas &datos, QStringList ordenes, int mesero)
    : QDialog(parent)
    , m_datos(datos)
    , m_ordenes(std::move(ordenes))
    , m_mesero(mesero)
{
    setWindowTitle(u"Mesas/Consumos [Añadir consumo]"_s);
    // With two orders in the list the proposal is "Orden 3". It is only a starting text, and anade
    // checks it like a typed one.
    m_campo = new QLineEdit(u"Orden %1"_s.arg(m_ordenes.size() + 1), this);
    m_campo->setObjectName(u"ordenEdit"_s);
    m_campo->setMaxLength(LARGO_ORDEN);
    connect(Botones(this, m_campo, u"&Añadir"_s), &QPushButton::clicked, this, [this] { anade(); });
}

TFAlconsumesa::~TFAlconsumesa() = default;

void TFAlconsumesa::anade()
{
    const Services &services = m_datos.services();
    const QString texto = m_campo->text();
    if (texto.trimmed().isEmpty()) {
        services.messages->information(u"Introduzca la orden del consumo"_s);
        m_campo->setFocus();
        return;
    }
    if (OrdenRepetida(m_ordenes, texto)) {
        services.messages->information(u"Ya existe una orden de consumo "_s + texto);
        m_campo->setFocus();
        return;
    }
    const bool hecho = EjecutaAccion(services, u"No se pudo añadir la orden"_s, [&] {
        const int folio = static_cast<int>(services.datosFIB->nextValue(u"FOLIO_VTA"_s));
        // The sale starts with FLG 0, the value the rename below requires before it touches a row.
        services.datosFIB->execute(u"Insert Into Ventas (FOLIO, FEC_HORA, ORDEN, FLG, MESERO) "
                                   u"Values (:F, :H, :O, 0, :M)"_s,
            { { u"F"_s, folio }, { u"H"_s, services.clock->now() }, { u"O"_s, texto }, { u"M"_s, m_mesero } });
        // Assigned after the insert, so an insert that throws leaves both members as they were.
        m_folio = folio;
        m_orden = texto;
    });
    if (hecho)
        accept();
}

TFMoconsumesa::TFMoconsumesa(QWidget *parent, DatosMesas &datos, int folio, const QString &orden, QStringList otras)
    : QDialog(parent)
    , m_datos(datos)
    , m_folio(folio)
    , m_mostrada(orden.trimmed())
    , m_otras(std::move(otras))
{
    setWindowTitle(u"Mesas/Consumos [Modificar nombre]"_s);
    m_campo = new QLineEdit(orden, this);
    m_campo->setObjectName(u"ordenEdit"_s);
    m_campo->setMaxLength(LARGO_ORDEN);
    m_acepta = Botones(this, m_campo, u"&Modificar"_s);
    // Nothing to save until the user types. textEdited reports only the user's edits, and the
    // button stays enabled even if the old name is typed back.
    m_acepta->setEnabled(false);
    connect(m_campo, &QLineEdit::textEdited, m_acepta, [this] { m_acepta->setEnabled(true); });
    connect(m_acepta, &QPushButton::clicked, this, [this] { modifica(); });
}

TFMoconsumesa::~TFMoconsumesa() = default;

// The list must leave out this order's own name; otherwise changing only its case, "barra" to
// "Barra", would be refused as a repeat.
void TFMoconsumesa::modifica()
{
    const Services &services = m_datos.services();
    const QString texto = m_campo->text();
    if (texto.trimmed().isEmpty()) {
        services.messages->information(u"Introduzca la orden del consumo"_s);
        return;
    }
    if (OrdenRepetida(m_otras, texto)) {
        services.messages->information(u"Ya existe una orden de consumo "_s + texto);
        return;
    }
    const bool hecho = EjecutaAccion(services, u"No se pudo modificar la orden"_s, [&] {
        // Only while the sale is still open with the name shown: one closed or renamed elsewhere
        // is left as it is, without a message.
        m_renombrada = services.datosFIB->execute(u"Update Ventas Set ORDEN = :O Where FOLIO = :F And FLG = 0 "
                                                  u"And Trim(ORDEN) = :MOSTRADA"_s,
                           { { u"O"_s, texto }, { u"F"_s, m_folio }, { u"MOSTRADA"_s, m_mostrada } })
            > 0;
        // An update that matches no row is not an error: the dialog still accepts, and only
        // m_renombrada tells the caller whether the name changed.
        if (m_renombrada)
            m_orden = texto;
    });
    if (hecho)
        accept();
}
