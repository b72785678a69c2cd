/*
 * Edits one customer row together with two things that reach beyond it: a points ID that must be
 * typed twice and be unique, and a host picked from the other customers. The constructor builds
 * the fields in display order and fills them from the dataset or proposes a key. On accepting, the
 * ID is confirmed and looked up first, then the key is checked, and only then is the record built
 * by registro() written. A refusal from the save comes back as a text in `motivo`, apart from the
 * success flag.
 */
#include "backoffice/catalogos/ui/dialogocliente.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/llaves.h"
#include "backoffice/catalogos/ui/camposcatalogo.h"

using namespace Qt::Literals::StringLiterals;
using namespace CamposCatalogo;

namespace {

// Runs parallel to m_textos: column i fills field i, so CONTACTO must stay at index 6, where the
// constructor puts the contact field.
const QStringList COLUMNAS = { u"NOMBRE"_s, u"CALLE"_s, u"CODIGO_POSTAL"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s,
    u"CONTACTO"_s, u"TEL"_s, u"FAX"_s, u"CORREO"_s };

/// Delete empties the host combo.
class BorraConSupr final : public QObject
{
public:
    explicit BorraConSupr(QComboBox *combo)
        : QObject(combo)
    {
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            // Relies on item 0 being the blank row, which the constructor adds before any
            // customer. Returning true keeps the key from reaching the combo itself.
            static_cast<QComboBox *>(watched)->setCurrentIndex(0);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

DialogoCliente::DialogoCliente(
    QWidget *parent, const Services &services, GestionCatalogos &gestion, Fb::Dataset &clientes, bool modificar)
    : DialogoCatalogo(parent, services, u"Catálogo de clientes"_s, modificar)
    , m_gestion(gestion)
    , m_clientes(clientes)
{
    m_clave = entero(this, u"clave"_s, 0, 999999);
    const std::array<CampoPersona, 9> persona = camposPersona(this, 10);
    // The contact, made after the others, shows between the CURP and the telephone.
    std::array<CampoPersona, 10> campos {};
    // Persons' fields 0 to 5 keep their place, the contact takes 6, and fields 6 to 8 move to 7 to
    // 9. registro() and COLUMNAS depend on these indexes.
    std::copy(persona.begin(), persona.begin() + 6, campos.begin());
    campos[6] = { u"Contacto"_s, texto(this, u"contacto"_s, 50) };
    std::copy(persona.begin() + 6, persona.end(), campos.begin() + 7);
    for (std::size_t i = 0; i < m_textos.size(); ++i)
        m_textos[i] = campos[i].campo;
    m_comision = importe(this, u"comision"_s, 2, u"0.00"_s, Fb::Decimal::fromInt(100));
    m_dias = entero(this, u"diasCredito"_s, 0, 9999);
    m_puntos = importe(this, u"puntos"_s, 2, u"0.00"_s);
    m_id = texto(this, u"idPuntos"_s, 16);
    m_confirma = texto(this, u"confirmaIdPuntos"_s, 16);
    m_anfitrion = new QComboBox(this);
    m_anfitrion->setObjectName(u"anfitrion"_s);
    new BorraConSupr(m_anfitrion);
    // The host query leaves out this key so that a customer cannot be its own host. When adding it
    // is 0, which excludes nothing more, since the query already asks for keys above 0.
    m_propia = modificar ? clientes.value(u"CLAVE"_s).toIntOr(0) : 0;
    m_anfitrion->addItem(QString(), QVariant());
    EjecutaAccion(services, u"No se pudo leer la lista de clientes"_s, [&] {
        const Fb::RowSet filas = services.cataFIB->select(
            u"Select CLAVE, NOMBRE From Clientes Where Clave > 0 And Clave <> :O_Clave Order By Nombre"_s,
            { { u"O_Clave"_s, m_propia } });
        // Keys go in as qlonglong, the type used to look up the stored host below and to read the
        // choice back in registro().
        for (int i = 0; i < filas.size(); ++i)
            m_anfitrion->addItem(
                filas.value(i, u"NOMBRE"_s).toString(), qlonglong(filas.value(i, u"CLAVE"_s).toIntOr(0)));
    });
    agregaLlave(u"Clave"_s, m_clave);
    for (std::size_t i = 0; i < m_textos.size(); ++i)
        agrega(campos[i].titulo, m_textos[i]);
    agrega(u"Comisión"_s, m_comision);
    agrega(u"Dias de crédito"_s, m_dias);
    agrega(u"Puntos"_s, m_puntos);
    agrega(u"ID puntos"_s, m_id);
    agrega(u"Confirme ID puntos"_s, m_confirma);
    agrega(u"Anfitrion"_s, m_anfitrion);
    if (modificar) {
        m_clave->setValue(int(m_propia));
        for (std::size_t i = 0; i < m_textos.size(); ++i)
            m_textos[i]->setText(clientes.value(COLUMNAS.at(qsizetype(i))).toString());
        m_comision->setValue(clientes.value(u"COMISION"_s).toDecimalOr(CERO));
        m_dias->setValue(int(clientes.value(u"DIAS_CREDITO"_s).toIntOr(0)));
        m_puntos->setValue(clientes.value(u"PUNTOS"_s).toDecimalOr(CERO));
        m_idLeido = clientes.value(u"ID_PUNTOS"_s).toString();
        m_id->setText(m_idLeido);
        m_confirma->setText(m_idLeido);
        const qlonglong host = clientes.value(u"ANFITRION"_s).toIntOr(0);
        // A host of 0 matches no customer, because only keys above 0 are listed; findData then
        // gives -1 and std::max turns it into 0, the blank row.
        m_anfitrion->setCurrentIndex(std::max(0, m_anfitrion->findData(host)));
        aceptarButton()->setEnabled(false);
    } else {
        proponeClave(services, gestion, m_clave, u"CLIENTES"_s);
    }
    // Leaving the ID empties the confirmation only when the ID really changed.
    m_idVisto = m_idLeido.trimmed();
    // editingFinished also comes when the field is left untouched, hence the comparison with the
    // last value seen. With "A1" seen, leaving "A1 " keeps the confirmation, while "A2" clears it
    // and becomes the new value to compare with.
    connect(m_id, &QLineEdit::editingFinished, this, [this] {
        if (m_id->text().trimmed() != m_idVisto) {
            m_confirma->clear();
            m_idVisto = m_id->text().trimmed();
        }
    });
    setRevisaLlave([this] { return revisaClave() != LLAVE_OCUPADA; });
    alAceptar = [this] { return aceptar(); };
}

RegistroCliente DialogoCliente::registro() const
{
    const auto t = [this](std::size_t i) { return m_textos[i]->text(); };
    const QVariant host = m_anfitrion->currentData();
    // The contact, t(6), is passed after the common personal data, so the inner list jumps from
    // t(5) to t(7). The blank host row carries an invalid QVariant and becomes nullopt.
    return { { m_clave->value(), t(0), t(1), t(2), t(3), t(4), t(5), t(7), t(8), t(9) }, t(6), m_comision->value(),
        m_dias->value(), m_puntos->value(), m_id->text(),
        host.isValid() ? std::optional<std::int64_t>(host.toLongLong()) : std::nullopt };
}

std::uint8_t DialogoCliente::revisaClave()
{
    return revisaClaveNumerica(*this, m_clientes, m_clave, u"Ya existe un cliente con clave "_s);
}

bool DialogoCliente::aceptar()
{
    if (CamposCatalogo::rechaza(*this, RevisaIdPuntos(m_id->text(), m_confirma->text())))
        return false;
    const QString idPuntos = m_id->text().trimmed();
    const bool mod = modifica();
    // Only a non-empty ID that is new or changed is looked up; an untouched one would need no
    // query. When adding, -1 stands in for the own key, a value the key field cannot hold. A
    // failed lookup stops the save, as uniqueness is then unknown.
    if (!idPuntos.isEmpty() && (!mod || idPuntos != m_idLeido.trimmed())) {
        bool existe = false;
        if (!EjecutaAccion(services(), u"No se pudo revisar el ID puntos"_s,
                [&] { existe = m_gestion.existeIdPuntos(idPuntos, mod ? m_propia : -1); }))
            return false;
        if (existe) {
            rechaza(u"Ya existe un ID puntos "_s + idPuntos, m_id);
            return false;
        }
    }
    if (revisaClave() == LLAVE_OCUPADA)
        return false;
    std::optional<QString> motivo;
    // The lambda leaves its refusal in `motivo`, and the early return then skips the signal and
    // the reopening. On success guardado() is emitted before the lookups are refreshed and the
    // list is reopened.
    const bool hecho = guarda(*this, m_clientes, u"No se pudo guardar el cliente"_s, [&] {
        Fb::Dataset &q = m_clientes;
        EscribeCliente(q, registro(), mod);
        motivo = m_gestion.guardaRegistro(q, CatalogoClave::Clientes);
        if (motivo)
            return;
        emit guardado();
        RefrescaLookups(q);
        ReabrePosiciona(q);
    });
    // rechazaUso stands first so that it runs whatever `hecho` says; both must be true for the
    // dialog to accept.
    return rechazaUso(*this, motivo, m_clave) && hecho;
}
