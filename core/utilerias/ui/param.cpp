/*
 * Dialog for the program's parameters, which are one database row plus a few settings of the
 * station. The free functions convert the three table lists between their stored slots and the
 * text a person types, and check them against each other and against the table total. The
 * constructor prepares the dataset, has carga fill the controls and only then watches them for
 * changes. On saving, modificar checks the lists and the picture before it writes, then posts the
 * row, applies the money format and writes the station's settings. The same index, 0 to 2, stands
 * for a list in the arrays, the fields and the fault reports.
 */
#include "core/utilerias/ui/param.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/print/ui/printers.h"
#include "platform/settings/store.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/principal/arranque.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/utilerias/ui/ayudasventanas.h"

#include "ui_param.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// These three arrays and OTRAS share one index with ListasMesas, so a new order must be made in
// all of them and in editLista.
constexpr QChar TIPOS[3] = { u'C', u'D', u'P' };
const char16_t *const NOMBRES[3] = { u"carambola", u"domino", u"plus" };
const char16_t *const PREFIJOS[3] = { u"La mesa de carambola ", u"La mesa de domino ", u"La mesa plus " };

/// For each kind, the two other lists in the order they are looked at.
constexpr int OTRAS[3][2] = { { 1, 2 }, { 0, 2 }, { 0, 1 } };

// Written to EMPRESA_SIS when the company field is left blank.
const QString EMPRESA_POR_OMISION = u"TOLMEX"_s;

// The stored form of a check box; carga reads it back with isFlagSet.
QString flag(bool on)
{
    return on ? u"S"_s : u"N"_s;
}

} // namespace

// Slots are comma-separated fields counted from 1: in " 3,  , 7," slot 1 gives 3, slot 2 gives 0
// and slot 3 gives 7. Since a blank slot gives 0, callers only need to test for a positive number.
int MesaEnSlot(const QString &lista, int i, const LocaleFormat &locale)
{
    const std::optional<Fb::Decimal> numero = TextoANumero(ExtraeCampo(lista, i, u','), false, locale);
    if (!numero)
        return 0;
    return int(numero->rescaled(0, Fb::Rounding::Down).raw());
}

// Gaps vanish from the text: " 3,  , 7," shows as "3, 7". Saving that text again therefore moves
// table 7 from slot 3 to slot 2.
QString MesasVisibles(const QString &lista, const LocaleFormat &locale)
{
    QStringList mesas;
    for (int i = 1; i <= SLOTS_MESAS; ++i) {
        if (const int mesa = MesaEnSlot(lista, i, locale); mesa > 0)
            mesas << QString::number(mesa);
    }
    return mesas.join(u", "_s);
}

// "3, 7, 12" becomes " 3, 7,12," followed by 42 blank slots, always 135 characters in all. An
// empty text is valid and gives 45 blank slots.
std::optional<QString> MesasGuardadas(const QString &visibles)
{
    // A run of commas and blanks counts as one separator, and with the empty parts skipped the
    // padded stored form splits into its bare numbers.
    static const QRegularExpression separador(u"[,\\s]+"_s);
    const QStringList partes = visibles.split(separador, Qt::SkipEmptyParts);
    if (partes.size() > SLOTS_MESAS)
        return std::nullopt;
    QString lista;
    for (const QString &parte : partes) {
        bool ok = false;
        const int mesa = parte.toInt(&ok);
        // The length is tested as well as the value: "100" would not fit the two characters of a
        // slot and would shift every later one, and "007" is refused too. A "0" passes, takes up a
        // slot and reads back as an empty one.
        if (!ok || parte.size() > 2 || mesa < 0)
            return std::nullopt;
        lista += QString::number(mesa).rightJustified(2, u' ') + u',';
    }
    // Pads up to the fixed number of slots, so a stored list has the same length whatever was
    // typed.
    for (qsizetype i = partes.size(); i < SLOTS_MESAS; ++i)
        lista += u"  ,"_s;
    return lista;
}

// With kind 1 (domino), OTRAS gives 0 and 2, so carambola slot 1 is read first, then plus slot 1,
// then carambola slot 2. The list the table comes from is never searched, otherwise each table
// would find itself.
QString Verimesa(int mesa, QChar tipo, const ListasMesas &listas, const LocaleFormat &locale)
{
    int kind = 0;
    while (kind < 3 && TIPOS[kind] != tipo)
        ++kind;
    // An unknown letter leaves kind at 3, which would index past the end of OTRAS; a table of 0 or
    // less would match the blank slots.
    if (kind == 3 || mesa <= 0)
        return {};
    for (int i = 1; i <= SLOTS_MESAS; ++i) {
        for (const int otra : OTRAS[kind]) {
            if (MesaEnSlot(listas.at(std::size_t(otra)), i, locale) == mesa)
                return QString::fromUtf16(NOMBRES[otra]);
        }
    }
    return {};
}

// With table 3 in both carambola and domino, slot 1, the result is "La mesa de carambola 3 esta
// duplicada en las mesas domino" with lista 0. The total is tested before the duplicates, so a
// table that breaks both rules is reported as exceeding the total.
std::optional<FaltaMesas> RevisaMesas(const ListasMesas &listas, int mesasZorvel, const LocaleFormat &locale)
{
    for (int i = 1; i <= SLOTS_MESAS; ++i) {
        for (int kind = 0; kind < 3; ++kind) {
            const int mesa = MesaEnSlot(listas.at(std::size_t(kind)), i, locale);
            if (mesa <= 0)
                continue;
            const QString prefijo = QString::fromUtf16(PREFIJOS[kind]) + QString::number(mesa);
            if (mesa > mesasZorvel)
                return FaltaMesas { prefijo + u" excede al total de mesas"_s, kind };
            const QString otra = Verimesa(mesa, TIPOS[kind], listas, locale);
            if (!otra.isEmpty())
                return FaltaMesas { prefijo + u" esta duplicada en las mesas "_s + otra, kind };
        }
    }
    return std::nullopt;
}

// With 3 printers a stored 2 stays 2 and a stored 3 gives -1; with no printers each value gives
// -1, which a combo box shows as nothing selected.
int IndiceImpresora(int guardado, int impresoras)
{
    return guardado >= 0 && guardado < impresoras ? guardado : -1;
}

TFParam::TFParam(QWidget *parent, const Services &services)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFParam>())
    , m_services(services)
{
    m_ui->setupUi(this);
    // The lists show their table numbers only; digits, commas and blanks can be typed.
    for (QLineEdit *lista : { m_ui->mesasCaramEdit, m_ui->mesasDominoEdit, m_ui->mesasPlusEdit }) {
        // This only limits the characters typed; the size and count of the numbers are checked by
        // MesasGuardadas when saving.
        lista->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9,\\s]*"_s), lista));
        lista->setPlaceholderText(u"Ejemplo: 3, 7, 12"_s);
    }

    // Owned by the dialog as its QObject parent, so the raw pointer needs no delete. It must exist
    // before carga runs.
    m_qryParametros = new Fb::Dataset(*m_services.cataFIB, this);
    m_qryParametros->setObjectName(u"QryParametros"_s);
    m_qryParametros->setSelectSql(u"Select * From Parametros"_s);
    // Used for the first save, when the table has no row yet. It names the cash columns too, but
    // modificar gives those no value.
    m_qryParametros->setInsertSql(
        u"Insert Into Parametros (CLAVE, MESAS, MESAS_BAR, MESAS_CARAM, MESAS_DOMINO, MESAS_PLUS, MINUTO_MIN, "
        u"MINUTO_MIN_CARAM, MINUTO_MIN_DOMINO, MINUTO_MIN_PLUS, REDONDEO_ALZA, CORTE_TIEMPO, DECIMALES, "
        u"AGRUPA_TICKET, SEL_IMP, MONTO_PUNTO, EMPRESA_SIS, EFECTIVO, CAJA_ABIERTA, CAJERO) Values (:CLAVE, :MESAS, "
        u":MESAS_BAR, :MESAS_CARAM, :MESAS_DOMINO, :MESAS_PLUS, :MINUTO_MIN, :MINUTO_MIN_CARAM, :MINUTO_MIN_DOMINO, "
        u":MINUTO_MIN_PLUS, :REDONDEO_ALZA, :CORTE_TIEMPO, :DECIMALES, :AGRUPA_TICKET, :SEL_IMP, :MONTO_PUNTO, "
        u":EMPRESA_SIS, :EFECTIVO, :CAJA_ABIERTA, :CAJERO)"_s);
    // The cash state belongs to the cash desk and is never written here; the table counts keep
    // their value while the cash is open, also when it was opened after this window read the row.
    m_qryParametros->setUpdateSql(
        u"Update Parametros Set "
        u"MESAS = Case When CAJA_ABIERTA = 'S' Then MESAS Else Cast(:MESAS As SmallInt) End, "
        u"MESAS_BAR = Case When CAJA_ABIERTA = 'S' Then MESAS_BAR Else Cast(:MESAS_BAR As SmallInt) End, "
        u"MESAS_CARAM = :MESAS_CARAM, MESAS_DOMINO = :MESAS_DOMINO, MESAS_PLUS = :MESAS_PLUS, "
        u"MINUTO_MIN = :MINUTO_MIN, MINUTO_MIN_CARAM = :MINUTO_MIN_CARAM, MINUTO_MIN_DOMINO = :MINUTO_MIN_DOMINO, "
        u"MINUTO_MIN_PLUS = :MINUTO_MIN_PLUS, REDONDEO_ALZA = :REDONDEO_ALZA, CORTE_TIEMPO = :CORTE_TIEMPO, "
        u"DECIMALES = :DECIMALES, AGRUPA_TICKET = :AGRUPA_TICKET, SEL_IMP = :SEL_IMP, MONTO_PUNTO = :MONTO_PUNTO, "
        u"EMPRESA_SIS = :EMPRESA_SIS WHERE CLAVE = :OLD_CLAVE"_s);
    m_qryParametros->setDeleteSql(u"Delete From Parametros WHERE CLAVE = :OLD_CLAVE"_s);
    m_qryParametros->setRefreshSql(u"Select * From Parametros WHERE PARAMETROS.CLAVE = :OLD_CLAVE"_s);

    connect(m_ui->imagenFondoButton, &QPushButton::clicked, this, &TFParam::examinaImagen);
    connect(m_ui->modificarButton, &QPushButton::clicked, this, &TFParam::modificar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);

    // Comes before the change connections below, so that filling the controls does not count as an
    // edit by the user.
    carga();

    // Any change enables the save.
    for (QSpinBox *spin : findChildren<QSpinBox *>())
        connect(spin, &QSpinBox::valueChanged, this, &TFParam::cambio);
    // findChildren searches the whole window, so a check box added to the form is watched without
    // further code here; storing its value still needs lines in carga and modificar.
    for (QCheckBox *check : findChildren<QCheckBox *>())
        connect(check, &QCheckBox::toggled, this, &TFParam::cambio);
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        connect(combo, &QComboBox::currentIndexChanged, this, &TFParam::cambio);
        // Choosing the printer already shown is a choice to save too (it may be stored nowhere yet).
        connect(combo, &QComboBox::activated, this, &TFParam::cambio);
    }
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        // A spin box contains a line edit of its own, which this search finds as well; it is
        // skipped because valueChanged already reports it.
        if (qobject_cast<QSpinBox *>(edit->parentWidget()) == nullptr)
            connect(edit, &QLineEdit::textEdited, this, &TFParam::cambio);
    }
    m_ui->modificarButton->setEnabled(false);
}

// Defined here because the unique_ptr needs the complete Ui::TFParam to delete it, and the header
// only declares that class.
TFParam::~TFParam() = default;

void TFParam::cambio()
{
    m_ui->modificarButton->setEnabled(true);
}

// Follows the order of ListasMesas, so that FaltaMesas::lista leads straight to the field at
// fault.
QLineEdit *TFParam::editLista(int lista) const
{
    switch (lista) {
    case 0: return m_ui->mesasCaramEdit;
    case 1: return m_ui->mesasDominoEdit;
    default: return m_ui->mesasPlusEdit;
    }
}

// Fills the controls from two sources, the database row and the station's settings. The settings
// part runs even if the row could not be read or does not exist yet.
void TFParam::carga()
{
    const ProgramValues &values = *m_services.values;
    // The edit gets its places and format before its value is set further down.
    m_ui->montoPuntoEdit->setDecimals(values.gNumDecimales);
    m_ui->montoPuntoEdit->setDisplayFormat(values.gFormatoMoneda);
    // The same sorted list the tickets take "Imp_Win" from.
    const QStringList impresoras = (m_services.printers ? *m_services.printers : Print::systemPrinters()).names();
    m_ui->impresoraCombo->addItems(impresoras);

    EjecutaAccion(m_services, u"No se pudieron leer los parámetros"_s, [this] { m_qryParametros->open(); });
    if (m_qryParametros->isOpen() && !m_qryParametros->isEmpty()) {
        const Fb::Dataset &q = *m_qryParametros;
        // Locks the two table counts while the cash is open. This reflects only the moment of
        // reading; the update statement tests the flag again when it writes.
        const bool cajaAbierta = q.value(u"CAJA_ABIERTA"_s).isFlagSet();
        m_ui->mesasSpin->setEnabled(!cajaAbierta);
        m_ui->mesasBarSpin->setEnabled(!cajaAbierta);
        // Counts and minimums never written show as 0, as the window would write them.
        m_ui->mesasSpin->setValue(int(q.value(u"MESAS"_s).toIntOr(0)));
        m_ui->mesasBarSpin->setValue(int(q.value(u"MESAS_BAR"_s).toIntOr(0)));
        m_ui->minutoMinSpin->setValue(int(q.value(u"MINUTO_MIN"_s).toIntOr(0)));
        m_ui->minutoCaramSpin->setValue(int(q.value(u"MINUTO_MIN_CARAM"_s).toIntOr(0)));
        m_ui->minutoDominoSpin->setValue(int(q.value(u"MINUTO_MIN_DOMINO"_s).toIntOr(0)));
        m_ui->minutoPlusSpin->setValue(int(q.value(u"MINUTO_MIN_PLUS"_s).toIntOr(0)));
        const LocaleFormat locale = LocaleFormat::system();
        // Shown through MesasVisibles, so the user edits plain numbers and not padded slots;
        // modificar pads them again.
        m_ui->mesasCaramEdit->setText(MesasVisibles(q.value(u"MESAS_CARAM"_s).toString(), locale));
        m_ui->mesasDominoEdit->setText(MesasVisibles(q.value(u"MESAS_DOMINO"_s).toString(), locale));
        m_ui->mesasPlusEdit->setText(MesasVisibles(q.value(u"MESAS_PLUS"_s).toString(), locale));
        m_ui->selImpCheck->setChecked(q.value(u"SEL_IMP"_s).isFlagSet());
        m_ui->agrupaTicketCheck->setChecked(q.value(u"AGRUPA_TICKET"_s).isFlagSet());
        m_ui->montoPuntoEdit->setValue(q.value(u"MONTO_PUNTO"_s).toDecimalOr(Fb::money(0)));
        m_ui->redondeoAlzaCheck->setChecked(q.value(u"REDONDEO_ALZA"_s).isFlagSet());
        // The box says the opposite of the column: DECIMALES "S" leaves it unchecked. modificar
        // inverts it again, and the two must stay in step.
        m_ui->quitarDecimalesCheck->setChecked(!q.value(u"DECIMALES"_s).isFlagSet());
        m_ui->corteTiempoCheck->setChecked(q.value(u"CORTE_TIEMPO"_s).isFlagSet());
        m_ui->empresaEdit->setText(q.value(u"EMPRESA_SIS"_s).toString());
    }

    const Settings::Store &settings = *m_services.settings;
    const QString seccion = QString::fromUtf16(SETTINGS_SECTION);
    // With nothing stored the default 0 selects the first printer. The setting holds a position
    // and not a name, so it only has meaning against the list loaded above.
    m_ui->impresoraCombo->setCurrentIndex(
        IndiceImpresora(settings.readInteger(seccion, u"Imp_Win"_s, 0), int(impresoras.size())));
    m_ui->imagenFondoEdit->setText(settings.readString(seccion, u"Imagen Fondo"_s, ImagenFondoPorOmision(values)));
    // The combo is set to one of its first two items: a stored 0 gives the first, any other number
    // the second.
    m_ui->posicionImagenCombo->setCurrentIndex(settings.readInteger(seccion, u"Posición Imagen"_s, 0) != 0 ? 1 : 0);
}

// Starts in the folder of the current picture. The file chosen is only put in the field; modificar
// checks and stores it.
void TFParam::examinaImagen()
{
    const QString archivo = QFileDialog::getOpenFileName(
        this, windowTitle(), QFileInfo(m_ui->imagenFondoEdit->text()).absolutePath(), u"Imagenes (*.jpg)"_s);
    if (archivo.isEmpty())
        return;
    // setText does not emit textEdited, the signal the line edits are watched by, so the save
    // button has to be enabled by hand.
    m_ui->imagenFondoEdit->setText(archivo);
    cambio();
}

// Any failed check returns with the window open and nothing written. The row is posted before the
// settings, so a failure in the settings leaves the row already saved; pressing the button again
// then edits that row and tries the settings once more.
void TFParam::modificar()
{
    const LocaleFormat locale = LocaleFormat::system();
    // The lists in their stored form of slots.
    ListasMesas listas;
    // Stops at the first list that cannot be converted. All three must be in slot form before
    // RevisaMesas can compare them.
    for (int i = 0; i < 3; ++i) {
        const std::optional<QString> guardada = MesasGuardadas(editLista(i)->text());
        if (!guardada) {
            m_services.messages->information(u"Las mesas %1 deben ser numeros de mesa separados por comas, a lo mas %2"_s
                    .arg(QString::fromUtf16(NOMBRES[i]))
                    .arg(SLOTS_MESAS));
            editLista(i)->setFocus(Qt::OtherFocusReason);
            return;
        }
        listas.at(std::size_t(i)) = *guardada;
    }
    // The limit is the count now in the window, not the stored one, so raising the total and
    // adding the new tables can be done in one save.
    if (const std::optional<FaltaMesas> falta = RevisaMesas(listas, m_ui->mesasSpin->value(), locale)) {
        m_services.messages->information(falta->mensaje);
        editLista(falta->lista)->setFocus(Qt::OtherFocusReason);
        return;
    }

    QString imagen = m_ui->imagenFondoEdit->text();
    // A path typed in quotes loses its first and last character: "C:\fondo.jpg" with its quotes
    // becomes C:\fondo.jpg, which is the form tested and stored.
    if (imagen.startsWith(u'"'))
        imagen = imagen.mid(1, imagen.size() - 2);
    // A folder or an empty path fails here as well. The field goes back to the default picture,
    // while the message names the path that was refused, still held in imagen; the user has to
    // save again.
    if (!QFileInfo(imagen).isFile()) {
        m_ui->imagenFondoEdit->setText(ImagenFondoPorOmision(*m_services.values));
        m_ui->imagenFondoEdit->setFocus(Qt::OtherFocusReason);
        m_services.messages->information(u"No existe el archivo de imagen de fondo "_s + imagen);
        return;
    }

    const QString empresa = m_ui->empresaEdit->text();
    const QString decimales = m_ui->quitarDecimalesCheck->isChecked() ? u"N"_s : u"S"_s;
    Fb::Dataset &q = *m_qryParametros;
    // The lambda runs inside EjecutaAccion, so an exception from the dataset becomes a false
    // result here and ends the save before the format and the settings are touched.
    const bool guardado = EjecutaAccion(m_services, u"No se pudieron guardar los parámetros"_s, [&] {
        // Whatever happens, the dataset is not left half-edited.
        struct Cancela
        {
            Fb::Dataset &q;
            // Runs on every way out of the lambda. It cancels only if the row is still being
            // edited or inserted, as when setValue or post throws, so that the next attempt can
            // start afresh.
            ~Cancela()
            {
                if (q.state() == Fb::Dataset::State::Edit || q.state() == Fb::Dataset::State::Insert)
                    q.cancel();
            }
        } cancela { q };
        // The read in carga may have failed; it is tried again here.
        if (!q.isOpen())
            q.open();
        // PARAMETROS holds a single row: the first save creates it with key "1", later ones change
        // it.
        if (q.isEmpty()) {
            q.append();
            q.setValue(u"CLAVE"_s, u"1"_s);
        } else {
            q.edit();
        }
        // Both counts are handed over even while the cash is open; the Case in the update
        // statement then keeps the stored ones.
        q.setValue(u"MESAS"_s, m_ui->mesasSpin->value());
        q.setValue(u"MESAS_BAR"_s, m_ui->mesasBarSpin->value());
        q.setValue(u"SEL_IMP"_s, flag(m_ui->selImpCheck->isChecked()));
        q.setValue(u"MONTO_PUNTO"_s, m_ui->montoPuntoEdit->value());
        q.setValue(u"MESAS_CARAM"_s, listas[0]);
        q.setValue(u"MESAS_DOMINO"_s, listas[1]);
        q.setValue(u"MESAS_PLUS"_s, listas[2]);
        q.setValue(u"MINUTO_MIN"_s, m_ui->minutoMinSpin->value());
        q.setValue(u"MINUTO_MIN_CARAM"_s, m_ui->minutoCaramSpin->value());
        q.setValue(u"MINUTO_MIN_DOMINO"_s, m_ui->minutoDominoSpin->value());
        q.setValue(u"MINUTO_MIN_PLUS"_s, m_ui->minutoPlusSpin->value());
        q.setValue(u"REDONDEO_ALZA"_s, flag(m_ui->redondeoAlzaCheck->isChecked()));
        q.setValue(u"DECIMALES"_s, decimales);
        q.setValue(u"CORTE_TIEMPO"_s, flag(m_ui->corteTiempoCheck->isChecked()));
        // A name made only of blanks counts as empty; any other is stored as typed, outer blanks
        // included.
        q.setValue(u"EMPRESA_SIS"_s, empresa.trimmed().isEmpty() ? EMPRESA_POR_OMISION : empresa);
        q.setValue(u"AGRUPA_TICKET"_s, flag(m_ui->agrupaTicketCheck->isChecked()));
        q.post();
    });
    // The running program takes the new format only once the row is stored, so that the two agree.
    if (!guardado)
        return;

    // Every window opened from now on shows money in the new format.
    AplicaDecimales(*m_services.values, Fb::Value(decimales), locale);

    Settings::Store &settings = *m_services.settings;
    const QString seccion = QString::fromUtf16(SETTINGS_SECTION);
    // The writes stop at the first failure, so errorString belongs to that one; values written
    // before it stay written.
    if (!settings.writeInteger(seccion, u"Imp_Win"_s, m_ui->impresoraCombo->currentIndex())
        || !settings.writeString(seccion, u"Imagen Fondo"_s, imagen)
        || !settings.writeInteger(seccion, u"Posición Imagen"_s, m_ui->posicionImagenCombo->currentIndex())) {
        MuestraError(m_services, u"No se pudo guardar la configuración de la estación: "_s + settings.errorString());
        return;
    }
    accept();
}
