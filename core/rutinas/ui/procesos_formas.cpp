/*
 * Passes both window questions on to the Gui form registry and keeps no state.
 */
#include "core/rutinas/ui/procesos_formas.h"

#include "platform/ui/formregistry.h"

int CuentaFormasVisibles()
{
    return Gui::visibleFormCount();
}

bool FormaVisible(const QString &Nombre)
{
    return Gui::isFormVisible(Nombre);
}
