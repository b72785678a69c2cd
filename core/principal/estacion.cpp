/*
 * Builds the objects one station shares, wires them into m_services and connects them to the two
 * databases. The constructor opens nothing; conecta does, first for the catalog and then for the
 * operations database, and it can run again through the reconecta service. Between the two opens
 * it sets up the catalog's event watcher, and afterwards it settles half-committed transactions
 * before reading the parameters.
 */
#include "core/principal/estacion.h"

#include <QLoggingCategory>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"
#include "platform/input/keylistener.h"
#include "platform/ui/messageservice.h"
#include "core/catalogos/nombresporclave.h"
#include "core/principal/arranque.h"
#include "core/principal/pendientes.h"
#include "core/derechos/rightstree.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcEstacion, "zorvel.estacion")

Estacion::Estacion(Gui::MessageService &messages, Settings::Store &settings, Sys::Clock &clock)
    : m_derechos(std::make_unique<RightsTree>())
    , m_cataFIB(std::make_unique<Fb::Connection>())
    , m_datosFIB(std::make_unique<Fb::Connection>())
    , m_teclado(std::make_unique<Input::KeyListener>())
{
    // Plain pointers: the members keep ownership of their objects, while messages, settings and
    // clock belong to the caller and must outlive the station.
    m_services.cataFIB = m_cataFIB.get();
    m_services.datosFIB = m_datosFIB.get();
    m_services.messages = &messages;
    m_services.settings = &settings;
    m_services.clock = &clock;
    m_services.treeUsu = m_derechos.get();
    m_services.values = &m_values;
    m_services.teclado = m_teclado.get();
    // "Reintentar" after a lost connection: both databases again, without a restart.
    m_services.reconecta = [this] {
        // A pending-transaction notice goes to the message box, but an Fb::Error from conecta
        // passes on to whoever called reconecta.
        conecta([this](const QString &texto) {
            m_services.messages->message(texto, Gui::Icon::Error, { Gui::Button::Ok });
        });
    };
}

Estacion::~Estacion() = default;

void Estacion::conecta(const Aviso &avisa)
{
    m_cataFIB->open(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_CATALOGOS)));
    // Its own attachment and thread: watching waits for nothing here and re-attaches by itself.
    if (!m_avisos || m_avisosDe != m_cataFIB->database()) {
        // Withdrawn first, because the assignment below destroys the previous watcher and the
        // services must not keep pointing at it.
        m_services.avisosCatalogo = nullptr;
        m_avisos = std::make_unique<Fb::EventWatch>(m_cataFIB->database(), Fb::Login::fromDeployment(),
            QStringList { NombresPorClave::aviso(u"Clientes"_s), NombresPorClave::aviso(u"Meseros"_s) });
        // Remembered so that reconnecting to the same catalog keeps the running watcher.
        m_avisosDe = m_cataFIB->database();
        m_services.avisosCatalogo = m_avisos.get();
    }
    m_datosFIB->open(NombreBaseDatos(m_values, QString::fromUtf16(ARCHIVO_DATOS)));
    // Which databases and database user, never the password.
    qCInfo(lcEstacion).noquote() << "Connected to" << m_cataFIB->database() << "and" << m_datosFIB->database()
                                 << "as database user" << Fb::Login::fromDeployment().user;
    // A station that died between the two commits must not leave tables blocked.
    if (const std::optional<QString> aviso = ResuelvePendientes(*m_cataFIB, *m_datosFIB); aviso && avisa)
        avisa(*aviso);
    const Fb::RowSet parametros = m_cataFIB->select(u"SELECT DECIMALES, EMPRESA_SIS FROM PARAMETROS"_s);
    if (parametros.isEmpty()) {
        // Without a row the amounts get no decimals, and m_empresaSis keeps what an earlier
        // connection read.
        AplicaDecimales(m_values, Fb::Value(), LocaleFormat::system());
        return;
    }
    AplicaDecimales(m_values, parametros.value(0, u"DECIMALES"_s), LocaleFormat::system());
    m_empresaSis = parametros.value(0, u"EMPRESA_SIS"_s).toString();
}
