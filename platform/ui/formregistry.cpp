/*
 * Finds the program's windows by scanning Qt's live widgets, with no list to keep in step. The
 * lookups and counts all start from programForms, which puts top-level windows before forms held
 * in sub-windows, so that order decides which of two equal names findForm returns.
 */
#include "platform/ui/formregistry.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

namespace Gui {

namespace {

bool isFormWindow(const QWidget *widget)
{
    // windowType() is compared whole, so Qt::Popup, Qt::Tool and Qt::ToolTip windows fall to the
    // default although their values include the Qt::Window bit.
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet: return true;
    default: return false;
    }
}

} // namespace

QList<QWidget *> programForms()
{
    QList<QWidget *> forms;
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevel) {
        if (isFormWindow(widget))
            forms << widget;
    }
    // Forms inside sub-windows are found through their sub-window, wherever its area sits.
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *widget : all) {
        if (const auto *sub = qobject_cast<QMdiSubWindow *>(widget); sub && sub->widget())
            forms << sub->widget();
    }
    return forms;
}

bool isFormShown(const QWidget *form)
{
    // A minimized sub-window hides its form and shows only its title bar; it still counts.
    if (const auto *sub = qobject_cast<const QMdiSubWindow *>(form->parentWidget()); sub && sub->widget() == form)
        return !sub->isHidden();
    return !form->isHidden();
}

QWidget *findForm(const QString &name)
{
    for (QWidget *form : programForms()) {
        if (form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    }
    return nullptr;
}

int visibleFormCount()
{
    int count = 0;
    for (const QWidget *form : programForms()) {
        if (isFormShown(form))
            ++count;
    }
    return count;
}

bool isFormVisible(const QString &name)
{
    for (const QWidget *form : programForms()) {
        // A hidden form does not end the search: if the first of two namesakes is hidden and the
        // second shown, this returns true while findForm returns the hidden one.
        if (isFormShown(form) && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace Gui
