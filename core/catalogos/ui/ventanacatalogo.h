#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>
#include <QWidget>

#include "platform/fb/tablemodel.h"
#include "core/catalogos/llaves.h"
#include "core/services.h"

class QFormLayout;
class QPushButton;
class QToolButton;
class QTableView;
class QHBoxLayout;

namespace Fb {
class Dataset;
class RecordSet;
} // namespace Fb

// The frame every catalog-like window shares: a read-only grid over a record set with the
// buttons "Añadir", "Borrar", "Modificar", "Buscar", "Imprimir" and refresh, and the small
// add/modify dialog whose fields write the record's columns.

/// One topic of a catalog's search: the field searched, and whether the typed text is read as
/// a number (keys) or matched as the beginning of the field, in the same case.
struct TemaBusqueda
{
    QString tema;
    QString columna;
    bool numero = false;
};

/// The guide dialog's texts and topics of a catalog's search.
struct BusquedaCatalogo
{
    QString titulo;
    QString descripcion;
    std::vector<TemaBusqueda> temas;
};

/// The first row (in the set's order) whose field matches the typed text, as the topic says.
std::optional<int> BuscaRenglon(const Fb::RecordSet &datos, const TemaBusqueda &tema, const QString &texto);
/// Makes the first row of the whole list that matches current, also one a list read by pages has
/// not read yet (found by the server); false when none matches. Throws Fb::Error.
bool PosicionaBusqueda(Fb::RecordSet &datos, const TemaBusqueda &tema, const QString &texto);

/// One tab of a catalog window: grid, buttons, search and refresh. The owner says what adding,
/// modifying, deleting and printing do; every action runs through EjecutaAccion.
class PanelCatalogo final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelCatalogo)

public:
    struct Opciones
    {
        Fb::RecordSet *datos = nullptr;
        std::vector<Fb::TableModel::ColumnSpec> columnas;
        std::optional<BusquedaCatalogo> busqueda;
        bool imprimir = false;
        bool refrescar = true;
        /// What a failed read of the list says ("No se pudo leer el catálogo de meseros").
        QString queFallaLeer;
        /// Column widths from the rows on screen, sized by the header as it lays out; otherwise
        /// from the rows read, measured again on every reload (ColumnasAlContenido).
        bool anchosDeLoVisible = false;
    };

    PanelCatalogo(QWidget *parent, const Services &services, Opciones opciones);

    Fb::RecordSet &datos() const { return *m_opciones.datos; }
    /// What a failed read of the list says.
    const QString &queFallaLeer() const { return m_opciones.queFallaLeer; }
    QTableView *grid() const { return m_grid; }
    QPushButton *anadirButton() const { return m_anadir; }
    QPushButton *borrarButton() const { return m_borrar; }
    QPushButton *modificarButton() const { return m_modificar; }
    QPushButton *buscarButton() const { return m_buscar; }
    QPushButton *imprimirButton() const { return m_imprimir; }
    QPushButton *refrescarButton() const { return m_refrescar; }
    /// Puts an extra button at the end of the row.
    void agregaBoton(QPushButton *boton);

    /// What the buttons do (an empty one leaves its button doing nothing).
    std::function<void()> alAnadir;
    std::function<void()> alModificar;
    std::function<void()> alBorrar;
    /// "Imprimir": prints the list (the button shows only with `Opciones::imprimir`).
    std::function<void()> alImprimir;
    /// Reloads the list on the current row; for a dataset ReconsultaPosiciona by default.
    std::function<void()> alRefrescar;
    /// Whether the user may add, modify and delete; the buttons follow it (setPuedeEscribir).
    void setPuedeEscribir(bool puede);
    bool puedeEscribir() const { return m_puedeEscribir; }

    void anadir();
    void modificar();
    void borrar();
    void buscar();
    void refrescar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sincronizaVista();
    void refrescaRegistro();
    bool hayRenglon() const;

    Services m_services;
    Opciones m_opciones;
    Fb::TableModel *m_modelo = nullptr;
    QTableView *m_grid = nullptr;
    QHBoxLayout *m_botones = nullptr;
    QPushButton *m_anadir = nullptr;
    QPushButton *m_borrar = nullptr;
    QPushButton *m_modificar = nullptr;
    QPushButton *m_buscar = nullptr;
    QPushButton *m_imprimir = nullptr;
    QPushButton *m_refrescar = nullptr;
    bool m_sincronizando = false;
    bool m_puedeEscribir = true;
};

/// The add or modify dialog of a catalog: a column of captioned fields and the buttons
/// "&Añadir"/"&Modificar" and "&Cancelar". Enter moves to the next field and presses the button
/// when it has the focus; Escape cancels.
///
/// Add dialogs: the key fields come first; while one has the focus the other fields and the
/// button are disabled. Leaving the last key field with Tab or Enter runs the key check, which
/// enables them or keeps the focus on the key. Modify dialogs: the button is enabled once a
/// watched field changes.
/// The "+" picture button beside a list that shows the catalog window (Services::muestraCatalogos)
/// and then runs `despues` (the list read again). Null where there is no catalog window.
QToolButton *BotonCatalogos(QWidget *padre, const Services &services, std::function<void()> despues);

class DialogoCatalogo : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogoCatalogo)

public:
    DialogoCatalogo(QWidget *parent, const Services &services, const QString &catalogo, bool modificar);
    ~DialogoCatalogo() override;

    bool modifica() const { return m_modifica; }
    QPushButton *aceptarButton() const { return m_aceptar; }
    QPushButton *cancelarButton() const { return m_cancelar; }

    /// A key field (add dialogs: outside the panel). `revisa` runs when the last one is left.
    /// `junto` (a button) goes beside the field and stays usable while the key is typed.
    void agregaLlave(const QString &titulo, QWidget *campo, QWidget *junto = nullptr);
    void setRevisaLlave(std::function<bool()> revisa) { m_revisaLlave = std::move(revisa); }
    /// A field of the panel; `junto` as for a key field.
    void agrega(const QString &titulo, QWidget *campo, QWidget *junto = nullptr);
    /// Any widget of the panel without a caption (a group of check boxes).
    void agregaFila(QWidget *fila);

    /// What the button does: true when the dialog may close (everything was written).
    std::function<bool()> alAceptar;

    /// Shows a refused check and puts the focus on its field.
    void rechaza(const QString &mensaje, QWidget *foco);
    const Services &services() const { return m_services; }

    /// Enables or disables the panel (fields after the key, and the button).
    void habilitaPanel(bool si);
    void acepta();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void vigila(QWidget *campo);
    /// `fila`, already laid out, becomes part of the panel.
    void alPanel(QWidget *fila);

    Services m_services;
    bool m_modifica;
    QFormLayout *m_forma = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_cancelar = nullptr;
    std::vector<QWidget *> m_llaves;
    std::vector<QWidget *> m_panel;
    std::function<bool()> m_revisaLlave;
    bool m_mostrado = false;
};
