/*
 * Drives catalog windows: a grid panel kept in step with a record set, a search over that set, and
 * an add or modify dialog. In the panel, button clicks and grid keys meet in the same methods,
 * which check the write permission and the presence of a row before calling the owner's callbacks.
 * Reads started from the panel run through EjecutaAccion with one failure text. In the dialog,
 * fields are registered before it is first shown, because showEvent chooses the starting focus
 * from them. It ends in acepta, which closes it when alAceptar returns true.
 */
#include "core/catalogos/ui/ventanacatalogo.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/fb/dataset.h"
#include "platform/fb/recordset.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/ui/delegadoanchos.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

std::optional<int> BuscaRenglon(const Fb::RecordSet &datos, const TemaBusqueda &tema, const QString &texto)
{
    // The text is converted once, before the loop, and text that is no number matches nothing. As
    // a number "12" finds 12 and not 120; as a text topic the same "12" also finds "120", because
    // a prefix is enough.
    std::optional<Fb::Decimal> numero;
    if (tema.numero) {
        numero = TextoANumero(texto, false, LocaleFormat::system());
        if (!numero)
            return std::nullopt;
    }
    for (int fila = 0; fila < datos.recordCount(); ++fila) {
        const Fb::Value valor = datos.valueAt(fila, tema.columna);
        // A null field is no match, not even for a search of 0 or of an empty text, which is a
        // prefix of any other text.
        if (valor.isNull())
            continue;
        if (tema.numero) {
            if (valor.toDecimalOr(Fb::Decimal::fromInt(0)) == *numero)
                return fila;
        } else if (valor.toString().startsWith(texto, Qt::CaseSensitive)) {
            return fila;
        }
    }
    return std::nullopt;
}

bool PosicionaBusqueda(Fb::RecordSet &datos, const TemaBusqueda &tema, const QString &texto)
{
    // A set that is not paged is searched in memory alone. A paged one is searched in memory first
    // and then by the server, unless its rows start later in the list, when it goes straight to
    // the server.
    auto *paginada = qobject_cast<Fb::Dataset *>(&datos);
    const bool porPaginas = paginada && paginada->isPaged();
    // Rows in memory that start at a located row may have a match before them.
    if (!porPaginas || !paginada->startsLater()) {
        if (const std::optional<int> fila = BuscaRenglon(datos, tema, texto)) {
            datos.setRecNo(*fila);
            return true;
        }
    }
    // A list read by pages: the rows not read yet are searched by the server, in the list's order.
    if (!porPaginas || !paginada->hasColumn(tema.columna))
        return false;
    // What was typed travels as the bound parameter BUSCADO. For column NOMBRE and the text "Mar"
    // the condition is "NOMBRE Starting With :BUSCADO"; a number topic binds a decimal and
    // compares with "=", as BuscaRenglon does in memory.
    Fb::Value buscado(texto);
    if (tema.numero) {
        const std::optional<Fb::Decimal> numero = TextoANumero(texto, false, LocaleFormat::system());
        if (!numero)
            return false;
        buscado = Fb::Value(*numero);
    }
    // The column is one of the program's own names, never what was typed.
    const QString condicion = tema.columna + (tema.numero ? u" = :BUSCADO"_s : u" Starting With :BUSCADO"_s);
    return paginada->locateWhere(condicion, { { u"BUSCADO"_s, buscado } });
}

// ---------------------------------------------------------------------------------------------

PanelCatalogo::PanelCatalogo(QWidget *parent, const Services &services, Opciones opciones)
    : QWidget(parent)
    , m_services(services)
    , m_opciones(std::move(opciones))
{
    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"grid"_s);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    // The row height follows the font: a font 16 pixels high gives rows of 24.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->hide();
    // The parameter was moved into m_opciones by the initializer list, so from here on the options
    // are read from the member.
    m_modelo = new Fb::TableModel(m_opciones.datos, m_opciones.columnas, this);
    m_grid->setModel(m_modelo);
    if (m_opciones.anchosDeLoVisible) {
        QHeaderView *cabecera = m_grid->horizontalHeader();
        cabecera->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Precision 0 makes the header measure just the rows in view, so the widths do not cost a
        // pass over the whole list.
        cabecera->setResizeContentsPrecision(0);
        cabecera->setStretchLastSection(true);
        // Each reload measures the rows on screen again, mostly the same texts.
        m_grid->setItemDelegate(new DelegadoAnchos(m_grid));
    } else {
        ColumnasAlContenido(m_grid);
    }
    // The grid asks no more pages after a failure until the list is read again: told once.
    AvisaPaginaFallida(m_services, *m_modelo, *this, m_opciones.queFallaLeer, [this] { refrescar(); });
    layout->addWidget(m_grid, 1);

    // The buttons appear in the order in which the lambda is called.
    m_botones = new QHBoxLayout;
    const auto boton = [this](const QString &texto, const QString &nombre) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        // Inside a dialog a push button is auto-default and could answer Enter, a key the grid
        // uses for modifying.
        b->setAutoDefault(false);
        m_botones->addWidget(b);
        return b;
    };
    m_anadir = boton(u"Añadir"_s, u"anadirButton"_s);
    m_borrar = boton(u"Borrar"_s, u"borrarButton"_s);
    m_modificar = boton(u"Modificar"_s, u"modificarButton"_s);
    m_anadir->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_borrar->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_modificar->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The optional buttons are created on request; otherwise their pointers stay null, and so do
    // the results of buscarButton, imprimirButton and refrescarButton.
    if (m_opciones.busqueda) {
        m_buscar = boton(u"Buscar"_s, u"buscarButton"_s);
        m_buscar->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        connect(m_buscar, &QPushButton::clicked, this, &PanelCatalogo::buscar);
    }
    if (m_opciones.imprimir) {
        m_imprimir = boton(u"Imprimir"_s, u"imprimirButton"_s);
        m_imprimir->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        connect(m_imprimir, &QPushButton::clicked, this, [this] {
            // Tested at the click, because the owner assigns the callback after the panel is
            // built.
            if (alImprimir)
                alImprimir();
        });
    }
    if (m_opciones.refrescar) {
        m_refrescar = boton(QString(), u"refrescarButton"_s);
        m_refrescar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        m_refrescar->setToolTip(u"Volver a leer la lista"_s);
        connect(m_refrescar, &QPushButton::clicked, this, &PanelCatalogo::refrescar);
    }
    // This stretch must stay the last item of the row: agregaBoton counts on it to find its place.
    m_botones->addStretch(1);
    layout->addLayout(m_botones);

    connect(m_anadir, &QPushButton::clicked, this, &PanelCatalogo::anadir);
    connect(m_borrar, &QPushButton::clicked, this, &PanelCatalogo::borrar);
    connect(m_modificar, &QPushButton::clicked, this, &PanelCatalogo::modificar);

    Fb::RecordSet *datos = m_opciones.datos;
    // setModel created this selection model, so the connection has to come after it. Giving the
    // grid another model would replace the selection model and leave this connection behind.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this, datos](const QModelIndex &current) {
            // The record does not follow when sincronizaVista itself moved the grid, when there is
            // no row, when the record is already there, or while it is being edited, since moving
            // then would leave the record in the middle of its changes.
            if (m_sincronizando || !current.isValid() || current.row() == datos->recNo() || datos->isEditing())
                return;
            EjecutaAccion(m_services, m_opciones.queFallaLeer, [&] { datos->setRecNo(current.row()); });
        });
    // The way back, from record to grid. Together with the connection above it would form a loop,
    // which m_sincronizando and the comparison with recNo() break.
    connect(datos, &Fb::RecordSet::currentChanged, this, &PanelCatalogo::sincronizaVista);
    connect(datos, &Fb::RecordSet::reset, this, &PanelCatalogo::sincronizaVista);
    // RefrescaRegistro takes a dataset; a plain record set gets no re-read on a click.
    if (qobject_cast<Fb::Dataset *>(datos) != nullptr) {
        connect(m_grid, &QAbstractItemView::clicked, this, &PanelCatalogo::refrescaRegistro);
        connect(m_grid, &QAbstractItemView::doubleClicked, this, &PanelCatalogo::refrescaRegistro);
    }
    m_grid->installEventFilter(this);
}

void PanelCatalogo::agregaBoton(QPushButton *boton)
{
    boton->setParent(this);
    boton->setAutoDefault(false);
    // Goes in just before the trailing stretch: with four buttons and the stretch, count() is 5
    // and the new button takes position 4.
    m_botones->insertWidget(m_botones->count() - 1, boton);
}

void PanelCatalogo::setPuedeEscribir(bool puede)
{
    // The flag is kept besides the disabled buttons because Insert, Delete and Enter in the grid
    // reach anadir, borrar and modificar without passing through them.
    m_puedeEscribir = puede;
    m_anadir->setEnabled(puede);
    m_borrar->setEnabled(puede);
    m_modificar->setEnabled(puede);
}

bool PanelCatalogo::hayRenglon() const
{
    return m_opciones.datos->isOpen() && !m_opciones.datos->isEmpty();
}

bool PanelCatalogo::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps these keys from the grid, even when the method called finds nothing it
    // may do.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            modificar();
            return true;
        }
        if (tecla == Qt::Key_Insert) {
            anadir();
            return true;
        }
        if (tecla == Qt::Key_Delete) {
            borrar();
            return true;
        }
    }
    // A key released in the grid re-reads the row, as a click does.
    if (watched == m_grid && event->type() == QEvent::KeyRelease
        && qobject_cast<Fb::Dataset *>(m_opciones.datos) != nullptr)
        refrescaRegistro();
    return QWidget::eventFilter(watched, event);
}

void PanelCatalogo::sincronizaVista()
{
    Fb::RecordSet *datos = m_opciones.datos;
    // While the controls are disabled the set can be walked through without dragging the grid
    // along.
    if (datos->controlsDisabled())
        return;
    m_sincronizando = true;
    const int fila = datos->recNo();
    // A record number of -1, or one past the rows the model shows, leaves the grid's selection as
    // it is.
    if (fila >= 0 && fila < m_modelo->rowCount())
        m_grid->setCurrentIndex(m_modelo->index(fila, 0));
    m_sincronizando = false;
}

void PanelCatalogo::refrescaRegistro()
{
    auto *dataset = qobject_cast<Fb::Dataset *>(m_opciones.datos);
    // A record being edited is not read again, so a click or a key cannot disturb changes still to
    // be saved.
    if (dataset == nullptr || dataset->isEditing())
        return;
    EjecutaAccion(m_services, m_opciones.queFallaLeer, [dataset] { RefrescaRegistro(*dataset); });
}

void PanelCatalogo::anadir()
{
    if (m_puedeEscribir && alAnadir)
        alAnadir();
}

void PanelCatalogo::modificar()
{
    // Modifying needs a current row, and so does deleting; anadir does not ask for one, because an
    // empty list must accept its first record.
    if (m_puedeEscribir && hayRenglon() && alModificar)
        alModificar();
}

void PanelCatalogo::borrar()
{
    if (m_puedeEscribir && hayRenglon() && alBorrar)
        alBorrar();
}

void PanelCatalogo::buscar()
{
    if (!m_opciones.busqueda || !hayRenglon())
        return;
    const BusquedaCatalogo &b = *m_opciones.busqueda;
    QStringList temas;
    for (const TemaBusqueda &t : b.temas)
        temas.append(t.tema);
    // No answer means the guide was left without a search, and the current row stays.
    const std::optional<Gui::GuideAnswer> respuesta = m_services.messages->guide(b.titulo, b.descripcion, temas);
    if (!respuesta || b.temas.empty())
        return;
    // Any topic past the list searches as the last one.
    const std::size_t indice = std::min<std::size_t>(std::size_t(std::max(respuesta->topic, 0)), b.temas.size() - 1);
    // With three topics an answer of 5 gives index 2, and -1 gives 0. The empty list had to be
    // turned away earlier, since size() - 1 would wrap around for it.
    const TemaBusqueda &tema = b.temas.at(indice);
    EjecutaAccion(m_services, m_opciones.queFallaLeer,
        [&] { PosicionaBusqueda(*m_opciones.datos, tema, respuesta->request); });
}

void PanelCatalogo::refrescar()
{
    // An alRefrescar set by the owner replaces the default entirely. By default an open dataset is
    // queried again and a closed one is opened; a plain record set has nothing to read here.
    EjecutaAccion(m_services, m_opciones.queFallaLeer, [this] {
        if (alRefrescar) {
            alRefrescar();
            return;
        }
        if (auto *dataset = qobject_cast<Fb::Dataset *>(m_opciones.datos)) {
            if (dataset->isOpen())
                ReconsultaPosiciona(*dataset);
            else
                dataset->open();
        }
    });
    // The grid is put on the record's row again, whichever of the ways above reloaded the list.
    sincronizaVista();
}

// ---------------------------------------------------------------------------------------------

DialogoCatalogo::DialogoCatalogo(QWidget *parent, const Services &services, const QString &catalogo, bool modificar)
    : QDialog(parent)
    , m_services(services)
    , m_modifica(modificar)
{
    setWindowTitle(catalogo + (modificar ? u" [Modificar]"_s : u" [Añadir]"_s));
    // Wide enough for the longest fields (names of 120 characters, the host list).
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    m_forma = new QFormLayout;
    m_forma->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(m_forma);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    m_aceptar = new QPushButton(modificar ? u"&Modificar"_s : u"&Añadir"_s, this);
    m_aceptar->setObjectName(u"aceptarButton"_s);
    m_cancelar = new QPushButton(u"&Cancelar"_s, this);
    m_cancelar->setObjectName(u"cancelarButton"_s);
    botones->addWidget(m_aceptar);
    botones->addWidget(m_cancelar);
    layout->addLayout(botones);
    m_aceptar->setDefault(true);
    // Nothing has changed yet in a modify dialog; the connections made by vigila enable the
    // button.
    if (modificar)
        m_aceptar->setEnabled(false);
    connect(m_aceptar, &QPushButton::clicked, this, &DialogoCatalogo::acepta);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

DialogoCatalogo::~DialogoCatalogo() = default;

namespace {

/// The row of a field: the field alone, or the field with its button beside it.
void agregaRenglon(QFormLayout *forma, const QString &titulo, QWidget *campo, QWidget *junto)
{
    if (junto == nullptr) {
        forma->addRow(titulo, campo);
        return;
    }
    auto *fila = new QHBoxLayout;
    fila->addWidget(campo, 1);
    fila->addWidget(junto);
    forma->addRow(titulo, fila);
}

} // namespace

QToolButton *BotonCatalogos(QWidget *padre, const Services &services, std::function<void()> despues)
{
    // The null can be passed on as `junto`: agregaRenglon then lays out the field alone.
    if (!services.muestraCatalogos)
        return nullptr;
    auto *boton = new QToolButton(padre);
    boton->setObjectName(u"catalogosButton"_s);
    boton->setText(u"+"_s);
    boton->setIcon(padre->style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    boton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    boton->setToolTip(u"Catálogos"_s);
    // Not in the Tab order: Tab goes from the list to the next field.
    boton->setFocusPolicy(Qt::NoFocus);
    // The function is copied into the lambda, so the button does not depend on `services`
    // outliving this call. With `padre` as context, the connection ends when that widget is
    // destroyed.
    QObject::connect(boton, &QToolButton::clicked, padre, [muestra = services.muestraCatalogos, despues] {
        muestra();
        if (despues)
            despues();
    });
    return boton;
}

void DialogoCatalogo::agregaLlave(const QString &titulo, QWidget *campo, QWidget *junto)
{
    if (qobject_cast<QComboBox *>(campo) != nullptr)
        campo->setSizePolicy(QSizePolicy::Expanding, campo->sizePolicy().verticalPolicy());
    agregaRenglon(m_forma, titulo, campo, junto);
    // The order of registration is the order in which Enter and Tab go through the keys, and the
    // last one registered is the one that triggers the check.
    m_llaves.push_back(campo);
    campo->installEventFilter(this);
    // Entering a key field closes the rest; the focus coming back from a message is no entry.
    Gui::FocusWatcher::watch(campo, [this] {
        if (!m_modifica)
            habilitaPanel(false);
    }, {});
    // In a modify dialog eventFilter leaves the keys alone, so a key field gets the same Enter
    // handling and change watching as a panel field.
    if (m_modifica) {
        EnterPasaAlSiguiente(campo);
        vigila(campo);
    }
}

void DialogoCatalogo::agrega(const QString &titulo, QWidget *campo, QWidget *junto)
{
    // Lists as wide as the text fields, also while empty.
    if (qobject_cast<QComboBox *>(campo) != nullptr)
        campo->setSizePolicy(QSizePolicy::Expanding, campo->sizePolicy().verticalPolicy());
    agregaRenglon(m_forma, titulo, campo, junto);
    alPanel(campo);
}

void DialogoCatalogo::agregaFila(QWidget *fila)
{
    // indexOf gives -1 for a widget not in the form yet; one the caller already laid out is not
    // added twice.
    if (m_forma->indexOf(fila) < 0)
        m_forma->addRow(fila);
    alPanel(fila);
}

void DialogoCatalogo::alPanel(QWidget *fila)
{
    // The order here decides which field gets the focus once the key is accepted.
    m_panel.push_back(fila);
    // Check boxes and groups take Enter as "next" through their children too.
    EnterPasaAlSiguiente(fila);
    for (QWidget *hijo : fila->findChildren<QWidget *>())
        EnterPasaAlSiguiente(hijo);
    // In add dialogs the button follows habilitaPanel instead, so changes need no watching.
    if (m_modifica)
        vigila(fila);
}

void DialogoCatalogo::vigila(QWidget *campo)
{
    // The button is enabled by the first change and stays so, even if the old value is typed back.
    const auto cambia = [this] { m_aceptar->setEnabled(true); };
    std::vector<QWidget *> widgets { campo };
    // The search goes through all descendants, so a group's check boxes are watched, and so is the
    // line edit inside a spin box, which reports typing at once.
    for (QWidget *hijo : campo->findChildren<QWidget *>())
        widgets.push_back(hijo);
    // A line edit reports typing alone (textEdited), while check boxes, lists and spin boxes also
    // report values set by code. Filling those after they are registered therefore enables the
    // button.
    for (QWidget *w : widgets) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textEdited, this, cambia);
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            connect(c, &QCheckBox::toggled, this, cambia);
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            connect(cb, &QComboBox::currentIndexChanged, this, cambia);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            connect(s, &QSpinBox::valueChanged, this, cambia);
        else if (auto *t = qobject_cast<QDateTimeEdit *>(w))
            connect(t, &QDateTimeEdit::timeChanged, this, cambia);
    }
}

void DialogoCatalogo::habilitaPanel(bool si)
{
    for (QWidget *w : m_panel)
        w->setEnabled(si);
    // In a modify dialog the button depends on changes, so opening or closing the panel must not
    // touch it.
    if (!m_modifica)
        m_aceptar->setEnabled(si);
}

void DialogoCatalogo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The starting focus is set on the first showing; hiding the dialog and showing it again does
    // not repeat it.
    if (m_mostrado)
        return;
    m_mostrado = true;
    // The panel is closed here and not in the constructor because the fields are registered in
    // between.
    if (!m_modifica && !m_llaves.empty()) {
        habilitaPanel(false);
        m_llaves.front()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Otherwise the first field that takes typing, never the buttons (made before the fields,
    // they come first in the tab order).
    std::vector<QWidget *> campos = m_llaves;
    campos.insert(campos.end(), m_panel.begin(), m_panel.end());
    for (QWidget *campo : campos) {
        // The field itself is tried before its children, so a container that takes no focus passes
        // it to the first child that does.
        std::vector<QWidget *> candidatos { campo };
        for (QWidget *hijo : campo->findChildren<QWidget *>())
            candidatos.push_back(hijo);
        for (QWidget *w : candidatos) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

bool DialogoCatalogo::eventFilter(QObject *watched, QEvent *event)
{
    if (m_modifica)
        return QDialog::eventFilter(watched, event);
    auto *campo = qobject_cast<QWidget *>(watched);
    const auto llave = std::find(m_llaves.begin(), m_llaves.end(), campo);
    if (llave == m_llaves.end())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(event);
        // Shift+Tab arrives as Key_Backtab and is not caught, so going back works in the usual way
        // without running the check.
        const bool avanza = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter
            || (tecla->key() == Qt::Key_Tab && tecla->modifiers() == Qt::NoModifier);
        if (avanza) {
            // With keys A and B, Enter in A just moves to B; in B it goes on to the check.
            if (std::next(llave) != m_llaves.end()) {
                (*std::next(llave))->setFocus(Qt::TabFocusReason);
                return true;
            }
            // The last key field: the rest opens only for a key the checks accept.
            if (!m_revisaLlave || m_revisaLlave()) {
                // Enabled before the search for a field, because a disabled widget does not take
                // the focus.
                habilitaPanel(true);
                for (QWidget *w : m_panel) {
                    if (w->focusPolicy() & Qt::TabFocus) {
                        w->setFocus(Qt::TabFocusReason);
                        return true;
                    }
                    // A container is judged by the first child found; if that one takes no Tab
                    // focus, the next panel field is tried.
                    if (QWidget *hijo = w->findChild<QWidget *>(); hijo && (hijo->focusPolicy() & Qt::TabFocus)) {
                        hijo->setFocus(Qt::TabFocusReason);
                        return true;
                    }
                }
                // No panel field could take the focus, so it goes to the button, which
                // habilitaPanel has just enabled.
                m_aceptar->setFocus(Qt::TabFocusReason);
            }
            // The key is swallowed also after a refused check; otherwise Tab would still move the
            // focus off the key field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogoCatalogo::rechaza(const QString &mensaje, QWidget *foco)
{
    // The message goes first: focus set before it would be taken away by its window.
    m_services.messages->information(mensaje);
    if (foco != nullptr)
        foco->setFocus(Qt::OtherFocusReason);
}

void DialogoCatalogo::acepta()
{
    // This is public and can be called without a click, so the disabled button has to be honoured
    // here too.
    if (!m_aceptar->isEnabled() || !alAceptar)
        return;
    // Runs before alAceptar, so a number that cannot be read stops the action before anything is
    // written.
    if (!NumerosTecleadosValidos(this, *m_services.messages))
        return;
    // On false the dialog stays open with what was typed, ready for another try.
    if (alAceptar())
        accept();
}
