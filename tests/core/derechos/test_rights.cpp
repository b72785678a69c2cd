/*
 * Checks how user rights are stored and read: a tree of captions with states becomes one encrypted
 * line per node, and loading decrypts line by line until the text ends or a line fails. The lower
 * layers, RevuelveTexto and CifraTexto, answer damage or a wrong key with an empty text, and
 * CargaArbol turns that into a stop that keeps the nodes read so far. CargaPlantillaDerechos is
 * stricter and empties the tree instead. The remaining cases cover the questions asked of a loaded
 * tree, the changes of state, the plain text list the template is made from, and the key in the
 * settings.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "core/derechos/cifrado.h"
#include "core/derechos/rightstree.h"
#include "core/services.h"
#include "platform/settings/store.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Lines are written with KEY unless a case says otherwise; OTHER_KEY plays a second installation
// whose lines must not be readable with it.
const QByteArray KEY = "clave de prueba";
const QByteArray OTHER_KEY = "otra clave";

// A tree with every kind of node: headings, check boxes both ways, an option group, nesting.
RightsTree sampleTree()
{
    // Cases below address these nodes by position, 0 to 10 in order of appending: 3 is
    // "Utilerias", 6 "Ticket", 8 "Especiales", 9 "Aplicar Descuentos". A node added in the middle
    // shifts those numbers.
    RightsTree tree;
    tree.append(0, u"Inventarios"_s, RightsTree::Checked);
    tree.append(1, u"Inventario"_s, RightsTree::Unchecked);
    tree.append(1, u"Existencias"_s, RightsTree::Checked);
    tree.append(0, u"Utilerias"_s, RightsTree::NoMark);
    // The ñ makes the tree cover a character outside ASCII, which is stored as the single byte F1.
    tree.append(1, u"Diseñador de formatos"_s, RightsTree::Checked);
    tree.append(1, u"Impresion"_s, RightsTree::NoMark);
    tree.append(2, u"Ticket"_s, RightsTree::OptionOn);
    tree.append(2, u"Carta"_s, RightsTree::OptionOff);
    tree.append(0, u"Especiales"_s, RightsTree::Checked);
    tree.append(1, u"Aplicar Descuentos"_s, RightsTree::Unchecked);
    tree.append(1, u"Cancelar Ventas"_s, RightsTree::Checked);
    return tree;
}

// Expects a text whose lines all end in CR LF. Splitting "a\r\nb\r\n" at LF gives "a\r", "b\r" and
// an empty last piece; that piece is dropped and each line loses its CR. Lines ended by LF alone
// would lose their last character here.
QList<QByteArray> fileLines(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1); // CR
    return lines;
}

// The inverse of fileLines: the last line gets its CR LF too.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + "\r\n";
    return file;
}

// Encrypts one line as it stands in a rights file, without its line break. The text ends at the
// first zero byte and must already hold one byte per character.
QByteArray lineFor(const char *plain, const QByteArray &key = KEY)
{
    return CifraTexto(QByteArray(plain), true, key);
}

} // namespace

// Fixed results pin the stored format. A round trip alone would still pass if both directions
// changed together, and files already written would then no longer load.
TEST(CifraTexto, MatchesKnownVectors)
{
    // Computed apart from this code: scrambler from its rule, Blowfish by another library,
    // CFB-8 by hand.
    struct Case
    {
        QByteArray plain;
        QByteArray cipher;
    };
    // The literal with \xf1 is split because the following "a" would be read as another
    // hexadecimal digit. The last text gives its length, 4, because it holds a zero byte.
    // Scrambling doubles the size before Base64: those 4 bytes become 8, which take 12 characters.
    const Case cases[] = {
        { "1|Cancelar Ventas|2|", "vKfCm6AmzCJu0raYT3WKm6R1ztenxjdOBf2jQhHV4nG55APknfrw5Q==" },
        { QByteArray("0|Dise\xf1"
                     "ador de formatos|0|"),
            "uqruqNv0RzFCPF8j3i2S5lismZjb4WTyBxML91C6SGO9+BVJ+lHFwktxUydFRgCylMIjBg==" },
        { QByteArray("\xff\x00\xc8 ", 4), "nzJXaFdGu1A=" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cipher.toStdString());
        EXPECT_EQ(CifraTexto(c.plain, true, KEY), c.cipher);
        EXPECT_EQ(CifraTexto(c.cipher, false, KEY), c.plain);
    }
}

TEST(CifraTexto, RoundTripsEveryByteAndStartsFreshEachCall)
{
    QByteArray all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Covers the zero byte inside a text, a single character, and blanks at both ends, which must
    // come back untrimmed.
    const QByteArray texts[] = { all, "0|Mesas|1|", "x", QByteArray(" lead and trail  ") };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toHex().toStdString());
        const QByteArray cipher = CifraTexto(text, true, KEY);
        // The same text gives the same cipher twice, so nothing carries over from one call to the
        // next. Lines can therefore be decrypted one at a time and in any order.
        EXPECT_EQ(cipher, CifraTexto(text, true, KEY));
        EXPECT_EQ(CifraTexto(cipher, false, KEY), text);
    }
}

TEST(CifraTexto, GivesNothingForBlankTextOtherKeysAndNonBase64)
{
    EXPECT_EQ(CifraTexto("", true, KEY), QByteArray());
    // A text of blanks counts as empty when encrypting, though blanks around other characters are
    // kept.
    EXPECT_EQ(CifraTexto("   ", true, KEY), QByteArray());
    const QByteArray cipher = lineFor("2|Cancelar Ventas|2|");
    // A wrong key gives an empty text instead of garbage, which is how a caller can tell that a
    // line isn't its own.
    EXPECT_EQ(CifraTexto(cipher, false, OTHER_KEY), QByteArray());
    // The third text lacks one character, so its length is no longer a multiple of four. The last
    // shows that even a CR left at the end refuses the line, so line breaks have to be removed
    // before decrypting.
    const QByteArray broken[] = { "", "not base64!", cipher.left(cipher.size() - 1), cipher + "\r" };
    for (const QByteArray &text : broken) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CifraTexto(text, false, KEY), QByteArray());
    }
}

TEST(RevuelveTexto, RefusesPairsWhoseCheckFails)
{
    const QByteArray scrambled = RevuelveTexto("Mesas", true);
    // Two bytes for each character: 5 become 10.
    ASSERT_EQ(scrambled.size(), 10);
    EXPECT_EQ(RevuelveTexto(scrambled, false), QByteArray("Mesas"));
    // Blanks after the pairs are dropped, not taken for damaged pairs.
    EXPECT_EQ(RevuelveTexto(scrambled + "   ", false), QByteArray("Mesas"));
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray damaged = scrambled;
        // Flips the lowest bit of one byte at a time. One bad byte in any of the ten places
        // discards the whole text, not just its own character.
        damaged[i] = static_cast<char>(damaged.at(i) ^ 0x01);
        EXPECT_EQ(RevuelveTexto(damaged, false), QByteArray());
    }
    // An odd length alone is no reason to refuse: a single zero byte after the pairs comes back as
    // one zero byte, while a lone "x" empties the result.
    EXPECT_EQ(RevuelveTexto(scrambled + QByteArray(1, '\0'), false), QByteArray("Mesas") + QByteArray(1, '\0'));
    EXPECT_EQ(RevuelveTexto(scrambled + "x", false), QByteArray());
}

TEST(RightsFile, SaveThenLoadGivesTheSameTree)
{
    const RightsTree tree = sampleTree();
    const QByteArray file = GuardaArbol(tree, KEY);
    EXPECT_EQ(fileLines(file).size(), tree.size());

    RightsTree loaded;
    // Loading must replace what the tree held; this node would otherwise stay and answer questions
    // about rights.
    loaded.append(0, u"left over"_s, RightsTree::Checked);
    const RightsLoad load = CargaArbol(loaded, file, KEY);
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(load.nodes, tree.size());
    EXPECT_EQ(loaded, tree);
    EXPECT_FALSE(TieneAcceso(loaded, u"left over"_s));

    // Lines ended by LF alone and a file without a final line break read the same.
    RightsTree again;
    // Works on a copy because replace edits in place. The line breaks are reduced to LF first, so
    // that cutting one byte removes the whole final break.
    EXPECT_TRUE(CargaArbol(again, QByteArray(file).replace("\r\n", "\n").chopped(1), KEY).complete);
    EXPECT_EQ(again, tree);
}

// Separates the two ways a load ends early. An empty line or one of blanks is a proper end and
// leaves complete true; an unreadable line leaves it false. In both cases nodes tells how many
// lines were taken before that point.
TEST(RightsFile, AnEmptyLineEndsTheFileWhileADamagedOneStopsIt)
{
    const RightsTree tree = sampleTree();
    const QByteArray file = GuardaArbol(tree, KEY);
    const QList<QByteArray> lines = fileLines(file);
    const QByteArray lf = QByteArray(file).replace("\r\n", "\n");
    // A cut inside the tree, so that three nodes load and eight are left to be ignored.
    const int head = 3;
    struct Case
    {
        const char *name;
        QByteArray data;
        bool complete;
        int nodes;
    };
    // In the last case the damaged line comes before the empty one and decides: 3 nodes and not
    // complete. With the damage after the full file all 11 nodes are loaded, yet the load still
    // isn't complete.
    const Case cases[] = {
        { "as written", file, true, tree.size() },
        { "empty line at the end", file + "\r\n", true, tree.size() },
        { "two empty lines at the end", file + "\r\n\r\n", true, tree.size() },
        { "empty line at the end, LF alone", lf + "\n", true, tree.size() },
        { "line of blanks at the end", file + " \t \r\n", true, tree.size() },
        { "the rest after an empty line is ignored",
            joinLines(lines.mid(0, head)) + "\r\n" + joinLines(lines.mid(head)), true, head },
        { "empty file", QByteArray(), true, 0 },
        { "damaged line at the end", file + "not base64!\r\n", false, tree.size() },
        { "damaged line before an empty line", joinLines(lines.mid(0, head)) + "x\r\n\r\n", false, head },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RightsTree loaded;
        const RightsLoad load = CargaArbol(loaded, c.data, KEY);
        EXPECT_EQ(load.complete, c.complete);
        EXPECT_EQ(load.nodes, c.nodes);
        // Stops here on a wrong size, because the loop below reads both trees with the same index.
        ASSERT_EQ(loaded.size(), c.nodes);
        for (int i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded.node(i), tree.node(i)) << "node " << i;
    }
}

// A line is level, caption and state, each followed by a bar. The three lines show a heading as 0,
// a checked box as 2 and a chosen option as 4; "Ticket" has level 2 as it lies under "Impresion",
// itself under "Utilerias".
TEST(RightsFile, EachLineHoldsLevelCaptionAndState)
{
    const QList<QByteArray> lines = fileLines(GuardaArbol(sampleTree(), KEY));
    EXPECT_EQ(CifraTexto(lines.at(3), false, KEY), QByteArray("0|Utilerias|0|"));
    EXPECT_EQ(CifraTexto(lines.at(4), false, KEY),
        QByteArray("1|Dise\xf1"
                   "ador de formatos|2|"));
    EXPECT_EQ(CifraTexto(lines.at(6), false, KEY), QByteArray("2|Ticket|4|"));
}

TEST(RightsFile, LoadPlacesLevelsUnderTheCurrentTopNode)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> lines;
        std::vector<int> depths;
    };
    // A level can go at most one below the previous node, so 0, 3, 5 load as depths 0, 1, 2. Until
    // a line with level 0 has come, nodes go to the top whatever their level: 2 and 1 both load at
    // depth 0, and the 1 after "C" loads at depth 1.
    const Case cases[] = {
        { "nested", { "0|A|1|", "1|B|1|", "2|C|1|", "1|D|1|", "0|E|1|" }, { 0, 1, 2, 1, 0 } },
        { "a skipped level hangs under the last node", { "0|A|1|", "3|B|1|", "5|C|1|" }, { 0, 1, 2 } },
        { "before any top node", { "2|A|1|", "1|B|1|", "0|C|1|", "1|D|1|" }, { 0, 0, 0, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> lines;
        for (const char *plain : c.lines)
            lines.append(lineFor(plain));
        RightsTree tree;
        // Odd levels are placed, not refused, so the load still counts as complete.
        EXPECT_TRUE(CargaArbol(tree, joinLines(lines), KEY).complete);
        ASSERT_EQ(tree.size(), int(c.depths.size()));
        for (int i = 0; i < tree.size(); ++i)
            EXPECT_EQ(tree.node(i).level, c.depths[std::size_t(i)]) << "node " << i;
    }
}

TEST(RightsFile, ALineOfAnotherKeyStopsTheLoadThere)
{
    QList<QByteArray> lines = fileLines(GuardaArbol(sampleTree(), KEY));
    const int foreign = 8; // "Especiales", granted
    // Well formed and granting, but encrypted with the other key, so the refusal comes from the
    // key and not from the fields.
    lines[foreign] = lineFor("0|Especiales|2|", OTHER_KEY);

    RightsTree loaded;
    const RightsLoad load = CargaArbol(loaded, joinLines(lines), KEY);
    EXPECT_FALSE(load.complete);
    EXPECT_EQ(load.nodes, foreign);
    EXPECT_EQ(loaded.size(), foreign);
    EXPECT_TRUE(TieneAcceso(loaded, u"Existencias"_s));
    EXPECT_FALSE(TieneAcceso(loaded, u"Especiales"_s));
    // The line of this right, the eleventh, is intact and has the right key, but it comes after
    // the stop.
    EXPECT_FALSE(TieneAcceso(loaded, u"Cancelar Ventas"_s));

    RightsTree wrongKey;
    EXPECT_EQ(CargaArbol(wrongKey, GuardaArbol(sampleTree(), KEY), OTHER_KEY).nodes, 0);
    EXPECT_TRUE(wrongKey.isEmpty());
}

// Puts six other characters in each position of one encrypted line in turn. The right in that line
// is not granted in the tree, so no change may turn it into a granted one.
TEST(RightsFile, ADamagedLineNeverGrantsARight)
{
    const RightsTree tree = sampleTree();
    const QList<QByteArray> lines = fileLines(GuardaArbol(tree, KEY));
    const int target = 9; // "Aplicar Descuentos", not granted
    // All six belong to Base64, the last as padding, so a damaged line isn't refused merely for a
    // foreign character and most of the work falls to the later checks.
    const QByteArray replacements = "A/+9z=";
    for (qsizetype at = 0; at < lines.at(target).size(); ++at) {
        for (const char replacement : replacements) {
            QList<QByteArray> damaged = lines;
            // Writing the character already there would damage nothing.
            if (damaged[target][at] == replacement)
                continue;
            damaged[target][at] = replacement;
            RightsTree loaded;
            const RightsLoad load = CargaArbol(loaded, joinLines(damaged), KEY);
            SCOPED_TRACE(damaged[target].toStdString());
            // Some changes do no harm: the 23 bytes of this line become 46 when scrambled, which
            // leaves one byte for the last Base64 group. Its second character then carries four
            // unused bits, and a change in those alone decrypts to the same text.
            EXPECT_FALSE(TieneAcceso(loaded, u"Aplicar Descuentos"_s));
            // Either the change fell on bits Base64 ignores, or nothing loads from that line on.
            if (load.complete)
                EXPECT_EQ(loaded, tree);
            else
                EXPECT_EQ(loaded.size(), target);
        }
    }
}

TEST(RightsFile, RefusesLinesWhoseFieldsAreNotNumbers)
{
    // These lines decrypt correctly and fail on their fields: a level that is no number, negative
    // or empty, a state that is unknown or empty, a missing last bar, and a field too many.
    const char *bad[] = { "x|A|1|", "-1|A|1|", "0|A|7|", "0|A||", "0|A|1", "0|A|1|2|", "|A|1|" };
    for (const char *plain : bad) {
        SCOPED_TRACE(plain);
        RightsTree tree;
        // The bad line stands between two good ones: the first must load and the last must not be
        // reached.
        const RightsLoad load
            = CargaArbol(tree, joinLines({ lineFor("0|Mesas|2|"), lineFor(plain), lineFor("0|Ventas|2|") }), KEY);
        EXPECT_FALSE(load.complete);
        EXPECT_EQ(tree.size(), 1);
        EXPECT_FALSE(TieneAcceso(tree, u"Ventas"_s));
    }
}

// A right is granted when the first node with exactly that caption is a checked box. Later nodes
// of the same caption have no say, whether they would grant or deny.
TEST(TieneAcceso, TheFirstNodeOfACaptionDecides)
{
    RightsTree tree;
    tree.append(0, u"Mesas"_s, RightsTree::Unchecked);
    tree.append(0, u"Mesas"_s, RightsTree::Checked);
    tree.append(0, u"Ventas"_s, RightsTree::Checked);
    tree.append(0, u"Ventas"_s, RightsTree::Unchecked);
    tree.append(0, u"Ticket"_s, RightsTree::OptionOn);
    tree.append(0, u"Titulo"_s, RightsTree::NoMark);
    struct Case
    {
        const char16_t *caption;
        bool granted;
    };
    // Case and trailing blanks count in the comparison. A chosen option and a heading grant
    // nothing, and neither does a caption the tree lacks.
    const Case cases[] = {
        { u"Mesas", false },
        { u"Ventas", true },
        { u"ventas", false },
        { u"Ventas ", false },
        { u"Ticket", false },
        { u"Titulo", false },
        { u"Especiales", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.caption).toStdString());
        EXPECT_EQ(TieneAcceso(tree, QString::fromUtf16(c.caption)), c.granted);
    }
}

TEST(CambiaEstadoNodo, TogglesChecksAndChoosesOneOptionOfAGroup)
{
    // 0 Pago (heading) > 1 Efectivo(4) 2 Tarjeta(3) 3 Vale(1); 4 Formato(3) and 5 Carta(4) on top.
    RightsTree base;
    base.append(0, u"Pago"_s, RightsTree::NoMark);
    base.append(1, u"Efectivo"_s, RightsTree::OptionOn);
    base.append(1, u"Tarjeta"_s, RightsTree::OptionOff);
    base.append(1, u"Vale"_s, RightsTree::Unchecked);
    base.append(0, u"Formato"_s, RightsTree::OptionOff);
    base.append(0, u"Carta"_s, RightsTree::OptionOn);
    struct Case
    {
        int node;
        std::vector<int> states;
    };
    // The numbers are the states of nodes 0 to 5 after the change. Choosing node 2 turns its
    // sibling 1 from 4 to 3, but leaves node 3, a check box under the same parent, and the top
    // options alone. Nodes 6 and -1 don't exist and change nothing.
    const Case cases[] = {
        { 3, { 0, 4, 3, 2, 3, 4 } }, // check box on
        { 2, { 0, 3, 4, 1, 3, 4 } }, // option chosen, its sibling unchosen, other groups kept
        { 1, { 0, 4, 3, 1, 3, 4 } }, // a chosen option stays chosen
        { 0, { 0, 4, 3, 1, 3, 4 } }, // a heading has no mark to change
        { 4, { 0, 4, 3, 1, 4, 3 } }, // top nodes form a group of their own
        { 6, { 0, 4, 3, 1, 3, 4 } },
        { -1, { 0, 4, 3, 1, 3, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        RightsTree tree = base;
        // The four numbers are the states the function works with, in this order: unchecked,
        // checked, option chosen, option not chosen.
        CambiaEstadoNodo(tree, c.node, 1, 2, 4, 3);
        for (int i = 0; i < tree.size(); ++i)
            EXPECT_EQ(tree.node(i).state, c.states[std::size_t(i)]) << "node " << i;
    }
    RightsTree tree = base;
    // A check box changed twice is back where it began, and the rest of the tree with it.
    CambiaEstadoNodo(tree, 3, 1, 2, 4, 3);
    CambiaEstadoNodo(tree, 3, 1, 2, 4, 3);
    EXPECT_EQ(tree, base);
}

// The bar separates the fields of a line, so a caption holding one could not be read back. A
// negative level and a state above 4 would be refused on loading. append answers -1 and leaves the
// tree as it was.
TEST(RightsTree, RefusesWhatARightsFileCannotHold)
{
    RightsTree tree;
    EXPECT_EQ(tree.append(0, u"A|2"_s, RightsTree::Unchecked), -1);
    EXPECT_EQ(tree.append(-1, u"A"_s, RightsTree::Unchecked), -1);
    EXPECT_EQ(tree.append(0, u"A"_s, 5), -1);
    EXPECT_TRUE(tree.isEmpty());
}

// Ties the list in the resources to the captions expected of it. Rights are looked up by exact
// caption, so a different spelling in the list would be a right nobody finds.
TEST(RightsList, TheShippedListHoldsTheMenuAndTheSpecialRights)
{
    QFile file(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/derechos.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    RightsTree tree;
    QString error;
    ASSERT_TRUE(LeeListaDerechos(QString::fromUtf8(file.readAll()), tree, &error)) << error.toStdString();

    int especiales = -1;
    for (int i = 0; i < tree.size(); ++i) {
        if (tree.node(i).caption == u"Especiales"_s)
            especiales = i;
    }
    // Must hold before the next lines, which use the position as an index.
    ASSERT_GE(especiales, 0);
    EXPECT_EQ(tree.node(especiales).level, 0);
    EXPECT_EQ(tree.node(especiales).state, RightsTree::Unchecked);
    QStringList rights;
    for (const int child : tree.children(especiales))
        rights.append(tree.node(child).caption);
    EXPECT_EQ(rights,
        QStringList({ u"Aplicar Descuentos"_s, u"Borrar/Modificar En Consumos"_s, u"Cancelar Ventas"_s,
            u"Habilitar menu abrir/cerrar mesas"_s, u"Modificar Fecha/Hora Mesas"_s, u"Re-Abrir Folios"_s }));

    QStringList top;
    // Parent -1 stands for the root, so this gives the top nodes in order.
    for (const int child : tree.children(-1))
        top.append(tree.node(child).caption);
    EXPECT_EQ(top,
        QStringList({ u"Inventarios"_s, u"Catalogos"_s, u"Mesas"_s, u"CxC"_s, u"Reportes"_s, u"Utilerias"_s,
            u"Especiales"_s }));
    // The list serves as a template, so nothing in it may come already granted.
    for (const RightsTree::Node &node : tree.nodes())
        EXPECT_NE(node.state, RightsTree::Checked) << node.caption.toStdString();
}

TEST(RightsList, ReadsIndentAndStatesAndRefusesBadLines)
{
    RightsTree tree;
    // One text for the rules of the list: two blanks of indent per level, state 1 when none is
    // given, blanks around the bar ignored, empty lines skipped without losing the level, and both
    // kinds of line break.
    ASSERT_TRUE(LeeListaDerechos(u"Mesas\r\n  Ventas|2\n\n  Cortes\nOpciones|0\n  Ticket | 4\n  Carta|3\n"_s, tree));
    RightsTree expected;
    expected.append(0, u"Mesas"_s, 1);
    expected.append(1, u"Ventas"_s, 2);
    expected.append(1, u"Cortes"_s, 1);
    expected.append(0, u"Opciones"_s, 0);
    expected.append(1, u"Ticket"_s, 4);
    expected.append(1, u"Carta"_s, 3);
    EXPECT_EQ(tree, expected);

    struct Case
    {
        const char16_t *text;
        const char16_t *line;
    };
    // Three blanks are no whole level and four skip one under "Mesas"; a first line can't be
    // indented, and a tab is no indent. The others have an unknown state, a state that is no
    // number, a field too many and no caption. Lines count from 1 in the message.
    const Case bad[] = {
        { u"Mesas\n   Ventas", u"renglón 2" },
        { u"Mesas\n    Ventas", u"renglón 2" },
        { u"  Mesas", u"renglón 1" },
        { u"Mesas\n\tVentas", u"renglón 2" },
        { u"Mesas|9", u"renglón 1" },
        { u"Mesas|x", u"renglón 1" },
        { u"Mesas|1|2", u"renglón 1" },
        { u"Mesas\n  |1", u"renglón 2" },
    };
    for (const Case &c : bad) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        QString error;
        EXPECT_FALSE(LeeListaDerechos(QString::fromUtf16(c.text), tree, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.line))) << error.toStdString();
    }
}

TEST(RightsFiles, TemplateIsWrittenFromTheListAndLoadedBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QString list = folder + u"derechos.txt"_s;
    {
        // The inner block closes the file, so its text is on disk before the template is made from
        // it.
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Mesas\n  Ventas\nEspeciales\n  Cancelar Ventas|2\n");
    }
    QString error;
    ASSERT_TRUE(EscribePlantillaDerechos(list, folder + QString::fromUtf16(ACCUSU_FILE), KEY, &error))
        << error.toStdString();

    RightsTree loaded;
    ASSERT_TRUE(CargaPlantillaDerechos(loaded, folder, KEY, &error)) << error.toStdString();
    RightsTree expected;
    ASSERT_TRUE(LeeListaDerechos(u"Mesas\n  Ventas\nEspeciales\n  Cancelar Ventas|2\n"_s, expected));
    EXPECT_EQ(loaded, expected);

    // Another installation's key: refused whole, not loaded in part.
    EXPECT_FALSE(CargaPlantillaDerechos(loaded, folder, OTHER_KEY, &error));
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(error.contains(u"AccUsu.Elt"_s)) << error.toStdString();

    // Another tool may leave an empty line at the end; damage is still refused whole.
    QFile plantilla(folder + QString::fromUtf16(ACCUSU_FILE));
    ASSERT_TRUE(plantilla.open(QIODevice::ReadOnly));
    // The bytes as first written are the base for each ending below, so that one case doesn't pile
    // up on another.
    const QByteArray written = plantilla.readAll();
    plantilla.close();
    const struct
    {
        const char *name;
        QByteArray added;
        bool accepted;
    } endings[] = {
        { "empty line", "\r\n", true },
        { "line of blanks", "  \r\n", true },
        { "damaged line", "not base64!\r\n", false },
        { "damaged line, then an empty one", "not base64!\r\n\r\n", false },
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(plantilla.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(plantilla.write(written + e.added), written.size() + e.added.size());
        plantilla.close();
        // Emptied because the last check of the loop expects no message after an accepted file,
        // and the previous case may have left one.
        error.clear();
        EXPECT_EQ(CargaPlantillaDerechos(loaded, folder, KEY, &error), e.accepted) << error.toStdString();
        EXPECT_EQ(loaded, e.accepted ? expected : RightsTree());
        EXPECT_EQ(error.isEmpty(), e.accepted) << error.toStdString();
    }
}

// Each function must return false when its file can't be opened, and a load names the missing file
// in its message. The path through folders that don't exist shows that saving doesn't create them.
TEST(RightsFiles, ReportFilesThatCannotBeReadOrWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RightsTree tree;
    QString error;
    EXPECT_FALSE(CargaArbolArchivo(tree, dir.path() + u"/missing.Elt"_s, KEY, &error));
    EXPECT_TRUE(error.contains(u"missing.Elt"_s)) << error.toStdString();
    EXPECT_FALSE(CargaPlantillaDerechos(tree, dir.path() + u"/"_s, KEY, &error));
    EXPECT_FALSE(GuardaArbolArchivo(sampleTree(), dir.path() + u"/no/such/folder/x.Elt"_s, KEY, &error));
    EXPECT_FALSE(EscribePlantillaDerechos(dir.path() + u"/missing.txt"_s, dir.path() + u"/x.Elt"_s, KEY, &error));

    const QString path = dir.path() + u"/UsuTemp.Elt"_s;
    ASSERT_TRUE(GuardaArbolArchivo(sampleTree(), path, KEY, &error)) << error.toStdString();
    RightsLoad load;
    // The last argument is optional and gives the details of the load besides the plain result.
    ASSERT_TRUE(CargaArbolArchivo(tree, path, KEY, &error, &load));
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(tree, sampleTree());
}

TEST(RightsFiles, KeyTextComesFromTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings::Store store(dir.path() + u"/settings.ini"_s);
    const QString section = QString::fromUtf16(SETTINGS_SECTION);
    ASSERT_TRUE(store.createSection(section));
    // A missing setting gives no value at all, which a caller can tell from an empty key.
    EXPECT_FALSE(claveDerechos(store).has_value());
    ASSERT_TRUE(store.writeString(section, QString::fromUtf16(RIGHTS_KEY_SETTING), u"clave ñ"_s));
    // The ñ becomes the single byte F1, where UTF-8 would give two bytes. Another conversion would
    // make a different key, and existing files would not decrypt.
    EXPECT_EQ(claveDerechos(store), std::optional(QByteArray("clave \xf1")));
}
