#include "tables/luces/ui/avisosluces.h"

#include "platform/ui/messageservice.h"

ServicioLuces::Opciones ConMensajes(ServicioLuces::Opciones opciones, const Services &services)
{
    Gui::MessageService *mensajes = services.messages;
    if (!mensajes)
        return opciones;
    opciones.pregunta = [mensajes](const QString &pregunta) { return mensajes->ask(pregunta); };
    opciones.avisa = [mensajes](const QString &aviso) { mensajes->information(aviso); };
    return opciones;
}
