/*
 * Passes key releases to a bar-code capture only while the caller's predicate agrees; the
 * connection hangs on `contexto`, so no code reaches the callback once that object is gone.
 */
#include "backoffice/inventario/ui/lectorcodigos.h"

#include <QObject>

LectorCodigos::LectorCodigos(Input::KeyListener *teclado, std::unique_ptr<Input::BufferTimer> timer,
    QObject *contexto, std::function<bool()> escucha, std::function<void(const QString &)> leido)
    : m_captura(nullptr, std::move(timer))
    , m_escucha(std::move(escucha))
    , m_guarda(teclado, this)
{
    QObject::connect(&m_captura, &Input::BarcodeCapture::codeRead, contexto, std::move(leido));
}

void LectorCodigos::keyReleased(const QKeyEvent &event)
{
    if (m_escucha())
        m_captura.keyReleased(event);
}
