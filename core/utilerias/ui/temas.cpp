/*
 * Dialog that picks the program's visual style, paints a sample panel with it and stores the
 * choice. The free functions decide where the choice is kept and map a style name to its place in
 * TEMAS. On first showing, the window selects the stored style; each selection then records a
 * style and loads it for the preview only. Accepting puts the style in force for the whole program
 * and saves it, and closing in either way unloads what the preview brought in.
 */
#include "core/utilerias/ui/temas.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

#include "platform/settings/store.h"
#include "platform/text/systemerror.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/styles.h"
#include "core/utilerias/ui/ayudasventanas.h"

#include "ui_temas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The same key is used in the ".Ini" file and in the settings store.
const QString CLAVE_TEMA = u"Tema"_s;

} // namespace

QString ArchivoTemas(const QString &gRutaPrograma, const QString &gTemas)
{
    // The parts are joined as they are, so the folder must end in its separator.
    return gRutaPrograma + gTemas + u".Ini"_s;
}

QString TemaGuardado(const Services &services, const QString &gTemas)
{
    const QString seccion = QString::fromUtf16(SETTINGS_SECTION);
    const QString porOmision = QString::fromUtf16(TEMA_POR_OMISION);
    const QString ini = ArchivoTemas(services.values->gRutaPrograma, gTemas);
    // Once the ".Ini" file exists it alone counts: if it lacks the key the result is the default
    // style, not the value in the settings store.
    QString nombre = QFileInfo::exists(ini) ? Settings::Store(ini).readString(seccion, CLAVE_TEMA, porOmision)
                                            : services.settings->readString(seccion, CLAVE_TEMA, porOmision);
    if (nombre.contains(u".theme"_s) || nombre.contains(u".mskn"_s))
        nombre = porOmision;
    return nombre;
}

bool GuardaTema(const Services &services, const QString &gTemas, const QString &nombre, QString *error)
{
    const QString seccion = QString::fromUtf16(SETTINGS_SECTION);
    const QString ini = ArchivoTemas(services.values->gRutaPrograma, gTemas);
    // The same existence test as in TemaGuardado, so the choice is written to the place it will be
    // read from. The file is not created here when it is missing.
    if (QFileInfo::exists(ini)) {
        Settings::Store archivo(ini);
        if (archivo.writeString(seccion, CLAVE_TEMA, nombre))
            return true;
        if (error)
            *error = Text::inSpanish(archivo.errorString());
        return false;
    }
    if (services.settings->writeString(seccion, CLAVE_TEMA, nombre))
        return true;
    if (error)
        *error = services.settings->errorString();
    return false;
}

// "Luna" gives 4. An unknown name gives 0, the entry whose name equals TEMA_POR_OMISION, so the
// fallback is the default style as long as that entry stays first.
int IndiceTema(const QString &nombre)
{
    for (int i = 0; i < int(std::size(TEMAS)); ++i) {
        if (nombre == QString::fromUtf16(TEMAS[i].nombre))
            return i;
    }
    return 0;
}

TFTemas::TFTemas(QWidget *parent, const Services &services)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFTemas>())
    , m_services(services)
{
    m_ui->setupUi(this);
    // Items are added in the order of TEMAS, because the combo's index is used directly as an
    // index into that array.
    for (const Tema &tema : TEMAS)
        m_ui->temasCombo->addItem(QString::fromUtf16(tema.caption));
    // The preview only shows the style; it takes no focus.
    for (QWidget *muestra : m_ui->previewGroup->findChildren<QWidget *>())
        muestra->setFocusPolicy(Qt::NoFocus);
    EnterPasaAlSiguiente(m_ui->temasCombo);
    connect(m_ui->aceptarButton, &QPushButton::clicked, this, &TFTemas::aceptar);
    connect(m_ui->defaultButton, &QPushButton::clicked, this, &TFTemas::porOmision);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where Ui::TFTemas is complete, as the unique_ptr requires.
TFTemas::~TFTemas() = default;

// The stored style is read on showing and not in the constructor, so that a setGTemas call in
// between still decides which file is read. Only the first showing does this; a later one keeps
// the user's selection.
void TFTemas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    const QSignalBlocker bloqueo(m_ui->temasCombo);
    const int indice = IndiceTema(TemaGuardado(m_services, m_gTemas));
    m_ui->temasCombo->setCurrentIndex(indice);
    // Called directly because the signal is blocked and not yet connected, and would not come
    // anyway if the index was already right.
    seleccion(indice);
    connect(m_ui->temasCombo, &QComboBox::currentIndexChanged, this, &TFTemas::seleccion);
}

// The chosen name and file are recorded before loading, so they stand even if the preview fails;
// aceptar then tries the file again.
void TFTemas::seleccion(int indice)
{
    // A combo box reports -1 when nothing is selected.
    if (indice < 0 || indice >= int(std::size(TEMAS)))
        indice = 0;
    m_gEstilo = QString::fromUtf16(TEMAS[indice].nombre);
    m_gEstarc = QString::fromUtf16(TEMAS[indice].archivo);
    try {
        QString nombre = m_gEstilo;
        // The name returned by the file is the one used from here on, as it may differ from the
        // name in TEMAS.
        if (!Gui::isStyleRegistered(nombre))
            nombre = Gui::registerStyleFile(m_services.values->gRutaPrograma + m_gEstarc);
        const Gui::Style estilo = Gui::registeredStyle(nombre);
        Gui::applyStyleTo(m_ui->previewGroup, estilo);
        // Styles paint the window's background on dialogs only; the preview is no dialog.
        m_ui->ejemploPanel->setStyleSheet(
            u"QFrame#ejemploPanel { background: %1; }"_s.arg(estilo.palette.color(QPalette::Window).name()));
        // Reached only when the style was loaded and applied, so it names what the preview really
        // shows.
        m_estiloPreview = nombre;
        m_ui->previewGroup->setTitle(QString::fromUtf16(TEMAS[indice].caption));
        m_ui->previewGroup->update();
    } catch (const Gui::StyleError &error) {
        // The preview keeps the style it had.
        MuestraError(m_services, error.message());
    }
}

void TFTemas::porOmision()
{
    // The signal comes only if the index changes, so the direct call covers the case where the
    // first style was already selected, for example to retry a failed load.
    m_ui->temasCombo->setCurrentIndex(0);
    seleccion(0);
}

// A style that cannot be loaded leaves the current one in force. If only the saving fails, the new
// style stays active for this run and the window remains open.
void TFTemas::aceptar()
{
    try {
        if (!Gui::isStyleRegistered(m_gEstilo))
            Gui::registerStyleFile(m_services.values->gRutaPrograma + m_gEstarc);
        Gui::activateStyle(m_gEstilo);
    } catch (const Gui::StyleError &error) {
        MuestraError(m_services, error.message());
        return;
    }
    // Set before accept, because done keeps the style named here.
    m_services.values->gTemaActual = m_gEstilo;
    QString error;
    if (!GuardaTema(m_services, m_gTemas, m_gEstilo, &error)) {
        MuestraError(m_services, u"No se pudo guardar el tema elegido: "_s + error);
        return;
    }
    accept();
}

// Both accept and reject end here, so the clean-up also covers a cancelled choice.
void TFTemas::done(int result)
{
    // Styles loaded only for the preview are dropped; the built-in one and the one in force stay.
    bool quitado = true;
    // Each removal changes the set of registered styles, so the search restarts with a fresh list;
    // the loop ends after a pass that removes nothing.
    while (quitado) {
        quitado = false;
        for (const QString &nombre : Gui::registeredStyles()) {
            if (nombre.compare(QString::fromUtf16(Gui::BUILTIN_STYLE), Qt::CaseInsensitive) == 0
                || nombre == m_services.values->gTemaActual || nombre == Gui::activeStyle())
                continue;
            Gui::unregisterStyle(nombre);
            quitado = true;
            break;
        }
    }
    QDialog::done(result);
}
