/*
 * Edits one raw material line of a product: which material, how much, and whether the quantity is
 * used as a factor. The product is fixed by the caller and forms the key together with the chosen
 * material. revisaMateria() serves both as the key check given to the base dialog and as the first
 * step of aceptar(), which then checks the quantity, writes the row and reopens the list.
 */
#include "backoffice/catalogos/ui/dialogomateria.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

DialogoMateria::DialogoMateria(
    QWidget *parent, const Services &services, Fb::Dataset &materias, const QString &producto, bool modificar)
    : DialogoCatalogo(parent, services, u"Materia prima de producto"_s, modificar)
    , m_materias(materias)
    , m_producto(producto)
{
    m_materia = new QComboBox(this);
    m_materia->setObjectName(u"materia"_s);
    // The blank first row has an empty key as its data, so a new line starts with no material
    // chosen.
    m_materia->addItem(QString(), QString());
    EjecutaAccion(services, u"No se pudo leer la lista de materias primas"_s, [&] {
        const Fb::RowSet filas = services.cataFIB->select(u"Select CLAVE, DESCRIPCION From Productos "
                                                          "Where Clave <> :O_Clave And Almacenable = 'S' "
                                                          "Order By Descripcion"_s,
            { { u"O_Clave"_s, producto } });
        for (int i = 0; i < filas.size(); ++i)
            m_materia->addItem(filas.value(i, u"DESCRIPCION"_s).toString(), filas.value(i, u"CLAVE"_s).toString());
    });
    m_cantidad = importe(this, u"cantidad"_s, 4, u",0.0000"_s);
    m_factor = marca(this, u"Usar factor (1/Cantidad)"_s, u"factor"_s, false);
    agregaLlave(u"Materia prima"_s, m_materia);
    agrega(u"Cantidad"_s, m_cantidad);
    agregaFila(m_factor);
    if (modificar) {
        // A stored material that is not in the list gives -1, which std::max turns into the blank
        // row.
        m_materia->setCurrentIndex(std::max(0, m_materia->findData(materias.value(u"CLAVE_PROD"_s).toString())));
        m_cantidad->setValue(materias.value(u"CANTIDAD"_s).toDecimalOr(CERO));
        m_factor->setChecked(materias.value(u"FACTOR"_s).isFlagSet());
        aceptarButton()->setEnabled(false);
    }
    setRevisaLlave([this] { return revisaMateria(); });
    alAceptar = [this] { return aceptar(); };
}

RegistroMateria DialogoMateria::registro() const
{
    // The key comes from the item's data, not its text: the combo shows descriptions.
    return { m_producto, m_materia->currentData().toString(), m_cantidad->value(), m_factor->isChecked() };
}

bool DialogoMateria::revisaMateria()
{
    const RegistroMateria m = registro();
    // The choice is validated before the dataset is asked about its key.
    if (CamposCatalogo::rechaza(*this, RevisaMateria(m)))
        return false;
    std::uint8_t llave = LLAVE_LIBRE;
    // A failed lookup returns false too: with the key's state unknown, the line must not be taken
    // as free.
    if (!EjecutaAccion(services(), u"No se pudo revisar la materia prima"_s, [&] {
            llave = estadoLlave(m_materias, { m.producto, m.materia }, modifica());
        }))
        return false;
    if (llave == LLAVE_OCUPADA) {
        rechaza(u"Ya existe una materia prima "_s + m_materia->currentText(), m_materia);
        return false;
    }
    return true;
}

bool DialogoMateria::aceptar()
{
    if (!revisaMateria())
        return false;
    const RegistroMateria m = registro();
    // The quantity is checked only here, so the key check on its own does not complain about a
    // quantity not typed yet.
    if (CamposCatalogo::rechaza(*this, RevisaCantidadMateria(m)))
        return false;
    // The row is posted before the list is reopened; if post() throws, the reopening is skipped.
    return guarda(*this, m_materias, u"No se pudo guardar la materia prima"_s, [&] {
        EscribeMateria(m_materias, m, modifica());
        m_materias.post();
        ReabrePosiciona(m_materias);
    });
}
