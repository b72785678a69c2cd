/*
 * Checks what a tree of rights does on screen, in the main menu and in the widget that edits it.
 * For the menu, a copy of the program's captions is built in a QMenuBar, HabilitaMenu applies a
 * tree to it, and the enabled actions are compared as a set of paths, so an action enabled by
 * mistake shows up as well as one missing. For the widget, mouse and keyboard act on a small tree,
 * and its states are read back from the widget. Menu items and rights meet by caption without
 * accelerator marks, which CaptionMenu supplies for both sides.
 */
#include <set>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "core/derechos/ui/arbolderechos.h"
#include "core/derechos/ui/menuderechos.h"
#include "core/derechos/rightstree.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray KEY = "clave de prueba";

// The main menu as the program builds it, accelerators included; a "-" is a separator.
struct MenuSpec
{
    const char16_t *title;
    std::vector<const char16_t *> items;
};
// Positions count: cases take "Ventanas" as entry 6 and "Reportes" as entry 4, and the separators
// are named by their place in their menu.
const MenuSpec MAIN_MENU[] = {
    { u"&Inventarios", { u"&Inventario", u"&Existencias", u"Inventario &Fisico" } },
    { u"&Catalogos", {} },
    { u"&Mesas",
        { u"&Abrir Caja", u"Mesas &zorvel/Ordenes", u"Mesas &bar/Ordenes", u"-", u"&Gastos/Ingresos", u"&Ventas",
            u"&Cortes De Caja" } },
    { u"C&xC",
        { u"&Cobranza", u"-", u"Reporte De &Estado De Cuenta", u"Reporte De Movimientos Por &Folio",
            u"Reporte De Movimientos Por &Tipo", u"Reporte De &Antiguedad De Saldos" } },
    { u"&Reportes",
        { u"Reporte De &Ventas", u"Reporte De &Cortes De Caja", u"Reporte x &Mesero", u"Reporte x C&liente",
            u"Reporte Por &Formas De Pago", u"Reporte De &Gastos/Ingresos" } },
    { u"&Utilerias",
        { u"&Parametros", u"&Diseñador de formatos", u"&Usuarios", u"-", u"&Temas", u"&Calculadora", u"&Acerca De...",
            u"&Barra De Herramientas", u"A&sistente", u"&Salida" } },
    { u"&Ventanas",
        { u"&Cascada", u"&Organizar Iconos", u"&Titulo", u"&Siguiente", u"&Anterior", u"&Restaurar", u"C&errar" } },
    { u"&?", {} },
};

// Adds to whatever the bar already holds. A title without items becomes a plain action on the bar,
// with no menu under it.
void buildMenu(QMenuBar &bar)
{
    for (const MenuSpec &spec : MAIN_MENU) {
        if (spec.items.empty()) {
            bar.addAction(QString::fromUtf16(spec.title));
            continue;
        }
        QMenu *menu = bar.addMenu(QString::fromUtf16(spec.title));
        for (const char16_t *item : spec.items) {
            if (QString::fromUtf16(item) == u"-"_s)
                menu->addSeparator();
            else
                menu->addAction(QString::fromUtf16(item));
        }
    }
}

// Every action of the bar with a path such as "Mesas/Ventas" ("Utilerias/-#3" for a separator).
void collect(const QList<QAction *> &actions, const QString &prefix, std::map<QString, QAction *> &all)
{
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        QString caption = CaptionMenu(action);
        // Separators share the caption "-", so without their position two in one menu would fall
        // on the same key of the map. The position counts the items too: "Mesas/-#3" comes after
        // three items.
        if (action->isSeparator())
            caption += u'#' + QString::number(i);
        const QString path = prefix.isEmpty() ? caption : prefix + u'/' + caption;
        all[path] = action;
        if (QMenu *menu = action->menu())
            collect(menu->actions(), path, all);
    }
}

std::set<QString> enabledPaths(QMenuBar &bar)
{
    std::map<QString, QAction *> all;
    collect(bar.actions(), QString(), all);
    std::set<QString> enabled;
    for (const auto &[path, action] : all) {
        if (action->isEnabled())
            enabled.insert(path);
    }
    return enabled;
}

// What stays usable for every user.
std::set<QString> alwaysEnabled()
{
    // The separator is the one between "Usuarios" and "Temas", at position 3 of its menu. "Mesas"
    // and the other titles that are missing here depend on the tree.
    std::set<QString> paths = { u"Utilerias"_s, u"Utilerias/-#3"_s, u"Utilerias/Temas"_s, u"Utilerias/Calculadora"_s,
        u"Utilerias/Acerca De..."_s, u"Utilerias/Barra De Herramientas"_s, u"Utilerias/Asistente"_s,
        u"Utilerias/Salida"_s, u"Ventanas"_s, u"?"_s };
    // The whole "Ventanas" menu belongs here. The temporary action lives until the end of the
    // statement, long enough for CaptionMenu to read it.
    for (const char16_t *item : MAIN_MENU[6].items)
        paths.insert(u"Ventanas/"_s + CaptionMenu(std::make_unique<QAction>(QString::fromUtf16(item)).get()));
    return paths;
}

// The rights of every menu caption the tree decides, nothing granted.
RightsTree templateTree()
{
    RightsTree tree;
    for (const MenuSpec &spec : MAIN_MENU) {
        QAction top(QString::fromUtf16(spec.title));
        // Also adds "Ventanas" and "?" as not granted, so the cases prove that those stay enabled
        // against the tree and not just for lack of a node.
        tree.append(0, CaptionMenu(&top), RightsTree::Unchecked);
        for (const char16_t *item : spec.items) {
            QAction action(QString::fromUtf16(item));
            // Separators get no node; one named "-" would decide about all of them.
            if (action.text() != u"-"_s)
                tree.append(1, CaptionMenu(&action), RightsTree::Unchecked);
        }
    }
    tree.append(0, u"Especiales"_s, RightsTree::Unchecked);
    tree.append(1, u"Cancelar Ventas"_s, RightsTree::Unchecked);
    return tree;
}

// Gives each case a newly built bar, because HabilitaMenu leaves its marks on the actions.
class MenuWalk : public ::testing::Test
{
protected:
    void SetUp() override { buildMenu(m_bar); }
    QMenuBar m_bar;
};

} // namespace

TEST(CaptionMenu, ShowsTheCaptionWithoutAcceleratorMarks)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *shown;
    };
    // Two marks stand for one real "&" and a single one disappears. "&&&Doble" is thus a real "&"
    // followed by an accelerator, and a mark at the very end is dropped too.
    const Case cases[] = {
        { u"Mesas &zorvel/Ordenes", u"Mesas zorvel/Ordenes" },
        { u"&Acerca De...", u"Acerca De..." },
        { u"Gastos && Ingresos", u"Gastos & Ingresos" },
        { u"&&&Doble", u"&Doble" },
        { u"Sin marca&", u"Sin marca" },
        { u"&?", u"?" },
    };
    for (const Case &c : cases) {
        QAction action(QString::fromUtf16(c.text));
        EXPECT_EQ(CaptionMenu(&action), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.text).toStdString();
    }
    // A separator has no text of its own; the "-" gives it a name a tree can hold.
    QAction separator;
    separator.setSeparator(true);
    EXPECT_EQ(CaptionMenu(&separator), u"-"_s);
}

TEST_F(MenuWalk, ATreeThatGrantsNothingLeavesOnlyWhatEveryoneMayUse)
{
    HabilitaMenu(&m_bar, templateTree());
    EXPECT_EQ(enabledPaths(m_bar), alwaysEnabled());

    // The same from the stored column, and from a column of another installation's key.
    buildMenu(m_bar);
    RightsTree tree;
    // This form decrypts the stored text, fills the tree passed in and applies it to the menu in
    // one call, and returns how the load went.
    const RightsLoad load = HabilitaMenu(&m_bar, GuardaArbol(templateTree(), KEY), tree, KEY);
    EXPECT_TRUE(load.complete);
    EXPECT_EQ(tree, templateTree());
}

// Takes each menu entry the tree decides, grants it alone and expects that path and no other on
// top of the fixed set. An item doesn't bring its title along: granting "Ventas" leaves "Mesas"
// disabled.
TEST_F(MenuWalk, GrantingOneItemEnablesExactlyIt)
{
    const RightsTree none = templateTree();
    std::map<QString, QAction *> all;
    collect(m_bar.actions(), QString(), all);
    for (const auto &[path, action] : all) {
        if (alwaysEnabled().count(path) || action->isSeparator())
            continue;
        SCOPED_TRACE(path.toStdString());
        const QString caption = CaptionMenu(action);
        RightsTree tree = none;
        for (int i = 0; i < tree.size(); ++i) {
            // Compares captions, not paths, as HabilitaMenu does, and marks every node with that
            // caption.
            if (tree.node(i).caption == caption)
                tree.setState(i, RightsTree::Checked);
        }
        // A new bar for each entry, so that no action keeps its state from the previous one.
        QMenuBar bar;
        buildMenu(bar);
        // The tree can be source and target at once because GuardaArbol has finished its text
        // before HabilitaMenu starts to fill the tree.
        HabilitaMenu(&bar, GuardaArbol(tree, KEY), tree, KEY);
        std::set<QString> expected = alwaysEnabled();
        expected.insert(path);
        EXPECT_EQ(enabledPaths(bar), expected);
    }
}

TEST_F(MenuWalk, AStoredColumnOfAnotherKeyGrantsNothing)
{
    RightsTree granted = templateTree();
    // Everything is granted, so if even one line were accepted the menu would show it.
    for (int i = 0; i < granted.size(); ++i)
        granted.setState(i, RightsTree::Checked);
    RightsTree tree;
    const RightsLoad load = HabilitaMenu(&m_bar, GuardaArbol(granted, "otra clave"), tree, KEY);
    EXPECT_EQ(load.nodes, 0);
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(enabledPaths(m_bar), alwaysEnabled());
}

// An item that opens a submenu with entries is passed through to reach them and keeps its own
// state: "Graficas" stays enabled although its node denies it. Titles on the bar do follow the
// tree.
TEST_F(MenuWalk, ItemsWithASubmenuBelowTheTopAreWalkedNotSet)
{
    QMenu *reportes = m_bar.actions().at(4)->menu();
    QMenu *nested = reportes->addMenu(u"&Graficas"_s);
    QAction *porDia = nested->addAction(u"Por &Dia"_s);
    QAction *porMes = nested->addAction(u"Por &Mes"_s);
    QMenu *empty = reportes->addMenu(u"Vacio"_s);

    RightsTree tree = templateTree();
    tree.append(0, u"Graficas"_s, RightsTree::Unchecked);
    tree.append(1, u"Por Dia"_s, RightsTree::Checked);
    // The submenu without entries has nothing to walk, so its own node decides.
    tree.append(1, u"Vacio"_s, RightsTree::Checked);
    HabilitaMenu(&m_bar, tree);

    EXPECT_TRUE(nested->menuAction()->isEnabled());
    EXPECT_TRUE(porDia->isEnabled());
    EXPECT_FALSE(porMes->isEnabled());
    EXPECT_TRUE(empty->menuAction()->isEnabled()); // no sub-items: an item like the others
    EXPECT_FALSE(m_bar.actions().at(4)->isEnabled()); // "Reportes" itself not granted
}

TEST_F(MenuWalk, SeparatorsFollowTheTreeLikeOtherItems)
{
    RightsTree tree = templateTree();
    // One node with the caption "-" enables the separators of several menus, as they share that
    // caption. The ordinary items still follow their own nodes.
    tree.append(0, u"-"_s, RightsTree::Checked);
    HabilitaMenu(&m_bar, tree);
    const std::set<QString> enabled = enabledPaths(m_bar);
    EXPECT_TRUE(enabled.count(u"Mesas/-#3"_s));
    EXPECT_TRUE(enabled.count(u"CxC/-#1"_s));
    EXPECT_FALSE(enabled.count(u"Mesas/Ventas"_s));
}

namespace {

// Shows a tree of five nodes whose states start as 1, 2, 0, 4, 3; the lists expected below are in
// that node order.
class ArbolDerechosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.append(0, u"Mesas"_s, RightsTree::Unchecked);
        m_tree.append(1, u"Ventas"_s, RightsTree::Checked);
        m_tree.append(0, u"Impresion"_s, RightsTree::NoMark);
        m_tree.append(1, u"Ticket"_s, RightsTree::OptionOn);
        m_tree.append(1, u"Carta"_s, RightsTree::OptionOff);
        m_widget.resize(300, 300);
        m_widget.setArbol(m_tree);
        m_widget.show();
        // The window has to be on screen before the cases ask for the place of an item and click
        // there.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
    }

    // The click goes to the viewport because that is where an item view receives the mouse and
    // what its item rectangles refer to. An empty rectangle means a node without a mark, and then
    // nothing is clicked.
    void clickMark(int node)
    {
        const QRect mark = m_widget.markRect(m_widget.itemDeNodo(node));
        ASSERT_FALSE(mark.isEmpty());
        QTest::mouseClick(m_widget.viewport(), Qt::LeftButton, {}, mark.center());
    }

    // Reads the tree back from the widget, not from m_tree, which keeps the initial states for
    // comparison.
    std::vector<int> states() const
    {
        std::vector<int> result;
        for (const RightsTree::Node &node : m_widget.arbol().nodes())
            result.push_back(node.state);
        return result;
    }

    RightsTree m_tree;
    ArbolDerechos m_widget;
};

} // namespace

TEST_F(ArbolDerechosTest, ShowsTheTreeExpandedWithItsMarks)
{
    ASSERT_EQ(m_widget.topLevelItemCount(), 2);
    QTreeWidgetItem *mesas = m_widget.topLevelItem(0);
    EXPECT_EQ(mesas->text(0), u"Mesas"_s);
    ASSERT_EQ(mesas->childCount(), 1);
    EXPECT_EQ(mesas->child(0)->text(0), u"Ventas"_s);
    EXPECT_EQ(m_widget.topLevelItem(1)->childCount(), 2);
    EXPECT_TRUE(mesas->isExpanded());
    EXPECT_EQ(m_widget.currentItem(), mesas);
    EXPECT_TRUE(m_widget.itemDeNodo(2)->icon(0).isNull()); // a heading has no mark
    EXPECT_TRUE(m_widget.markRect(m_widget.itemDeNodo(2)).isEmpty());
    const qint64 unchecked = m_widget.itemDeNodo(0)->icon(0).cacheKey();
    EXPECT_FALSE(m_widget.itemDeNodo(1)->icon(0).isNull());
    // The keys of the two icons differ, which shows that a checked box isn't drawn with the icon
    // of an unchecked one.
    EXPECT_NE(m_widget.itemDeNodo(1)->icon(0).cacheKey(), unchecked);
    EXPECT_EQ(m_widget.arbol(), m_tree);
}

TEST_F(ArbolDerechosTest, AClickOnAMarkChangesIt)
{
    QSignalSpy changed(&m_widget, &ArbolDerechos::estadoCambiado);
    clickMark(0);
    // Node 0 goes from 1 to 2. Its child isn't touched, nor would it follow if the parent were
    // cleared.
    EXPECT_EQ(states(), (std::vector<int> { 2, 2, 0, 4, 3 }));
    clickMark(4);
    EXPECT_EQ(states(), (std::vector<int> { 2, 2, 0, 3, 4 }));
    clickMark(4); // a chosen option stays chosen
    EXPECT_EQ(states(), (std::vector<int> { 2, 2, 0, 3, 4 }));
    // Three clicks but two signals: the click on the option already chosen changed nothing and so
    // announced nothing.
    EXPECT_EQ(changed.count(), 2);

    // A click on the caption only selects.
    QTreeWidgetItem *ventas = m_widget.itemDeNodo(1);
    const QRect row = m_widget.visualItemRect(ventas);
    // Five pixels from the right end of the row, away from the mark on the left.
    QTest::mouseClick(m_widget.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
    EXPECT_EQ(m_widget.currentItem(), ventas);
    EXPECT_EQ(states(), (std::vector<int> { 2, 2, 0, 3, 4 }));
}

TEST_F(ArbolDerechosTest, SpaceChangesTheSelectedNode)
{
    m_widget.setFocus();
    m_widget.setCurrentItem(m_widget.itemDeNodo(1));
    QTest::keyClick(&m_widget, Qt::Key_Space);
    // Node 1 was checked, so the space bar clears it: 2 becomes 1.
    EXPECT_EQ(states(), (std::vector<int> { 1, 1, 0, 4, 3 }));
    m_widget.setCurrentItem(m_widget.itemDeNodo(2));
    QTest::keyClick(&m_widget, Qt::Key_Space);
    // Node 2 is a heading and has no mark, so the key leaves everything as it was.
    EXPECT_EQ(states(), (std::vector<int> { 1, 1, 0, 4, 3 }));
}

// Read-only blocks changes, not selection: the current item still moves. clickMark also requires a
// rectangle, so the marks must remain visible.
TEST_F(ArbolDerechosTest, AReadOnlyTreeIgnoresClicksAndKeys)
{
    m_widget.setReadOnly(true);
    QSignalSpy changed(&m_widget, &ArbolDerechos::estadoCambiado);
    clickMark(0);
    m_widget.setCurrentItem(m_widget.itemDeNodo(1));
    QTest::keyClick(&m_widget, Qt::Key_Space);
    EXPECT_EQ(m_widget.arbol(), m_tree);
    EXPECT_EQ(changed.count(), 0);
}
