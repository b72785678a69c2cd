/*
 * Works out the lock-key states from two sources and signals cambio() when one of them differs
 * from before. The keyboard lights are read at construction and on each later call of leeLuces(),
 * while eventFilter() guesses from the key presses it sees. Both write the same fields, so a wrong
 * guess lasts until the next reading where the system has lights, and until a later telling key
 * where it has none. Overwrite mode comes from the Insert key alone.
 */
#include "core/principal/ui/estadoteclas.h"

#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The keyboard light of a lock key, from the kernel's LED class; nullopt when there is none.
std::optional<bool> luzTeclado(const QString &sufijo)
{
    const QDir leds(u"/sys/class/leds"_s);
    const QStringList entries = leds.entryList({ u"*::"_s + sufijo }, QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return std::nullopt;
    // Several keyboards can each have such a light, so one lit light is enough for true. A file
    // that cannot be read, or that holds no number, counts as unlit.
    bool on = false;
    for (const QString &entry : entries) {
        QFile file(leds.filePath(entry + u"/brightness"_s));
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toInt() > 0)
            on = true;
    }
    return on;
}

} // namespace

EstadoTeclas::EstadoTeclas(QObject *parent)
    : QObject(parent)
{
    leeLuces();
}

EstadoTeclas::~EstadoTeclas() = default;

void EstadoTeclas::leeLuces()
{
    // The old values are kept so that a reading which changes nothing stays silent. A key without
    // a light keeps the state guessed from typing.
    const bool antes[2] = { m_num, m_caps };
    if (const auto num = luzTeclado(u"numlock"_s))
        m_num = *num;
    if (const auto caps = luzTeclado(u"capslock"_s))
        m_caps = *caps;
    if (antes[0] != m_num || antes[1] != m_caps)
        emit cambio();
}

bool EstadoTeclas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key event travels up through the parents; count it once, at the widget that got it.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // With no focus widget, the key is counted at the top-level window instead.
    if (focus != nullptr ? widget != focus : !widget->isWindow())
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    const bool antes[3] = { m_num, m_caps, m_sobreescribir };
    switch (key->key()) {
    case Qt::Key_Insert:
        if (!shift && !key->modifiers().testFlag(Qt::ControlModifier))
            m_sobreescribir = !m_sobreescribir;
        break;
    case Qt::Key_CapsLock: m_caps = !m_caps; break;
    case Qt::Key_NumLock: m_num = !m_num; break;
    default:
        if (key->modifiers().testFlag(Qt::KeypadModifier)) {
            // The keypad types digits only with Num Lock on; otherwise it moves the cursor.
            if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
                m_num = true;
            else if (key->key() >= Qt::Key_Home && key->key() <= Qt::Key_PageDown)
                m_num = false;
            else if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete)
                m_num = false;
        } else if (key->text().size() == 1 && key->text().at(0).isLetter()) {
            // Example: "A" without Shift gives true != false, so Caps Lock is on; "A" with Shift
            // gives true != true, so it is off. Letters without case tell nothing.
            const QChar c = key->text().at(0);
            if (c.isUpper() || c.isLower())
                m_caps = c.isUpper() != shift;
        }
        break;
    }
    if (antes[0] != m_num || antes[1] != m_caps || antes[2] != m_sobreescribir)
        emit cambio();
    // The filter just watches: the key still goes on to its widget.
    return false;
}
