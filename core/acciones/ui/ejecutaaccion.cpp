/*
 * Runs an action through IntentaAccion and turns its failure into a message, looping while the
 * user keeps asking to retry a lost connection. The window overload builds the retry from
 * services.reconecta and recarga and hands it to the first one. AvisaPaginaFallida forwards a
 * model's fetch failure to AvisaDespues, which queues the report and ends in that same loop.
 */
#include "core/acciones/ui/ejecutaaccion.h"

#include <QObject>

#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"

using namespace Qt::Literals::StringLiterals;

bool EjecutaAccion(Gui::MessageService &messages, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &reintenta)
{
    std::optional<FallaAccion> falla = IntentaAccion(queFallo, accion);
    QString que = queFallo;
    while (falla) {
        // A missing file does not come back by trying again: only the message.
        if (falla->causa != CausaFalla::Conexion || !reintenta) {
            messages.message(falla->mensaje, Gui::Icon::Error, { Gui::Button::Ok });
            return false;
        }
        const Gui::Button respuesta
            = messages.message(falla->mensaje, Gui::Icon::Error, { Gui::Button::TryAgain, Gui::Button::Ok });
        if (respuesta != Gui::Button::TryAgain)
            return false;
        const QString reconexion = u"No se pudo volver a conectar con la base de datos"_s;
        falla = IntentaAccion(reconexion, reintenta);
        // A retry that works still returns false: it ran reintenta, not accion, so the caller must
        // not go on as if its action had been done.
        if (!falla) {
            qCInfo(lcAcciones).noquote() << que << u"| reconnected"_s;
            return false;
        }
        que = reconexion;
    }
    return true;
}

bool EjecutaAccion(const Services &services, const QString &queFallo, const std::function<void()> &accion,
    const std::function<void()> &recarga)
{
    std::function<void()> reintenta;
    if (services.reconecta) {
        // Capturing by reference is enough because the other overload runs this before returning.
        // Without reconecta it stays empty and no retry is offered.
        reintenta = [&services, &recarga] {
            services.reconecta();
            if (recarga)
                recarga();
        };
    }
    return EjecutaAccion(*services.messages, queFallo, accion, reintenta);
}

void AvisaPaginaFallida(const Services &services, Fb::TableModel &modelo, QObject &contexto, const QString &queFallo,
    std::function<void()> recarga)
{
    QObject::connect(&modelo, &Fb::TableModel::fetchFailed, &contexto,
        [&services, &contexto, queFallo, recarga = std::move(recarga)](
            const Fb::Error &error) { AvisaDespues(services, contexto, queFallo, error, recarga); });
}

void AvisaDespues(const Services &services, QObject &contexto, const QString &queFallo, const Fb::Error &error,
    std::function<void()> recarga)
{
    // Asked from inside a layout or a signal: the message waits until it is done.
    QMetaObject::invokeMethod(
        &contexto,
        [&services, queFallo, recarga = std::move(recarga), error] {
            // Throwing the stored copy lets IntentaAccion sort the cause as for a live action. The
            // queued call is dropped if contexto dies first; services is held by reference and
            // must still exist.
            EjecutaAccion(
                services, queFallo, [&error] { throw error; }, recarga);
        },
        Qt::QueuedConnection);
}
