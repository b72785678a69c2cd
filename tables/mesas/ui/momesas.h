#pragma once

#include <QDateTime>
#include <QDialog>

#include "core/services.h"

class DatosMesas;
class QDateEdit;
class QPushButton;
class QTimeEdit;

/// Whether the user may change a table's opening: "Especiales" and "Modificar Fecha/Hora Mesas",
/// else a supervisor through AutorizaUsuario, else "Usted no esta autorizado a modificar Fecha/Hora".
bool PuedeModificarApertura(const Services &services, QWidget *parent);

/// "Mesas [Modificar]": the opening date and time of the running billiard sale `folio`, the hour
/// taken as typed (the focus starts on it) on the date picked (yesterday or today). Refuses, with
/// its message, a moment later than now, more than HORAS_APERTURA_ATRAS hours back, or earlier
/// than the end of the time already charged (ModificaApertura). Writes FEC_HORA and FECHA_HORA only
/// while the sale is still open with the FEC_HORA shown.
class TFMomesas final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFMomesas)

public:
    TFMomesas(QWidget *parent, DatosMesas &datos, int folio);
    ~TFMomesas() override;

    /// The screen's one call: checks the right (PuedeModificarApertura), then shows the dialog.
    /// Returns whether the opening changed.
    static bool modifica(QWidget *parent, DatosMesas &datos, int folio);

    bool valido() const { return m_fecHora.isValid(); }
    bool modificado() const { return m_modificado; }
    QDateEdit *fecha() const { return m_fecha; }
    QTimeEdit *hora() const { return m_hora; }
    /// "&Modificar".
    void modificar();

private:
    DatosMesas &m_datos;
    Services m_services;
    int m_folio;
    QDateTime m_fecHora;
    QDateEdit *m_fecha;
    QTimeEdit *m_hora;
    QPushButton *m_modificar;
    bool m_modificado = false;
};
