#include "platform/input/barcodecapture.h"

#include <QKeyEvent>

namespace Input {

BarcodeCapture::BarcodeCapture(QObject *parent, std::unique_ptr<BufferTimer> timer)
    : BufferedCapture(std::move(timer), parent)
{
}

std::optional<QChar> BarcodeCapture::characterOf(const QKeyEvent &event) const
{
    if (event.modifiers().testFlag(Qt::KeypadModifier))
        return std::nullopt;
    const int key = event.key();
    // Qt gives a letter the same key code in both cases: the capital's.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Underscore)
        return QChar(key);
    return std::nullopt;
}

void BarcodeCapture::complete(const QString &buffer)
{
    emit codeRead(buffer.left(CODE_LENGTH));
}

} // namespace Input
