/*
 * Parses a character description in two stages and returns it complete or throws. The first stage
 * splits the text into sections of name and value pairs, checking only the line syntax and the
 * section names. The second takes the first section as the character, cuts its picture into
 * frames, and turns the remaining sections into animations checked against the frame count. Any
 * failure leaves through CharacterError, so callers never receive a half-filled character and may
 * rely on the ranges checked here.
 */
#include "platform/ui/characterfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace Gui {

namespace {

// The longest a single frame may stay up; longer values are typing errors.
constexpr int MAX_STEP_MS = 60000;

// One bracketed block as read, with its values still as text in file order. The line is that of
// the header, and errors found in the second stage report it rather than the line of the value
// itself.
struct Section
{
    QString header;
    int line = 0;
    QList<std::pair<QString, QString>> values;

    // Names match without regard to case, and the first of two equal names wins. A missing name
    // gives the same empty string as a name without a value, so the caller decides whether that is
    // an error.
    QString value(const QString &key) const
    {
        for (const auto &[k, v] : values) {
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        }
        return {};
    }
};

QString fault(const QString &path, int line, const QString &what)
{
    return u"El archivo del asistente \"%1\" no es valido (linea %2): %3"_s.arg(path).arg(line).arg(what);
}

// Accepts zero and positive integers only, which is why callers check just for zero and upper
// limits. Blanks around the digits are allowed, so "112 x 128" works as a frame size. An empty
// text fails, which makes every value read through here mandatory.
int number(const QString &path, int line, const QString &text, const QString &what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw CharacterError(fault(path, line, u"%1 no es un numero: \"%2\""_s.arg(what, text)));
    return n;
}

} // namespace

// The base class gets the text as UTF-8 for what(); the QString is kept as well so that message()
// needs no conversion.
CharacterError::CharacterError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

Character readCharacterFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw CharacterError(u"No se encuentra el archivo del asistente \"%1\""_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw CharacterError(u"No se puede leer el archivo del asistente \"%1\": %2"_s.arg(path, Text::inSpanish(file.errorString())));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');

    QList<Section> sections;
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of files with Windows line ends, since the
        // split is on the line feed alone.
        const QString line = lines.at(i).trimmed();
        // Comments take a whole line. A ";" or "#" after a value is part of that value.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString header = line.mid(1, line.size() - 2).trimmed();
            if (header.compare(u"Character"_s, Qt::CaseInsensitive) != 0
                && header.compare(u"Animation"_s, Qt::CaseInsensitive) != 0)
                throw CharacterError(fault(path, i + 1, u"seccion desconocida %1"_s.arg(line)));
            sections.append(Section { header, i + 1, {} });
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // indexOf() gives -1 without a "=" and 0 when nothing stands before it; both are refused,
        // as is a value ahead of the first header.
        if (sections.isEmpty() || eq <= 0)
            throw CharacterError(fault(path, i + 1, u"se esperaba nombre=valor dentro de una seccion"_s));
        // The split is at the first "=", so a value may contain more of them.
        sections.last().values.append({ line.left(eq).trimmed(), line.mid(eq + 1).trimmed() });
    }
    if (sections.isEmpty() || sections.first().header.compare(u"Character"_s, Qt::CaseInsensitive) != 0)
        throw CharacterError(fault(path, 1, u"debe comenzar con la seccion [Character]"_s));

    const Section &head = sections.first();
    Character character;
    character.name = head.value(u"Name"_s);
    if (character.name.isEmpty())
        throw CharacterError(fault(path, head.line, u"falta Name"_s));

    // A missing FrameSize splits into one empty part and is refused by the count check, while
    // "112x128" gives the two parts needed.
    const QStringList size = head.value(u"FrameSize"_s).split(u'x');
    if (size.size() != 2)
        throw CharacterError(fault(path, head.line, u"FrameSize debe ser ancho x alto"_s));
    character.frameSize = QSize(
        number(path, head.line, size.at(0), u"FrameSize"_s), number(path, head.line, size.at(1), u"FrameSize"_s));
    const int frameCount = number(path, head.line, head.value(u"Frames"_s), u"Frames"_s);
    // QSize::isEmpty() is true when either side is zero, so past this point there is at least one
    // frame and it has an area. Assistant::hasCharacter() depends on a loaded character having
    // frames.
    if (character.frameSize.isEmpty() || frameCount == 0)
        throw CharacterError(fault(path, head.line, u"el personaje no tiene cuadros"_s));

    const QString pictureName = head.value(u"Picture"_s);
    // fileName() drops any folder, so "img/a.png" gives "a.png", differs from the value and is
    // refused. Only a bare name passes, and it is looked up in the folder of the description.
    if (pictureName.isEmpty() || QFileInfo(pictureName).fileName() != pictureName)
        throw CharacterError(fault(path, head.line, u"Picture debe ser un nombre de archivo junto a este"_s));
    const QString picturePath = QFileInfo(path).dir().filePath(pictureName);
    QImage picture;
    if (!picture.load(picturePath))
        throw CharacterError(u"No se puede leer la imagen del asistente \"%1\""_s.arg(picturePath));
    // The frames stand side by side in one row: 10 frames of 112x128 need a picture at least 1120
    // wide and 128 high. A larger picture is accepted and the rest ignored.
    if (picture.width() < character.frameSize.width() * frameCount || picture.height() < character.frameSize.height())
        throw CharacterError(u"La imagen \"%1\" no contiene %2 cuadros de %3x%4"_s.arg(picturePath)
                                 .arg(frameCount)
                                 .arg(character.frameSize.width())
                                 .arg(character.frameSize.height()));
    for (int f = 0; f < frameCount; ++f) {
        // Frame f starts at f times the frame width, so with a width of 112 frame 3 starts at x =
        // 336. copy() makes each frame independent of the whole picture.
        character.frames.append(picture.copy(
            f * character.frameSize.width(), 0, character.frameSize.width(), character.frameSize.height()));
    }

    // Starts at 1 because section 0 is the character. Header names were checked while reading, so
    // a section here that isn't an animation is a second [Character].
    for (qsizetype s = 1; s < sections.size(); ++s) {
        const Section &section = sections.at(s);
        if (section.header.compare(u"Animation"_s, Qt::CaseInsensitive) != 0)
            throw CharacterError(fault(path, section.line, u"solo puede haber una seccion [Character]"_s));
        Animation animation;
        animation.name = section.value(u"Name"_s);
        animation.exitType = number(path, section.line, section.value(u"Exit"_s), u"Exit"_s);
        // "0:100  3:250" gives two steps; the empty parts from repeated spaces are skipped.
        const QStringList steps = section.value(u"Frames"_s).split(u' ', Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            const QStringList parts = step.split(u':');
            if (parts.size() != 2)
                throw CharacterError(
                    fault(path, section.line, u"paso \"%1\": se esperaba cuadro:milisegundos"_s.arg(step)));
            const AnimationStep parsed { number(path, section.line, parts.at(0), u"el cuadro"_s),
                number(path, section.line, parts.at(1), u"la duracion"_s) };
            // Frames count from 0, so with 10 frames the last valid number is 9.
            if (parsed.frame >= frameCount)
                throw CharacterError(fault(path, section.line, u"el cuadro %1 no existe"_s.arg(parsed.frame)));
            // Accepts 1 to 60000 ms.
            if (parsed.ms == 0 || parsed.ms > MAX_STEP_MS)
                throw CharacterError(fault(path, section.line, u"duracion fuera de rango en \"%1\""_s.arg(step)));
            animation.steps.append(parsed);
        }
        if (animation.steps.isEmpty())
            throw CharacterError(fault(path, section.line, u"la animacion no tiene cuadros"_s));
        character.animations.append(animation);
    }
    return character;
}

} // namespace Gui
