#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace Settings {
class Store;
}
struct Services;

/// A user's access rights: an ordered tree of named nodes (menu captions and the "Especiales"
/// branch) kept in pre-order, each node with its depth and its mark. Only a granted check box
/// grants a right.
class RightsTree final
{
public:
    enum State
    {
        NoMark = 0, ///< a heading without a mark
        Unchecked = 1, ///< check box, not granted
        Checked = 2, ///< check box, granted
        OptionOff = 3, ///< option of a group of siblings, not chosen
        OptionOn = 4 ///< option, chosen
    };

    struct Node
    {
        int level = 0; ///< depth: 0 for a top node
        QString caption;
        int state = NoMark;
        friend bool operator==(const Node &, const Node &) = default;
    };

    const std::vector<Node> &nodes() const { return m_nodes; }
    int size() const { return int(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }
    const Node &node(int index) const { return m_nodes.at(std::size_t(index)); }

    void clear();
    /// Appends a node after the last one, placed as a rights file places it: level 0 starts a new
    /// top node; a deeper level hangs under the current top node's last descendants, at most one
    /// level below the node appended last; before any top node every node is a top node.
    /// Returns the new index, or -1 (nothing added) for a negative level, a state outside 0..4 or a
    /// caption with "|", which a rights file cannot hold.
    int append(int level, const QString &caption, int state);
    void setState(int index, int state);

    /// The parent's index, -1 for a top node.
    int parent(int index) const;
    /// The children of `index` in order; the top nodes for -1.
    std::vector<int> children(int index) const;

    friend bool operator==(const RightsTree &a, const RightsTree &b) { return a.m_nodes == b.m_nodes; }

private:
    std::vector<Node> m_nodes;
    bool m_hasTop = false;
};

/// Whether `opcion` is granted: the first node whose caption equals it exactly decides (granted
/// only in state 2); no such node, no right.
bool TieneAcceso(const RightsTree &arbol, const QString &opcion);

/// The click on a node's mark. With the users dialogs' arguments (1, 2, 4, 3): a check box toggles
/// between 1 and 2; an option in state 3 is chosen (4) after all its siblings in state 3 or 4 are
/// set to 3; a chosen option or a heading does not change. An index outside the tree does nothing.
void CambiaEstadoNodo(RightsTree &arbol, int nodo, int a, int b, int c, int d);

/// The rights file of `arbol`: one enciphered line per node, in order, each the text
/// level|caption|state| in Latin-1, enciphered with the key text `clave`, ended by CR LF.
QByteArray GuardaArbol(const RightsTree &arbol, const QByteArray &clave);

struct RightsLoad
{
    int nodes = 0; ///< nodes loaded
    bool complete = true; ///< false when a line that does not decipher or parse stopped the load
};

/// Clears `arbol` and fills it from the rights file `datos` (the bytes of USUARIOS.ACCESO or of a
/// rights file). A line that does not decipher with `clave` (another key, damage) or whose level
/// and state are not numbers ends the load: the nodes before it stay, nothing after it loads.
/// An empty line is the file's normal end: the load is complete and the rest is ignored.
RightsLoad CargaArbol(RightsTree &arbol, const QByteArray &datos, const QByteArray &clave);

/// The template of all rights in the program folder.
inline constexpr char16_t ACCUSU_FILE[] = u"AccUsu.Elt";
/// Name of the setting (section "Zorvel") that holds the key text of the rights files.
inline constexpr char16_t RIGHTS_KEY_SETTING[] = u"ClaveDerechos";

/// The key text of the rights files from the settings store; nullopt when it is missing or empty.
std::optional<QByteArray> claveDerechos(const Settings::Store &store);
/// The key text of the rights files from the services' store, empty without a store or a key.
/// Without it no line deciphers and a tree grants nothing.
QByteArray claveDerechosDe(const Services &services);

/// Reads the rights file `archivo` into `arbol` (see CargaArbol). False, with a message in
/// `error`, when the file cannot be read.
[[nodiscard]] bool CargaArbolArchivo(RightsTree &arbol, const QString &archivo, const QByteArray &clave,
    QString *error = nullptr, RightsLoad *load = nullptr);
/// Writes the rights file of `arbol` to `archivo`, replacing it whole. False, with a message in
/// `error`, when it cannot be written.
[[nodiscard]] bool GuardaArbolArchivo(
    const RightsTree &arbol, const QString &archivo, const QByteArray &clave, QString *error = nullptr);

/// The rights list the template is made from: one caption per line, indented two blanks per
/// level, optionally followed by "|" and the state (0 heading, 1 not granted, 2 granted, 3/4
/// option; 1 when left out). Blank lines are skipped. False, with the line number in `error`,
/// for an odd indent, a level more than one below the line before, or a bad state.
[[nodiscard]] bool LeeListaDerechos(const QString &texto, RightsTree &arbol, QString *error = nullptr);
/// Makes the template "AccUsu.Elt": reads the rights list `lista` and writes it to `archivo`
/// enciphered with `clave`.
[[nodiscard]] bool EscribePlantillaDerechos(
    const QString &lista, const QString &archivo, const QByteArray &clave, QString *error = nullptr);
/// Loads the template `carpetaPrograma` + "AccUsu.Elt" into `arbol`.
[[nodiscard]] bool CargaPlantillaDerechos(
    RightsTree &arbol, const QString &carpetaPrograma, const QByteArray &clave, QString *error = nullptr);
