/*
 * Turns what is typed in an editable combo box into one of its entries. Setup attaches a completer
 * for suggestions while typing and a helper object that acts when editing ends or the focus
 * leaves. The helper passes the text to entradaDe() and selects the entry found, or puts back the
 * text of the current one. Both the completer and the helper belong to the combo and go with it.
 */
#include "platform/ui/combobusqueda.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>

namespace Gui {

// Tries three rules, each over the whole list before the next, so a better match further down
// beats a weaker one above. With "Agua mineral" at 0 and "Agua" at 1, typing "agua" gives 1.
int entradaDe(const QComboBox *combo, const QString &texto, const std::function<int(const QString &)> &otraClave)
{
    const QString buscado = texto.trimmed();
    if (buscado.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).trimmed().compare(buscado, Qt::CaseInsensitive) == 0)
            return i;
    }
    if (otraClave) {
        const int i = otraClave(buscado);
        // An index outside the list counts as not found, and the search goes on to entries
        // containing the text.
        if (i >= 0 && i < combo->count())
            return i;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).contains(buscado, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

namespace {

/// Settles the entry the text names whenever the box is left, by Tab, Enter or the mouse.
class Resuelve final : public QObject
{
public:
    Resuelve(QComboBox *combo, std::function<int(const QString &)> otraClave)
        : QObject(combo)
        , m_combo(combo)
        , m_otraClave(std::move(otraClave))
    {
        // The line edit used next exists only in an editable combo, so setEditable(true) must come
        // before this object is created.
        combo->installEventFilter(this);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &Resuelve::resuelve);
    }

    void resuelve()
    {
        if (QCompleter *c = m_combo->completer(); c && c->popup() && c->popup()->isVisible())
            c->popup()->hide();
        const QString escrito = m_combo->lineEdit()->text();
        const int actual = m_combo->currentIndex();
        // Leaving the box can bring both a finished edit and a focus loss; the second call
        // normally stops here. It also keeps the chosen entry when another one has the same text.
        if (actual >= 0 && m_combo->itemText(actual) == escrito)
            return;
        if (escrito.trimmed().isEmpty()) {
            // Blank text clears the choice instead of restoring the former entry.
            m_combo->setCurrentIndex(-1);
            return;
        }
        const int i = entradaDe(m_combo, escrito, m_otraClave);
        if (i >= 0)
            m_combo->setCurrentIndex(i);
        else
            m_combo->setEditText(actual >= 0 ? m_combo->itemText(actual) : QString());
    }

protected:
    // Losing the focus to a popup is not leaving the box, so the text stays unsettled while a list
    // is open. The result is always false, so the combo still handles the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A combo being destroyed is only a QWidget by now (its focus leaves as it goes): nothing
        // to resolve there.
        if (watched == m_combo && event->type() == QEvent::FocusOut && qobject_cast<QComboBox *>(watched)
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            resuelve();
        return false;
    }

private:
    QComboBox *m_combo;
    std::function<int(const QString &)> m_otraClave;
};

} // namespace

void preparaBusqueda(QComboBox *combo, std::function<int(const QString &texto)> otraClave)
{
    combo->setEditable(true);
    // Without this, Enter would add the typed text to the list as a new entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(7);
    // Built on the combo's own model, so suggestions follow later changes to its entries; the
    // column set next must be the one the combo shows.
    auto *completa = new QCompleter(combo->model(), combo);
    completa->setCompletionColumn(combo->modelColumn());
    completa->setCaseSensitivity(Qt::CaseInsensitive);
    completa->setFilterMode(Qt::MatchContains);
    completa->setCompletionMode(QCompleter::PopupCompletion);
    completa->setMaxVisibleItems(7);
    combo->setCompleter(completa);
    new Resuelve(combo, std::move(otraClave));
}

} // namespace Gui
