/*
 * Turns dates and moments into text and gives date and time edits their format and keyboard
 * handling. preparaEdicionFecha sets the format and attaches a FiltroFecha, which sees focus and
 * key events before the edit does. Arriving by keyboard arms m_nuevo, and the next real key
 * disarms it, restarting the value if it is a digit. Tab keys are consumed by the filter and
 * passed through deja to enfocaSiguiente, which walks the window's focus chain.
 */
#include "platform/ui/edicionfecha.h"

#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace Gui {

namespace {

bool tomaTab(const QWidget *w)
{
    // isVisible() also needs the ancestors to be shown, so a field on a hidden tab page is passed
    // over.
    return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus);
}

/// The behaviour preparaEdicionFecha gives an edit; it lives as long as the edit.
class FiltroFecha final : public QObject
{
public:
    explicit FiltroFecha(QDateTimeEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            // The edit selects its own section by the reason; the first digit typed starts over.
            const Qt::FocusReason razon = static_cast<QFocusEvent *>(event)->reason();
            // A click picks its own section, and coming back from a pop-up or another window
            // resumes an edit under way, so these must not arm the restart.
            m_nuevo = razon != Qt::MouseFocusReason && razon != Qt::PopupFocusReason
                && razon != Qt::ActiveWindowFocusReason;
            return false;
        }
        case QEvent::FocusOut: m_nuevo = false; return false;
        case QEvent::KeyPress: {
            auto *tecla = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers mods = tecla->modifiers() & ~Qt::KeypadModifier;
            switch (tecla->key()) {
            case Qt::Key_Tab:
                // Combinations such as Ctrl+Tab are not field moves and go on to the edit
                // untouched.
                if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
                    return false;
                deja(!(mods & Qt::ShiftModifier));
                return true;
            case Qt::Key_Backtab:
                deja(false);
                return true;
            default: break;
            }
            const QString texto = tecla->text();
            const bool soloModificador = tecla->key() == Qt::Key_Shift || tecla->key() == Qt::Key_Control
                || tecla->key() == Qt::Key_Alt || tecla->key() == Qt::Key_Meta;
            // The sections are reset before the edit receives this digit; returning false below
            // then lets the edit put it in the first section.
            if (m_nuevo && texto.size() == 1 && texto.front().isDigit())
                empiezaDeNuevo();
            // Shift or Ctrl alone keeps the flag armed. After any other key it is off, so in "18"
            // the 8 continues the hour that the 1 began.
            if (!soloModificador)
                m_nuevo = false;
            return false;
        }
        default: return false;
        }
    }

private:
    /// The value is read from the left again: a time keeps nothing of its later sections.
    void empiezaDeNuevo()
    {
        // With 16:59 shown, this gives 00:00, so typing 18 ends at 18:00 and not 18:59. An edit
        // with date sections keeps its value and only the selection moves.
        if (!(m_edit->displayedSections() & QDateTimeEdit::DateSections_Mask))
            m_edit->setTime(QTime(0, 0));
        m_edit->setCurrentSectionIndex(0);
        m_edit->setSelectedSection(m_edit->sectionAt(0));
    }

    void deja(bool adelante)
    {
        // The value as typed is kept before the focus moves (as leaving with the mouse does).
        m_edit->interpretText();
        enfocaSiguiente(m_edit, adelante);
    }

    QDateTimeEdit *m_edit;
    bool m_nuevo = false;
};

QString formatoDe(const QDateTimeEdit *edit)
{
    const QDateTimeEdit::Sections s = edit->displayedSections();
    const bool fecha = s & QDateTimeEdit::DateSections_Mask;
    const bool hora = s & QDateTimeEdit::TimeSections_Mask;
    const QString horas = (s & QDateTimeEdit::SecondSection) ? QString::fromUtf16(FORMATO_HORA_SEGUNDOS)
                                                              : QString::fromUtf16(FORMATO_HORA);
    if (fecha && hora)
        return QString::fromUtf16(FORMATO_FECHA) + u' ' + horas;
    if (hora)
        return horas;
    return QString::fromUtf16(FORMATO_FECHA);
}

} // namespace

QString textoFecha(const QDate &fecha)
{
    return fecha.isValid() ? fecha.toString(QString::fromUtf16(FORMATO_FECHA)) : QString();
}

QString textoFechaHora(const QDateTime &momento, bool segundos)
{
    if (!momento.isValid())
        return QString();
    return momento.toString(QString::fromUtf16(FORMATO_FECHA) + u' '
        + QString::fromUtf16(segundos ? FORMATO_HORA_SEGUNDOS : FORMATO_HORA));
}

void preparaEdicionFecha(QDateTimeEdit *edit, const QString &formato)
{
    // formatoDe reads the sections of the format still in place, so it has to run before that
    // format is replaced.
    edit->setDisplayFormat(formato.isEmpty() ? formatoDe(edit) : formato);
    new FiltroFecha(edit);
}

bool enfocaSiguiente(QWidget *campo, bool adelante)
{
    QWidget *w = adelante ? campo->nextInFocusChain() : campo->previousInFocusChain();
    // The focus chain is a ring, so coming back to campo means that no other widget qualified.
    while (w && w != campo) {
        if (w->window() == campo->window() && !campo->isAncestorOf(w) && tomaTab(w)) {
            w->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
    }
    return false;
}

} // namespace Gui
