#pragma once

#include <stdexcept>

#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace Gui {

/// A style file that cannot be read or is malformed; what() names the file and the fault.
class StyleError : public std::runtime_error
{
public:
    explicit StyleError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// A visual style: a palette and a Qt style sheet, under the name the program knows it by.
struct Style
{
    QString name;
    QPalette palette;
    QString sheet;
};

/// The name of the plain built-in style, always registered and never removed.
inline constexpr char16_t BUILTIN_STYLE[] = u"Windows";

/// The style file of a style name: the name without blanks plus ".vsf"
/// ("Iceberg Classico" -> "IcebergClassico.vsf").
QString styleFileName(const QString &styleName);

/// Reads a ".vsf" file: an INI-like header ("[Style]" with "Name=", "[Palette]" with
/// "Role=#rrggbb" lines, optionally "Role.Disabled=#rrggbb") followed by "[Sheet]" and the
/// style sheet up to the end of the file. Throws StyleError when the file is missing,
/// unreadable or malformed.
Style readStyleFile(const QString &path);

/// Loads a style file and registers its style (replacing one of the same name); returns
/// the style's name. Throws StyleError.
QString registerStyleFile(const QString &path);
/// Whether a style of that name is registered (the built-in style always is).
bool isStyleRegistered(const QString &name);
/// The registered styles, the built-in style first.
QStringList registeredStyles();
/// The registered style of that name; throws StyleError when there is none.
Style registeredStyle(const QString &name);
/// Drops a registered style. The built-in style and the active one are kept.
void unregisterStyle(const QString &name);

/// Paints the whole application with a registered style; throws StyleError when it is not
/// registered.
void activateStyle(const QString &name);
/// The name of the style the application is painted with (the built-in one until another
/// is activated).
QString activeStyle();

/// Loads, registers and activates a style file for the whole application. Throws StyleError,
/// leaving the style in force unchanged.
void applyStyleFile(const QString &path);

/// Paints one widget and its children with a style, apart from the application's (previews).
void applyStyleTo(QWidget *widget, const Style &style);

} // namespace Gui
