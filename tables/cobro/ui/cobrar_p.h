#pragma once

#include <functional>

#include <QIdentityProxyModel>
#include <QTableView>

#include "platform/fb/decimal.h"

/// The payment grid over the screen's `FP`: the observation is typed only for forms that ask for
/// one (Req_Obs), and an amount is read as the station types numbers.
class PagosProxy final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagosProxy)

public:
    PagosProxy(int columnaImporte, int columnaObs, QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// Whether row `fila` asks for an observation.
    std::function<bool(int fila)> pideObs;
    /// The amount of row `fila`, and the places it is typed with.
    std::function<Fb::Decimal(int fila)> importe;
    int decimales = 2;
    /// Told of every amount the cashier typed, with its row.
    std::function<void(int fila)> tecleado;

private:
    int m_importe;
    int m_obs;
};

/// The payment grid: "&Cobrar" first posts an amount still being typed.
class VistaPagos final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VistaPagos)

public:
    explicit VistaPagos(QWidget *parent = nullptr);

    /// Commits and closes an open editor; false when none was open.
    bool confirmaEdicion();
};
