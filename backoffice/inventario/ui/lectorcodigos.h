#pragma once

#include <functional>
#include <memory>

#include "platform/input/barcodecapture.h"
#include "platform/input/keylistener.h"

class QObject;

/// The bar-code reader of a stock window: on the key listener's stack for its own lifetime,
/// handed the keys only while `escucha` says so, each code to `leido` (run in `contexto`).
class LectorCodigos final : public Input::KeyCapture
{
public:
    LectorCodigos(Input::KeyListener *teclado, std::unique_ptr<Input::BufferTimer> timer, QObject *contexto,
        std::function<bool()> escucha, std::function<void(const QString &)> leido);
    ~LectorCodigos() override = default;
    Q_DISABLE_COPY_MOVE(LectorCodigos)

    Input::BarcodeCapture &captura() { return m_captura; }
    void keyReleased(const QKeyEvent &event) override;

private:
    Input::BarcodeCapture m_captura;
    std::function<bool()> m_escucha;
    // Last, so it leaves the stack before the capture it names goes.
    Input::CaptureGuard m_guarda;
};
