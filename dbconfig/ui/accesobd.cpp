/*
 * Picks one section of the settings store in a combo box and edits two of its keys, the database
 * server and the database folder. cargaSistemas has to run before the window is useful: it fills
 * the combo box, and after that a change of index reloads both fields through muestraValores.
 * modifica goes the other way, from the fields to the section named by the combo box's current
 * text. No copy of the values is kept in between, so the fields hold the only unsaved state.
 */
#include "accesobd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"

#include "ui_accesobd.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SERVIDOR = u"Servidor"_s;
const QString DIRECTORIO = u"Directorio BD"_s;

} // namespace

QString TFAccesoBD::sinSistemasTexto(const QString &archivo)
{
    // This window edits the systems the installation wrote; it makes none.
    return u"No existen sistemas de tolmex (KRN) instalados en esta PC\n\nEl archivo "_s + archivo
        + u" no tiene la sección Zorvel. El administrador la escribe con: sudo zorvel-initdb --setting "
          u"Servidor=SERVIDOR --setting \"Directorio BD=CARPETA/\" --setting ClaveDerechos=CLAVE"_s;
}

QString TFAccesoBD::servidorVacioTexto()
{
    return u"Escriba el nombre o la dirección del servidor de la base de datos; no puede quedar en blanco"_s;
}

TFAccesoBD::TFAccesoBD(Settings::Store &settings, Gui::MessageService &messages, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TFAccesoBD>())
    , m_settings(settings)
    , m_messages(messages)
{
    m_ui->setupUi(this);
    m_ui->imagenLabel->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    connect(m_ui->sistemaComboBox, &QComboBox::currentIndexChanged, this, [this] { muestraValores(); });
    connect(m_ui->modificarButton, &QPushButton::clicked, this, [this] { modifica(); });
}

TFAccesoBD::~TFAccesoBD() = default;

bool TFAccesoBD::cargaSistemas()
{
    const QStringList sistemas = m_settings.sections();
    if (sistemas.isEmpty()) {
        m_messages.standardMessage(sinSistemasTexto(m_settings.filePath()));
        return false;
    }
    {
        // Adding items to an empty combo box moves its index from -1 to 0, which would run
        // muestraValores in the middle of the filling and then once more below.
        const QSignalBlocker blocker(m_ui->sistemaComboBox);
        m_ui->sistemaComboBox->clear();
        m_ui->sistemaComboBox->addItems(sistemas);
        m_ui->sistemaComboBox->setCurrentIndex(0);
    }
    muestraValores();
    return true;
}

void TFAccesoBD::muestraValores()
{
    const QString sistema = m_ui->sistemaComboBox->currentText();
    m_ui->directorioEdit->setText(m_settings.readString(sistema, DIRECTORIO));
    m_ui->servidorEdit->setText(m_settings.readString(sistema, SERVIDOR));
}

void TFAccesoBD::modifica()
{
    const QString sistema = m_ui->sistemaComboBox->currentText();
    // The text is empty as long as cargaSistemas has not filled the combo box; going on would
    // write both keys under a section without a name.
    if (sistema.isEmpty())
        return;
    // The main program takes an empty server as "not configured" and would not start.
    if (m_ui->servidorEdit->text().trimmed().isEmpty()) {
        m_messages.message(servidorVacioTexto(), Gui::Icon::Warning, { Gui::Button::Ok });
        m_ui->servidorEdit->setFocus();
        return;
    }
    // Stored exactly as typed: the main program trims what it reads.
    if (m_settings.writeString(sistema, DIRECTORIO, m_ui->directorioEdit->text())
        && m_settings.writeString(sistema, SERVIDOR, m_ui->servidorEdit->text()))
        return;
    // Reached when either write returns false. The folder goes first and && stops at a failure, so
    // the server is not attempted after a failed folder, while a failed server comes after a
    // folder write that succeeded.
    m_messages.message(
        u"No fue posible guardar la configuración de \"%1\": %2"_s.arg(sistema, m_settings.errorString()),
        Gui::Icon::Error, { Gui::Button::Ok });
}
