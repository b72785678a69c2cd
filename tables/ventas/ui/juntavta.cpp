/*
 * Lets the user pick other waiting sales and joins them into one target sale. The static junta
 * opens the candidates in the shared QryVentas4, runs the dialog over them and closes them again,
 * so the dialog expects that dataset to be open with O_Folio set. juntar turns the selected rows
 * into folios, passes them to JuntaVentas and closes, stays or reads again according to the
 * result.
 */
#include "tables/ventas/ui/juntavta.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "platform/ui/messageservice.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/ventas/ui/vtascobro.h"
#include "tables/ventas/ventas.h"

using namespace Qt::Literals::StringLiterals;

TFJuntavta::TFJuntavta(QWidget *parent, DatosMesas &datos, int destino)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_destino(destino)
    , m_vista(VistaVentas(this, datos, DatosMesas::Ventas::Otras, false))
{
    setObjectName(datos.lado() == DatosMesas::Lado::Bar ? u"FJuntavtabar"_s : u"FJuntavta"_s);
    setWindowTitle(u"Ventas x cobrar [Juntar ventas]"_s);
    m_vista->setObjectName(u"vistaCandidatos"_s);
    // Several sales can be joined in one go, so the usual single-row selection is replaced.
    m_vista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(u"Folio"_s, this));
    auto *folio = new QLabel(QString::number(destino), this);
    folio->setObjectName(u"folioDestino"_s);
    arriba->addWidget(folio);
    arriba->addStretch(1);
    auto *relee = new QPushButton(u"Actualizar"_s, this);
    // Only the join button is left as default, so Enter joins and does not trigger a re-read or a
    // cancel.
    relee->setAutoDefault(false);
    arriba->addWidget(relee);
    auto *juntar = new QPushButton(u"&Juntar"_s, this);
    juntar->setObjectName(u"juntarButton"_s);
    juntar->setDefault(true);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    cancelar->setAutoDefault(false);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(juntar);
    abajo->addWidget(cancelar);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(arriba);
    caja->addWidget(m_vista, 1);
    caja->addLayout(abajo);
    connect(relee, &QPushButton::clicked, this, &TFJuntavta::relee);
    connect(juntar, &QPushButton::clicked, this, &TFJuntavta::juntar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(600, 360);
    AlturaParaFilas(m_vista);
}

TFJuntavta::~TFJuntavta() = default;

bool TFJuntavta::junta(QWidget *parent, DatosMesas &datos, int destino)
{
    const Services &services = datos.services();
    bool vacia = true;
    if (!EjecutaAccion(services, u"No se pudieron leer las ventas para juntar"_s, [&] {
            Fb::Dataset &otras = datos.QryVentas4;
            // Closed first so that the new O_Folio takes effect on a fresh read, even if an
            // earlier use left the set open.
            otras.close();
            otras.setParam(u"O_Folio"_s, destino);
            otras.open();
            vacia = otras.isEmpty();
        }))
        return false;
    bool juntada = false;
    if (vacia) {
        services.messages->information(u"No existen ventas disponibles para juntar"_s);
    } else {
        TFJuntavta dialogo(parent, datos, destino);
        dialogo.exec();
        juntada = dialogo.juntada();
    }
    // Runs for both the empty case and the finished dialog, after the dialog and its view are
    // gone.
    datos.QryVentas4.close();
    return juntada;
}

void TFJuntavta::relee()
{
    // Starts as false so that a failed read is not mistaken for an empty list: the dialog then
    // stays open.
    bool vacia = false;
    EjecutaAccion(m_services, u"No se pudieron leer las ventas para juntar"_s, [&] {
        ReconsultaPosiciona(m_datos.QryVentas4);
        vacia = m_datos.QryVentas4.isEmpty();
    });
    if (vacia) {
        m_services.messages->information(u"No existen ventas para juntar"_s);
        reject();
    }
}

void TFJuntavta::juntar()
{
    std::vector<int> folios;
    const Fb::Dataset &otras = m_datos.QryVentas4;
    for (const QModelIndex &fila : m_vista->selectionModel()->selectedRows()) {
        // The view's row number serves as the record index, so the view must keep the dataset's
        // order. A row past the end of the dataset is skipped.
        if (fila.row() < otras.recordCount())
            folios.push_back(static_cast<int>(otras.valueAt(fila.row(), u"FOLIO"_s).toInt()));
    }
    if (folios.empty()) {
        m_services.messages->information(u"Seleccione al menos una venta"_s);
        m_vista->setFocus();
        return;
    }
    std::optional<JuntaHecha> hecho;
    // A failed action leaves the dialog and its selection as they were, ready for another try.
    // Past this point hecho holds a value.
    if (!EjecutaAccion(m_services, u"No se pudieron juntar las ventas"_s,
            [&] { hecho = JuntaVentas(m_services, m_destino, folios); }))
        return;
    switch (hecho->resultado) {
    case ResultadoJunta::Juntada:
        m_juntada = true;
        accept();
        return;
    case ResultadoJunta::DestinoCambiado:
        m_services.messages->information(MensajeFolioCobrado(m_destino));
        // With the target itself changed there is nothing left to join into, so the dialog closes
        // and juntada stays false.
        reject();
        return;
    case ResultadoJunta::VentaCambiada:
        // Nothing was joined: the list without the sale another station took.
        m_services.messages->information(MensajeFolioCobrado(hecho->folioRechazado));
        relee();
        return;
    case ResultadoJunta::SinSeleccion: m_services.messages->information(u"Seleccione al menos una venta"_s); return;
    }
}
