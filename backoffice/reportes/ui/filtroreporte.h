#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "backoffice/reportes/marcoreporte.h"
#include "backoffice/reportes/ui/presentareporte.h"
#include "core/services.h"

class ComboLookup;
class QDateEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

/// What a report does when its statement has no row: the sales family keeps the dialog open for
/// other filters, the receivables family closes it.
enum class FamiliaReporte
{
    Ventas,
    CuentasPorCobrar
};

/// The base of the report filter dialogs: the events every dialog shares for the controls it
/// has (dates, times, key ranges, lookup combos, "&Imprimir") and the print routine. A report's
/// dialog adds its controls from its own form, hands them over with the usa… calls and reads its
/// filters in trabajo().
class TFFiltroReporte : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFFiltroReporte)

public:
    ~TFFiltroReporte() override;

    /// The print routine: reads the filters (trabajo()), shows the empty-result message (the
    /// sales family stays open, the receivables family closes) or previews the report, with the
    /// company line read when the report is created, and closes the dialog after the preview.
    void imprime();

    /// How the report is shown; the preview window unless a test puts its own.
    void setPresentacion(PresentaReporte presentacion) { m_presentacion = std::move(presentacion); }

protected:
    TFFiltroReporte(QWidget *parent, const Services &services, FamiliaReporte familia);

    /// Start and end date: today when shown, the end's minimum today, then the start date once the
    /// start has been left.
    void usaFechas(QDateEdit *inicial, QDateEdit *final);
    /// Start and end time pickers at 00:00:01 and 23:59:59.
    void usaHoras(QTimeEdit *inicial, QTimeEdit *final);
    /// Key range: whole numbers from 1, initial value 1; the end's minimum follows the start.
    void usaClaves(QSpinBox *inicial, QSpinBox *final);
    /// A lookup combo whose list is opened when the dialog shows and closed with it.
    void usaCombo(ComboLookup *combo);
    /// The default button that runs the print routine.
    void usaImprimir(QPushButton *boton);

    /// The filters read into the print's statement, values and report; nullopt to print nothing.
    virtual std::optional<TrabajoReporte> trabajo() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    const Services &m_services;

private:
    FamiliaReporte m_familia;
    QDateEdit *m_fechaInicial = nullptr;
    QDateEdit *m_fechaFinal = nullptr;
    QSpinBox *m_claveInicial = nullptr;
    QSpinBox *m_claveFinal = nullptr;
    std::vector<ComboLookup *> m_combos;
    PresentaReporte m_presentacion;
    bool m_mostrado = false;
};
