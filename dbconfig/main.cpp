// Dravon: records, per installed system, where its databases are.

#include <QApplication>
#include <QDir>

#include "platform/settings/store.h"
#include "platform/ui/espanol.h"
#include "platform/ui/firstfield.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/styles.h"

#include "dbconfig/ui/accesobd.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Spanish dates and Qt texts also on a machine set to another language.
    Gui::installSpanish(app);
    Gui::QtMessageService messages;
    // Every dialog opens with the keyboard in its first field.
    Gui::FirstFieldFocus primerCampo;
    QApplication::instance()->installEventFilter(&primerCampo);

    // The program's own style, from its own folder; without it the start ends.
    try {
        Gui::applyStyleFile(QDir(QCoreApplication::applicationDirPath()).filePath(u"IcebergClassico.vsf"_s));
    } catch (const Gui::StyleError &error) {
        messages.standardMessage(error.message(), Gui::Icon::Error);
        return 1;
    }

    Settings::Store settings;
    TFAccesoBD ventana(settings, messages);
    if (!ventana.cargaSistemas())
        return 1;
    ventana.show();
    return QApplication::exec();
}
