#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QTime>

#include "platform/fb/decimal.h"
#include "platform/fb/value.h"
#include "core/services.h"
#include "backoffice/catalogos/registroscatalogos.h"

class DialogoCatalogo;
class GestionCatalogos;
class QCheckBox;
class QLineEdit;
class QObject;
class QSpinBox;
class QTimeEdit;
class QValidator;
class QWidget;

namespace Fb {
class Dataset;
}
namespace Gui {
class MoneyEdit;
}

// The pieces the catalog dialogs build their fields from, and the steps of their key checks
// and writes that every one of them takes the same way.
namespace CamposCatalogo {

inline const Fb::Decimal CERO = Fb::Decimal::fromInt(0);

QLineEdit *texto(QWidget *padre, const QString &nombre, int largo);
QSpinBox *entero(QWidget *padre, const QString &nombre, int minimo, int maximo);
Gui::MoneyEdit *importe(QWidget *padre, const QString &nombre, int decimales, const QString &mascara,
    std::optional<Fb::Decimal> maximo = std::nullopt);
/// A money field in the station's format.
Gui::MoneyEdit *moneda(QWidget *padre, const Services &services, const QString &nombre);
QCheckBox *marca(QWidget *padre, const QString &titulo, const QString &nombre, bool marcada);
QTimeEdit *horaEdit(QWidget *padre, const QString &nombre, QTime inicial);

/// Time of day of the edit as hhmm, and back.
int hhmm(const QTimeEdit *t);
QTime deHhmm(std::int64_t v);

/// The R.F.C. and CURP input checks: up to 4 characters, then digits, then `letras` letters
/// or digits.
QValidator *validadorClaveFiscal(QObject *padre, int letras);

/// A person's data fields in the order they are made and shown: nombre, calle, C.P., ciudad,
/// R.F.C., CURP, teléfono, fax, correo; each with its caption.
struct CampoPersona
{
    QString titulo;
    QLineEdit *campo = nullptr;
};
std::array<CampoPersona, 9> camposPersona(QWidget *padre, int largoCp);

/// Shows a refused record on its field; true when there was one.
bool rechaza(DialogoCatalogo &d, const std::optional<RechazoCatalogo> &rechazo);

/// Writes the record and runs the follow-up through the action guard; a refused or failed
/// write cancels the edit so that the window's list stays as read.
bool guarda(DialogoCatalogo &d, Fb::Dataset &datos, const QString &queFalla, const std::function<void()> &escribe);

/// A key change refused because other rows use the key: its sentence, the focus on the key.
bool rechazaUso(DialogoCatalogo &d, const std::optional<QString> &motivo, QWidget *clave);

/// Whether `valores` are another row's key: add dialogs ask ExisteLlave, modify dialogs
/// VerificaLlave (the record's own key is no collision).
std::uint8_t estadoLlave(Fb::Dataset &q, const std::vector<Fb::Value> &valores, bool modifica);

/// The key check of a numeric key; the refusal says `yaExiste` and the key.
std::uint8_t revisaClaveNumerica(DialogoCatalogo &d, Fb::Dataset &q, QSpinBox *clave, const QString &yaExiste);

/// Proposes the highest key + 1 of the table, read by a query of its own.
void proponeClave(const Services &services, GestionCatalogos &gestion, QSpinBox *clave, const QString &tabla);

/// The save of a time window (a rate band, a promotion) over `q`: the overlap read first for
/// its sentence, then the key check, then `escribe`, which writes and reads the overlap again
/// under the lock (what it returns collides: nothing was written). The refusals put the focus on
/// `inicio`.
bool guardaPeriodo(DialogoCatalogo &d, Fb::Dataset &q, QWidget *inicio, const QString &queFalla,
    const std::function<std::optional<Intervalo>()> &traslape, const std::function<bool()> &revisaLlave,
    const std::function<std::optional<Intervalo>()> &escribe);

/// The table of a light control stored in the database: one control per table.
bool revisaMesaLuces(DialogoCatalogo &d, Fb::Dataset &q, QSpinBox *mesa);

} // namespace CamposCatalogo
