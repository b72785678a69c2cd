#include "platform/print/textwrap.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Every UTF-16 unit one unit wide: a monospaced letter without kerning.
double units(QStringView piece)
{
    return double(piece.size());
}

} // namespace

TEST(TextWrap, LinesFitTheBoxAndWordsAreCutOnlyBetweenGraphemes)
{
    const QString smile = QString::fromUtf16(u"\U0001F600"); // two UTF-16 units
    const QString accented = u"e\u0301"_s; // e and a combining acute accent
    const struct
    {
        const char *caso;
        QString texto;
        double ancho;
        QStringList lineas;
    } casos[] = {
        { "words that fit share a line", u"uno dos tres"_s, 10, { u"uno dos"_s, u"tres"_s } },
        { "blanks between words collapse", u"  uno   dos  "_s, 10, { u"uno dos"_s } },
        { "empty text", QString(), 10, { QString() } },
        { "paragraphs and an empty one", u"a\n\nb"_s, 10, { u"a"_s, QString(), u"b"_s } },
        { "a long word is cut where it fills the line", QString(25, u'x'), 10,
            { QString(10, u'x'), QString(10, u'x'), QString(5, u'x') } },
        { "what is left of a cut word takes the next word", u"ab "_s + QString(12, u'y') + u" cd"_s, 10,
            { u"ab"_s, QString(10, u'y'), u"yy cd"_s } },
        { "a surrogate pair is never split", smile.repeated(6), 9,
            { smile.repeated(4), smile.repeated(2) } },
        { "a letter keeps its accent", accented.repeated(5), 3, { accented, accented, accented, accented, accented } },
        { "a grapheme wider than the box gets a line of its own", u"abc"_s, 0.5, { u"a"_s, u"b"_s, u"c"_s } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(Print::wrapText(c.texto, c.ancho, units), c.lineas);
    }
}

TEST(TextWrap, AnUnbrokenWordOfThousandsOfLettersIsCutMeasuringEachLetterOnce)
{
    // A pasted note with no blanks: the cut must not measure ever-shorter copies of the rest.
    QString palabra;
    for (int i = 0; i < 8000; ++i)
        palabra += QChar(u'A' + i % 26);
    qsizetype medidas = 0;
    qsizetype letrasMedidas = 0;
    const QStringList lineas = Print::wrapText(palabra, 40, [&](QStringView piece) {
        ++medidas;
        letrasMedidas += piece.size();
        return units(piece);
    });
    ASSERT_EQ(lineas.size(), 200);
    for (const QString &linea : lineas)
        EXPECT_EQ(linea.size(), 40);
    EXPECT_EQ(lineas.join(QString()), palabra);
    // The whole word is measured once to see it does not fit; then each letter ends at most one
    // measured piece, which is at most a line and a letter long.
    EXPECT_LE(medidas, 1 + palabra.size());
    EXPECT_LE(letrasMedidas, palabra.size() + palabra.size() * 41);
}
