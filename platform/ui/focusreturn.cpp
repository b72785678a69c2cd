/*
 * Records the sub-window and focused widget at construction, so the object must be made before
 * anything is disabled. Both are QPointers: one destroyed meanwhile reads as null and giveBack
 * skips it.
 */
#include "platform/ui/focusreturn.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace Gui {

FocusReturn::FocusReturn(QWidget *ventana)
{
    for (QWidget *w = ventana; w && !m_subventana; w = w->parentWidget())
        m_subventana = qobject_cast<QMdiSubWindow *>(w);
    QWidget *foco = QApplication::focusWidget();
    if (ventana && foco && ventana->window()->isAncestorOf(foco))
        m_foco = foco;
    else if (ventana)
        m_foco = ventana->focusWidget();
}

void FocusReturn::giveBack() const
{
    if (m_subventana && m_subventana->isEnabled()) {
        if (QMdiArea *area = m_subventana->mdiArea(); area && area->activeSubWindow() != m_subventana)
            area->setActiveSubWindow(m_subventana);
    }
    // Focus comes last because activating a sub-window can itself move the focus.
    if (m_foco && m_foco->isEnabled() && m_foco->isVisible())
        m_foco->setFocus(Qt::OtherFocusReason);
}

} // namespace Gui
