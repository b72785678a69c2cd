/*
 * Builds the about box from credits that scroll on a timer, a GIF that is restarted every five
 * seconds and a label that opens a mail. The GIF travels from the file through GifConLazo, which
 * edits its looping extension in memory, into a QMovie whose frames are made transparent before
 * they reach the label. PanelCreditos measures and paints its lines with the same function, so the
 * scroll length matches what is drawn. The dialog owns both timers' lifetimes through its widgets
 * and stops them in done().
 */
#include "core/utilerias/ui/acercade.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/sys/fileversion.h"

#include "ui_acercade.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The object name by which CargaGifAnimado finds the movie it put into a label earlier.
const QString MOVIE_NAME = u"CargaGifAnimado"_s;

/// The maker's lines of the credits; "%1" is the current year.
constexpr int FLAGS_LINEA = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// An empty entry becomes a blank row in the panel, one line high.
const char16_t *const CREDITOS[] = {
    u"Control de mesas, barra, caja e inventarios",
    u"para salones de billar",
    u"",
    u"Todos los derechos reservados",
    u"Copyright © %1",
};

/// A frame as the picture control shows it: every pixel of the colour of its bottom-left pixel
/// is transparent.
QPixmap cuadroTransparente(const QImage &cuadro)
{
    // A null image has no bottom-left pixel to read.
    if (cuadro.isNull())
        return {};
    // In this format each pixel is one 32-bit QRgb with alpha, which the cast of the scan line
    // below relies on and which transparency needs.
    QImage imagen = cuadro.convertToFormat(QImage::Format_ARGB32);
    const QRgb fondo = imagen.pixel(0, imagen.height() - 1);
    for (int y = 0; y < imagen.height(); ++y) {
        auto *linea = reinterpret_cast<QRgb *>(imagen.scanLine(y));
        for (int x = 0; x < imagen.width(); ++x) {
            // The comparison covers the whole frame, so pixels of that colour inside the drawing
            // turn transparent as well, not just the surrounding area.
            if (linea[x] == fondo)
                linea[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(imagen);
}

} // namespace

/// The picture the about box is stored with lives in the core library's resources (a static
/// library's resources are not registered by themselves).
static void cargaRecursos()
{
    // The macro declares a function in the scope where it stands and does not work inside a
    // namespace, hence this function outside the anonymous one.
    Q_INIT_RESOURCE(acercade);
}

// Walks the extension blocks that precede the first image, notes where the first looping extension
// begins and ends, and then edits a copy. Each length read from the data is checked against the
// size, so a truncated file gives nullopt.
std::optional<QByteArray> GifConLazo(const QByteArray &gif, bool infinito)
{
    // The 6-byte signature and the 7-byte screen descriptor make 13 bytes, the least needed to
    // read the flags in byte 10.
    if (gif.size() < 13 || !(gif.startsWith("GIF87a") || gif.startsWith("GIF89a")))
        return std::nullopt;
    const qsizetype size = gif.size();
    auto byte = [&gif](qsizetype i) { return quint8(gif.at(i)); };
    qsizetype pos = 13;
    // The top bit announces a global colour table of 3 bytes per colour, with 2^(n+1) colours for
    // the low three bits n. For n = 7 that is 256 colours or 768 bytes, so the blocks begin at 13
    // + 768 = 781.
    if (byte(10) & 0x80)
        pos += 3 * (qsizetype(1) << ((byte(10) & 0x07) + 1));
    if (pos > size)
        return std::nullopt;
    const qsizetype inicio = pos;

    // The blocks before the first image belong to the first frame; find its looping extension.
    qsizetype lazo = -1;
    qsizetype finLazo = -1;
    // 0x21 opens an extension; the loop ends at the first block of another kind.
    while (pos < size && byte(pos) == 0x21) {
        if (pos + 2 > size)
            return std::nullopt;
        const quint8 etiqueta = byte(pos + 1);
        qsizetype p = pos + 2;
        // A looping extension is an application block (0xFF) with an 11-byte identifier, followed
        // by a data block of at least 3 bytes whose first is 1. The next two bytes are the repeat
        // count. The size tests come before the reads they protect.
        const bool esLazo = etiqueta == 0xFF && p + 12 <= size && byte(p) == 11
            && (gif.mid(p + 1, 11) == "NETSCAPE2.0" || gif.mid(p + 1, 11) == "ANIMEXTS1.0") && p + 16 <= size
            && byte(p + 12) >= 3 && byte(p + 13) == 1;
        // Skips the chain of data blocks, each led by its length, up to the one of length 0. A
        // block of length 11 advances p by 12.
        while (p < size) {
            const quint8 largo = byte(p);
            p += 1 + largo;
            if (largo == 0)
                break;
        }
        if (p > size)
            return std::nullopt;
        if (esLazo && lazo < 0) {
            lazo = pos;
            finLazo = p;
        }
        pos = p;
    }
    // After the extensions must come an image (0x2C) or the end mark (0x3B); anything else is
    // taken as not a GIF.
    if (pos >= size || (byte(pos) != 0x2C && byte(pos) != 0x3B))
        return std::nullopt;

    QByteArray resultado = gif;
    if (!infinito) {
        // Without a looping extension the animation plays once.
        if (lazo >= 0)
            resultado.remove(lazo, finLazo - lazo);
        return resultado;
    }
    if (lazo >= 0) {
        // The count is at offsets 16 and 17 of the extension: 2 bytes of introducer and label, 12
        // of identifier with its length, then the data length and the 1. A count of 0 means
        // without end.
        resultado[lazo + 16] = '\0';
        resultado[lazo + 17] = '\0';
        return resultado;
    }
    // The length is given because the bytes contain zeros, which would otherwise cut the text
    // short: 3 + 11 + 5 = 19.
    resultado.insert(inicio, QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    // Extensions belong to the 89a form of the format, so an 87a signature is raised; both are 6
    // bytes and nothing shifts.
    resultado.replace(0, 6, "GIF89a");
    return resultado;
}

QMovie *CargaGifAnimado(QLabel *imagen, const QString &archivo, bool infinito)
{
    if (imagen == nullptr || !QFileInfo(archivo).isFile())
        return nullptr;
    QFile file(archivo);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const std::optional<QByteArray> gif = GifConLazo(file.readAll(), infinito);
    if (!gif)
        return nullptr;

    auto *movie = new QMovie(imagen);
    // The movie reads its frames from this buffer while it plays; as its child, the buffer lives
    // just as long. The data is set before opening because QBuffer ignores setData while open.
    auto *buffer = new QBuffer(movie);
    buffer->setData(*gif);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    movie->setFormat("gif");
    if (!movie->isValid()) {
        delete movie;
        return nullptr;
    }
    // The earlier movie goes only after the new one has proved valid, so a bad file leaves the
    // present animation running. The new movie has no name yet and is not found here.
    for (QMovie *anterior : imagen->findChildren<QMovie *>(MOVIE_NAME, Qt::FindDirectChildrenOnly)) {
        anterior->stop();
        delete anterior;
    }
    movie->setObjectName(MOVIE_NAME);
    QObject::connect(movie, &QMovie::frameChanged, imagen,
        [imagen, movie] { imagen->setPixmap(cuadroTransparente(movie->currentImage())); });
    movie->start();
    return movie;
}

PanelCreditos::PanelCreditos(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    QFont letra(u"Times New Roman"_s, 11);
    letra.setStyleHint(QFont::Serif);
    letra.setBold(true);
    letra.setItalic(true);
    setFont(letra);
    connect(m_timer, &QTimer::timeout, this, &PanelCreditos::paso);
}

PanelCreditos::~PanelCreditos() = default;

void PanelCreditos::setLineas(const QStringList &lineas)
{
    m_lineas = lineas;
    m_desplazamiento = 0;
    update();
}

void PanelCreditos::inicia(int ms)
{
    m_timer->start(ms);
}

void PanelCreditos::detiene()
{
    m_timer->stop();
}

bool PanelCreditos::activo() const
{
    return m_timer->isActive();
}

// altoTexto and paintEvent both use this height; measured differently, the text would restart too
// early or too late.
QRect PanelCreditos::cajaLinea(const QString &linea) const
{
    // A line wider than the panel wraps onto further rows instead of being cut at both ends.
    if (linea.isEmpty())
        return QRect(0, 0, width(), fontMetrics().lineSpacing());
    const QRect caja = fontMetrics().boundingRect(QRect(0, 0, width(), 0), FLAGS_LINEA, linea);
    return QRect(0, 0, width(), qMax(caja.height(), fontMetrics().lineSpacing()));
}

int PanelCreditos::altoTexto() const
{
    int alto = 0;
    for (const QString &linea : m_lineas)
        alto += cajaLinea(linea).height();
    return alto;
}

void PanelCreditos::paso()
{
    // With a panel 100 pixels high and 180 of text the offset runs from 0 to 280; the step to 281
    // returns it to 0, where the first line is just below the bottom edge.
    ++m_desplazamiento;
    // Once the last line has left the top, start again from below.
    if (m_desplazamiento > height() + altoTexto())
        m_desplazamiento = 0;
    update();
}

void PanelCreditos::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 128));
    int y = height() - m_desplazamiento;
    for (const QString &linea : m_lineas) {
        const QRect caja = cajaLinea(linea).translated(0, y);
        painter.drawText(caja, FLAGS_LINEA, linea);
        y += caja.height();
    }
}

TMailer::TMailer(QWidget *parent)
    : QLabel(parent)
    , m_abridor([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setCursor(Qt::PointingHandCursor);
    resalta(false);
}

TMailer::~TMailer() = default;

void TMailer::setEmail(const QString &email)
{
    if (email != m_email)
        m_email = email;
}

void TMailer::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click, and an empty m_abridor is not called.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_abridor)
        m_abridor(QUrl(u"mailto:"_s + m_email));
}

void TMailer::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    resalta(true);
}

void TMailer::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    resalta(false);
}

void TMailer::resalta(bool on)
{
    // Both states set every attribute, so leaving undoes entering; the constructor uses the same
    // path for the initial look.
    m_resaltado = on;
    QFont letra = font();
    letra.setBold(on);
    letra.setUnderline(on);
    setFont(letra);
    const QColor color = on ? QColor(Qt::blue) : QColor(Qt::black);
    QPalette colores = palette();
    colores.setColor(QPalette::WindowText, color);
    setPalette(colores);
    // The label sits on the about box's white panel whatever the program's style says of labels.
    setStyleSheet(u"color: %1;"_s.arg(color.name()));
}

QString VersionArchivo(const QString &archivo)
{
    return Sys::fileVersion(archivo);
}

QStringList LineasCreditos(const QString &version, int anio)
{
    QStringList lineas { u"Sistema Administrador De Zorvel"_s, u"Version "_s + version, QString() };
    // replace() leaves lines without "%1" as they are, where arg() would warn about them.
    for (const char16_t *linea : CREDITOS)
        lineas.append(QString::fromUtf16(linea).replace(u"%1"_s, QString::number(anio)));
    return lineas;
}

TFAcercaDe::TFAcercaDe(QWidget *parent, const Services &services)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFAcercaDe>())
    , m_services(services)
{
    // Must come before setupUi, which may load pictures from these resources.
    cargaRecursos();
    m_ui->setupUi(this);
    const int anio = Sys::nowOf(m_services.clock).date().year();
    m_ui->SecretPanel1->setLineas(LineasCreditos(VersionArchivo(QCoreApplication::applicationFilePath()), anio));
    m_ui->SecretPanel1->inicia(100);

    // The contact is deployment data; without an address there is nothing to offer.
    const QString seccion = QString::fromUtf16(SETTINGS_SECTION);
    const QString correo
        = m_services.settings ? m_services.settings->readString(seccion, u"Correo Contacto"_s) : QString();
    const QString contacto = m_services.settings ? m_services.settings->readString(seccion, u"Contacto"_s) : QString();
    m_ui->Mailer1->setEmail(correo.trimmed());
    // The name is shown when there is one, otherwise the address itself; the mail goes to the
    // address in both cases.
    m_ui->Mailer1->setText(contacto.trimmed().isEmpty() ? correo.trimmed() : contacto.trimmed());
    m_ui->Mailer1->setVisible(!correo.trimmed().isEmpty());

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(u"Timer1"_s);
    connect(m_Timer1, &QTimer::timeout, this, &TFAcercaDe::recargaImagen);
    // The first tick comes after five seconds; until then the picture of the form stays.
    m_Timer1->start(5000);
    connect(m_ui->aceptarButton, &QPushButton::clicked, this, &QDialog::accept);
}

TFAcercaDe::~TFAcercaDe() = default;

void TFAcercaDe::recargaImagen()
{
    // Folder and file name are joined directly, so gRutaPrograma has to end with a separator. When
    // the file is missing, the picture already shown remains.
    CargaGifAnimado(m_ui->Image1, m_services.values->gRutaPrograma + u"yut.gif"_s, false);
}

// accept() and reject() both end here, so the timers stop however the dialog is closed, even if
// the object lives on.
void TFAcercaDe::done(int result)
{
    m_ui->SecretPanel1->detiene();
    m_Timer1->stop();
    QDialog::done(result);
}
