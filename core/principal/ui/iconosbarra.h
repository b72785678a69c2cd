#pragma once

#include <QIcon>

/// The button bar's pictures for the window items, drawn here so they match each other.
enum class DibujoBarra
{
    Salida,
    Calculadora,
    Cascada,
    Restaurar,
    Cerrar
};

/// The picture of `dibujo`, 32 pixels square.
QIcon IconoBarra(DibujoBarra dibujo);
