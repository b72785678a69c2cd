#pragma once

#include <QLabel>
#include <QTimer>

namespace Gui {

/// A frameless tip shown beside a point of the screen that closes itself after a while or
/// on a click.
class HintBalloon final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HintBalloon)

public:
    /// How long a balloon stays up.
    static constexpr int SHOW_MS = 5000;

    explicit HintBalloon(QWidget *parent = nullptr);
    ~HintBalloon() override;

    /// Shows text with its right edge at anchor.x() - 8 and its top near anchor.y(), kept on the
    /// screen; replaces a text already shown and restarts the timer.
    void showText(const QString &text, const QPoint &anchor);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer m_timer;
};

} // namespace Gui
