#include "platform/print/textwrap.h"

#include <QTextBoundaryFinder>

namespace Print {

namespace {

/// Cuts a word wider than the box into full lines, which go to `out`; returns what is left
/// (it fits, unless it is one grapheme too wide for any line). Pieces grow one grapheme at a
/// time from where the last line ended.
QString cutWord(const QString &word, double width, const TextAdvance &advance, QStringList &out)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    qsizetype fits = 0; // end of the piece from `start` known to fit (or one grapheme too wide for any line)
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (fits > start && advance(QStringView(word).mid(start, end - start)) > width) {
            out << word.mid(start, fits - start);
            start = fits;
        }
        fits = end;
    }
    return word.mid(start);
}

} // namespace

QStringList wrapText(const QString &text, double width, const TextAdvance &advance)
{
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            out << QString();
            continue;
        }
        QString line;
        for (const QString &word : words) {
            const bool first = line.isEmpty();
            const QString joined = first ? word : line + u' ' + word;
            if (advance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!first)
                out << line;
            // Alone on its line the word was just measured: it does not fit.
            line = !first && advance(word) <= width ? word : cutWord(word, width, advance, out);
        }
        out << line;
    }
    return out;
}

} // namespace Print
