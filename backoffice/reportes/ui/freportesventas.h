#pragma once

#include "backoffice/reportes/ui/filtroreporte.h"
#include "backoffice/reportes/reportesventas.h"
#include "platform/fb/dataset.h"

class QCheckBox;
class QFormLayout;

// The filter dialogs of the sales reports of the "Reportes" menu. Each reads its controls into
// the filters of its report (backoffice/reportes/reportesventas.h); the frame does the rest.

/// "Reporte de ventas": period with times, an optional product, and "Detalle".
class TFReporte final : public TFFiltroReporte
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFReporte)

public:
    TFReporte(QWidget *parent, const Services &services);

    QDateEdit *fechaInicial;
    QDateEdit *fechaFinal;
    QTimeEdit *horaInicial;
    QTimeEdit *horaFinal;
    ComboLookup *producto;
    QCheckBox *detalle;
    QPushButton *imprimir;

protected:
    std::optional<TrabajoReporte> trabajo() override;

private:
    Fb::Dataset m_productos;
};

/// "Reporte de cortes de caja": two dates.
class TFRepocortes final : public TFFiltroReporte
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepocortes)

public:
    TFRepocortes(QWidget *parent, const Services &services);

    QDateEdit *fechaInicial;
    QDateEdit *fechaFinal;
    QPushButton *imprimir;

protected:
    std::optional<TrabajoReporte> trabajo() override;
};

/// The waiter and customer dialogs: period with times and an optional waiter or customer.
class TFRepoPorClave : public TFFiltroReporte
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepoPorClave)

public:
    QDateEdit *fechaInicial;
    QDateEdit *fechaFinal;
    QTimeEdit *horaInicial;
    QTimeEdit *horaFinal;
    ComboLookup *clave;
    QPushButton *imprimir;

protected:
    TFRepoPorClave(QWidget *parent, const Services &services, const QString &titulo, const QString &etiqueta,
        const QString &lista);
    FiltroClave filtro() const;

private:
    Fb::Dataset m_lista;
};

/// "Reporte x Mesero".
class TFRepomese final : public TFRepoPorClave
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepomese)

public:
    TFRepomese(QWidget *parent, const Services &services);

protected:
    std::optional<TrabajoReporte> trabajo() override;
};

/// "Reporte x cliente".
class TFRepocli final : public TFRepoPorClave
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFRepocli)

public:
    TFRepocli(QWidget *parent, const Services &services);

protected:
    std::optional<TrabajoReporte> trabajo() override;
};
