/*
 * Carries a report filter dialog from its first show to its closing. The derived constructor hands
 * its controls over with the usa… calls, the first show fills in today's dates and the combo
 * lists, and the button runs imprime(), which asks trabajo() for a job and previews it. Pointers
 * to dates or keys that a dialog did not hand over stay null, and the event filter and showEvent()
 * test for that. The usa… calls belong in the constructor, since dates and lists are filled on the
 * first show only.
 */
#include "filtroreporte.h"

#include <QDateEdit>
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "core/catalogos/ui/combolookup.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/fb/dataset.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"

using namespace Qt::Literals::StringLiterals;

TFFiltroReporte::TFFiltroReporte(QWidget *parent, const Services &services, FamiliaReporte familia)
    : QDialog(parent)
    , m_services(services)
    , m_familia(familia)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    m_presentacion = PresentacionPreview(this, services);
}

TFFiltroReporte::~TFFiltroReporte() = default;

void TFFiltroReporte::usaFechas(QDateEdit *inicial, QDateEdit *final)
{
    m_fechaInicial = inicial;
    m_fechaFinal = final;
    for (QDateEdit *edit : { inicial, final }) {
        edit->setCalendarPopup(true);
        Gui::preparaEdicionFecha(edit);
    }
    inicial->installEventFilter(this);
}

void TFFiltroReporte::usaHoras(QTimeEdit *inicial, QTimeEdit *final)
{
    for (QTimeEdit *edit : { inicial, final })
        Gui::preparaEdicionFecha(edit, QString::fromUtf16(Gui::FORMATO_HORA_SEGUNDOS));
    inicial->setTime(HORA_INICIAL_VISIBLE);
    final->setTime(HORA_FINAL_VISIBLE);
}

void TFFiltroReporte::usaClaves(QSpinBox *inicial, QSpinBox *final)
{
    m_claveInicial = inicial;
    m_claveFinal = final;
    for (QSpinBox *edit : { inicial, final }) {
        // Set before the value because a spin box clamps to its range. A dialog that needs other
        // limits sets them after this call, as TFRepoCorte does to admit 0.
        edit->setRange(1, std::numeric_limits<int>::max());
        edit->setValue(1);
    }
    inicial->installEventFilter(this);
}

void TFFiltroReporte::usaCombo(ComboLookup *combo)
{
    m_combos.push_back(combo);
}

void TFFiltroReporte::usaImprimir(QPushButton *boton)
{
    boton->setDefault(true);
    boton->setAutoDefault(true);
    connect(boton, &QPushButton::clicked, this, [this] { imprime(); });
}

bool TFFiltroReporte::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the start moves the end's minimum to it (focus events, not editingFinished, which
    // is not sent when the value did not change).
    if (event->type() == QEvent::FocusOut) {
        // Raising the minimum also moves an earlier end: with start 10 May and end 5 May, the end
        // becomes 10 May. Moving the start back only lowers the limit.
        if (watched == m_fechaInicial && m_fechaFinal)
            m_fechaFinal->setMinimumDate(m_fechaInicial->date());
        if (watched == m_claveInicial && m_claveFinal)
            m_claveFinal->setMinimum(m_claveInicial->value());
    }
    return QDialog::eventFilter(watched, event);
}

void TFFiltroReporte::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    // A fixed-size dialog: its form decides the size.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (m_fechaInicial && m_fechaFinal) {
        const QDate hoy = m_services.clock->now().date();
        m_fechaInicial->setDate(hoy);
        m_fechaFinal->setDate(hoy);
        m_fechaFinal->setMinimumDate(hoy);
    }
    EjecutaAccion(m_services, u"No se pudieron abrir los catálogos del reporte"_s, [this] {
        for (ComboLookup *combo : m_combos) {
            if (Fb::Dataset *lista = combo->lookupList()) {
                lista->close();
                lista->open();
            }
            combo->llena();
        }
    });
}

void TFFiltroReporte::done(int result)
{
    // QDialog sends accept, reject and the window's close button through done(), so the lists are
    // closed whichever way the user leaves.
    for (ComboLookup *combo : m_combos) {
        if (Fb::Dataset *lista = combo->lookupList())
            lista->close();
    }
    QDialog::done(result);
}

void TFFiltroReporte::imprime()
{
    // Stays false when trabajo() gives no job or an error interrupts the steps, so the filters
    // remain on screen for another try.
    bool cierra = false;
    EjecutaAccion(m_services, u"No se pudo imprimir el reporte"_s, [&] {
        const std::optional<TrabajoReporte> encargo = trabajo();
        if (!encargo)
            return;
        if (!ExistenRenglones(*encargo)) {
            m_services.messages->information(encargo->mensajeVacio);
            cierra = m_familia == FamiliaReporte::CuentasPorCobrar;
            return;
        }
        std::unique_ptr<Print::Report> reporte = encargo->creaReporte();
        // The report is destroyed when the lambda ends, so the presentation must be finished with
        // it on return.
        PresentaConEmpresa(m_services, m_presentacion, *reporte, RenglonesDe(*encargo));
        cierra = true;
    });
    if (cierra)
        accept();
}
