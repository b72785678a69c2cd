#pragma once

#include <array>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

#include "core/derechos/rightstree.h"

/// A rights tree on screen: each node with its check box (states 1/2) or option mark (3/4);
/// headings carry no mark. A click on a mark, or Space on the selected node, changes it as the
/// users dialogs do (CambiaEstadoNodo with 1, 2, 4, 3) unless the tree is read-only.
class ArbolDerechos final : public QTreeWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArbolDerechos)

public:
    explicit ArbolDerechos(QWidget *parent = nullptr);
    ~ArbolDerechos() override;

    /// Shows `arbol`, all nodes expanded, the first one selected.
    void setArbol(const RightsTree &arbol);
    /// The rights as they stand, marks changed by the user included.
    const RightsTree &arbol() const { return m_arbol; }

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    /// The item that shows node `index`, nullptr outside the tree.
    QTreeWidgetItem *itemDeNodo(int index) const;
    /// The node shown by `item`, -1 for none.
    int nodoDeItem(const QTreeWidgetItem *item) const;
    /// Where the mark of `item` is drawn, in viewport coordinates; empty for a heading.
    QRect markRect(const QTreeWidgetItem *item) const;
    /// Changes the mark of node `index` (as a click on it does) and shows the result.
    void cambiaEstado(int index);

signals:
    /// A mark was changed by the user.
    void estadoCambiado(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QIcon iconFor(int state) const;
    void refreshMarks();

    RightsTree m_arbol;
    std::vector<QTreeWidgetItem *> m_items;
    std::array<QIcon, 5> m_icons;
    bool m_readOnly = false;
};
