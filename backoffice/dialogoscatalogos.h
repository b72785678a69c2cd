#pragma once

#include "backoffice/fcatalogos.h"

/// Creates the add or modify dialog of a catalog over the window's current rows and runs it.
/// Returns whether it was accepted (something was written).
bool AbreDialogoCatalogo(TFCatalogos &ventana, TFCatalogos::Catalogo catalogo, bool modificar);

/// The dialog itself, not run (tests drive it).
class DialogoCatalogo;
DialogoCatalogo *CreaDialogoCatalogo(TFCatalogos &ventana, TFCatalogos::Catalogo catalogo, bool modificar);
