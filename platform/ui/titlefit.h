#pragma once

#include <QObject>

class QWidget;

namespace Gui {

/// Watches every window of the application as it is shown: a dialog or a work-area window
/// narrower than its title grows so that the title bar shows the whole title.
class TitleFit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleFit)

public:
    explicit TitleFit(QObject *parent = nullptr);
    ~TitleFit() override;

    /// The width `window` needs for its title bar to show its whole title (buttons included).
    static int widthForTitle(const QWidget *window);
    /// Widens `window` to widthForTitle() when it is narrower (and not maximized).
    static void fit(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Gui
