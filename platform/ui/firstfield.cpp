#include "platform/ui/firstfield.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Gui {

namespace {

// Set on a dialog once its first show was seen: later shows keep what the user left.
constexpr const char *VISTO = "zvFirstFieldDone";

bool takesTyping(const QWidget *w, const QWidget *dialog)
{
    if (!w->isEnabled() || !w->isVisibleTo(dialog) || (w->focusPolicy() & Qt::TabFocus) == 0)
        return false;
    if (const auto *linea = qobject_cast<const QLineEdit *>(w))
        return !linea->isReadOnly();
    if (const auto *numero = qobject_cast<const QAbstractSpinBox *>(w))
        return !numero->isReadOnly();
    if (const auto *texto = qobject_cast<const QTextEdit *>(w))
        return !texto->isReadOnly();
    if (const auto *texto = qobject_cast<const QPlainTextEdit *>(w))
        return !texto->isReadOnly();
    // Lists and grids take typing too (a letter searches, a digit opens the cell); buttons,
    // check boxes, tab bars and the like do not.
    return qobject_cast<const QComboBox *>(w) != nullptr || qobject_cast<const QAbstractItemView *>(w) != nullptr;
}

} // namespace

FirstFieldFocus::FirstFieldFocus(QObject *parent)
    : QObject(parent)
{
}

FirstFieldFocus::~FirstFieldFocus() = default;

QWidget *FirstFieldFocus::firstField(QWidget *dialog)
{
    // The tab order is the focus chain; a widget with a focus proxy (an editable combo's line)
    // stands for its proxy.
    for (QWidget *w = dialog->nextInFocusChain(); w != nullptr && w != dialog; w = w->nextInFocusChain()) {
        if (w->window() != dialog)
            continue;
        QWidget *destino = w->focusProxy() != nullptr ? w->focusProxy() : w;
        if (takesTyping(w, dialog) && takesTyping(destino, dialog))
            return w;
    }
    return nullptr;
}

void FirstFieldFocus::apply(QWidget *dialog)
{
    QWidget *elegido = dialog->focusWidget();
    if (elegido != nullptr && qobject_cast<QAbstractButton *>(elegido) == nullptr && elegido->isEnabled())
        return;
    if (QWidget *campo = firstField(dialog))
        campo->setFocus(Qt::OtherFocusReason);
}

bool FirstFieldFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && qobject_cast<QDialog *>(widget) != nullptr && !widget->property(VISTO).toBool()) {
            widget->setProperty(VISTO, true);
            apply(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Gui
