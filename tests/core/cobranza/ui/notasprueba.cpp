/*
 * Gives the payment window tests their database, their notes and a way to drive dialogs by
 * keyboard. SetUp empties the tables and points the services at the shared connections, the
 * message sink and the values held by the fixture. enDialogo runs the test's steps inside a modal
 * dialog, while alt and tabHasta send keys to whichever widget has the focus.
 */
#include "tests/core/cobranza/ui/notasprueba.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<::Test::TestDatabases> NotasPrueba::s_db;

void NotasPrueba::SetUpTestSuite()
{
    s_db = std::make_unique<::Test::TestDatabases>();
    // nota charges its notes to client 2, so that client must exist in the catalog.
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (2, 'CARLOS RUIZ')"_s);
}

void NotasPrueba::TearDownTestSuite()
{
    s_db.reset();
}

void NotasPrueba::SetUp()
{
    ASSERT_TRUE(s_db) << "no test databases";
    datos().execute(u"Delete From COBRANZA"_s);
    datos().execute(u"Delete From CXC"_s);
    m_valores.gNumDecimales = 2;
    m_valores.gDecimales = u"S"_s;
    m_services.cataFIB = &s_db->cata();
    m_services.datosFIB = &s_db->datos();
    m_services.messages = &m_mensajes;
    m_services.values = &m_valores;
}

Fb::Connection &NotasPrueba::datos()
{
    return s_db->datos();
}

void NotasPrueba::nota(int folio, std::int64_t centavos)
{
    datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:F, '2026-12-01', 2, :T)"_s,
        { { u"F"_s, folio }, { u"T"_s, Fb::money(centavos) } });
    // The document carries the folio: note 12 gets V12.
    mueve(folio, 1, u"V"_s + QString::number(folio), centavos);
}

void NotasPrueba::mueve(int folio, int movimiento, const QString &documento, std::int64_t centavos)
{
    datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE)"
                    " Values (:F, :M, :D, '2026-12-02', :I)"_s,
        { { u"F"_s, folio }, { u"M"_s, movimiento }, { u"D"_s, documento }, { u"I"_s, Fb::money(centavos) } });
}

void NotasPrueba::alt(Qt::Key tecla)
{
    QTest::keyClick(QApplication::focusWidget(), tecla, Qt::AltModifier);
    QTest::qWait(150);
}

void NotasPrueba::tabHasta(QWidget *destino)
{
    // Gives up after 8 tabs, so an unreachable widget fails the check below and does not loop for
    // ever.
    for (int i = 0; i < 8 && QApplication::focusWidget() != destino; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), destino);
}

bool NotasPrueba::enDialogo(const std::function<void()> &abre, const std::function<void(QDialog &)> &pasos)
{
    bool visto = false;
    // Queued before abre() because a modal dialog does not return until closed; its own event loop
    // runs this.
    QTimer::singleShot(0, [&] {
        auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            ADD_FAILURE() << "no dialog on screen";
            return;
        }
        visto = true;
        dialogo->activateWindow();
        // Waits up to about a second, 100 times 10 ms, since activation is asynchronous and keys
        // need the focus.
        for (int i = 0; i < 100 && QApplication::activeWindow() != dialogo; ++i)
            QTest::qWait(10);
        EXPECT_EQ(QApplication::activeWindow(), dialogo);
        pasos(*dialogo);
        // A dialog the steps left open would keep abre() from returning.
        if (dialogo->isVisible())
            dialogo->reject();
    });
    abre();
    return visto;
}
