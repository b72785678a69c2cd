#pragma once

#include "backoffice/reportes/ui/filtroreporte.h"
#include "backoffice/reportes/reportesmas.h"

class QComboBox;
class QFormLayout;

namespace Fb {
class Dataset;
}

// The filter dialogs of the cash reports ("Reportes" menu) and the receivables reports ("CxC"
// menu). Their controls are public so that tests drive them as the user does.

/// The report context of the program's services: both databases, the money texts, the locale.
ContextoReporte ContextoDe(const Services &services);

/// The common look: a form of captioned controls beside a small picture, "&Imprimir" below.
class TFFiltroSimple : public TFFiltroReporte
{
    Q_OBJECT

protected:
    TFFiltroSimple(QWidget *parent, const Services &services, FamiliaReporte familia, const QString &titulo);
    QFormLayout *m_form = nullptr;

public:
    QPushButton *imprimir = nullptr;
};

/// "Reporte por formas de pago".
class TFRepofp final : public TFFiltroSimple
{
    Q_OBJECT
public:
    TFRepofp(QWidget *parent, const Services &services);
    ~TFRepofp() override;
    QDateEdit *fechaInicial, *fechaFinal;
    QTimeEdit *horaInicial, *horaFinal;
    ComboLookup *formaPago;

protected:
    std::optional<TrabajoReporte> trabajo() override;

private:
    Fb::Dataset *m_formas;
};

/// "Reporte de gastos/ingresos".
class TFRepogastosing final : public TFFiltroSimple
{
    Q_OBJECT
public:
    TFRepogastosing(QWidget *parent, const Services &services);
    QDateEdit *fechaInicial, *fechaFinal;
    QTimeEdit *horaInicial, *horaFinal;
    QComboBox *tipo;

protected:
    std::optional<TrabajoReporte> trabajo() override;
    void showEvent(QShowEvent *event) override;
};

/// "Reporte de estado de cuenta" and "Reporte de antiguedad de saldos": a cut date and a customer
/// range (from customer 0, the general public).
class TFRepoCorte : public TFFiltroSimple
{
    Q_OBJECT
public:
    QDateEdit *fechaCorte;
    QSpinBox *clienteInicial, *clienteFinal;

protected:
    TFRepoCorte(QWidget *parent, const Services &services, const QString &titulo);
    void showEvent(QShowEvent *event) override;
};

class TFRepoedocta final : public TFRepoCorte
{
    Q_OBJECT
public:
    TFRepoedocta(QWidget *parent, const Services &services);

protected:
    std::optional<TrabajoReporte> trabajo() override;
};

class TFRepoant final : public TFRepoCorte
{
    Q_OBJECT
public:
    TFRepoant(QWidget *parent, const Services &services);

protected:
    std::optional<TrabajoReporte> trabajo() override;
};

/// "Reporte de movimientos x folio".
class TFRepomov final : public TFFiltroSimple
{
    Q_OBJECT
public:
    TFRepomov(QWidget *parent, const Services &services);
    QSpinBox *folioInicial, *folioFinal;

protected:
    std::optional<TrabajoReporte> trabajo() override;
};

/// "Reporte de movimientos x tipo".
class TFRepotipo final : public TFFiltroSimple
{
    Q_OBJECT
public:
    TFRepotipo(QWidget *parent, const Services &services);
    QComboBox *movimiento;
    QDateEdit *fechaInicial, *fechaFinal;

protected:
    std::optional<TrabajoReporte> trabajo() override;
    void showEvent(QShowEvent *event) override;
};
