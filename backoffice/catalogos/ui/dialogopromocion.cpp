/*
 * Builds and runs the form for one promotion of a product. The constructor lays out the fields
 * and, in an edit, fills them from the dataset's current row; registro() turns them back into a
 * record. Checking the key runs revisaLlave(), and accepting runs aceptar(), which validates the
 * record and then gives guardaPeriodo the overlap test, the key check and the write as callbacks.
 * The start hour read at opening stays in m_iniAnt, so an edit can still name the stored promotion
 * after its hour changes.
 */
#include "backoffice/catalogos/ui/dialogopromocion.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "platform/fb/dataset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoPromocion::DialogoPromocion(QWidget *parent, const Services &services, GestionCatalogos &gestion,
    Fb::Dataset &promociones, const QString &producto, bool modificar)
    : DialogoCatalogo(parent, services, u"Promociones de producto"_s, modificar)
    , m_gestion(gestion)
    , m_promociones(promociones)
    , m_producto(producto)
{
    m_ini = horaEdit(this, u"horaInicial"_s, QTime(0, 0));
    m_fin = horaEdit(this, u"horaFinal"_s, QTime(23, 59));
    m_precio = moneda(this, services, u"precio"_s);
    m_descuento = importe(this, u"descuento"_s, 2, u",0.00 %"_s, Fb::Decimal::fromInt(100));
    auto *grupo = new QGroupBox(u"Días de aplicaión"_s, this);
    auto *rejilla = new QGridLayout(grupo);
    // Monday first in the array; shown in the order the catalog has always shown them.
    static const char16_t *const NOMBRES[]
        = { u"Lunes", u"Martes", u"Miercoles", u"Jueves", u"Viernes", u"Sabado", u"Domingo" };
    for (int i = 0; i < 7; ++i)
        m_dias[std::size_t(i)] = marca(grupo, QString::fromUtf16(NOMBRES[i]), u"dia%1"_s.arg(i + 1), false);
    // Positions hold indexes into m_dias, four to a row: p = 5 takes index 6, Domingo, to row 1,
    // column 1, and p = 6 puts Sabado after it. Only the placing changes; m_dias stays Monday
    // first.
    const int orden[] = { 0, 1, 2, 3, 4, 6, 5 };
    for (int p = 0; p < 7; ++p)
        rejilla->addWidget(m_dias[std::size_t(orden[p])], p / 4, p % 4);
    agregaLlave(u"Hora inicial"_s, m_ini);
    agrega(u"Hora final"_s, m_fin);
    agrega(u"Precio"_s, m_precio);
    agrega(u"Descuento"_s, m_descuento);
    agregaFila(grupo);
    // Price and discount exclude each other: a positive amount typed in one zeroes the other,
    // while a zero leaves it alone. textEdited answers to typing, not to text set by code, so the
    // two handlers do not set each other off.
    connect(m_precio, &QLineEdit::textEdited, this, [this] {
        if (m_precio->value() > CERO)
            m_descuento->setValue(CERO);
    });
    connect(m_descuento, &QLineEdit::textEdited, this, [this] {
        if (m_descuento->value() > CERO)
            m_precio->setValue(CERO);
    });
    if (modificar) {
        // Hours are stored as hour times 100 plus minutes: 930 is 09:30, and the fallback 2359
        // below gives 23:59, the field's own starting value.
        m_iniAnt = int(promociones.value(u"HORA_INI"_s).toIntOr(0));
        m_ini->setTime(deHhmm(m_iniAnt));
        m_fin->setTime(deHhmm(promociones.value(u"HORA_FIN"_s).toIntOr(2359)));
        m_precio->setValue(promociones.value(u"PRECIO"_s).toDecimalOr(CERO));
        m_descuento->setValue(promociones.value(u"DESCUENTO"_s).toDecimalOr(CERO));
        const QString guardados = promociones.value(u"DIAS_APLICA"_s).toString();
        // The stored text names the days by digit, Monday being 1: "135" ticks Monday, Wednesday
        // and Friday, whatever the order of the digits.
        for (int i = 0; i < 7; ++i)
            m_dias[std::size_t(i)]->setChecked(guardados.contains(QChar(u'1' + i)));
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaLlave(); });
    alAceptar = [this] { return aceptar(); };
}

RegistroPromocion DialogoPromocion::registro() const
{
    std::array<bool, 7> marcas {};
    for (std::size_t i = 0; i < 7; ++i)
        marcas[i] = m_dias[i]->isChecked();
    return { m_producto, { hhmm(m_ini), hhmm(m_fin), DiasDeMarcas(marcas) }, m_precio->value(), m_descuento->value() };
}

bool DialogoPromocion::revisaLlave()
{
    // The key is the product with its start hour, so two products may share an hour. A failed
    // lookup returns false just as a taken key does, so an unchecked key is not accepted.
    std::uint8_t llave = LLAVE_LIBRE;
    if (!EjecutaAccion(services(), u"No se pudo revisar la hora inicial"_s, [&] {
            llave = estadoLlave(m_promociones, { m_producto, hhmm(m_ini) }, modifica());
        }))
        return false;
    if (llave == LLAVE_OCUPADA)
        rechaza(u"Ya existe una hora inicial "_s + m_ini->time().toString(u"HH:mm"_s), m_ini);
    return llave != LLAVE_OCUPADA;
}

bool DialogoPromocion::aceptar()
{
    const RegistroPromocion p = registro();
    if (CamposCatalogo::rechaza(*this, RevisaPromocion(p)))
        return false;
    // Empty when adding; in an edit, the start hour before the change, passed to both the overlap
    // test and the save.
    const std::optional<int> sin = modifica() ? std::optional<int>(m_iniAnt) : std::nullopt;
    return guardaPeriodo(
        *this, m_promociones, m_ini, u"No se pudo guardar la promoción"_s,
        [&] { return m_gestion.traslapePromocion(m_producto, p.periodo, sin); }, [this] { return revisaLlave(); },
        [&] {
            EscribePromocion(m_promociones, p, modifica());
            return m_gestion.guardaPromocion(m_promociones, m_producto, p.periodo, sin);
        });
}
