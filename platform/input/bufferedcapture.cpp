/*
 * Gathers the characters a subclass's characterOf accepts from released keys and passes them to
 * its complete on Enter, unless the timer empties them first.
 */
#include "platform/input/bufferedcapture.h"

#include <QKeyEvent>

namespace Input {

BufferedCapture::BufferedCapture(std::unique_ptr<BufferTimer> timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer ? std::move(timer) : std::make_unique<QtBufferTimer>())
{
    m_timer->setTimeout([this] { m_buffer.clear(); });
}

BufferedCapture::~BufferedCapture() = default;

void BufferedCapture::keyReleased(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        if (m_buffer.isEmpty())
            return;
        // With the timer stopped and the buffer emptied before complete runs, the next character
        // starts a full BUFFER_LIFETIME.
        m_timer->stop();
        const QString taken = m_buffer;
        m_buffer.clear();
        complete(taken);
        return;
    }
    const std::optional<QChar> character = characterOf(event);
    if (!character)
        return;
    if (!m_timer->isActive())
        m_timer->start(BUFFER_LIFETIME);
    m_buffer.append(*character);
}

} // namespace Input
