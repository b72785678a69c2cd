#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QChar>
#include <QObject>
#include <QString>

#include "platform/input/buffertimer.h"
#include "platform/input/keylistener.h"

class QKeyEvent;

namespace Input {

/// A capture that collects characters into a buffer and hands the buffer over on Enter (main or
/// keypad). The buffer is emptied BUFFER_LIFETIME after its first character, however many
/// follow: the timer is started by the first character and never restarted by later ones, so
/// what a person types by hand is thrown away while a reader's burst, Enter included, fits.
class BufferedCapture : public QObject, public KeyCapture
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BufferedCapture)

public:
    static constexpr std::chrono::milliseconds BUFFER_LIFETIME { 3000 };

    ~BufferedCapture() override;

    QString buffer() const { return m_buffer; }
    void keyReleased(const QKeyEvent &event) final;

protected:
    /// `timer` empties the buffer; none given: a QTimer.
    explicit BufferedCapture(std::unique_ptr<BufferTimer> timer, QObject *parent);
    /// The character a key adds to the buffer; nullopt for a key that is ignored.
    virtual std::optional<QChar> characterOf(const QKeyEvent &event) const = 0;
    /// Enter with characters in the buffer (already emptied).
    virtual void complete(const QString &buffer) = 0;

private:
    std::unique_ptr<BufferTimer> m_timer;
    QString m_buffer;
};

} // namespace Input
