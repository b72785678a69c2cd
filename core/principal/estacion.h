#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "core/services.h"

namespace Fb {
class Connection;
}

/// The state of this station while the program runs, without a window: the two database
/// connections, the logged-in user's rights and the program-wide values, the key listener, and
/// the services every window is given. main() owns it and hands it to the main window.
class Estacion final
{
    Q_DISABLE_COPY_MOVE(Estacion)

public:
    /// Needs a running application (the key listener listens on it).
    Estacion(Gui::MessageService &messages, Settings::Store &settings, Sys::Clock &clock);
    ~Estacion();

    /// What every window is given: connections, settings, clock, rights, values, key listener.
    const Services &services() const { return m_services; }
    ProgramValues &values() { return m_values; }
    RightsTree &derechos() { return *m_derechos; }
    Fb::Connection &cataFIB() { return *m_cataFIB; }
    Fb::Connection &datosFIB() { return *m_datosFIB; }
    /// PARAMETROS.EMPRESA_SIS as read by the last connection (report headers).
    QString empresaSis() const { return m_empresaSis; }

    /// What to tell the user of a two-database transaction a station left half committed and
    /// that was resolved on connecting.
    using Aviso = std::function<void(const QString &texto)>;
    /// Opens (again) both databases by the names the values give, resolves what a station left
    /// half committed (telling `avisa` at once, before anything else can fail) and reads the
    /// amount format and the company name. Throws Fb::Error.
    void conecta(const Aviso &avisa);
    /// What the dialogs' "+" buttons run to show the catalog window; empty for none.
    void setMuestraCatalogos(std::function<void()> muestra) { m_services.muestraCatalogos = std::move(muestra); }

private:
    ProgramValues m_values;
    Services m_services;
    std::unique_ptr<RightsTree> m_derechos;
    std::unique_ptr<Fb::Connection> m_cataFIB;
    std::unique_ptr<Fb::Connection> m_datosFIB;
    /// Follows the catalog the station attached to last.
    std::unique_ptr<Fb::EventWatch> m_avisos;
    QString m_avisosDe;
    std::unique_ptr<Input::KeyListener> m_teclado;
    QString m_empresaSis;
};
