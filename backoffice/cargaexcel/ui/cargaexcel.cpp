/*
 * Picks an Excel file, loads its products and reports how that ended. cargar checks that the path
 * exists, disables the controls and runs the import on the interface thread, while muestraAvance
 * paints the progress. A failed load, an unreadable file or refused rows leave the dialog open for
 * another try; success closes it and calls the function given by the opener.
 */
#include "backoffice/cargaexcel/ui/cargaexcel.h"

#include <QFileDialog>
#include <QFileInfo>

#include "backoffice/cargaexcel/importacionproductos.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"

#include "ui_cargaexcel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Keeps the dialog's buttons disabled while a load runs, whatever way it ends.
class BotonesInhabilitados
{
public:
    explicit BotonesInhabilitados(std::initializer_list<QWidget *> botones)
        : m_botones(botones)
    {
        for (QWidget *b : m_botones)
            b->setEnabled(false);
    }
    // Enables without restoring an earlier state, so pass widgets that were enabled before.
    ~BotonesInhabilitados()
    {
        for (QWidget *b : m_botones)
            b->setEnabled(true);
    }
    Q_DISABLE_COPY_MOVE(BotonesInhabilitados)

private:
    QList<QWidget *> m_botones;
};

} // namespace

const QString TFCargaexcel::FILTROS = u"Archivo Excel (*.xlsx);;Archivo Excel 97-2003 (*.xls)"_s;

TFCargaexcel::TFCargaexcel(QWidget *parent, const Services &services, std::function<void()> reabreProductos)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFCargaexcel>())
    , m_services(services)
    , m_reabreProductos(std::move(reabreProductos))
{
    m_ui->setupUi(this);
    m_ui->avanceLabel->setText(u" "_s);
    connect(m_ui->examinarButton, &QToolButton::clicked, this, &TFCargaexcel::examinar);
    connect(m_ui->cargarButton, &QPushButton::clicked, this, &TFCargaexcel::cargar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);
}

TFCargaexcel::~TFCargaexcel() = default;

void TFCargaexcel::examinar()
{
    // The browser opens in the folder of the path already typed, quotes removed; a cancelled
    // choice returns an empty name and keeps that text.
    const QString actual = ImportacionProductos::sinComillas(m_ui->archivoEdit->text());
    const QString archivo = QFileDialog::getOpenFileName(
        this, windowTitle(), actual.isEmpty() ? QString() : QFileInfo(actual).absolutePath(), FILTROS);
    if (!archivo.isEmpty())
        m_ui->archivoEdit->setText(archivo);
}

void TFCargaexcel::muestraAvance(int renglon, int total)
{
    m_ui->avanceLabel->setText(
        u"Procesando renglon "_s + QString::number(renglon) + u" de "_s + QString::number(total));
    // Painted now: the load runs on this thread and the event loop waits until it ends.
    m_ui->avanceLabel->repaint();
}

void TFCargaexcel::cargar()
{
    const QString archivo = ImportacionProductos::sinComillas(m_ui->archivoEdit->text());
    if (archivo.isEmpty() || !QFileInfo::exists(archivo)) {
        m_ui->archivoEdit->setFocus();
        m_services.messages->information(u"No existe el archivo de excel "_s + archivo);
        return;
    }

    // Declared outside the block because it is read after the controls are enabled again, so the
    // result messages below appear with the dialog usable.
    ResultadoImportacion resultado;
    {
        const BotonesInhabilitados inhabilitados { m_ui->cargarButton, m_ui->cancelarButton, m_ui->examinarButton,
            m_ui->archivoEdit };
        // Static, so the fallback clock outlives the reference the importer keeps to it.
        static const Sys::SystemClock relojSistema;
        const Sys::Clock &reloj = m_services.clock ? *m_services.clock : static_cast<const Sys::Clock &>(relojSistema);
        const bool hecho = EjecutaAccion(m_services, u"No se pudo cargar el archivo de excel"_s, [&] {
            ImportacionProductos importacion(*m_services.cataFIB, *m_services.datosFIB, reloj);
            resultado = importacion.importa(archivo, [this](int r, int n) { muestraAvance(r, n); });
        });
        // This test has to come first: after an exception `resultado` still has its initial
        // values, with no file problem and no refused rows, and would pass below for a good load.
        if (!hecho) {
            m_ui->avanceLabel->setText(u" "_s);
            return;
        }
    }
    if (!resultado.problemaArchivo.isEmpty()) {
        m_ui->avanceLabel->setText(u" "_s);
        MuestraError(m_services, resultado.problemaArchivo);
        return;
    }
    // mensajeFallas lists 25 rows by default: with 30 refusals, 25 are shown and the last line
    // counts the other 5.
    if (!resultado.fallas.empty()) {
        m_ui->avanceLabel->setText(u" "_s);
        m_services.messages->message(
            ImportacionProductos::mensajeFallas(resultado.fallas), Gui::Icon::Warning, { Gui::Button::Ok });
        return;
    }
    m_services.messages->information(u"Se ha cargado exitosamente el archivo de excel"_s);
    accept();
    // Called after accept(), with the dialog already hidden; an empty function is skipped.
    if (m_reabreProductos)
        m_reabreProductos();
}
