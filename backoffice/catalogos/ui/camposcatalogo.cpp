/*
 * Builds the input fields of the catalog dialogs and runs the shared steps of checking a key and
 * saving a record. Each field gets an object name, and rechaza later finds the field to focus by
 * the name a RechazoCatalogo carries, so the two must match. Database work goes through
 * EjecutaAccion, whose false result stops the step that asked for it. A save checks first, then
 * writes through guarda, which leaves no edit open on the dataset.
 */
#include "backoffice/catalogos/ui/camposcatalogo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>

#include "platform/fb/dataset.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/catalogos/catalogos.h"

using namespace Qt::Literals::StringLiterals;

namespace CamposCatalogo {

QLineEdit *texto(QWidget *padre, const QString &nombre, int largo)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setMaxLength(largo);
    return e;
}

QSpinBox *entero(QWidget *padre, const QString &nombre, int minimo, int maximo)
{
    auto *s = new QSpinBox(padre);
    s->setObjectName(nombre);
    s->setRange(minimo, maximo);
    return s;
}

Gui::MoneyEdit *importe(
    QWidget *padre, const QString &nombre, int decimales, const QString &mascara, std::optional<Fb::Decimal> maximo)
{
    auto *m = new Gui::MoneyEdit(padre);
    m->setObjectName(nombre);
    m->setDecimals(decimales);
    m->setDisplayFormat(mascara);
    if (maximo)
        m->setMaximum(*maximo);
    m->setValue(CERO);
    return m;
}

Gui::MoneyEdit *moneda(QWidget *padre, const Services &services, const QString &nombre)
{
    // Without station values, or with an empty format, the field falls back to two decimals and
    // the ",0.00" mask.
    const bool valores = services.values != nullptr;
    const QString mascara
        = valores && !services.values->gFormatoMoneda.isEmpty() ? services.values->gFormatoMoneda : u",0.00"_s;
    return importe(padre, nombre, valores ? services.values->gNumDecimales : 2, mascara);
}

QCheckBox *marca(QWidget *padre, const QString &titulo, const QString &nombre, bool marcada)
{
    auto *c = new QCheckBox(titulo, padre);
    c->setObjectName(nombre);
    c->setChecked(marcada);
    return c;
}

QTimeEdit *horaEdit(QWidget *padre, const QString &nombre, QTime inicial)
{
    auto *t = new QTimeEdit(inicial, padre);
    t->setObjectName(nombre);
    Gui::preparaEdicionFecha(t, QString::fromUtf16(Gui::FORMATO_HORA));
    return t;
}

int hhmm(const QTimeEdit *t)
{
    // Packs the time as hours times 100 plus minutes: 14:30 gives 1430. Seconds are dropped.
    return t->time().hour() * 100 + t->time().minute();
}

QTime deHhmm(std::int64_t v)
{
    // 1430 splits into 14 and 30. The value must be a real time of day, as 1275 would give an
    // invalid QTime.
    return QTime(int(v / 100), int(v % 100));
}

// The three alternatives accept each stage of typing, so an empty or partial key is valid too:
// "ABCD12" passes by the second one. The final letters or digits are allowed only after all six
// digits.
QValidator *validadorClaveFiscal(QObject *padre, int letras)
{
    const QString alnum = u"[A-Za-z0-9]{0,%1}"_s.arg(letras);
    return new QRegularExpressionValidator(
        QRegularExpression(u"^(\\S{0,4}|\\S{4}[0-9]{1,6}|\\S{4}[0-9]{6}"_s + alnum + u")$"_s), padre);
}

std::array<CampoPersona, 9> camposPersona(QWidget *padre, int largoCp)
{
    const struct
    {
        const char16_t *titulo;
        const char16_t *nombre;
        int largo;
    } campos[] = { { u"Nombre", u"nombre", 120 }, { u"Calle", u"calle", 100 }, { u"C.P.", u"cp", largoCp },
        { u"Ciudad", u"ciudad", 80 }, { u"R.F.C.", u"rfc", 13 }, { u"CURP", u"curp", 18 }, { u"Telefono", u"tel", 25 },
        { u"Fax", u"fax", 25 }, { u"E-Mail", u"correo", 35 } };
    std::array<CampoPersona, 9> hechos;
    for (std::size_t i = 0; i < hechos.size(); ++i)
        hechos[i] = { QString::fromUtf16(campos[i].titulo),
            texto(padre, QString::fromUtf16(campos[i].nombre), campos[i].largo) };
    // These positions follow the order of campos above: 4 is the R.F.C. and 5 the CURP, so
    // reordering that list means changing them. The lengths agree with the patterns: 4 + 6 + 3 =
    // 13 and 4 + 6 + 8 = 18. Each validator belongs to its field and is destroyed with it.
    hechos[4].campo->setValidator(validadorClaveFiscal(hechos[4].campo, 3));
    hechos[5].campo->setValidator(validadorClaveFiscal(hechos[5].campo, 8));
    return hechos;
}

bool rechaza(DialogoCatalogo &d, const std::optional<RechazoCatalogo> &rechazo)
{
    if (!rechazo)
        return false;
    // findChild gives a null pointer when no widget has that name.
    d.rechaza(rechazo->mensaje, d.findChild<QWidget *>(rechazo->campo));
    return true;
}

bool guarda(DialogoCatalogo &d, Fb::Dataset &datos, const QString &queFalla, const std::function<void()> &escribe)
{
    const bool hecho = EjecutaAccion(d.services(), queFalla, escribe);
    // A write that was posted is no longer editing, so this acts only on a row left open by a
    // failure or by an escribe that stopped before posting.
    if (datos.isEditing())
        datos.cancel();
    return hecho;
}

// Returns the opposite of rechaza: true means there is no objection and the save may go on.
bool rechazaUso(DialogoCatalogo &d, const std::optional<QString> &motivo, QWidget *clave)
{
    if (!motivo)
        return true;
    d.rechaza(*motivo, clave);
    return false;
}

std::uint8_t estadoLlave(Fb::Dataset &q, const std::vector<Fb::Value> &valores, bool modifica)
{
    return modifica ? VerificaLlave(valores, q) : (ExisteLlave(q, valores) ? LLAVE_OCUPADA : LLAVE_LIBRE);
}

std::uint8_t revisaClaveNumerica(DialogoCatalogo &d, Fb::Dataset &q, QSpinBox *clave, const QString &yaExiste)
{
    std::uint8_t llave = LLAVE_LIBRE;
    // A failed read is answered as an occupied key, so the caller stops without a false claim that
    // the key exists.
    if (!EjecutaAccion(d.services(), u"No se pudo revisar la clave"_s,
            [&] { llave = estadoLlave(q, { clave->value() }, d.modifica()); }))
        return LLAVE_OCUPADA;
    if (llave == LLAVE_OCUPADA)
        d.rechaza(yaExiste + QString::number(clave->value()), clave);
    return llave;
}

void proponeClave(const Services &services, GestionCatalogos &gestion, QSpinBox *clave, const QString &tabla)
{
    // If the read fails the field keeps its value. The spin box also limits the proposed key to
    // its own range.
    EjecutaAccion(
        services, u"No se pudo proponer la clave"_s, [&] { clave->setValue(int(gestion.claveSiguiente(tabla))); });
}

bool guardaPeriodo(DialogoCatalogo &d, Fb::Dataset &q, QWidget *inicio, const QString &queFalla,
    const std::function<std::optional<Intervalo>()> &traslape, const std::function<bool()> &revisaLlave,
    const std::function<std::optional<Intervalo>()> &escribe)
{
    std::optional<Intervalo> choca;
    if (!EjecutaAccion(d.services(), u"No se pudo revisar el periodo"_s, [&] { choca = traslape(); }))
        return false;
    if (choca) {
        d.rechaza(MensajeTraslape(*choca), inicio);
        return false;
    }
    // Nothing is shown here on false, so revisaLlave has to tell the user itself.
    if (!revisaLlave())
        return false;
    const bool hecho = guarda(d, q, queFalla, [&] {
        // choca is empty by now, so a value after the save can come only from escribe. The list is
        // reopened only when there was no collision, and inside the guarded action, so a failure
        // there also counts as a failed save.
        choca = escribe();
        if (!choca)
            ReabrePosiciona(q);
    });
    // Looked at before hecho, because a collision is a returned value and not a failure: the
    // action may have ended well with nothing written.
    if (choca) {
        d.rechaza(MensajeTraslape(*choca), inicio);
        return false;
    }
    return hecho;
}

bool revisaMesaLuces(DialogoCatalogo &d, Fb::Dataset &q, QSpinBox *mesa)
{
    std::uint8_t llave = LLAVE_LIBRE;
    if (!EjecutaAccion(d.services(), u"No se pudo revisar la mesa"_s,
            [&] { llave = estadoLlave(q, { mesa->value() }, d.modifica()); }))
        return false;
    if (llave == LLAVE_OCUPADA)
        d.rechaza(MensajeMesaConControl(mesa->value()), mesa);
    // Any state other than LLAVE_OCUPADA lets the save go on, including a modified record that
    // keeps its own table.
    return llave != LLAVE_OCUPADA;
}

} // namespace CamposCatalogo
