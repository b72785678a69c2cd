#pragma once

#include <memory>

#include <QDialog>
#include <QString>

#include "core/services.h"

namespace Ui {
class TFTemas;
}

/// One of the program's visual styles: the caption of the list, the style's name and its file
/// in the program folder.
struct Tema
{
    const char16_t *caption;
    const char16_t *nombre;
    const char16_t *archivo;
};
inline constexpr Tema TEMAS[] = {
    { u"Iceberg Clasico", u"Iceberg Classico", u"IcebergClassico.vsf" },
    { u"Lavanda Clasico", u"Lavender Classico", u"LavenderClassico.vsf" },
    { u"Turquesa gris", u"Turquoise Gray", u"TurquoiseGray.vsf" },
    { u"Cuarzo ahumado", u"Smokey Quartz Kamri", u"SmokeyQuartzKamri.vsf" },
    { u"Luna", u"Luna", u"Luna.vsf" },
    { u"Agua pizarra", u"Aqua Light Slate", u"AquaLightSlate.vsf" },
    { u"Plata", u"Silver", u"Silver.vsf" },
    { u"Obsidiana", u"Obsidian", u"Obsidian.vsf" },
    { u"Aurico", u"Auric", u"Auric.vsf" },
    { u"Esmeralda pizarra", u"Emerald Light Slate", u"EmeraldLightSlate.vsf" },
    { u"Luz", u"Light", u"Light.vsf" },
    { u"Cyan oscuro", u"Cyan Dusk", u"CyanDusk.vsf" },
    { u"Zafiro", u"Sapphire Kamri", u"SapphireKamri.vsf" },
    { u"Amatista", u"Amethyst Kamri", u"AmethystKamri.vsf" },
    { u"Carbon oscuro", u"Charcoal Dark Slate", u"CharcoalDarkSlate.vsf" },
};
inline constexpr char16_t TEMA_POR_OMISION[] = u"Iceberg Classico";

/// The file that holds the choice instead of the settings store when it exists: the program
/// folder + the system name + ".Ini" ("Zorvel.Ini").
QString ArchivoTemas(const QString &gRutaPrograma, const QString &gTemas);

/// The stored style name (the ".Ini" file when it exists, else the "Tema" setting); a name of
/// another kind of skin (".theme", ".mskn") gives the default style.
QString TemaGuardado(const Services &services, const QString &gTemas);

/// Stores the chosen style where TemaGuardado reads it. False, with the reason, when it could not
/// be written.
[[nodiscard]] bool GuardaTema(
    const Services &services, const QString &gTemas, const QString &nombre, QString *error = nullptr);

/// The list item of a style name (exact match); 0 for a name outside the list.
int IndiceTema(const QString &nombre);

/// "Temas": chooses the program's visual style with a live preview and stores the choice.
class TFTemas final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFTemas)

public:
    TFTemas(QWidget *parent, const Services &services);
    ~TFTemas() override;

    /// The system name the choice is stored under ("Zorvel").
    QString gTemas() const { return m_gTemas; }
    void setGTemas(const QString &gTemas) { m_gTemas = gTemas; }
    QString gEstilo() const { return m_gEstilo; }
    QString gEstarc() const { return m_gEstarc; }
    /// The name of the style the preview is painted with (empty before the first one loads).
    QString estiloPreview() const { return m_estiloPreview; }

    void aceptar();
    /// Back to the first style of the list.
    void porOmision();

    /// Closing drops every loaded style except the built-in one and the one in force.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void seleccion(int indice);

    std::unique_ptr<Ui::TFTemas> m_ui;
    Services m_services;
    QString m_gTemas = QString::fromUtf16(SETTINGS_SECTION);
    QString m_gEstilo;
    QString m_gEstarc;
    QString m_estiloPreview;
    bool m_mostrado = false;
};
