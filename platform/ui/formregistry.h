#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace Gui {

/// The program's own windows ("forms"), each known by its objectName: its top-level windows
/// and dialogs, and the forms shown inside the sub-windows of a multiple-document area. They are
/// found afresh on each call, so a window is in the registry from its creation until it is
/// destroyed without having to enrol; menus, pop-ups, tool tips and balloons are not forms.
QList<QWidget *> programForms();

/// Whether a form is shown in its own right: a top-level window that was shown and not hidden
/// (also while minimized), or a sub-window that is open (also while minimized). A window that
/// was created but never shown is not.
bool isFormShown(const QWidget *form);

/// The first form whose objectName equals the name without regard to case, or null.
QWidget *findForm(const QString &name);

/// How many forms are shown, the main window included.
int visibleFormCount();

/// Whether a form of that name (without regard to case) is shown.
bool isFormVisible(const QString &name);

} // namespace Gui
