/*
 * Turns main-keyboard digits into a table number and signals it on Enter.
 */
#include "platform/input/tablenumbercapture.h"

#include <QKeyEvent>

namespace Input {

TableNumberCapture::TableNumberCapture(QObject *parent, std::unique_ptr<BufferTimer> timer)
    : BufferedCapture(std::move(timer), parent)
{
}

std::optional<QChar> TableNumberCapture::characterOf(const QKeyEvent &event) const
{
    if (event.modifiers().testFlag(Qt::KeypadModifier))
        return std::nullopt;
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return QChar(u'0' + (event.key() - Qt::Key_0));
    return std::nullopt;
}

void TableNumberCapture::complete(const QString &buffer)
{
    // An overflow clears ok, so "99999999999" emits nothing. Leading zeros vanish: "007" gives 7.
    bool ok = false;
    const int number = buffer.toInt(&ok);
    if (ok && number >= 1)
        emit tableNumberEntered(number);
}

} // namespace Input
