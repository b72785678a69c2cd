#include "core/principal/pendientes.h"

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/limbo.h"

std::optional<QString> ResuelvePendientes(Fb::Connection &cata, Fb::Connection &datos)
{
    bool pendiente = false;
    for (Fb::Connection *base : { &cata, &datos }) {
        try {
            Fb::recoverLimbo(*base);
        } catch (const Fb::Error &) {
            // The other database may still be resolved; the user is told once.
            pendiente = true;
        }
    }
    if (pendiente)
        return QString::fromUtf16(PENDIENTES_SIN_RESOLVER);
    return std::nullopt;
}
