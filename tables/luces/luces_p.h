#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

#include "tables/luces/luces.h"

/// The blocking work of the light controllers, run on the light service's thread.
namespace LucesDetalle {

struct Salida
{
    bool hecho = false;
    /// A failed plug switch that is worth trying again (the program ran, or could not start,
    /// but the flow was written); template and file errors are not.
    bool reintentable = false;
    QString detalle;
};

/// Opens the port and closes it (the board resets when it is opened), waits, opens it again,
/// writes `orden`, waits until it has left, closes it, waits. Only a character device under
/// /dev is opened.
Salida enviaSerie(const QString &dispositivo, const QByteArray &orden, std::chrono::milliseconds pausa,
    std::chrono::milliseconds esperaEscritura);

/// Connects to host:puerto, writes the frame and disconnects, each step within its time-out.
Salida enviaSain(const QString &host, quint16 puerto, const QByteArray &trama, std::chrono::milliseconds esperaConexion,
    std::chrono::milliseconds esperaEscritura);

/// Writes the flow made from the template into a folder of its own (owner only), runs the
/// program with the flow file as its argument, checks the result file the flow leaves beside it,
/// and removes the folder.
Salida corraFlujo(const QString &plantilla, const CtrlLuz &fila, bool encendido, const QString &programa,
    std::chrono::milliseconds espera);

} // namespace LucesDetalle
