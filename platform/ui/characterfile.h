#pragma once

#include <stdexcept>

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace Gui {

/// A character file that cannot be read or is malformed.
class CharacterError : public std::runtime_error
{
public:
    explicit CharacterError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// One step of an animation: a frame shown for some milliseconds.
struct AnimationStep
{
    int frame = 0;
    int ms = 0;
};

/// An animation of a character. exitType 0: it stays on its last frame; otherwise it returns
/// to the rest frame when done.
struct Animation
{
    QString name;
    int exitType = 0;
    QList<AnimationStep> steps;
};

/// An assistant character as its ".AAl" file describes it: a name, its frames (frame 0 is the
/// rest pose) and its animations, numbered from 1 in file order.
struct Character
{
    QString name;
    QSize frameSize;
    QList<QImage> frames;
    QList<Animation> animations;
};

/// Reads a ".AAl" file and the picture it names (beside it). The file is INI-like:
/// "[Character]" with Name, Picture, FrameSize ("112x128") and Frames (count), then one
/// "[Animation]" section per animation with Name, Exit and Frames ("frame:ms frame:ms …").
/// Throws CharacterError when the file or its picture is missing or malformed.
Character readCharacterFile(const QString &path);

} // namespace Gui
