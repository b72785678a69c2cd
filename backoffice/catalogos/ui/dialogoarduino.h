#pragma once

#include <functional>
#include <optional>

#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/catalogos.h"

class QComboBox;
class QSpinBox;

/// Adds an entry to the serial light map or modifies its current row: the table (1 to
/// `mesas`), the port and the pin. `guardaMapa` stores the whole map (false when it could not,
/// after telling why); the map is put back as it was then.
class DialogoArduino final : public DialogoCatalogo
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoArduino)

public:
    DialogoArduino(QWidget *parent, const Services &services, MapaLucesSet &mapa, int mesas,
        std::function<bool()> guardaMapa, bool modificar);

    EntradaLuz entrada() const;

private:
    bool aceptar();

    MapaLucesSet &m_mapa;
    std::function<bool()> m_guardaMapa;
    /// The modified row.
    std::optional<std::size_t> m_fila;
    QSpinBox *m_mesa = nullptr;
    QComboBox *m_puerto = nullptr;
    QSpinBox *m_pin = nullptr;
};
