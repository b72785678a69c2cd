/*
 * Edits one waiter or cashier with the same fields for both; m_catalogo picks the titles, messages
 * and key proposal and is passed on to the save. The constructor decides whether the key may be
 * edited before it adds the other rows, then loads the current person or proposes a key. Accepting
 * checks the key, writes the record from registro() and reopens the list unless the save gives a
 * reason for refusing.
 */
#include "backoffice/catalogos/ui/dialogopersona.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/fb/dataset.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/principal/caja.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

namespace {

// Runs parallel to m_textos: column i fills field i, so both orders must change together.
const QStringList COLUMNAS
    = { u"NOMBRE"_s, u"CALLE"_s, u"CP"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s, u"TEL"_s, u"FAX"_s, u"CORREO"_s };

} // namespace

DialogoPersona::DialogoPersona(QWidget *parent, const Services &services, GestionCatalogos &gestion,
    Fb::Dataset &personas, CatalogoClave catalogo, bool modificar)
    : DialogoCatalogo(parent, services,
        catalogo == CatalogoClave::Meseros ? u"Catálogo de meseros"_s : u"Catálogo de cajeros"_s, modificar)
    , m_gestion(gestion)
    , m_personas(personas)
    , m_catalogo(catalogo)
{
    m_clave = entero(this, u"clave"_s, 0, 999999);
    const std::array<CampoPersona, 9> campos = camposPersona(this, 6);
    for (std::size_t i = 0; i < m_textos.size(); ++i)
        m_textos[i] = campos[i].campo;
    agregaLlave(u"Clave"_s, m_clave);
    // A waiter's key cannot change while the cash is open: said under the key, before anything is
    // typed, so that nobody types the new key into the name.
    bool claveFija = false;
    // Asked only when modifying a waiter. If the read fails or gives no answer, claveFija stays
    // false and the key can be edited.
    if (modificar && meseros())
        EjecutaAccion(services, u"No se pudo revisar si la caja está abierta"_s,
            [&] { claveFija = CajaAbierta(*services.cataFIB).value_or(false); });
    if (claveFija) {
        m_clave->setEnabled(false);
        auto *aviso = new QLabel(u"La clave de un mesero no se puede cambiar mientras la caja está abierta"_s, this);
        aviso->setObjectName(u"claveFijaLabel"_s);
        aviso->setWordWrap(true);
        // Added before the personal fields because rows appear in the order they are added; this
        // places the notice right under the key.
        agregaFila(aviso);
    }
    for (std::size_t i = 0; i < m_textos.size(); ++i)
        agrega(campos[i].titulo, m_textos[i]);
    if (modificar) {
        // Disabling the spin box only stops the user: setValue still loads the key, and registro()
        // still reads it.
        m_clave->setValue(int(personas.value(u"CLAVE"_s).toIntOr(0)));
        for (std::size_t i = 0; i < m_textos.size(); ++i)
            m_textos[i]->setText(personas.value(COLUMNAS.at(qsizetype(i))).toString());
        aceptarButton()->setEnabled(false);
    } else {
        proponeClave(services, gestion, m_clave, meseros() ? u"MESEROS"_s : u"CAJEROS"_s);
    }
    setRevisaLlave([this] { return revisaClave() != LLAVE_OCUPADA; });
    alAceptar = [this] { return aceptar(); };
}

RegistroPersona DialogoPersona::registro() const
{
    const auto t = [this](std::size_t i) { return m_textos[i]->text(); };
    // The texts go in the order of m_textos, after the key; being all strings, two swapped ones
    // would compile and land in the wrong columns.
    return { m_clave->value(), t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8) };
}

std::uint8_t DialogoPersona::revisaClave()
{
    return revisaClaveNumerica(*this, m_personas, m_clave,
        meseros() ? u"Ya existe un mesero con clave "_s : u"Ya existe un cajero con clave "_s);
}

bool DialogoPersona::aceptar()
{
    if (revisaClave() == LLAVE_OCUPADA)
        return false;
    std::optional<QString> motivo;
    // `motivo` is set inside the lambda and read after guarda returns. A refused save skips the
    // reopening.
    const bool hecho = guarda(
        *this, m_personas, meseros() ? u"No se pudo guardar el mesero"_s : u"No se pudo guardar el cajero"_s, [&] {
            EscribePersona(m_personas, registro(), modifica());
            motivo = m_gestion.guardaRegistro(m_personas, m_catalogo);
            if (!motivo)
                ReabrePosiciona(m_personas);
        });
    // Both must hold: no refusal in `motivo`, and guarda itself succeeding.
    return rechazaUso(*this, motivo, m_clave) && hecho;
}
