/*
 * Shows a rights tree as tree widget items and lets the user change marks with the mouse or the
 * space bar. setArbol takes a copy of the tree and makes one item per node; from then on a node's
 * index, its place in m_items and the number stored in its item are the same value. Mouse and
 * keyboard both end in cambiaEstado, which applies the rules of CambiaEstadoNodo to the copy, puts
 * the icons in line with it and emits the signal. The tree passed in is not touched, so callers
 * read the result from arbol().
 */
#include "core/derechos/ui/arbolderechos.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

namespace {

constexpr int NODE_ROLE = Qt::UserRole;

} // namespace

ArbolDerechos::ArbolDerechos(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The marks are drawn from the palette's text and base colours, so that they stand out
    // under light and dark styles alike (a style's own indicator may vanish on a dark base).
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const QSize size(side, style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
    const QColor texto = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    QColor borde = texto;
    borde.setAlphaF(0.65);
    auto draw = [&](bool radio, bool on) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half-pixel insets keep the outline, 1.2 wide, inside the pixmap; drawn on its very edge
        // it would be cut.
        const QRectF box = QRectF(pixmap.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(borde, 1.2));
        painter.setBrush(base);
        if (radio)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 2, 2);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(texto);
            if (radio) {
                const qreal r = box.width() / 4.5;
                painter.drawEllipse(box.center(), r, r);
            } else {
                painter.setPen(QPen(texto, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                const QPolygonF tick { QPointF(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52),
                    QPointF(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74),
                    QPointF(box.left() + box.width() * 0.80, box.top() + box.height() * 0.26) };
                painter.drawPolyline(tick);
            }
        }
        // The painter has to finish before the pixmap is copied into the icon.
        painter.end();
        return QIcon(pixmap);
    };
    // The icons are indexed by state. Slot 0 stays a null icon, which is how a heading shows no
    // mark.
    m_icons[RightsTree::Unchecked] = draw(false, false);
    m_icons[RightsTree::Checked] = draw(false, true);
    m_icons[RightsTree::OptionOff] = draw(true, false);
    m_icons[RightsTree::OptionOn] = draw(true, true);
    setIconSize(size);
}

ArbolDerechos::~ArbolDerechos() = default;

void ArbolDerechos::setArbol(const RightsTree &arbol)
{
    // clear() deletes the items, so the pointers kept in m_items must go with them before new ones
    // are added.
    clear();
    m_items.clear();
    m_arbol = arbol;
    for (int i = 0; i < m_arbol.size(); ++i) {
        // Nodes are in pre-order, so a parent has a lower index than its children and its item is
        // already in m_items here.
        const int parentIndex = m_arbol.parent(i);
        auto *item
            = parentIndex < 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(m_items.at(std::size_t(parentIndex)));
        item->setText(0, m_arbol.node(i).caption);
        item->setData(0, NODE_ROLE, i);
        m_items.push_back(item);
    }
    refreshMarks();
    expandAll();
    if (!m_items.empty())
        setCurrentItem(m_items.front());
}

QTreeWidgetItem *ArbolDerechos::itemDeNodo(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items.at(std::size_t(index)) : nullptr;
}

int ArbolDerechos::nodoDeItem(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, NODE_ROLE).toInt() : -1;
}

QRect ArbolDerechos::markRect(const QTreeWidgetItem *item) const
{
    const int index = nodoDeItem(item);
    if (index < 0 || m_arbol.node(index).state == RightsTree::NoMark)
        return {};
    // The style is asked where it would put the icon of this item, so the clickable area follows
    // indentation, scrolling and style.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.icon = item->icon(0);
    option.text = item->text(0);
    option.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void ArbolDerechos::cambiaEstado(int index)
{
    if (index < 0 || index >= m_arbol.size())
        return;
    // The copy tells whether the click had an effect: on an option already in state 4 the trees
    // stay equal and no signal goes out.
    const RightsTree before = m_arbol;
    CambiaEstadoNodo(
        m_arbol, index, RightsTree::Unchecked, RightsTree::Checked, RightsTree::OptionOn, RightsTree::OptionOff);
    if (m_arbol == before)
        return;
    // All marks are refreshed, since choosing one option also resets its siblings.
    refreshMarks();
    emit estadoCambiado(index);
}

void ArbolDerechos::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // The hit is tested before the base class handles the press, because that may scroll the view
    // and move the mark away from the pointer.
    const bool onMark = !m_readOnly && event->button() == Qt::LeftButton && item
        && markRect(item).contains(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    if (onMark)
        cambiaEstado(nodoDeItem(item));
}

void ArbolDerechos::keyPressEvent(QKeyEvent *event)
{
    if (!m_readOnly && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentItem()) {
        cambiaEstado(nodoDeItem(currentItem()));
        // Space is consumed even when the mark stays as it was, so the base class does not also
        // act on it.
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QIcon ArbolDerechos::iconFor(int state) const
{
    return state > RightsTree::NoMark && state <= RightsTree::OptionOn ? m_icons.at(std::size_t(state)) : QIcon();
}

void ArbolDerechos::refreshMarks()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setIcon(0, iconFor(m_arbol.node(int(i)).state));
}
