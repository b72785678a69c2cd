/*
 * Turns a user's rights into enabled and disabled menu items. The menu bar is handled first, then
 * HabilitaSubmenu descends recursively; the link between an item and its right is the caption that
 * CaptionMenu yields.
 */
#include "core/derechos/ui/menuderechos.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Items of "Utilerias" from the separator before "Temas" to "Salida" stay usable for everyone.
constexpr qsizetype ALWAYS_ENABLED_UTILERIAS = 7;

} // namespace

QString CaptionMenu(const QAction *item)
{
    if (item->isSeparator())
        return u"-"_s;
    const QString text = item->text();
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            // A doubled mark gives one character and both are passed over: "A&&B" becomes "A&B",
            // while "&Salida" becomes "Salida".
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                shown.append(u'&');
                ++i;
            }
            continue;
        }
        shown.append(text.at(i));
    }
    return shown;
}

RightsLoad HabilitaMenu(QMenuBar *menu, const QByteArray &acceso, RightsTree &arbol, const QByteArray &clave)
{
    const RightsLoad load = CargaArbol(arbol, acceso, clave);
    HabilitaMenu(menu, arbol);
    return load;
}

void HabilitaMenu(QMenuBar *menu, const RightsTree &arbol)
{
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        const QString caption = CaptionMenu(item);
        if (!Recorta(caption).isEmpty() && caption != u"Utilerias"_s && caption != u"Ventanas"_s && caption != u"?"_s)
            item->setEnabled(TieneAcceso(arbol, caption));
        QMenu *submenu = item->menu();
        if (submenu && !submenu->actions().isEmpty() && caption != u"Ventanas"_s)
            HabilitaSubmenu(submenu, arbol, caption == u"Utilerias"_s);
    }
}

void HabilitaSubmenu(QMenu *item, const RightsTree &arbol, bool sinUltimos)
{
    const QList<QAction *> items = item->actions();
    // With ten items the first three are checked. With fewer than seven the count is negative and
    // the loop does not run.
    const qsizetype count = sinUltimos ? items.size() - ALWAYS_ENABLED_UTILERIAS : items.size();
    for (qsizetype i = 0; i < count; ++i) {
        QAction *sub = items.at(i);
        QMenu *submenu = sub->menu();
        // An empty submenu counts as a plain item and follows its own caption.
        if (submenu && !submenu->actions().isEmpty())
            HabilitaSubmenu(submenu, arbol, false);
        else
            sub->setEnabled(TieneAcceso(arbol, CaptionMenu(sub)));
    }
}
