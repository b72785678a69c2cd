/*
 * Lets the user pick a cashier and type an opening amount, then asks AbreCaja to open the cash
 * with both. The static abre() first checks the cash state and shows the modal dialog only when
 * the cash is known to be closed. The constructor fills a two-column model of key and name, which
 * is read again whenever the combo drops down, and abrirCaja() takes the key from the row chosen
 * there. The state is judged a second time when saving, since it can change while the dialog is
 * up.
 */
#include "tables/caja/ui/abrircaja.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/principal/caja.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/ui/moneyedit.h"
#include "platform/ui/messageservice.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "tables/caja/ui/abrircaja_p.h"
#include "tables/caja/aperturacaja.h"

#include "ui_abrircaja.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString YA_ABIERTA = u"Ya fue abierta la caja"_s;
const QString SIN_PARAMETROS
    = u"No existen los parametros del sistema, capturelos en el menu de Utilerias/Parametros antes de abrir la caja"_s;

// Falls back to 2 decimals when the services carry no values, so the amount field can still be set
// up.
int numDecimales(const Services &services)
{
    return services.values ? services.values->gNumDecimales : 2;
}

} // namespace

ListaCajeros::ListaCajeros(QWidget *parent)
    : QComboBox(parent)
{
}

// The hook runs before the base class shows the list, so the popup opens on rows already
// refreshed. With no hook set this is a plain combo.
void ListaCajeros::showPopup()
{
    if (alDesplegar)
        alDesplegar();
    QComboBox::showPopup();
}

TFAbrircaja::TFAbrircaja(QWidget *parent, const Services &services, std::function<void()> muestraCatalogos)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFAbrircaja>())
    , m_services(services)
    , m_muestraCatalogos(std::move(muestraCatalogos))
    , m_cajeros(new QStandardItemModel(0, 2, this))
{
    m_ui->setupUi(this);

    // The list shows the key and the name; the combo shows and searches by name.
    m_cajeros->setHorizontalHeaderLabels({ u"Clave"_s, u"Nombre"_s });
    auto *vista = new QTableView(m_ui->cajeroComboBox);
    vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista->verticalHeader()->hide();
    vista->horizontalHeader()->hide();
    vista->horizontalHeader()->setStretchLastSection(true);
    vista->setShowGrid(false);
    m_ui->cajeroComboBox->setModel(m_cajeros);
    m_ui->cajeroComboBox->setView(vista);
    m_ui->cajeroComboBox->setModelColumn(1);
    m_ui->cajeroComboBox->setMaxVisibleItems(7);
    // Reading on each drop-down lets a cashier added to the table while the dialog is open appear
    // without reopening it.
    m_ui->cajeroComboBox->alDesplegar = [this] { reabreCajeros(); };

    m_ui->catalogosButton->setVisible(static_cast<bool>(m_muestraCatalogos));
    connect(m_ui->catalogosButton, &QToolButton::clicked, this, [this] {
        if (m_muestraCatalogos)
            m_muestraCatalogos();
    });
    connect(m_ui->abrirCajaButton, &QPushButton::clicked, this, &TFAbrircaja::abrirCaja);
    m_ui->efectivoEdit->setDecimals(numDecimales(m_services));
    // A configured money format wins. Otherwise the mask depends on the decimals: 2 decimals ask
    // for "S", 0 decimals for "N".
    m_ui->efectivoEdit->setDisplayFormat(m_services.values && !m_services.values->gFormatoMoneda.isEmpty()
            ? m_services.values->gFormatoMoneda
            : MascaraMoneda(numDecimales(m_services) > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_ui->efectivoEdit->setValue(Fb::money(0));
    EjecutaAccion(
        m_services, u"No se pudieron leer los cajeros"_s, [this] { reabreCajeros(); }, [this] { reabreCajeros(); });
    // Starts with no cashier selected, so one has to be chosen before the cash can be opened.
    m_ui->cajeroComboBox->setCurrentIndex(-1);
}

TFAbrircaja::~TFAbrircaja() = default;

// Refills the model and restores the selection by key, because a row's position can shift when
// names are added or removed. If the chosen key is no longer in the table, the combo ends with
// nothing selected.
void TFAbrircaja::reabreCajeros()
{
    const QString elegido = m_ui->cajeroComboBox->currentIndex() >= 0
        ? m_cajeros->item(m_ui->cajeroComboBox->currentIndex(), 0)->text()
        : QString();
    // The query comes before the old rows are removed, so an exception thrown here leaves the
    // current list intact.
    const Fb::RowSet rows = m_services.cataFIB->select(u"Select CLAVE, NOMBRE From Cajeros Order By Nombre"_s);
    m_cajeros->removeRows(0, m_cajeros->rowCount());
    int posicion = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QString clave = rows.value(i, u"CLAVE"_s).toString();
        m_cajeros->appendRow({ new QStandardItem(clave), new QStandardItem(rows.value(i, u"NOMBRE"_s).toString()) });
        if (clave == elegido)
            posicion = i;
    }
    // Needed even when nothing was chosen: QComboBox may select the first row by itself when an
    // empty model is filled, and -1 undoes that.
    m_ui->cajeroComboBox->setCurrentIndex(posicion);
}

// Validates the cashier first, then the amount, moving the focus to the field at fault for a
// missing cashier or a negative amount. Zero is accepted as an opening amount.
void TFAbrircaja::abrirCaja()
{
    Gui::MessageService &mensajes = *m_services.messages;
    const int fila = m_ui->cajeroComboBox->currentIndex();
    if (m_ui->cajeroComboBox->currentText().trimmed().isEmpty() || fila < 0) {
        mensajes.information(u"Seleccione el cajero"_s);
        m_ui->cajeroComboBox->setFocus();
        return;
    }
    if (!NumerosTecleadosValidos(this, mensajes))
        return;
    const Fb::Decimal efectivo = m_ui->efectivoEdit->value();
    if (efectivo.isNegative()) {
        mensajes.information(u"El efectivo inicial no puede ser negativo"_s);
        m_ui->efectivoEdit->setFocus();
        return;
    }
    // The combo index is also the model row, so column 0 of that row gives the key of the name
    // shown.
    const int cajero = static_cast<int>(m_cajeros->item(fila, 0)->text().toInt());
    // Only the first two results close the dialog; after the other two it stays open with what was
    // typed.
    EjecutaAccion(m_services, u"No se pudo abrir la caja"_s, [&] {
        switch (AbreCaja(*m_services.cataFIB, efectivo, cajero)) {
        case ResultadoApertura::Abierta: accept(); return;
        case ResultadoApertura::YaAbierta:
            // Another station opened it since this dialog was shown.
            mensajes.information(YA_ABIERTA);
            // Rejecting makes abre() return false, since this dialog did not open the cash.
            reject();
            return;
        case ResultadoApertura::SinParametros: mensajes.information(SIN_PARAMETROS); return;
        case ResultadoApertura::EfectivoNegativo:
            mensajes.information(u"El efectivo inicial no puede ser negativo"_s);
            return;
        }
    });
}

bool TFAbrircaja::abre(QWidget *parent, const Services &services, std::function<void()> muestraCatalogos)
{
    // Three outcomes: no value means the parameters are missing, true means already open, and only
    // false goes on to the dialog.
    std::optional<bool> abierta;
    if (!EjecutaAccion(services, u"No se pudo abrir la caja"_s, [&] { abierta = CajaAbierta(*services.cataFIB); }))
        return false;
    if (!abierta) {
        services.messages->information(SIN_PARAMETROS);
        return false;
    }
    if (*abierta) {
        services.messages->information(YA_ABIERTA);
        return false;
    }
    TFAbrircaja dialogo(parent, services, std::move(muestraCatalogos));
    return dialogo.exec() == QDialog::Accepted;
}
