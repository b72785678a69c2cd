#pragma once

#include <memory>

#include <QDialog>

#include "core/catalogos/llaves.h"
#include "core/services.h"

namespace Fb {
class Dataset;
}
namespace Ui {
class TFModifusu;
}

/// "Usuarios [Modificar]": the current user of the users window's query, its name, full name,
/// rights and (when one is typed) a new password. An empty password field keeps the stored one.
class TFModifusu final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFModifusu)

public:
    TFModifusu(QWidget *parent, const Services &services, Fb::Dataset &qryUsuarios, LlaveAnt &gRegusu);
    ~TFModifusu() override;

    /// The modify button.
    void modificar();

private:
    void habilita();

    std::unique_ptr<Ui::TFModifusu> m_ui;
    Services m_services;
    Fb::Dataset &m_qryUsuarios;
    LlaveAnt &m_gRegusu;
};
