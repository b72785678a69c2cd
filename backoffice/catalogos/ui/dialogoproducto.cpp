/*
 * Edits one product, with a price that depends on whether it is for sale and a key that raw
 * material rows may refer to. The constructor ties the price field to the sale mark and then loads
 * the current row. aceptar() validates the record, settles the state of the key, looks for the key
 * among the raw materials when a modified product takes a new one, and only then saves. guardado()
 * carries the key out for new products and changed keys.
 */
#include "backoffice/catalogos/ui/dialogoproducto.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/fb/dataset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoProducto::DialogoProducto(QWidget *parent, const Services &services, GestionCatalogos &gestion,
    Fb::Dataset &productos, Fb::Dataset &materias, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de productos"_s, modificar)
    , m_gestion(gestion)
    , m_productos(productos)
    , m_materias(materias)
{
    m_clave = texto(this, u"clave"_s, 15);
    m_codigo = texto(this, u"codigo"_s, 13);
    m_descripcion = texto(this, u"descripcion"_s, 60);
    m_precio = moneda(this, services, u"precio"_s);
    m_almacenable = marca(this, u"Almacenable"_s, u"almacenable"_s, true);
    m_venta = marca(this, u"A la venta"_s, u"venta"_s, true);
    agregaLlave(u"Clave"_s, m_clave);
    agrega(u"Codigo de barras"_s, m_codigo);
    agrega(u"Descripción"_s, m_descripcion);
    agrega(u"Precio"_s, m_precio);
    agregaFila(m_almacenable);
    agregaFila(m_venta);
    // Taking a product off sale locks the price and sets it to zero, so no old price is saved with
    // it.
    connect(m_venta, &QCheckBox::toggled, this, [this](bool si) {
        m_precio->setEnabled(si);
        if (!si)
            m_precio->setValue(CERO);
    });
    if (modificar) {
        m_clave->setText(productos.value(u"CLAVE"_s).toString());
        m_codigo->setText(productos.value(u"CODIGO"_s).toString());
        m_descripcion->setText(productos.value(u"DESCRIPCION"_s).toString());
        m_precio->setValue(productos.value(u"PRECIO"_s).toDecimalOr(CERO));
        m_almacenable->setChecked(productos.value(u"ALMACENABLE"_s).isFlagSet());
        m_venta->setChecked(productos.value(u"VENTA"_s).isFlagSet());
        // toggled comes only when the mark changes, so the field's state is set here for the case
        // where the loaded value equals the initial one.
        m_precio->setEnabled(m_venta->isChecked());
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaLlave(); });
    alAceptar = [this] { return aceptar(); };
}

RegistroProducto DialogoProducto::registro() const
{
    return { m_clave->text(), m_codigo->text(), m_descripcion->text(), m_precio->value(), m_almacenable->isChecked(),
        m_venta->isChecked() };
}

bool DialogoProducto::revisaLlave()
{
    bool existe = false;
    // A failed lookup returns false as well, so the key is not accepted while its state is
    // unknown.
    if (!EjecutaAccion(services(), u"No se pudo revisar la clave"_s,
            [&] { existe = ExisteLlave(m_productos, { m_clave->text() }); }))
        return false;
    if (existe)
        rechaza(u"Ya existe un producto con clave "_s + m_clave->text(), m_clave);
    return !existe;
}

bool DialogoProducto::aceptar()
{
    const RegistroProducto p = registro();
    if (CamposCatalogo::rechaza(*this, RevisaProducto(p)))
        return false;
    const bool mod = modifica();
    std::uint8_t llave = LLAVE_LIBRE;
    bool enMateria = false;
    if (!EjecutaAccion(services(), u"No se pudo revisar la clave"_s, [&] {
            llave = estadoLlave(m_productos, { p.clave }, mod);
            // A free key while modifying means the key was changed to one no product has. It must
            // not already appear in the loaded raw material rows; case is ignored, so "ab1"
            // collides with "AB1".
            if (mod && llave == LLAVE_LIBRE) {
                for (int i = 0; i < m_materias.recordCount(); ++i)
                    enMateria = enMateria
                        || m_materias.valueAt(i, u"CLAVE_PROD"_s).toString().compare(p.clave, Qt::CaseInsensitive) == 0;
            }
        }))
        return false;
    // Messages are shown out here, once the lookup has ended; inside the lambda only the findings
    // are recorded.
    if (llave == LLAVE_OCUPADA) {
        rechaza(u"Ya existe un producto con clave "_s + p.clave, m_clave);
        return false;
    }
    if (enMateria) {
        rechaza(u"La clave del producto "_s + p.clave + u", existe en la materia prima"_s, m_clave);
        return false;
    }
    std::optional<QString> motivo;
    const bool hecho = guarda(*this, m_productos, u"No se pudo guardar el producto"_s, [&] {
        EscribeProducto(m_productos, p, mod);
        motivo = m_gestion.guardaProducto(m_productos);
        // Emitted for a new product or a changed key; an edit that keeps its key sends nothing,
        // and neither does a refused save.
        if (!motivo && (!mod || llave == LLAVE_LIBRE))
            emit guardado(p.clave);
    });
    // A refusal is shown on the key field and returns false whatever `hecho` says.
    if (motivo) {
        rechaza(*motivo, m_clave);
        return false;
    }
    return hecho;
}
