/*
 * Checks how EjecutaAccion turns a failing action into one Spanish sentence for the user and a
 * technical entry in the log. Actions are passed as lambdas that fail in a known way, some through
 * the scratch database and some by throwing directly. Scripted messages record what was shown and
 * supply the button the user would press. The second test adds a reconnection callback and follows
 * the dialogue until the connection returns or the user gives up.
 */
#include <cmath>
#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/logfile.h"
#include "tests/support/scratchdatabase.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A table with one row, a second station and the program's log in a folder of its own.
class Accion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The log is written to the test's own folder, where log() reads it back.
        m_log = std::make_unique<Sys::LogFile>(m_dir.path());
        m_db.connection().execute(u"Create Table T (ID Integer Not Null Primary Key, V Integer)"_s);
        m_db.connection().execute(u"Insert Into T (ID, V) Values (1, 0)"_s);
    }

    // Returns the whole log so far, or an empty text if it cannot be opened, in which case the
    // checks on its content fail.
    QString log() const
    {
        QFile file(m_dir.filePath(u"zorvel.log"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the log is destroyed before its folder is removed.
    std::unique_ptr<Sys::LogFile> m_log;
    ::Test::ScratchDatabase m_db;
    ::Test::ScriptedMessages m_messages;
};

TEST_F(Accion, EachFailureGivesItsSpanishSentenceAndLogsTheDetail)
{
    std::unique_ptr<Fb::Connection> otra = m_db.connect();
    Fb::Transaction ajena(*otra);
    // Left uncommitted on purpose: it keeps row 1 locked, so the first case's update from the
    // other connection runs into a conflict.
    ajena.execute(u"Update T Set V = 5 Where ID = 1"_s);
    const QString faltante = u"localhost:"_s + m_db.directory() + u"no-existe.fdb"_s;

    // The lambdas capture locals by reference and run inside this test, while those are alive. The
    // last case throws an int, which shows that things not derived from an exception class are
    // caught as well.
    const struct
    {
        const char *nombre;
        std::function<void()> accion;
        QString causa;
        QString enBitacora; ///< part of the technical detail the log keeps
    } casos[] = {
        { "lock conflict", [&] { m_db.connection().execute(u"Update T Set V = 7 Where ID = 1"_s); },
            u"otra estación está modificando este registro, intente de nuevo"_s, u"Fb::Error kind 1 "_s },
        { "duplicate key", [&] { m_db.connection().execute(u"Insert Into T (ID, V) Values (1, 1)"_s); },
            u"ya existe un registro con la misma clave"_s, u"violation of PRIMARY or UNIQUE KEY"_s },
        { "lost connection",
            [] {
                throw Fb::Error(Fb::Error::Kind::Unavailable, u"connection lost to database"_s, -902, { 335544741L });
            },
            u"se perdió la conexión con el servidor de la base de datos o no responde"_s,
            u"connection lost to database"_s },
        { "missing database", [&] { Fb::Connection().open(faltante); },
            u"el servidor no pudo abrir el archivo de la base de datos"_s, u"no-existe.fdb"_s },
        // A user outside the operators' group: not the server's refusal, the file it cannot read.
        { "unreadable login file",
            [&] {
                // The login carries the reason its file could not be read. That reason belongs in
                // the log, while the user is told which file it is and how to get access.
                Fb::Login sinLeer;
                sinLeer.unreadable = u"/etc/zorvel/dblogin.conf: Permission denied"_s;
                Fb::Connection().open(m_db.database(), sinLeer);
            },
            u"esta estación no puede leer el usuario de la base de datos (archivo "_s + Fb::Login::deploymentFile()
                + u"): el usuario del sistema debe pertenecer al grupo zorvel; el administrador lo añade con "
                  u"\"sudo usermod -aG zorvel USUARIO\" y el usuario vuelve a iniciar su sesión"_s,
            u"Permission denied"_s },
        { "changed by another station",
            [] { throw Fb::Error(Fb::Error::Kind::ChangedElsewhere, u"The record was changed"_s); },
            u"otra estación modificó o borró este registro; no se guardó nada"_s, u"The record was changed"_s },
        { "decimal overflow", [] { (void)Fb::Decimal::fromDouble(std::nan(""), 2); },
            u"ocurrió un error inesperado, el detalle quedó en la bitácora del programa"_s,
            u"decimal from a non-finite double"_s },
        { "not an exception class", [] { throw 42; },
            u"ocurrió un error inesperado, el detalle quedó en la bitácora del programa"_s, u"unknown exception"_s },
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Drops the previous case's message, so that the count of 1 below belongs to this case.
        m_messages.clearEntries();
        EXPECT_FALSE(EjecutaAccion(m_messages, u"No se pudo guardar el registro"_s, caso.accion));
        ASSERT_EQ(m_messages.entries().size(), 1);
        const ::Test::ScriptedMessages::Entry mensaje = m_messages.last();
        // The sentence is built as what failed, a colon, the cause and a full stop.
        EXPECT_EQ(mensaje.text, u"No se pudo guardar el registro: "_s + caso.causa + u'.');
        EXPECT_EQ(mensaje.icon, Gui::Icon::Error);
        EXPECT_EQ(mensaje.buttons, Gui::Buttons({ Gui::Button::Ok }));
        EXPECT_FALSE(mensaje.text.contains(caso.enBitacora)) << "server text shown to the user";
        const QStringList lineas = log().split(u'\n');
        ASSERT_GE(lineas.size(), 2);
        // The log ends with a line break, so the last piece after splitting is empty and the one
        // before it is the last line. For "a\nb\n" the pieces are "a", "b" and "", and -2 picks
        // "b".
        const QString ultima = log().section(u'\n', -2, -2);
        EXPECT_TRUE(ultima.contains(u"zorvel.acciones warning: No se pudo guardar el registro"_s))
            << ultima.toStdString();
        // The whole log is searched, earlier cases included, so a new case needs a detail text
        // that no other case logs.
        EXPECT_TRUE(log().contains(caso.enBitacora)) << log().toStdString();
    }

    // The action that ran to its end says so and shows nothing.
    m_messages.clearEntries();
    // Frees the row, so the same update that failed as the first case now goes through.
    ajena.rollback();
    EXPECT_TRUE(EjecutaAccion(
        m_messages, u"No se pudo guardar"_s, [&] { m_db.connection().execute(u"Update T Set V = 7 Where ID = 1"_s); }));
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

TEST_F(Accion, ALostConnectionOffersReintentarUntilItReconnectsOrTheUserGivesUp)
{
    const auto perdida = [] { throw Fb::Error(Fb::Error::Kind::Unavailable, u"connection shutdown"_s, -902); };
    int intentos = 0;
    int fallidos = 1;
    const auto reintenta = [&] {
        ++intentos;
        // With fallidos at 1, the first call finds 1 > 0 and throws; the second finds 0 > 0 false
        // and returns, as do later calls.
        if (fallidos-- > 0)
            perdida();
    };

    // The first reconnection fails too and is offered again; the second one works.
    m_messages.answer(Gui::Button::TryAgain);
    // One answer for each message expected: the lost connection, then the failed reconnection.
    m_messages.answer(Gui::Button::TryAgain);
    // The result is false even though the reconnection worked, because the action itself was not
    // done. It is not run again either: perdida would throw once more and bring a third message.
    EXPECT_FALSE(EjecutaAccion(m_messages, u"No se pudo leer la lista"_s, perdida, reintenta));
    EXPECT_EQ(intentos, 2);
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(m_messages.entries().size(), 2);
    EXPECT_EQ(m_messages.entries().at(0).buttons, Gui::Buttons({ Gui::Button::TryAgain, Gui::Button::Ok }));
    EXPECT_EQ(m_messages.entries().at(1).text,
        u"No se pudo volver a conectar con la base de datos: se perdió la conexión con el servidor de la base de "
        u"datos o no responde."_s);
    EXPECT_TRUE(log().contains(u"reconnected"_s));

    // "Aceptar" gives up without reconnecting.
    m_messages.clearEntries();
    m_messages.answer(Gui::Button::Ok);
    EXPECT_FALSE(EjecutaAccion(m_messages, u"No se pudo leer la lista"_s, perdida, reintenta));
    // Still the 2 from before, so the callback was not called.
    EXPECT_EQ(intentos, 2);

    // A missing file does not come back by trying again: only the message.
    m_messages.clearEntries();
    const QString faltante = u"localhost:"_s + m_db.directory() + u"no-existe.fdb"_s;
    // A reconnection callback is passed here too, yet Reintentar is not offered: that depends on
    // the kind of failure, not just on having a callback.
    EjecutaAccion(
        m_messages, u"No se pudo conectar"_s, [&] { Fb::Connection().open(faltante); }, reintenta);
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().buttons, Gui::Buttons({ Gui::Button::Ok }));
}

} // namespace
