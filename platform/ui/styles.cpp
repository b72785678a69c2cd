/*
 * Loads style files, keeps the resulting styles in a process-wide registry and paints the
 * application or a single widget with them. applyStyleFile() runs the whole path:
 * registerStyleFile() has readStyleFile() parse and check the file, stores the result, and
 * activateStyle() then looks it up by name and sets base style, palette and sheet in that order.
 * The built-in style is not stored; it is built from Fusion's palette on each request. Problems
 * found in a file or a lookup are thrown as StyleError before the registry or the application's
 * look is touched.
 */
#include "platform/ui/styles.h"

#include <memory>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

// The pictures the style sheets name (":/zorvel/estilos/..."), compiled into this library.
// Outside the namespace: the macro declares the resource's own initializer.
static void loadStylePictures()
{
    // Refers to the resource's initializer by name, since a linker may drop it from a static
    // library when nothing mentions it.
    Q_INIT_RESOURCE(styles);
}

namespace Gui {

namespace {

// The registered styles of the process and the one in force. The application's look is
// process-wide, so is this; everything runs on the user-interface thread.
struct StyleState
{
    // The map sorts by name, so the list beside it keeps the order of first registration. Both
    // hold the same names, and the built-in style is in neither.
    QMap<QString, Style> styles;
    QList<QString> order;
    QString active = QString::fromUtf16(BUILTIN_STYLE);
};

StyleState &state()
{
    static StyleState s;
    return s;
}

// Every style is drawn on Fusion, which honours palettes and style sheets alike on all
// platforms; the plain built-in style is Fusion's own palette.
QStyle *baseStyle()
{
    // The caller owns the new object: the readers hold it in a unique_ptr, and
    // QApplication::setStyle() takes it over. It may be null, so callers check.
    return QStyleFactory::create(u"Fusion"_s);
}

// The sheet stays empty, so activating this style also clears the sheet of the previous one.
Style builtinStyle()
{
    Style style;
    style.name = QString::fromUtf16(BUILTIN_STYLE);
    std::unique_ptr<QStyle> fusion(baseStyle());
    if (fusion)
        style.palette = fusion->standardPalette();
    return style;
}

QString fault(const QString &path, int line, const QString &what)
{
    return u"El archivo de estilo \"%1\" no es valido (linea %2): %3"_s.arg(path).arg(line).arg(what);
}

// Accepts only flat rules: "A{b} C{d}" passes, while "A{b{" fails as soon as the depth reaches 2.
// Braces inside comments are skipped, and a comment left open at the end is refused too.
bool bracesBalanced(const QString &sheet)
{
    int depth = 0;
    bool inComment = false;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        const QChar c = sheet.at(i);
        if (inComment) {
            if (c == u'*' && i + 1 < sheet.size() && sheet.at(i + 1) == u'/') {
                inComment = false;
                ++i;
            }
            continue;
        }
        if (c == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            inComment = true;
            ++i;
        } else if (c == u'{') {
            if (++depth > 1)
                return false;
        } else if (c == u'}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && !inComment;
}

} // namespace

// The base class gets UTF-8 bytes for what(); the QString is kept for callers that show the
// message.
StyleError::StyleError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString styleFileName(const QString &styleName)
{
    QString name = styleName;
    name.remove(u' ');
    return name + u".vsf"_s;
}

Style readStyleFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw StyleError(u"No se encuentra el archivo de estilo \"%1\""_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw StyleError(u"No se puede leer el archivo de estilo \"%1\": %2"_s.arg(path, Text::inSpanish(file.errorString())));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(u'\n');

    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    Style style;
    std::unique_ptr<QStyle> fusion(baseStyle());
    // Starts from Fusion's palette, so a file needs to name only the roles it changes.
    QPalette palette = fusion ? fusion->standardPalette() : QPalette();
    QMap<QString, QColor> colours; // role name (with ".Disabled") -> colour, in file order
    // Keys in the order first seen, because the map itself sorts them by name.
    QList<QString> colourOrder;
    enum class Section
    {
        None,
        Style,
        Palette
    } section = Section::None;
    int sheetStart = -1;

    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int number = i + 1;
        // These comment marks hold only in the header: the loop ends at [Sheet], so a sheet line
        // starting with '#' (an id selector) is kept.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (line == u"[Style]")
                section = Section::Style;
            else if (line == u"[Palette]")
                section = Section::Palette;
            else if (line == u"[Sheet]") {
                sheetStart = i + 1;
                break;
            } else
                throw StyleError(fault(path, number, u"seccion desconocida %1"_s.arg(line)));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Refuses both a missing '=' (-1) and an empty name before it (0).
        if (section == Section::None || eq <= 0)
            throw StyleError(fault(path, number, u"se esperaba nombre=valor dentro de una seccion"_s));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == Section::Style) {
            if (key.compare(u"Name"_s, Qt::CaseInsensitive) != 0)
                throw StyleError(fault(path, number, u"clave desconocida %1"_s.arg(key)));
            style.name = value;
            continue;
        }
        QString roleName = key;
        if (roleName.endsWith(u".Disabled"_s))
            roleName.chop(9);
        bool known = false;
        roles.keyToValue(roleName.toLatin1().constData(), &known);
        // Both names are keys of the enumeration, so keyToValue() accepts them, but neither is a
        // colour that can be set.
        if (!known || roleName == u"NColorRoles" || roleName == u"NoRole")
            throw StyleError(fault(path, number, u"color desconocido %1"_s.arg(key)));
        const QColor colour(value);
        // QColor also understands names such as "red"; the '#' test limits the file to numeric
        // colours.
        if (!colour.isValid() || !value.startsWith(u'#'))
            throw StyleError(fault(path, number, u"color no valido \"%1\""_s.arg(value)));
        // A repeated key keeps its first position but takes the last colour.
        if (!colours.contains(key))
            colourOrder.append(key);
        colours.insert(key, colour);
    }

    if (style.name.isEmpty())
        throw StyleError(fault(path, 1, u"falta el nombre del estilo ([Style] Name=)"_s));
    if (sheetStart < 0)
        throw StyleError(fault(path, static_cast<int>(lines.size()), u"falta la seccion [Sheet]"_s));

    // Button and Window give the derived shades (light, mid, dark, shadow); any role named
    // in the file overrides them.
    if (colours.contains(u"Button"_s) || colours.contains(u"Window"_s)) {
        // When the file names only one of the two, the other comes from Fusion's palette.
        const QColor button = colours.value(u"Button"_s, palette.color(QPalette::Button));
        const QColor window = colours.value(u"Window"_s, palette.color(QPalette::Window));
        QPalette derived(button, window);
        // The new palette brings its own highlight colours, so Fusion's are carried over.
        derived.setColor(QPalette::Highlight, palette.color(QPalette::Highlight));
        derived.setColor(QPalette::HighlightedText, palette.color(QPalette::HighlightedText));
        palette = derived;
    }
    for (const QString &key : std::as_const(colourOrder)) {
        const bool disabled = key.endsWith(u".Disabled"_s);
        const QString roleName = disabled ? key.chopped(9) : key;
        const auto role = static_cast<QPalette::ColorRole>(roles.keyToValue(roleName.toLatin1().constData()));
        if (disabled)
            palette.setColor(QPalette::Disabled, role, colours.value(key));
        else {
            palette.setColor(QPalette::Active, role, colours.value(key));
            palette.setColor(QPalette::Inactive, role, colours.value(key));
            // A colour without its own ".Disabled" line also serves disabled widgets, except for
            // the three text roles, which keep the disabled shade already in the palette.
            // "Base=#ffffff" alone sets all three groups; "Text=#000000" alone sets active and
            // inactive. The test looks in the map, so the order of the two lines in the file does
            // not matter.
            if (!colours.contains(key + u".Disabled"_s) && role != QPalette::WindowText && role != QPalette::Text
                && role != QPalette::ButtonText)
                palette.setColor(QPalette::Disabled, role, colours.value(key));
        }
    }
    style.palette = palette;

    // Taken from the untrimmed lines. With [Sheet] as the last line the sheet is empty, which is
    // valid.
    style.sheet = lines.mid(sheetStart).join(u'\n');
    if (!bracesBalanced(style.sheet))
        throw StyleError(fault(path, sheetStart + 1, u"llaves { } sin cerrar en la hoja de estilo"_s));
    return style;
}

QString registerStyleFile(const QString &path)
{
    loadStylePictures();
    Style style = readStyleFile(path);
    StyleState &s = state();
    // Copied before the style is moved into the map, as the name is still needed for the return
    // value.
    const QString name = style.name;
    // Ignores case, so "windows" is refused too, although the lookups below distinguish case.
    if (name.compare(QString::fromUtf16(BUILTIN_STYLE), Qt::CaseInsensitive) == 0)
        throw StyleError(u"El archivo de estilo \"%1\" usa el nombre reservado \"%2\""_s.arg(path, name));
    // Registering a name again replaces the style but keeps its place in the list. If it is the
    // active one, the application is repainted only by the next activateStyle().
    if (!s.styles.contains(name))
        s.order.append(name);
    s.styles.insert(name, std::move(style));
    return name;
}

bool isStyleRegistered(const QString &name)
{
    return name == QString::fromUtf16(BUILTIN_STYLE) || state().styles.contains(name);
}

QStringList registeredStyles()
{
    QStringList names { QString::fromUtf16(BUILTIN_STYLE) };
    names.append(state().order);
    return names;
}

Style registeredStyle(const QString &name)
{
    if (name == QString::fromUtf16(BUILTIN_STYLE))
        return builtinStyle();
    const StyleState &s = state();
    const auto it = s.styles.constFind(name);
    if (it == s.styles.cend())
        throw StyleError(u"El estilo \"%1\" no esta cargado"_s.arg(name));
    return it.value();
}

void unregisterStyle(const QString &name)
{
    StyleState &s = state();
    // Keeping the active style means activeStyle() always names a style that registeredStyle() can
    // return.
    if (name == QString::fromUtf16(BUILTIN_STYLE) || name == s.active)
        return;
    s.styles.remove(name);
    s.order.removeAll(name);
}

void activateStyle(const QString &name)
{
    // Throws for an unknown name before anything is painted; the copy also stays valid whatever
    // happens to the registry.
    const Style style = registeredStyle(name);
    // The base style first: setting it resets the application's palette.
    if (QStyle *fusion = baseStyle())
        QApplication::setStyle(fusion);
    QApplication::setPalette(style.palette);
    qApp->setStyleSheet(style.sheet);
    state().active = style.name;
}

QString activeStyle()
{
    return state().active;
}

void applyStyleFile(const QString &path)
{
    // Registering reads the whole file first, so a bad file changes nothing.
    activateStyle(registerStyleFile(path));
}

// Leaves the registry, the active name and the widget's QStyle as they are; a null widget is
// ignored.
void applyStyleTo(QWidget *widget, const Style &style)
{
    if (!widget)
        return;
    widget->setPalette(style.palette);
    widget->setStyleSheet(style.sheet);
}

} // namespace Gui
