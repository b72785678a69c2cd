#pragma once

#include <functional>

#include <QIdentityProxyModel>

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

private:
    int m_importe;
    int m_obs;
};
