/*
 * Checks the records typed in the catalog dialogs and copies them into a dataset row. The Revisa
 * functions look only at the values they are given and return the first refusal they meet, or
 * nullopt when nothing stops the record, so the order of the tests decides which message and field
 * the user gets. The Escribe functions open the row through abre, as an edit or an append, and
 * then set its columns; they check nothing and do not post, which is left to the caller. A record
 * therefore has to pass its checks before it is written.
 */
#include "backoffice/catalogos/registroscatalogos.h"

#include "platform/fb/dataset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Fb::Decimal CERO = Fb::Decimal::fromInt(0);

/// A flag added unset stays NULL; modified, it is written "N".
Fb::Value marca(bool si, bool modifica)
{
    return si ? Fb::Value(u"S"_s) : modifica ? Fb::Value(u"N"_s) : Fb::Value();
}

// Has to run before the first setValue. With modifica the row changed is the one the dataset
// stands on, so the caller must have it positioned on the record.
void abre(Fb::Dataset &q, bool modifica)
{
    if (modifica)
        q.edit();
    else
        q.append();
}

std::optional<RechazoCatalogo> revisaHoras(const Intervalo &periodo)
{
    // Equal hours are refused too, and a period cannot run past midnight: a start of 2200 with an
    // end of 200 stops here.
    if (periodo.ini >= periodo.fin)
        return RechazoCatalogo { u"La hora final no puede ser menor o igual a la hora inicial"_s, u"horaFinal"_s };
    return std::nullopt;
}

} // namespace

Fb::Value ValorTexto(const QString &t)
{
    // Only a text with no characters becomes NULL; blanks are kept as typed, since nothing is
    // trimmed here.
    return t.isEmpty() ? Fb::Value() : Fb::Value(t);
}

std::optional<RechazoCatalogo> RevisaProducto(const RegistroProducto &p)
{
    // The trim serves the test alone: a key of blanks counts as missing, but EscribeProducto
    // stores the text as it came.
    if (p.clave.trimmed().isEmpty())
        return RechazoCatalogo { u"Introduzca la clave del producto"_s, u"clave"_s };
    if (p.descripcion.trimmed().isEmpty())
        return RechazoCatalogo { u"Introduzca la descripción del producto"_s, u"descripcion"_s };
    // A product that is not on sale may keep a price of zero, for instance one used only as raw
    // material.
    if (p.venta && p.precio == CERO)
        return RechazoCatalogo { u"Introduzca el precio del producto"_s, u"precio"_s };
    return std::nullopt;
}

void EscribeProducto(Fb::Dataset &q, const RegistroProducto &p, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"CLAVE"_s, p.clave);
    q.setValue(u"DESCRIPCION"_s, ValorTexto(p.descripcion));
    q.setValue(u"PRECIO"_s, p.precio);
    q.setValue(u"ALMACENABLE"_s, p.almacenable ? u"S"_s : u"N"_s);
    q.setValue(u"CODIGO"_s, ValorTexto(p.codigo));
    // ALMACENABLE is S or N in both modes, but this flag goes through marca: an off-sale product
    // holds NULL when added and N once modified.
    q.setValue(u"VENTA"_s, marca(p.venta, modifica));
}

std::optional<RechazoCatalogo> RevisaMateria(const RegistroMateria &m)
{
    if (m.materia.isEmpty())
        return RechazoCatalogo { u"Seleccione la materia prima del producto"_s, u"materia"_s };
    return std::nullopt;
}

std::optional<RechazoCatalogo> RevisaCantidadMateria(const RegistroMateria &m)
{
    // Negative quantities are refused along with zero: 0 and -1 stop here, 0.5 passes.
    if (!(m.cantidad > CERO))
        return RechazoCatalogo { u"Introduzca la cantidad de materia prima del producto"_s, u"cantidad"_s };
    return std::nullopt;
}

void EscribeMateria(Fb::Dataset &q, const RegistroMateria &m, bool modifica)
{
    abre(q, modifica);
    // CLAVE is the product being made and CLAVE_PROD the raw material it uses; swapping them would
    // reverse the relation.
    q.setValue(u"CLAVE"_s, m.producto);
    q.setValue(u"CLAVE_PROD"_s, m.materia);
    q.setValue(u"CANTIDAD"_s, m.cantidad);
    // Every material row holds S or N, as the grid shows it.
    q.setValue(u"FACTOR"_s, m.factor ? u"S"_s : u"N"_s);
}

std::optional<RechazoCatalogo> RevisaPromocion(const RegistroPromocion &p)
{
    // Either amount is enough: a price of 0 with a discount of 10 passes, and only both at zero
    // are refused.
    if (p.precio == CERO && p.descuento == CERO)
        return RechazoCatalogo { u"Introduzca el precio o un descuento"_s, u"precio"_s };
    if (p.periodo.dias.isEmpty())
        return RechazoCatalogo { u"Seleccione los días de aplicación"_s, u"dia1"_s };
    return revisaHoras(p.periodo);
}

void EscribePromocion(Fb::Dataset &q, const RegistroPromocion &p, bool modifica)
{
    abre(q, modifica);
    // The promotion has no key of its own among these columns: CLAVE holds the key of the product
    // it applies to.
    q.setValue(u"CLAVE"_s, p.producto);
    q.setValue(u"HORA_INI"_s, p.periodo.ini);
    q.setValue(u"HORA_FIN"_s, p.periodo.fin);
    q.setValue(u"PRECIO"_s, p.precio);
    q.setValue(u"DESCUENTO"_s, p.descuento);
    q.setValue(u"DIAS_APLICA"_s, p.periodo.dias);
}

std::optional<RechazoCatalogo> RevisaBanda(const RegistroBanda &b)
{
    if (b.precio == CERO)
        return RechazoCatalogo { u"Introduzca el precio"_s, u"precio"_s };
    return revisaHoras(b.periodo);
}

void EscribeBanda(Fb::Dataset &q, const RegistroBanda &b, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"TIPO_MESA"_s, b.tipo);
    // A band for every table of the kind is stored as the number 0, not as NULL.
    q.setValue(u"MESA"_s, b.mesa);
    q.setValue(u"HORA_INI"_s, b.periodo.ini);
    q.setValue(u"HORA_FIN"_s, b.periodo.fin);
    q.setValue(u"PRECIO"_s, b.precio);
}

void EscribePersona(Fb::Dataset &q, const RegistroPersona &p, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"CLAVE"_s, p.clave);
    // Pairs each column with a pointer to its text, so one loop applies the empty-to-NULL rule to
    // them all. The pointers refer to the caller's record and are used only within this call.
    const std::pair<const char16_t *, const QString *> columnas[] = { { u"NOMBRE", &p.nombre }, { u"CALLE", &p.calle },
        { u"CP", &p.cp }, { u"CIUDAD", &p.ciudad }, { u"RFC", &p.rfc }, { u"CURP", &p.curp }, { u"TEL", &p.tel },
        { u"FAX", &p.fax }, { u"CORREO", &p.correo } };
    for (const auto &[columna, valor] : columnas)
        q.setValue(QString::fromUtf16(columna), ValorTexto(*valor));
}

// Writes the shared personal data with its own column list instead of calling EscribePersona,
// because the postal code column is CODIGO_POSTAL here and CP there, and CONTACTO exists only for
// customers. A field added to RegistroPersona has to be added to both lists.
void EscribeCliente(Fb::Dataset &q, const RegistroCliente &c, bool modifica)
{
    const RegistroPersona &p = c.persona;
    abre(q, modifica);
    q.setValue(u"CLAVE"_s, p.clave);
    const std::pair<const char16_t *, const QString *> columnas[] = { { u"NOMBRE", &p.nombre }, { u"CALLE", &p.calle },
        { u"CODIGO_POSTAL", &p.cp }, { u"CIUDAD", &p.ciudad }, { u"RFC", &p.rfc }, { u"CURP", &p.curp },
        { u"CONTACTO", &c.contacto }, { u"TEL", &p.tel }, { u"FAX", &p.fax }, { u"CORREO", &p.correo } };
    for (const auto &[columna, valor] : columnas)
        q.setValue(QString::fromUtf16(columna), ValorTexto(*valor));
    q.setValue(u"COMISION"_s, c.comision);
    q.setValue(u"DIAS_CREDITO"_s, c.diasCredito);
    q.setValue(u"PUNTOS"_s, c.puntos);
    q.setValue(u"ID_PUNTOS"_s, ValorTexto(c.idPuntos));
    // The test is whether a host was given, not its value: no host is NULL, while a host key of 0
    // would be written as 0.
    q.setValue(u"ANFITRION"_s, c.anfitrion ? Fb::Value(*c.anfitrion) : Fb::Value());
}

std::optional<RechazoCatalogo> RevisaFormaPago(const RegistroFormaPago &f)
{
    if (f.nombre.trimmed().isEmpty())
        return RechazoCatalogo { u"Introduzca la forma de pago"_s, u"formaDePago"_s };
    return std::nullopt;
}

void EscribeFormaPago(Fb::Dataset &q, const RegistroFormaPago &f, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"CLAVE"_s, f.clave);
    q.setValue(u"FORMA_DE_PAGO"_s, f.nombre);
    // Both flags are written as N when unset even on an added row, unlike the VENTA flag of a
    // product.
    q.setValue(u"OBS"_s, f.observacion ? u"S"_s : u"N"_s);
    q.setValue(u"DEVO"_s, f.devolucion ? u"S"_s : u"N"_s);
}

void EscribeSainsmart(Fb::Dataset &q, const RegistroSainsmart &r, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"MESA"_s, r.mesa);
    q.setValue(u"IP"_s, r.ip);
    q.setValue(u"PIN"_s, r.pin);
    q.setValue(u"CANALES"_s, r.canales);
    // TIPO tells the two kinds of light control apart: this one fills IP, PIN and CANALES, while
    // EscribeWifi writes W and fills ID and KEY.
    q.setValue(u"TIPO"_s, u"S"_s);
}

void EscribeWifi(Fb::Dataset &q, const RegistroWifi &r, bool modifica)
{
    abre(q, modifica);
    q.setValue(u"MESA"_s, r.mesa);
    q.setValue(u"ID"_s, r.id);
    q.setValue(u"KEY"_s, r.key);
    q.setValue(u"TIPO"_s, u"W"_s);
}

QString MensajeTraslape(const Intervalo &choca)
{
    return u"La hora inicial o final ya esta incluida en el periodo "_s + Hhmm(choca.ini) + u" a las "_s
        + Hhmm(choca.fin);
}

std::optional<RechazoCatalogo> RevisaIdPuntos(const QString &id, const QString &confirmacion)
{
    const QString limpio = id.trimmed();
    // Comes before the comparison so that a missing confirmation gets its own message. "A1" with
    // nothing asks to confirm, "A1" with "A2" asks to verify, and two empty texts pass, as the ID
    // is optional.
    if (!limpio.isEmpty() && confirmacion.trimmed().isEmpty())
        return RechazoCatalogo { u"Confirme el ID puntos "_s + limpio, u"confirmaIdPuntos"_s };
    // Also catches a confirmation typed without an ID; the message then ends with no ID.
    if (limpio != confirmacion.trimmed())
        return RechazoCatalogo { u"Verifique el ID puntos "_s + limpio, u"idPuntos"_s };
    return std::nullopt;
}

QString MensajeMesaConControl(int mesa)
{
    return u"Ya existe un control de luces automatico para la mesa "_s + QString::number(mesa);
}

std::optional<RechazoCatalogo> RevisaContactoWifi(const QString &id, const QString &key)
{
    // The empty tests come first so that a missing value is reported as missing and not as one
    // with wrong characters.
    if (id.trimmed().isEmpty())
        return RechazoCatalogo { u"Introduzca el ID del contacto wifi"_s, u"id"_s };
    if (key.trimmed().isEmpty())
        return RechazoCatalogo { u"Introduzca el KEY del contacto wifi"_s, u"key"_s };
    // Both go into the light flow file: only characters that cannot change its meaning.
    if (!TextoSeguroFlujo(id))
        return RechazoCatalogo { u"El ID del contacto wifi solo puede tener letras, números, - y _"_s, u"id"_s };
    if (!TextoSeguroFlujo(key))
        return RechazoCatalogo { u"El KEY del contacto wifi solo puede tener letras, números, - y _"_s, u"key"_s };
    return std::nullopt;
}

std::optional<RechazoCatalogo> RevisaMesaArduino(
    int mesa, const std::vector<EntradaLuz> &mapa, std::optional<std::size_t> propia)
{
    for (std::size_t i = 0; i < mapa.size(); ++i) {
        // An empty optional differs from every index, so when adding, all rows are compared. When
        // modifying row 2, propia is 2 and that row is skipped, which lets the entry keep its own
        // table.
        if (i != propia && mapa[i].mesa == mesa)
            return RechazoCatalogo { MensajeMesaConControl(mesa), u"mesa"_s };
    }
    return std::nullopt;
}

std::optional<RechazoCatalogo> RevisaEntradaArduino(
    const EntradaLuz &entrada, const std::vector<EntradaLuz> &mapa, std::optional<std::size_t> propia)
{
    // An entry without its port would end the map and hide the entries after it.
    if (!PuertoValido(entrada.puerto))
        return RechazoCatalogo { u"Seleccione el puerto serial"_s, u"puerto"_s };
    // The table is checked before the port and pin, so an entry that collides on both is reported
    // by its table.
    if (auto mesa = RevisaMesaArduino(entrada.mesa, mapa, propia))
        return mesa;
    for (std::size_t i = 0; i < mapa.size(); ++i) {
        // Port and pin must both match to collide: "com3" pin 4 clashes with "COM3" pin 4, but pin
        // 5 on the same port is free. The row being modified is skipped as in RevisaMesaArduino.
        if (i != propia && mapa[i].puerto.compare(entrada.puerto, Qt::CaseInsensitive) == 0
            && mapa[i].pin == entrada.pin)
            return RechazoCatalogo { u"Ya existe una mesa con el puerto serial "_s + entrada.puerto + u" y pin "_s
                    + QString::number(entrada.pin),
                u"puerto"_s };
    }
    return std::nullopt;
}
