#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QTableView>
#include <QWidget>

#include "core/services.h"
#include "platform/fb/dataset.h"
#include "platform/fb/memtable.h"
#include "tables/caja/serviciocaja.h"

class QLabel;

namespace Fb {
class TableModel;
}

/// The view of the counting grid: Insert (or Down on the last row) adds a row of cash, Ctrl+Delete
/// removes the current one, Enter keeps a value and goes to the next cell that takes one, and F4,
/// Alt+Down or a letter open the list of a list cell (the form, the kind), so the drawer is
/// counted with the keyboard alone.
class VistaConteo final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VistaConteo)

public:
    explicit VistaConteo(QWidget *parent = nullptr);
    /// Keeps what an open editor holds.
    void terminaEdicion();
    /// Whether a cell takes a value (cells of cash only are read-only on other rows).
    std::function<bool(const QModelIndex &)> editable;
    /// Whether a cell's value is chosen from a list.
    std::function<bool(const QModelIndex &)> esLista;

signals:
    void nuevaFila();
    void quitaFila();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// Enter on the last cell stays there instead of going back to the first row.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    bool tomaValor(const QModelIndex &index) const;
    /// Opens the list cell's editor with its list down; `texto` picks the first entry it begins.
    void abreLista(const QString &texto);
};

/// The counting grid of the final cut and the withdrawals: the memory table FP (one row per
/// counted item), its payment-form list, the view and the total beside "Total". Nothing is
/// stored until the owner stores filas().
class GridConteo final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridConteo)

public:
    /// `tamObs`: 50 in the cut and the cuts window's withdrawal, 40 in the table screens';
    /// `ordenPorNombre`: the screens list the forms by name.
    GridConteo(const Services &services, int tamObs, bool ordenPorNombre, QWidget *parent = nullptr);
    ~GridConteo() override;

    /// Reads the payment forms and starts with an empty grid.
    void abre();
    Fb::MemTable &FP() { return m_fp; }
    Fb::Dataset &formas() { return m_formas; }
    VistaConteo *vista() const { return m_vista; }
    /// The rows counted, after keeping what the editor holds.
    std::vector<FilaConteo> filas();
    Fb::Decimal total() const { return TotalConteo(m_fp); }

    void agregaFila();
    void quitaFila();
    /// Before the dialog closes without storing: true when nothing was counted, or when the user
    /// agrees to drop what was.
    bool descartaConteo();

private:
    void muestraTotal();

    Services m_services;
    Fb::Dataset m_formas;
    Fb::MemTable m_fp;
    VistaConteo *m_vista;
    Fb::TableModel *m_modelo = nullptr;
    QLabel *m_total;
};
