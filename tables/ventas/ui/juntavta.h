#pragma once

#include <QDialog>

#include "core/services.h"

class DatosMesas;
class QTableView;

/// "Ventas x cobrar [Juntar ventas]": joins the sales chosen in the screen's QryVentas4 (every
/// other sale waiting) into sale `destino` (JuntaVentas, tables/ventas/ventas.h). TFJuntavta and
/// TFJuntavtabar are this one class. Modal; opened by TFVtascobro::juntar.
class TFJuntavta final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFJuntavta)

public:
    TFJuntavta(QWidget *parent, DatosMesas &datos, int destino);
    ~TFJuntavta() override;

    /// Opens the candidates of `destino`; "No existen ventas disponibles para juntar" when there is
    /// none, otherwise the dialog, modal. The candidates are closed afterwards. True when joined.
    static bool junta(QWidget *parent, DatosMesas &datos, int destino);

    QTableView *vista() const { return m_vista; }
    /// "&Juntar".
    void juntar();
    /// The re-read button: the candidates again on their row; closes when none is left.
    void relee();
    bool juntada() const { return m_juntada; }

private:
    DatosMesas &m_datos;
    Services m_services;
    int m_destino;
    QTableView *m_vista;
    bool m_juntada = false;
};
