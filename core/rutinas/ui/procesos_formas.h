#pragma once

#include <QString>

// The program's windows as the routines that count them see them.

/// The number of the program's windows that are shown, the main window included; a minimized
/// window, also a minimized child of the main window, counts as shown.
int CuentaFormasVisibles();

/// Whether a window of the program whose object name equals Nombre without regard to case is
/// shown; a window that was created but is hidden is not.
bool FormaVisible(const QString &Nombre);
