#pragma once

#include <functional>

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class FondoMdi;
struct Services;

namespace Gui {
class Assistant;
}

/// The next animation "Animar" plays after `contador` (numbered from 1): the first after it,
/// wrapping, whose exit type is not zero, each looked at once; 0 when none qualifies.
int SiguienteAnimacion(int contador, int cuantas, const std::function<int(int)> &tipoSalida);

/// The character file name of each item of the assistant's pop-up menu.
struct PersonajeAsistente
{
    const char16_t *accion; ///< object name of the pop-up item
    const char16_t *titulo; ///< its caption
    const char16_t *nombre; ///< the character's name, also its file name
};
inline constexpr PersonajeAsistente PERSONAJES[] = {
    { u"actionMerlin", u"&Merlin", u"Merlin" },
    { u"actionGenio", u"&Genio", u"Genie" },
    { u"actionPerico", u"&Perico", u"Peedy" },
    { u"actionRobot", u"&Robot", u"Robby" },
};

/// The main window's assistant: the character over the work area, its pop-up menu, the
/// "Asistente" item's tick and the settings that remember it. While the character is shown, the
/// strip of the work area it covers is left out of the area's viewport.
class AsistentePrincipal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsistentePrincipal)

public:
    /// `item` is the menu's "Asistente" item; everything is given by the main window and outlives this.
    AsistentePrincipal(QMainWindow &ventana, FondoMdi &area, QAction &item, const Services &services);
    ~AsistentePrincipal() override;

    Gui::Assistant *assistant() const { return m_assistant; }
    /// Loads `personaje` and shows it with its greeting, or leaves it hidden (first showing).
    void prepara(bool mostrar, const QString &personaje);
    /// The item "Asistente": shows the character, or hides it when it is shown.
    void cambia();
    void oculta();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void construyeMenu();
    void anima();
    void cambiaPersonaje(const QString &nombre);
    void coloca();
    void reserva();

    QMainWindow &m_ventana;
    FondoMdi &m_area;
    QAction &m_item;
    const Services &m_services;
    Gui::Assistant *m_assistant = nullptr;
    QMenu *m_menu = nullptr;
    int m_Contador = 0;
};
