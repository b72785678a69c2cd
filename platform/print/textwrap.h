#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Print {

/// How wide a text is drawn, in the unit of the width it must fit.
using TextAdvance = std::function<double(QStringView)>;

/// Greedy word wrap of `text` into lines no wider than `width`: paragraphs at '\n', words at
/// blanks. A word wider than the box is cut where it fills it, between graphemes (a grapheme
/// wider than the box gets a line of its own). The work grows with the text's length, not its
/// square: each measured piece is at most one line and one grapheme long.
QStringList wrapText(const QString &text, double width, const TextAdvance &advance);

} // namespace Print
