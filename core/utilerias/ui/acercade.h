#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QUrl>

#include "core/services.h"

class QMovie;
class QTimer;
namespace Ui {
class TFAcercaDe;
}

/// `gif` made to play forever (the looping extension of its first frame set to repeat without
/// end, one added when the first frame has none) or exactly once (its looping extension
/// removed: a repeat count of n plays n + 1 times). nullopt when the bytes are not a GIF.
std::optional<QByteArray> GifConLazo(const QByteArray &gif, bool infinito);

/// Loads the animated GIF `archivo` into `imagen` and starts it: forever with `infinito`, else a
/// single pass whatever the file asks for. Each frame is shown transparent wherever a pixel has
/// the colour of the frame's bottom-left pixel. A movie loaded before into `imagen` is replaced.
/// Nothing happens (nullptr) when the file does not exist or is not a GIF; the movie belongs to
/// `imagen`.
QMovie *CargaGifAnimado(QLabel *imagen, const QString &archivo, bool infinito);

/// Text lines that scroll upwards continuously, one step per tick, starting again after the last
/// line has left the top. Centred; a line wider than the panel wraps.
class PanelCreditos final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelCreditos)

public:
    explicit PanelCreditos(QWidget *parent = nullptr);
    ~PanelCreditos() override;

    void setLineas(const QStringList &lineas);
    QStringList lineas() const { return m_lineas; }
    /// Scrolls one step every `ms` milliseconds.
    void inicia(int ms = 100);
    void detiene();
    bool activo() const;
    /// One step up; back below the bottom edge once every line has left the top.
    void paso();
    /// How far the text has moved up from its starting place below the bottom edge, in pixels.
    int desplazamiento() const { return m_desplazamiento; }
    /// The height of all lines as drawn at the present width.
    int alto() const { return altoTexto(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// The rows one credit line takes at the panel's width (wrapped when wider), at the origin.
    QRect cajaLinea(const QString &linea) const;
    int altoTexto() const;

    QStringList m_lineas;
    QTimer *m_timer = nullptr;
    int m_desplazamiento = 0;
};

/// A label that opens the user's mail program on a click: "mailto:" + its address. The text turns
/// blue, bold and underlined while the mouse is over it.
class TMailer final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMailer)

public:
    explicit TMailer(QWidget *parent = nullptr);
    ~TMailer() override;

    QString Email() const { return m_email; }
    void setEmail(const QString &email);
    /// What opens the address (the desktop's handler by default); tests put their own.
    void setAbridor(std::function<bool(const QUrl &)> abridor) { m_abridor = std::move(abridor); }
    bool resaltado() const { return m_resaltado; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void resalta(bool on);

    QString m_email;
    std::function<bool(const QUrl &)> m_abridor;
    bool m_resaltado = false;
};

/// The version of the executable `archivo` as four numbers joined by points (major, minor,
/// release, build), from the version note the build puts into the system's programs; empty when
/// the file does not exist or carries no version.
QString VersionArchivo(const QString &archivo);

/// The credit lines of the about box: title, version, an empty line and the maker's lines, one of
/// which carries `anio`.
QStringList LineasCreditos(const QString &version, int anio);

/// "Acerca de ...": the system's title and the version of the running executable scrolling, the animated picture
/// reloaded every five seconds and the contact address.
class TFAcercaDe final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAcercaDe)

public:
    TFAcercaDe(QWidget *parent, const Services &services);
    ~TFAcercaDe() override;

    /// The five-second tick: the picture of the program folder starts again.
    void recargaImagen();
    void done(int result) override;

private:
    std::unique_ptr<Ui::TFAcercaDe> m_ui;
    Services m_services;
    QTimer *m_Timer1 = nullptr;
};
