#pragma once

#include "platform/input/bufferedcapture.h"

namespace Input {

/// The table-number shortcut of the billiard-table screen: digits of the main keyboard (the
/// keypad's are ignored) collected for BUFFER_LIFETIME, Enter hands over the number typed.
class TableNumberCapture final : public BufferedCapture
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableNumberCapture)

public:
    explicit TableNumberCapture(QObject *parent = nullptr, std::unique_ptr<BufferTimer> timer = {});

signals:
    /// Enter after digits. A number below 1 or beyond an int ("0", "00") emits nothing;
    /// whether the screen has that table is the screen's check.
    void tableNumberEntered(int number);

protected:
    std::optional<QChar> characterOf(const QKeyEvent &event) const override;
    void complete(const QString &buffer) override;
};

} // namespace Input
