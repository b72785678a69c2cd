#pragma once

#include <QObject>

class QWidget;

namespace Gui {

/// Watches every dialog of the application as it is first shown: when the dialog chose no field
/// for the keyboard itself (nothing, or one of its buttons, which Qt picks when the buttons come
/// first in the tab order), the keyboard goes to its first field that takes typing, so that the
/// first text typed is never lost on a button. A dialog that set its focus on a field or a grid
/// keeps it.
class FirstFieldFocus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstFieldFocus)

public:
    explicit FirstFieldFocus(QObject *parent = nullptr);
    ~FirstFieldFocus() override;

    /// The first widget of `dialog`'s tab order that takes typing: an enabled, shown, writable
    /// line, number, date, text, list or grid that takes Tab (never a button, check box or tab). Null when there is none (a question with only buttons).
    static QWidget *firstField(QWidget *dialog);
    /// Puts the keyboard on firstField() unless `dialog` already chose a field.
    static void apply(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Gui
