#include "core/rutinas/procesos.h"

#include "platform/ui/formregistry.h"

int CuentaFormasVisibles()
{
    return Gui::visibleFormCount();
}

bool FormaVisible(const QString &Nombre)
{
    return Gui::isFormVisible(Nombre);
}
