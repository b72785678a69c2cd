/*
 * Counts the drawer in a grid backed by a memory table, with the total kept beside it. GridConteo
 * owns the table, the payment forms and the view; VistaConteo turns keys into edits, moves and the
 * signals that add or remove a row; DelegadoConteo builds each cell's editor and writes its value
 * through the model. A typed value passes from editor to model to table record, so
 * terminaEdicion() and then post() come before the rows are read. Changes in the table come back
 * as signals that redraw the total. abre() has to run before rows are added.
 */
#include "tables/caja/ui/conteo.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is shared by the column list GridConteo gives the model and by the names in campo(),
// and the fixed widths go by number too; a new or moved column has to change in all of them.
enum Columna
{
    ColFP,
    ColCantidad,
    ColDenominacion,
    ColTipo,
    ColImporte,
    ColObs
};

/// Editors of the grid: the form and the kind from lists, numbers as typed in the station's
/// format; quantity, denomination and kind only on cash rows.
class DelegadoConteo final : public QStyledItemDelegate
{
public:
    DelegadoConteo(Fb::MemTable &fp, Fb::Dataset &formas, int tamObs, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_fp(fp)
        , m_formas(formas)
        , m_tamObs(tamObs)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int col = index.column();
        // Without an editor the cell cannot be opened, not even by a double click, which does not
        // pass through tomaValor(). GridConteo's `editable` holds the same rule, and the two must
        // agree, or Enter would stop on cells that do not open.
        if ((col == ColCantidad || col == ColDenominacion || col == ColTipo) && !EsFilaEfectivo(m_fp, index.row()))
            return nullptr;
        if (col == ColFP || col == ColTipo) {
            auto *combo = new QComboBox(parent);
            if (col == ColFP) {
                // The key travels as item data behind the name, and setModelData stores that key.
                for (int i = 0; i < m_formas.recordCount(); ++i)
                    combo->addItem(m_formas.valueAt(i, u"FORMA_DE_PAGO"_s).toString(),
                        QVariant::fromValue(m_formas.valueAt(i, u"CLAVE"_s).toIntOr(0)));
            } else {
                combo->addItems({ u"Billete"_s, u"Moneda"_s });
            }
            return combo;
        }
        auto *edit = new QLineEdit(parent);
        if (col == ColCantidad)
            edit->setValidator(new QIntValidator(0, 32767, edit));
        if (col == ColObs)
            edit->setMaxLength(m_tamObs);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const Fb::Value v = m_fp.valueAt(index.row(), campo(index.column()));
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // A row without a form looks for key 1, and a value absent from the list falls back to
            // the first entry.
            const int i = index.column() == ColFP ? combo->findData(QVariant::fromValue(v.toIntOr(1)))
                                                  : combo->findText(v.toString().trimmed());
            combo->setCurrentIndex(i < 0 ? 0 : i);
            return;
        }
        auto *edit = static_cast<QLineEdit *>(editor);
        // Zero is shown as an empty editor, so the amount can be typed straight in.
        if (index.column() == ColDenominacion || index.column() == ColImporte)
            edit->setText(v.isNull() || v.toDecimal().isZero() ? QString() : v.toDecimal().toString());
        else
            edit->setText(v.isNull() ? QString() : v.toString());
        edit->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, index.column() == ColFP ? combo->currentData() : QVariant(combo->currentText()));
            return;
        }
        const QString texto = static_cast<QLineEdit *>(editor)->text().trimmed();
        switch (index.column()) {
        case ColCantidad: model->setData(index, texto.isEmpty() ? QVariant() : QVariant(texto.toInt())); return;
        case ColDenominacion:
        case ColImporte: {
            // Text that is not a number leaves the cell with its former value. The amount goes to
            // the model as decimal text, already rounded to the money scale, rather than as a
            // double.
            const std::optional<Fb::Decimal> n = TextoANumero(texto, false, LocaleFormat::system());
            if (n)
                model->setData(index, n->rescaled(Fb::MONEY_SCALE, Fb::Rounding::HalfUp).toString());
            return;
        }
        default: model->setData(index, texto); return;
        }
    }

    // The view installs the delegate as event filter on its editors, so Enter arrives here before
    // the editor sees it. The value is committed first, then EditNextItem makes the view call
    // moveCursor(MoveNext) and open the cell it returns. Returning true keeps the key from being
    // handled again.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                auto *editor = static_cast<QWidget *>(objeto);
                emit const_cast<DelegadoConteo *>(this)->commitData(editor);
                emit const_cast<DelegadoConteo *>(this)->closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

private:
    static QString campo(int columna)
    {
        static const QString campos[]
            = { u"FP"_s, u"Cantidad"_s, u"Denominacion"_s, u"Tipo"_s, u"Importe"_s, u"Obs"_s };
        return campos[columna];
    }

    Fb::MemTable &m_fp;
    Fb::Dataset &m_formas;
    int m_tamObs;
};

} // namespace

VistaConteo::VistaConteo(QWidget *parent)
    : QTableView(parent)
{
    setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
}

// Needed before the table's rows are read, added or removed: a shortcut can arrive while the
// editor still holds a value the table does not have.
void VistaConteo::terminaEdicion()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool VistaConteo::tomaValor(const QModelIndex &index) const
{
    return index.isValid() && (index.flags() & Qt::ItemIsEditable) && (!editable || editable(index));
}

// edit() creates the combo through the delegate, so it is looked up afterwards; with no combo
// there, nothing more happens. In the list of kinds "m" passes over Billete and picks Moneda,
// while a letter that begins no entry leaves the one setEditorData chose.
void VistaConteo::abreLista(const QString &texto)
{
    const QModelIndex actual = currentIndex();
    edit(actual);
    auto *combo = qobject_cast<QComboBox *>(indexWidget(actual));
    if (!combo)
        return;
    if (!texto.isEmpty()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(texto, Qt::CaseInsensitive)) {
                combo->setCurrentIndex(i);
                break;
            }
        }
    }
    combo->showPopup();
}

void VistaConteo::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex actual = currentIndex();
    // List cells are settled before the row keys; otherwise Alt+Down on the last row would add a
    // row instead of opening the list.
    if (state() != EditingState && tomaValor(actual) && esLista && esLista(actual)) {
        // The number pad marks its keys with a modifier of its own; unless it is removed, a digit
        // typed there would not count as plain.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const QString texto = event->text();
        if ((event->key() == Qt::Key_F4 && mods == Qt::NoModifier)
            || (event->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
            abreLista(QString());
            return;
        }
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
            if (texto.size() == 1 && texto.front().isLetterOrNumber()) {
                abreLista(texto);
                return;
            }
        }
    }
    // An empty grid counts as standing on the last row, so Down creates the first one.
    const bool ultima = !model() || model()->rowCount() == 0 || actual.row() == model()->rowCount() - 1;
    if (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && ultima)) {
        emit nuevaFila();
        return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        emit quitaFila();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && actual.isValid()) {
        if (tomaValor(actual)) {
            edit(actual);
            return;
        }
        // A cell that takes nothing here: on to the next one that does.
        const QModelIndex siguiente = moveCursor(MoveNext, Qt::NoModifier);
        if (siguiente.isValid() && siguiente != actual) {
            setCurrentIndex(siguiente);
            edit(siguiente);
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

// Cells are numbered row by row, position = row * columns + column, so the walk crosses row ends
// by itself. With 6 columns, the form of a non-cash row 1 is position 6; 7, 8 and 9 take no value
// there, so the next stop is 10, column 4, the amount. MovePrevious walks the same way with a step
// of -1. Other cursor actions, and a view with no current cell, go to the base class.
QModelIndex VistaConteo::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex actual = currentIndex();
    if (cursorAction != MoveNext && cursorAction != MovePrevious)
        return QTableView::moveCursor(cursorAction, modifiers);
    // Enter and Tab pass over the cells that take no value on their row.
    const int columnas = model() ? model()->columnCount() : 0;
    const int filas = model() ? model()->rowCount() : 0;
    if (!actual.isValid() || columnas == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const int paso = cursorAction == MoveNext ? 1 : -1;
    int posicion = actual.row() * columnas + actual.column();
    for (posicion += paso; posicion >= 0 && posicion < filas * columnas; posicion += paso) {
        const QModelIndex i = model()->index(posicion / columnas, posicion % columnas, rootIndex());
        if (!isColumnHidden(i.column()) && tomaValor(i))
            return i;
    }
    // Enter on the last cell stays there instead of going back to the first row.
    return actual;
}

GridConteo::GridConteo(const Services &services, int tamObs, bool ordenPorNombre, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_formas(*services.cataFIB, this)
    , m_fp(CamposConteo(tamObs), this)
    , m_vista(new VistaConteo(this))
    , m_total(new QLabel(this))
{
    m_formas.setSelectSql(ordenPorNombre ? u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago Order By Forma_De_Pago"_s
                                         : u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago"_s);
    ConfiguraConteo(m_fp, &m_formas, NumDecimales(services));
    // The withdrawal ticket names each counted form.
    m_fp.addLookup(u"DES_FP"_s, &m_formas, u"FP"_s, u"CLAVE"_s, u"FORMA_DE_PAGO"_s);

    const auto dinero = FormatoDinero(services);
    // FP holds the key of the form and the cell shows its name; a key that no form has is shown as
    // it is.
    const auto nombreForma = [this](const Fb::Value &v) {
        for (int i = 0; i < m_formas.recordCount(); ++i)
            if (m_formas.valueAt(i, u"CLAVE"_s) == v)
                return m_formas.valueAt(i, u"FORMA_DE_PAGO"_s).toString();
        return v.toString();
    };
    const Qt::Alignment derecha = Qt::AlignRight | Qt::AlignVCenter;
    m_modelo = new Fb::TableModel(&m_fp,
        { { u"FP"_s, u"Forma De Pago"_s, nombreForma, Qt::AlignLeft | Qt::AlignVCenter, true },
            { u"Cantidad"_s, u"Cantidad"_s, {}, derecha, true },
            { u"Denominacion"_s, u"Denominación"_s, dinero, derecha, true },
            { u"Tipo"_s, u"Tipo"_s, {}, Qt::AlignLeft | Qt::AlignVCenter, true },
            { u"Importe"_s, u"Importe"_s, dinero, derecha, true },
            { u"Obs"_s, u"Observaciones"_s, {}, Qt::AlignLeft | Qt::AlignVCenter, true } },
        this);
    m_vista->setModel(m_modelo);
    m_vista->setItemDelegate(new DelegadoConteo(m_fp, m_formas, tamObs, m_vista));
    m_vista->editable = [this](const QModelIndex &i) {
        const bool soloEfectivo = i.column() == ColCantidad || i.column() == ColDenominacion || i.column() == ColTipo;
        return !soloEfectivo || EsFilaEfectivo(m_fp, i.row());
    };
    m_vista->esLista = [](const QModelIndex &i) { return i.column() == ColFP || i.column() == ColTipo; };
    m_vista->horizontalHeader()->setStretchLastSection(true);
    m_vista->setColumnWidth(0, 150);
    m_vista->setColumnWidth(2, 110);
    m_vista->setColumnWidth(4, 110);
    // The cause goes to the log, and the user gets a plain sentence.
    connect(m_modelo, &Fb::TableModel::writeFailed, this, [this](const QString &causa) {
        qCWarning(lcAcciones) << "counting grid:" << causa;
        m_services.messages->information(u"No se pudo guardar el dato de la fila"_s);
    });
    connect(m_vista, &VistaConteo::nuevaFila, this, &GridConteo::agregaFila);
    connect(m_vista, &VistaConteo::quitaFila, this, &GridConteo::quitaFila);
    // The total is worked out again from the table each time, so changed values, added rows,
    // removed rows and a reset all have to be listened to.
    connect(&m_fp, &Fb::RecordSet::rowChanged, this, &GridConteo::muestraTotal);
    connect(&m_fp, &Fb::RecordSet::rowInserted, this, &GridConteo::muestraTotal);
    connect(&m_fp, &Fb::RecordSet::rowRemoved, this, &GridConteo::muestraTotal);
    connect(&m_fp, &Fb::RecordSet::reset, this, &GridConteo::muestraTotal);

    auto *ayuda = new QLabel(u"Insert: nueva fila   Ctrl+Supr: quitar fila   Enter: siguiente dato"_s, this);
    auto *etiqueta = new QLabel(u"Total"_s, this);
    QFont negrita = m_total->font();
    negrita.setBold(true);
    negrita.setPointSize(negrita.pointSize() + 2);
    m_total->setFont(negrita);
    m_total->setMinimumWidth(140);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *pie = new QHBoxLayout;
    pie->addWidget(ayuda, 1);
    pie->addWidget(etiqueta);
    pie->addWidget(m_total);
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->addWidget(m_vista, 1);
    caja->addLayout(pie);
    setFocusProxy(m_vista);
    // The table is still closed at this point, and muestraTotal() shows zero for that.
    muestraTotal();
}

GridConteo::~GridConteo() = default;

void GridConteo::abre()
{
    // The forms open first because the counting table looks names up in them.
    m_formas.open();
    m_fp.open();
    muestraTotal();
}

// What was typed may still be in the editor or in a record not yet posted, so both are settled, in
// that order, before FilasConteo reads the table. Posting can fail, so callers run this inside
// EjecutaAccion.
std::vector<FilaConteo> GridConteo::filas()
{
    m_vista->terminaEdicion();
    if (m_fp.isEditing())
        m_fp.post();
    return FilasConteo(m_fp);
}

bool GridConteo::descartaConteo()
{
    std::vector<FilaConteo> contadas;
    EjecutaAccion(m_services, u"No se pudo leer el conteo"_s, [&] { contadas = filas(); });
    // Rows with a zero amount and blank notes are not worth a question; a zero amount with a note
    // is.
    const bool hayConteo = std::any_of(contadas.begin(), contadas.end(),
        [](const FilaConteo &f) { return !f.importe.isZero() || !f.obs.trimmed().isEmpty(); });
    if (!hayConteo)
        return true;
    const bool descarta = m_services.messages->message(u"Se perderá el conteo capturado, desea salir"_s,
                              Gui::Icon::Confirmation, { Gui::Button::Yes, Gui::Button::No })
        == Gui::Button::Yes;
    if (!descarta)
        m_vista->setFocus();
    return descarta;
}

void GridConteo::agregaFila()
{
    m_vista->terminaEdicion();
    EjecutaAccion(m_services, u"No se pudo agregar la fila"_s, [this] {
        // A row left half edited is posted first, and the new one is posted at once, so it stands
        // in the table even before a value is typed.
        if (m_fp.isEditing())
            m_fp.post();
        NuevaFilaConteo(m_fp);
        m_fp.post();
    });
    const int fila = m_fp.recNo();
    // Cash rows start at the quantity; the form stays one Shift+Tab away.
    m_vista->setCurrentIndex(m_modelo->index(fila, ColCantidad));
    m_vista->setFocus();
}

void GridConteo::quitaFila()
{
    m_vista->terminaEdicion();
    if (m_fp.isEmpty())
        return;
    EjecutaAccion(m_services, u"No se pudo quitar la fila"_s, [this] {
        // Pending changes are cancelled rather than posted, so values that would not post cannot
        // stop the removal.
        if (m_fp.isEditing())
            m_fp.cancel();
        // This grid is not tied by EnlazaVista, so the table's record may differ from the row the
        // user sees. The view's row decides, and setRecNo moves there because remove() takes the
        // current record.
        const int fila = m_vista->currentIndex().isValid() ? m_vista->currentIndex().row() : m_fp.recNo();
        m_fp.setRecNo(fila);
        m_fp.remove();
    });
}

void GridConteo::muestraTotal()
{
    m_total->setText(TextoImporte(m_services, m_fp.isOpen() ? TotalConteo(m_fp) : Fb::money(0)));
}
