#pragma once

#include <functional>

#include <QString>

namespace Fb {
class Connection;
class EventWatch;
} // namespace Fb
namespace Gui {
class MessageService;
}
namespace Input {
class KeyListener;
}
namespace Print {
class Printers;
}
namespace Settings {
class Store;
}
namespace Sys {
class Clock;
}

class RightsTree;

/// The program-wide values every window reads (folder, server, money format, style in use).
/// Owned by the station (Estacion); windows read them through Services and keep no copy.
struct ProgramValues
{
    QString gRutaPrograma; ///< folder of the executable, ending in '/'
    QString gServidor;
    QString gDirectorioBD;
    QString gDecimales; ///< PARAMETROS.DECIMALES as read; "S" = amounts with decimals
    int gNumDecimales = 2;
    QString gFormatoMoneda;
    QString gTemaActual;
    QString gUsuario; ///< key (login name) of the logged-in user
};

/// What every window is given: the two connections, the assistant, the settings store, the
/// clock, the logged-in user's rights and the program-wide values. Nothing here is a global.
struct Services
{
    Fb::Connection *cataFIB = nullptr; ///< catalog database "CATAZORVEL.FDB"
    Fb::Connection *datosFIB = nullptr; ///< operations database "DATOSZORVEL.FDB"
    /// Tells of committed changes of customers' and waiters' names in the catalog
    /// (NombresPorClave::aviso); null where nobody watches: lists then read names on each refresh.
    const Fb::EventWatch *avisosCatalogo = nullptr;
    Gui::MessageService *messages = nullptr;
    Settings::Store *settings = nullptr;
    Sys::Clock *clock = nullptr;
    RightsTree *treeUsu = nullptr; ///< rights of the logged-in user
    ProgramValues *values = nullptr;
    /// The program-wide key listener: a window pushes its key capture (table-number shortcut,
    /// bar-code reader) with an `Input::CaptureGuard`, and a "nothing" guard around every dialog,
    /// question or message it opens. Null where nobody listens (tests without one).
    Input::KeyListener *teclado = nullptr;
    /// The printers tickets go to; null means the station's own (Print::systemPrinters()).
    Print::Printers *printers = nullptr;
    /// Closes and opens again both connections (after the server went away); throws Fb::Error.
    /// Empty where nobody owns the connections.
    std::function<void()> reconecta;
    /// Shows the catalog window as a dialog over the one that asks (the "+" beside a customer,
    /// waiter, cashier or product list), so that a missing entry can be added. Empty where there
    /// is no catalog window.
    std::function<void()> muestraCatalogos;
};

/// The section of the settings store that belongs to this program.
inline constexpr char16_t SETTINGS_SECTION[] = u"Zorvel";
