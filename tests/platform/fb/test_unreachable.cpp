/*
 * Puts a Fb::Connection in front of a server that cannot serve it: a socket that accepts and stays
 * silent, and a database that gfix shuts down under an open attachment. Both must surface as an
 * Fb::Error of kind Unavailable. In the second case the same object has to work again after
 * another open().
 */
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "tests/support/gfix.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Unreachable, AServerThatAcceptsAndNeverAnswersFailsWithinTheTimeOut)
{
    // The kernel completes the connection from the listen queue; nobody ever reads or answers.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    // listen() was given no port and took a free one, so the number is known only from here on.
    const QString base = u"127.0.0.1/%1:/tmp/zorvel-tests/mudo.fdb"_s.arg(mudo.serverPort());

    QElapsedTimer reloj;
    reloj.start();
    Fb::Connection conexion;
    try {
        conexion.open(base);
        ADD_FAILURE() << "attached to a server that never answered";
    } catch (const Fb::Error &error) {
        EXPECT_EQ(error.kind(), Fb::Error::Kind::Unavailable) << error.message().toStdString();
    }
    // Without the time-out the client waits for minutes.
    EXPECT_LT(reloj.elapsed(), (Fb::CONNECT_TIMEOUT_SECONDS + 10) * 1000);
    EXPECT_FALSE(conexion.isOpen());
}

TEST(Unreachable, ADatabaseShutDownAndBroughtBackIsReachedByOpeningAgain)
{
    if (!::Test::hasGfix())
        GTEST_SKIP() << "gfix (firebird3.0-utils) is not installed";
    ::Test::ScratchDatabase db;
    db.connection().execute(u"Create Table T (ID Integer)"_s);
    std::unique_ptr<Fb::Connection> estacion = db.connect();

    // A forced shutdown with 0 seconds of grace cuts off the attachments at once, estacion's among
    // them.
    ASSERT_TRUE(::Test::gfix({ u"-shut"_s, u"full"_s, u"-force"_s, u"0"_s, db.database() }));
    try {
        estacion->select(u"Select Count(*) From T"_s);
        ADD_FAILURE() << "read through a database that was shut down";
    } catch (const Fb::Error &error) {
        EXPECT_EQ(error.kind(), Fb::Error::Kind::Unavailable) << error.message().toStdString();
    }
    ASSERT_TRUE(::Test::gfix({ u"-online"_s, u"normal"_s, db.database() }));

    // The old attachment stays dead; opening again works without restarting anything.
    EXPECT_THROW(estacion->select(u"Select Count(*) From T"_s), Fb::Error);
    estacion->open(db.database());
    EXPECT_EQ(estacion->selectValue(u"Select Count(*) From T"_s).toInt(), 0);
    estacion->close();
    // The shutdown cut the scratch database's own attachment too, so it is opened again before db
    // goes away.
    db.connection().open(db.database());
}

} // namespace
