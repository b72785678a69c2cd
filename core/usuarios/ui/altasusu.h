#pragma once

#include <memory>

#include <QDialog>

#include "core/catalogos/llaves.h"
#include "core/services.h"

namespace Fb {
class Dataset;
}
namespace Ui {
class TFAltasusu;
}

/// "Usuarios [Añadir]": a new user's login name, password, full name and rights, starting from
/// the template. Writes through the users window's query and closes itself.
class TFAltasusu final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAltasusu)

public:
    /// Loads the template; when it or the key of the rights files is missing the user has been
    /// told and listo() is false.
    TFAltasusu(QWidget *parent, const Services &services, Fb::Dataset &qryUsuarios, LlaveAnt &gRegusu);
    ~TFAltasusu() override;

    bool listo() const { return m_listo; }

    /// The add button.
    void anadir();

private:
    void entraNombre();
    void entraContrasena();
    /// Whether the name is usable for a new user; tells the user and puts the focus back when not.
    bool nombreValido();

    std::unique_ptr<Ui::TFAltasusu> m_ui;
    Services m_services;
    Fb::Dataset &m_qryUsuarios;
    LlaveAnt &m_gRegusu;
    QByteArray m_clave;
    bool m_listo = false;
};
