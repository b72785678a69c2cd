#pragma once

#include "platform/input/bufferedcapture.h"

namespace Input {

/// The bar-code reader of the sale and stock windows (readers type like a keyboard): digits of
/// the main keyboard, letters of either case taken as capitals and "_", collected for
/// BUFFER_LIFETIME; Enter hands over the first CODE_LENGTH characters. Keypad digits and every
/// other key are dropped, so a code read with them is looked up without them.
class BarcodeCapture final : public BufferedCapture
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeCapture)

public:
    static constexpr int CODE_LENGTH = 13;

    explicit BarcodeCapture(QObject *parent = nullptr, std::unique_ptr<BufferTimer> timer = {});

signals:
    /// Enter after at least one character: the code, at most CODE_LENGTH characters.
    void codeRead(const QString &code);

protected:
    std::optional<QChar> characterOf(const QKeyEvent &event) const override;
    void complete(const QString &buffer) override;
};

} // namespace Input
