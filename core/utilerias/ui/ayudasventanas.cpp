/*
 * Helpers that windows apply to their grids and input fields: sizing, Enter as a step to the next
 * field, error messages, quantity formats and a check of typed numbers. The grid helpers connect
 * to the model the view has at the time of the call, so they belong after setModel. Their
 * connections and the Enter filter are tied to the widget and end with it.
 */
#include "core/utilerias/ui/ayudasventanas.h"

#include <algorithm>

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include "platform/fb/dataset.h"
#include "platform/settings/store.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/rutinas/cantidades.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The caption a person reads beside `campo`: its accessible name, else the label that names it
/// (a buddy or the row of a form), else its object name.
QString tituloDe(QWidget *ventana, QWidget *campo)
{
    QString titulo = campo->accessibleName();
    if (titulo.isEmpty()) {
        // The first label whose buddy is the field wins, even if its text is empty; the search
        // then goes on to the form layouts.
        for (QLabel *etiqueta : ventana->findChildren<QLabel *>()) {
            if (etiqueta->buddy() == campo) {
                titulo = etiqueta->text();
                break;
            }
        }
    }
    if (titulo.isEmpty()) {
        for (const QFormLayout *forma : ventana->findChildren<QFormLayout *>()) {
            if (const auto *etiqueta = qobject_cast<QLabel *>(forma->labelForField(campo))) {
                titulo = etiqueta->text();
                break;
            }
        }
    }
    if (titulo.isEmpty())
        titulo = campo->objectName();
    // The mark of the keyboard shortcut and the trailing punctuation do not belong in a message:
    // "&Precio: " becomes "Precio". The loop removes colons and spaces in whatever order they end
    // the text.
    titulo.remove(u'&');
    while (titulo.endsWith(u':') || titulo.endsWith(u' '))
        titulo.chop(1);
    return titulo;
}

/// Enter goes to the next control; the filter lives as long as the field.
class EnterSiguiente final : public QObject
{
public:
    explicit EnterSiguiente(QWidget *campo)
        : QObject(campo)
    {
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return is the main key and Enter the one of the numeric keypad.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The next field, never a part of this one (a date's own text).
                Gui::enfocaSiguiente(static_cast<QWidget *>(watched));
                // Consuming the key keeps it from reaching the dialog, where Enter would press the
                // default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ColumnasAlContenido(QTableView *vista)
{
    QHeaderView *cabecera = vista->horizontalHeader();
    // The user can still drag the columns. The last one is not stretched, since that would
    // override its width by content.
    cabecera->setSectionResizeMode(QHeaderView::Interactive);
    cabecera->setStretchLastSection(false);
    QAbstractItemModel *modelo = vista->model();
    if (modelo == nullptr)
        return;
    const auto ajusta = [vista] { vista->resizeColumnsToContents(); };
    QObject::connect(modelo, &QAbstractItemModel::modelReset, vista, ajusta);
    QObject::connect(modelo, &QAbstractItemModel::layoutChanged, vista, ajusta);
    // A row added or read again may be wider than the others: a column only grows.
    QObject::connect(modelo, &QAbstractItemModel::dataChanged, vista,
        [vista](const QModelIndex &desde, const QModelIndex &hasta) {
            // Only the columns that changed are measured: one 80 wide whose content asks for 95
            // becomes 95, while a request for 60 leaves it at 80. The cast is needed because
            // QTableView makes sizeHintForColumn protected.
            for (int c = desde.column(); c <= hasta.column(); ++c)
                vista->setColumnWidth(
                    c, std::max(vista->columnWidth(c), static_cast<QAbstractItemView *>(vista)->sizeHintForColumn(c)));
        });
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, vista, ajusta);
    ajusta();
}

// Gives the grid a minimum height that shows its rows without scrolling, as far as the screen
// allows, and recalculates it when the number of rows changes.
void AlturaParaFilas(QTableView *vista)
{
    const auto ajusta = [vista] {
        const QAbstractItemModel *modelo = vista->model();
        const int filas = modelo != nullptr ? modelo->rowCount() : 0;
        // An empty grid keeps room for one row. With a frame of 1, rows of 24 and five rows this
        // gives 2 + 120 = 122, before the header and the scroll bar.
        int alto = 2 * vista->frameWidth() + vista->verticalHeader()->defaultSectionSize() * std::max(filas, 1);
        if (!vista->horizontalHeader()->isHidden())
            alto += vista->horizontalHeader()->sizeHint().height();
        // Columns wider than the visible area bring up a scroll bar, which would cover the last
        // row if it were not counted.
        if (vista->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
            && vista->horizontalHeader()->length() > vista->viewport()->width())
            alto += vista->horizontalScrollBar()->sizeHint().height();
        // What the rest of the window needs stays on screen; the grid scrolls past that.
        if (const QScreen *pantalla = vista->screen()) {
            QWidget *ventana = vista->window();
            // What the other widgets ask for is the window's wish less the grid's. With 1040
            // pixels of screen, 300 of rest and a 30-pixel window frame, the grid gets at most
            // 710.
            const int resto = std::max(0, ventana->sizeHint().height() - vista->sizeHint().height());
            const int marco = std::max(0, ventana->frameGeometry().height() - ventana->height());
            alto = std::min(alto, pantalla->availableGeometry().height() - resto - marco);
        }
        // On a very small screen the limit above may fall below one row or even below zero; one
        // row is the floor.
        vista->setMinimumHeight(std::max(alto, vista->verticalHeader()->defaultSectionSize()));
    };
    if (QAbstractItemModel *modelo = vista->model()) {
        QObject::connect(modelo, &QAbstractItemModel::modelReset, vista, ajusta);
        QObject::connect(modelo, &QAbstractItemModel::rowsInserted, vista, ajusta);
        QObject::connect(modelo, &QAbstractItemModel::rowsRemoved, vista, ajusta);
    }
    ajusta();
}

void EnterPasaAlSiguiente(QWidget *campo)
{
    // Not a leak: the filter makes itself a child of `campo` and is deleted with it.
    new EnterSiguiente(campo);
}

// Gives nullopt when there is no settings store or no usable key in it. The error has been shown
// by then, so callers just return.
std::optional<QByteArray> ClaveParaDerechos(const Services &services)
{
    std::optional<QByteArray> clave = services.settings ? claveDerechos(*services.settings) : std::nullopt;
    if (!clave)
        MuestraError(services,
            u"No está configurada la clave de los archivos de derechos (valor \"%1\" de la sección \"Zorvel\")"_s.arg(
                QString::fromUtf16(RIGHTS_KEY_SETTING)));
    return clave;
}

void MuestraError(const Services &services, const QString &texto)
{
    services.messages->message(texto, Gui::Icon::Error, { Gui::Button::Ok });
}

std::function<QString(const Fb::Value &)> FormatoCantidad(const QString &mascara)
{
    // The mask is captured by value because the function outlives this call. A null value gives
    // empty text, not a formatted zero, and the locale format is asked for at each call.
    return [mascara](const Fb::Value &v) {
        return v.isNull() ? QString() : FormateaMascara(v.toDecimal(), mascara, LocaleFormat::system());
    };
}

// Stops at the first number rejected, so the user sees one message at a time.
bool NumerosTecleadosValidos(QWidget *ventana, Gui::MessageService &mensajes)
{
    for (Gui::MoneyEdit *campo : ventana->findChildren<Gui::MoneyEdit *>()) {
        // Hidden, disabled and empty fields are not checked, as the user could not correct the
        // first two. isVisibleTo asks about visibility within the window, so it also works before
        // the window itself is shown.
        if (!campo->isVisibleTo(ventana) || !campo->isEnabled() || campo->typedText().isEmpty())
            continue;
        const std::optional<QString> rechazo = RevisaNumeroTecleado(campo->typedText(), campo->decimals(),
            campo->allowNegative(), tituloDe(ventana, campo), campo->localeFormat());
        if (rechazo) {
            mensajes.information(*rechazo);
            // Focus is set after the message closes, so that the cursor ends up in the field to
            // correct.
            campo->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}
