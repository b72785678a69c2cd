#include <gtest/gtest.h>

#include <QWidget>

#include "platform/fb/error.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "backoffice/reportes/ui/presentareporte.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

// The preview every window shows its reports in: a report whose rows fail while it is laid out
// closes the preview and the window's action says so, never a preview that closes without a word.
TEST(PresentacionPreview, AReportThatFailsWhileLaidOutIsToldInSpanish)
{
    ::Test::ScriptedMessages mensajes;
    Services services;
    services.messages = &mensajes;
    Print::Report reporte;
    reporte.title = u"Reporte De Existencias"_s;
    const Print::RowSource falla
        = [](const Fb::RowCallback &) { throw Fb::Error(Fb::Error::Kind::Other, u"read failed"_s); };
    QWidget ventana;
    ventana.show();
    const bool hecho = EjecutaAccion(services, u"No se pudo imprimir el reporte de existencias"_s,
        [&] { PresentacionPreview(&ventana, services)(reporte, falla); });
    EXPECT_FALSE(hecho);
    ASSERT_EQ(mensajes.texts().size(), 1);
    EXPECT_TRUE(mensajes.texts().front().startsWith(u"No se pudo imprimir el reporte de existencias"_s))
        << mensajes.texts().front().toStdString();
}
