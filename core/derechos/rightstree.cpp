/*
 * Keeps the tree of rights as a flat list in which each node's level alone gives its place, and
 * moves it to and from files. GuardaArbol and CargaArbol convert between the tree and enciphered
 * lines, one per node, and the Archivo functions add the disk access and Spanish error texts.
 * LeeListaDerechos builds a tree from a plain indented list, which EscribePlantillaDerechos turns
 * into an enciphered template. TieneAcceso answers whether an option is granted.
 */
#include "core/derechos/rightstree.h"

#include <algorithm>

#include <QFile>
#include <QSaveFile>

#include "platform/settings/store.h"
#include "platform/text/systemerror.h"
#include "core/derechos/cifrado.h"
#include "core/rutinas/rutinas.h"
#include "core/services.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A range test, which holds only while the states are consecutive numbers from NoMark to OptionOn.
bool validState(int state)
{
    return state >= RightsTree::NoMark && state <= RightsTree::OptionOn;
}

// A non-negative decimal number made of digits only.
std::optional<int> parseCount(const QString &text)
{
    // Six digits at most keep the value within 999999, so the sum below cannot overflow an int.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

// The flag must fall together with the nodes: append() calls m_nodes.back() on the strength of it.
void RightsTree::clear()
{
    m_nodes.clear();
    m_hasTop = false;
}

// Returns the new node's index, or -1 when it refuses. A caption with a bar is refused because the
// bar separates the fields of a saved line.
int RightsTree::append(int level, const QString &caption, int state)
{
    if (level < 0 || !validState(state) || caption.contains(u'|'))
        return -1;
    // Levels are fitted so that no node skips a generation: level 5 after a node of level 1 is
    // stored as 2. Until a level 0 node has come, everything is stored at level 0.
    int depth = 0;
    if (level == 0)
        m_hasTop = true;
    else if (m_hasTop)
        depth = std::min(level, m_nodes.back().level + 1);
    m_nodes.push_back(Node { depth, caption, state });
    return int(m_nodes.size()) - 1;
}

void RightsTree::setState(int index, int state)
{
    if (index >= 0 && index < size() && validState(state))
        m_nodes[std::size_t(index)].state = state;
}

// The parent is the nearest earlier node of a lower level; a top node has none and gives -1.
int RightsTree::parent(int index) const
{
    if (index < 0 || index >= size())
        return -1;
    const int depth = node(index).level;
    for (int i = index - 1; i >= 0; --i) {
        if (node(i).level < depth)
            return i;
    }
    return -1;
}

// A negative index asks for the top nodes; any other must be below size(). The scan ends at the
// first node that leaves the branch: with levels 0, 1, 2, 1, 0 the children of node 0 are 1 and 3.
std::vector<int> RightsTree::children(int index) const
{
    std::vector<int> result;
    const int depth = index < 0 ? 0 : node(index).level + 1;
    for (int i = index + 1; i < size() && node(i).level >= depth; ++i) {
        if (node(i).level == depth)
            result.push_back(i);
    }
    return result;
}

// The first node with the caption decides, and only Checked grants; a caption that is not in the
// tree is denied.
bool TieneAcceso(const RightsTree &arbol, const QString &opcion)
{
    for (const RightsTree::Node &node : arbol.nodes()) {
        if (node.caption == opcion)
            return node.state == RightsTree::Checked;
    }
    return false;
}

// The states a and b form a check box that flips, c and d a radio button that is on or off. A node
// already in c stays there, and so does one in a state outside the four.
void CambiaEstadoNodo(RightsTree &arbol, int nodo, int a, int b, int c, int d)
{
    if (nodo < 0 || nodo >= arbol.size())
        return;
    const int state = arbol.node(nodo).state;
    if (state == a) {
        arbol.setState(nodo, b);
    } else if (state == b) {
        arbol.setState(nodo, a);
    } else if (state == d) {
        // For a top node the parent is -1, which children() takes as all the top nodes. Siblings
        // outside c and d are left alone.
        for (const int sibling : arbol.children(arbol.parent(nodo))) {
            const int siblingState = arbol.node(sibling).state;
            if (siblingState == c || siblingState == d)
                arbol.setState(sibling, d);
        }
        // Has to follow the loop, which has just set this node to d along with its siblings.
        arbol.setState(nodo, c);
    }
}

QByteArray GuardaArbol(const RightsTree &arbol, const QByteArray &clave)
{
    QByteArray file;
    for (const RightsTree::Node &node : arbol.nodes()) {
        const QString line
            = QString::number(node.level) + u'|' + node.caption + u'|' + QString::number(node.state) + u'|';
        // Each line is enciphered separately, and Base64 contains no line breaks, so the break
        // added below always marks the end of a node. Captions have to fit Latin-1.
        file += CifraTexto(line.toLatin1(), true, clave);
        file += "\r\n";
    }
    return file;
}

// Stops at the first damaged line but keeps the nodes read before it; `complete` tells the caller
// that the tree is partial. Empty data gives no nodes and is not marked as damage.
RightsLoad CargaArbol(RightsTree &arbol, const QByteArray &datos, const QByteArray &clave)
{
    arbol.clear();
    RightsLoad load;
    QList<QByteArray> lines = datos.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the file ends with a line break
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // An empty line ends the file normally (editors leave one at the end); what follows is
        // ignored. Only a line with text that does not decipher or parse is damage.
        if (line.trimmed().isEmpty())
            break;
        const QString plain = QString::fromLatin1(CifraTexto(line, false, clave));
        // level|caption|state| and nothing else; anything else is damage or another key.
        const std::optional<int> level = parseCount(ExtraeCampo(plain, 1, u'|'));
        const std::optional<int> state = parseCount(ExtraeCampo(plain, 3, u'|'));
        // The append comes last because it dereferences `level` and `state`, which the earlier
        // tests have shown to be present. Its -1 catches a state outside the range.
        if (plain.isEmpty() || plain.count(u'|') != 3 || !plain.endsWith(u'|') || !level || !state
            || arbol.append(*level, ExtraeCampo(plain, 2, u'|'), *state) < 0) {
            load.complete = false;
            break;
        }
        ++load.nodes;
    }
    return load;
}

// A missing setting and an empty one both give nullopt.
std::optional<QByteArray> claveDerechos(const Settings::Store &store)
{
    const QString key = store.readString(QString::fromUtf16(SETTINGS_SECTION), QString::fromUtf16(RIGHTS_KEY_SETTING));
    if (key.isEmpty())
        return std::nullopt;
    return key.toLatin1();
}

QByteArray claveDerechosDe(const Services &services)
{
    return services.settings ? claveDerechos(*services.settings).value_or(QByteArray()) : QByteArray();
}

// True means only that the file was read. Damage in its content shows in `load`, so a caller that
// cares must pass it. If reading fails, `arbol` keeps what it had.
bool CargaArbolArchivo(
    RightsTree &arbol, const QString &archivo, const QByteArray &clave, QString *error, RightsLoad *load)
{
    QFile file(archivo);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, u"No se pudo leer el archivo "_s + archivo + u": "_s + Text::inSpanish(file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll() has no failure result of its own, so the file's error state is asked afterwards.
    if (file.error() != QFileDevice::NoError) {
        setError(error, u"No se pudo leer el archivo "_s + archivo + u": "_s + Text::inSpanish(file.errorString()));
        return false;
    }
    const RightsLoad result = CargaArbol(arbol, data, clave);
    if (load)
        *load = result;
    return true;
}

bool GuardaArbolArchivo(const RightsTree &arbol, const QString &archivo, const QByteArray &clave, QString *error)
{
    QSaveFile file(archivo);
    // QSaveFile writes to a temporary file that replaces the target only on commit(), so a failure
    // at any step leaves the previous file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(GuardaArbol(arbol, clave)) < 0 || !file.commit()) {
        setError(error, u"No se pudo escribir el archivo "_s + archivo + u": "_s + Text::inSpanish(file.errorString()));
        return false;
    }
    return true;
}

// Reads one right per line, indented two spaces per level, with an optional "|state" after the
// name. After an error `arbol` holds the lines accepted so far.
bool LeeListaDerechos(const QString &texto, RightsTree &arbol, QString *error)
{
    arbol.clear();
    const QStringList lines = texto.split(u'\n');
    // Starting at -1 makes the first right a top one, since level 0 is the deepest then allowed.
    int previousLevel = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (Recorta(line).isEmpty())
            continue;
        const QString where = u"Lista de derechos, renglón "_s + QString::number(i + 1) + u": "_s;
        // An indentation of 4 is level 2; an odd one, or one that goes more than a level deeper
        // than the line before, is refused.
        const qsizetype indent = line.size() - RecortaIzquierda(line).size();
        const int level = int(indent / 2);
        if (indent % 2 != 0 || level > previousLevel + 1) {
            setError(error, where + u"sangría incorrecta"_s);
            return false;
        }
        QString caption = RecortaDerecha(line.mid(indent));
        if (caption.front().isSpace()) {
            setError(error, where + u"sangría incorrecta"_s);
            return false;
        }
        int state = RightsTree::Unchecked;
        // The first bar ends the name, so a second one falls into the state text and is reported
        // as a wrong state.
        const qsizetype bar = caption.indexOf(u'|');
        if (bar >= 0) {
            const std::optional<int> given = parseCount(Recorta(caption.mid(bar + 1)));
            if (!given || !validState(*given)) {
                setError(error, where + u"estado incorrecto"_s);
                return false;
            }
            state = *given;
            caption = RecortaDerecha(caption.left(bar));
        }
        if (caption.isEmpty()) {
            setError(error, where + u"falta el nombre"_s);
            return false;
        }
        // Cannot be refused or moved to another level: the level, the state and the absence of
        // bars were all checked above.
        arbol.append(level, caption, state);
        previousLevel = level;
    }
    return true;
}

bool EscribePlantillaDerechos(const QString &lista, const QString &archivo, const QByteArray &clave, QString *error)
{
    QFile file(lista);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setError(error, u"No se pudo leer el archivo "_s + lista + u": "_s + Text::inSpanish(file.errorString()));
        return false;
    }
    // The list is parsed in full before anything is written, so a faulty one leaves the template
    // file untouched.
    RightsTree arbol;
    if (!LeeListaDerechos(QString::fromUtf8(file.readAll()), arbol, error))
        return false;
    return GuardaArbolArchivo(arbol, archivo, clave, error);
}

bool CargaPlantillaDerechos(RightsTree &arbol, const QString &carpetaPrograma, const QByteArray &clave, QString *error)
{
    // The folder and the file name are joined as they are; no separator is added here.
    const QString archivo = carpetaPrograma + QString::fromUtf16(ACCUSU_FILE);
    RightsLoad load;
    if (!CargaArbolArchivo(arbol, archivo, clave, error, &load))
        return false;
    // A template is taken whole or not at all, so a partial tree is cleared. The isEmpty() test
    // covers a file without lines, which CargaArbol does not report as damage.
    if (!load.complete || arbol.isEmpty()) {
        arbol.clear();
        setError(error, u"El archivo "_s + archivo + u" está dañado o fue cifrado con otra clave"_s);
        return false;
    }
    return true;
}
