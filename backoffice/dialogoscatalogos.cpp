/*
 * Builds the add and modify forms of the catalogue window, one builder per kind of form, chosen by
 * a switch. A builder creates the fields, fills them from the current row when modifying, and
 * gives the dialog two callbacks: one checks the key, the other validates, writes and reads the
 * lists again. Database writes run inside guarda, which cancels an edit left open. A refused write
 * comes back as a sentence or a colliding interval, so the callbacks look at that besides the
 * result of guarda. The Arduino form works on a list in memory instead and puts the old list back
 * when saving fails.
 */
#include "backoffice/dialogoscatalogos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/ejecutaaccion.h"
#include "core/caja.h"
#include "core/mesastipo.h"
#include "core/rutinas.h"
#include "core/ventanacatalogo.h"

using namespace Qt::Literals::StringLiterals;
using Catalogo = TFCatalogos::Catalogo;

namespace {

const Fb::Decimal CERO = Fb::Decimal::fromInt(0);

// The limit also applies to text set by the program: Qt cuts a longer stored value when the form
// is filled, and saving would then write the cut text. Keep largo at least as wide as the column.
QLineEdit *texto(QWidget *padre, const QString &nombre, int largo)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setMaxLength(largo);
    return e;
}

// The range also bounds values set by the program: setting 120 on a field of 0 to 99 leaves 99. A
// stored number outside the range would therefore show as another one.
QSpinBox *entero(QWidget *padre, const QString &nombre, int minimo, int maximo)
{
    auto *s = new QSpinBox(padre);
    s->setObjectName(nombre);
    s->setRange(minimo, maximo);
    return s;
}

// Starts at zero, which the accept checks of prices and quantities treat as not entered. The
// optional maximum serves percentages, which stop at 100.
Gui::MoneyEdit *importe(QWidget *padre, const QString &nombre, int decimales, const QString &mascara,
    std::optional<Fb::Decimal> maximo = std::nullopt)
{
    auto *m = new Gui::MoneyEdit(padre);
    m->setObjectName(nombre);
    m->setDecimals(decimales);
    m->setDisplayFormat(mascara);
    if (maximo)
        m->setMaximum(*maximo);
    m->setValue(CERO);
    return m;
}

QCheckBox *marca(QWidget *padre, const QString &titulo, const QString &nombre, bool marcada)
{
    auto *c = new QCheckBox(titulo, padre);
    c->setObjectName(nombre);
    c->setChecked(marcada);
    return c;
}

QTimeEdit *horaEdit(QWidget *padre, const QString &nombre, QTime inicial)
{
    auto *t = new QTimeEdit(inicial, padre);
    t->setObjectName(nombre);
    t->setDisplayFormat(u"HH:mm"_s);
    return t;
}

// Packs a time as hour times 100 plus minute: 14:30 becomes 1430, 00:05 becomes 5 and 23:59
// becomes 2359. Such numbers sort like the times, so they can be compared, but their difference is
// not a number of minutes.
int hhmm(const QTimeEdit *t)
{
    return t->time().hour() * 100 + t->time().minute();
}

// The reverse of hhmm: 1430 splits into 14 and 30. A number that is no time of day, such as 2400
// or 1275, gives an invalid QTime.
QTime deHhmm(std::int64_t v)
{
    return QTime(int(v / 100), int(v % 100));
}

/// A text as the column keeps it: empty is NULL.
Fb::Value valorTexto(const QString &t)
{
    // Only a text of no length becomes NULL; one made of spaces is stored as typed, so callers
    // that need content test the trimmed text themselves.
    return t.isEmpty() ? Fb::Value() : Fb::Value(t);
}

/// The R.F.C. and CURP input checks: up to 4 characters, then digits, then letters or digits.
QValidator *validadorClaveFiscal(QObject *padre, int letras)
{
    // The tail length fixes the size of the whole key: with 3 it is 4 + 6 + 3 = 13 characters,
    // with 8 it is 4 + 6 + 8 = 18, the maximum lengths of the two fields. The three alternatives
    // match every stage of typing from the empty text on, so the validator does not demand a
    // complete key.
    const QString alnum = u"[A-Za-z0-9]{0,%1}"_s.arg(letras);
    return new QRegularExpressionValidator(
        QRegularExpression(u"^(\\S{0,4}|\\S{4}[0-9]{1,6}|\\S{4}[0-9]{6}"_s + alnum + u")$"_s), padre);
}

// Falls back to a mask with two decimals when there are no settings or the mask is empty;
// decimalesMoneda falls back to 2 to agree with it.
QString mascaraMoneda(const Services &s)
{
    return s.values != nullptr && !s.values->gFormatoMoneda.isEmpty() ? s.values->gFormatoMoneda : u",0.00"_s;
}

int decimalesMoneda(const Services &s)
{
    return s.values != nullptr ? s.values->gNumDecimales : 2;
}

/// Writes the record and runs the follow-up through the action guard; a refused or failed
/// write cancels the edit so that the window's list stays as read.
bool guarda(DialogoCatalogo &d, Fb::Dataset &datos, const QString &queFalla, const std::function<void()> &escribe)
{
    // Callers have to look beyond this result: a refusal that escribe merely notes in a variable,
    // without throwing, does not turn it false. In that case the edit is normally still open, and
    // the cancel below drops the values that were set.
    const bool hecho = EjecutaAccion(d.services(), queFalla, escribe);
    if (datos.isEditing())
        datos.cancel();
    return hecho;
}

/// A key change refused because other rows use the key: its sentence, the focus on the key.
bool rechazaUso(DialogoCatalogo &d, const std::optional<QString> &motivo, QWidget *clave)
{
    // True means that nothing was refused. Callers join it with the result of the write, and call
    // it first so that the sentence is shown.
    if (!motivo)
        return true;
    d.rechaza(*motivo, clave);
    return false;
}

/// Whether `valores` are another row's key: add dialogs ask ExisteLlave, modify dialogs
/// VerificaLlave (the record's own key is no collision).
std::uint8_t estadoLlave(Fb::Dataset &q, const std::vector<Fb::Value> &valores, bool mod)
{
    // ExisteLlave gives yes or no, which is mapped onto the codes VerificaLlave uses. Callers
    // refuse on LLAVE_OCUPADA; when modifying, productos also takes LLAVE_LIBRE to mean that the
    // key was changed to a free one.
    return mod ? VerificaLlave(valores, q) : (ExisteLlave(q, valores) ? LLAVE_OCUPADA : LLAVE_LIBRE);
}

// ---------------------------------------------------------------------------------------------
// Products

DialogoCatalogo *productos(TFCatalogos &v, bool mod)
{
    // The references to the window and its dataset are kept by the callbacks below; they stay
    // valid because the window is the parent of the dialog.
    Fb::Dataset &q = v.QryProductos();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Catálogo de productos"_s, mod);
    auto *clave = texto(d, u"clave"_s, 15);
    auto *codigo = texto(d, u"codigo"_s, 13);
    auto *descripcion = texto(d, u"descripcion"_s, 60);
    auto *precio = importe(d, u"precio"_s, decimalesMoneda(v.services()), mascaraMoneda(v.services()));
    auto *almacenable = marca(d, u"Almacenable"_s, u"almacenable"_s, true);
    auto *venta = marca(d, u"A la venta"_s, u"venta"_s, true);
    d->agregaLlave(u"Clave"_s, clave);
    d->agrega(u"Codigo de barras"_s, codigo);
    d->agrega(u"Descripción"_s, descripcion);
    d->agrega(u"Precio"_s, precio);
    d->agregaFila(almacenable);
    d->agregaFila(venta);
    // A product that is not for sale carries no price: clearing the box sets it to 0 and locks the
    // field. Ticking the box again unlocks the field but does not bring the old price back.
    QObject::connect(venta, &QCheckBox::toggled, d, [precio](bool si) {
        precio->setEnabled(si);
        if (!si)
            precio->setValue(CERO);
    });
    if (mod) {
        clave->setText(q.value(u"CLAVE"_s).toString());
        codigo->setText(q.value(u"CODIGO"_s).toString());
        descripcion->setText(q.value(u"DESCRIPCION"_s).toString());
        precio->setValue(q.value(u"PRECIO"_s).toDecimalOr(CERO));
        almacenable->setChecked(q.value(u"ALMACENABLE"_s).isFlagSet());
        // Comes after the price on purpose of the handler above: clearing the box here runs it, so
        // a product not for sale opens with its price at 0 and locked.
        venta->setChecked(q.value(u"VENTA"_s).isFlagSet());
        precio->setEnabled(venta->isChecked());
        // Placed after the fill, so that whatever the setters above set off, the form opens with
        // the button disabled.
        d->aceptarButton()->setEnabled(false);
    }
    // A failed read counts as a key that did not pass; EjecutaAccion deals with the error, so the
    // duplicate message is kept for a real duplicate.
    d->setRevisaLlave([d, &q, clave] {
        bool existe = false;
        if (!EjecutaAccion(
                d->services(), u"No se pudo revisar la clave"_s, [&] { existe = ExisteLlave(q, { clave->text() }); }))
            return false;
        if (existe)
            d->rechaza(u"Ya existe un producto con clave "_s + clave->text(), clave);
        return !existe;
    });
    d->alAceptar = [d, &v, &q, mod, clave, codigo, descripcion, precio, almacenable, venta] {
        const QString k = clave->text();
        // Trimming serves only to detect a blank key; the key is checked and stored as typed.
        if (k.trimmed().isEmpty()) {
            d->rechaza(u"Introduzca la clave del producto"_s, clave);
            return false;
        }
        if (descripcion->text().trimmed().isEmpty()) {
            d->rechaza(u"Introduzca la descripción del producto"_s, descripcion);
            return false;
        }
        // A locked price belongs to a product that is not for sale, and its 0 is correct. Only an
        // open price field has to be filled in.
        if (precio->isEnabled() && precio->value() == CERO) {
            d->rechaza(u"Introduzca el precio del producto"_s, precio);
            return false;
        }
        std::uint8_t llave = LLAVE_LIBRE;
        bool enMateria = false;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar la clave"_s, [&] {
                llave = estadoLlave(q, { k }, mod);
                // Only for a changed key. The rows of QryMat_Prod are the current product's
                // materials, with the material's key in CLAVE_PROD; taking one of those keys would
                // make the product its own material. Upper and lower case count as equal, so with
                // ABC among the materials the new key abc is refused.
                if (mod && llave == LLAVE_LIBRE) {
                    for (int i = 0; i < v.QryMat_Prod().recordCount(); ++i)
                        enMateria = enMateria
                            || v.QryMat_Prod().valueAt(i, u"CLAVE_PROD"_s).toString().compare(k, Qt::CaseInsensitive)
                                == 0;
                }
            }))
            return false;
        if (llave == LLAVE_OCUPADA) {
            d->rechaza(u"Ya existe un producto con clave "_s + k, clave);
            return false;
        }
        if (enMateria) {
            d->rechaza(u"La clave del producto "_s + k + u", existe en la materia prima"_s, clave);
            return false;
        }
        // Filled by guardaProducto inside the guarded write and read after it, since a refusal is
        // returned and not thrown.
        std::optional<QString> motivo;
        const bool hecho = guarda(*d, q, u"No se pudo guardar el producto"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"CLAVE"_s, k);
            q.setValue(u"DESCRIPCION"_s, valorTexto(descripcion->text()));
            q.setValue(u"PRECIO"_s, precio->value());
            q.setValue(u"ALMACENABLE"_s, almacenable->isChecked() ? u"S"_s : u"N"_s);
            q.setValue(u"CODIGO"_s, valorTexto(codigo->text()));
            // An unticked box is written as NULL on a new row but as N on a modified one, so
            // whoever reads the column has to take both as not for sale.
            q.setValue(u"VENTA"_s, venta->isChecked() ? Fb::Value(u"S"_s) : mod ? Fb::Value(u"N"_s) : Fb::Value());
            motivo = v.gestion().guardaProducto(q);
            // Skipped when a product was modified under its own key: the set is then still on the
            // right row and the detail sets keep their parameter.
            if (!motivo && (!mod || llave == LLAVE_LIBRE)) {
                // The list on the saved product, its materials and promotions under its key.
                ReabrePosiciona(v.QryProductos2());
                ReabrePosiciona(q);
                // Both detail sets select by the product's key, so the parameters have to be
                // changed before the sets are reopened.
                v.QryPromociones().setParam(u"O_Clave"_s, k);
                v.QryMat_Prod().setParam(u"O_Clave"_s, k);
                v.QryMat_Prod().reopen();
                v.QryPromociones().reopen();
            }
        });
        if (motivo) {
            d->rechaza(*motivo, clave);
            return false;
        }
        return hecho;
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Raw materials

DialogoCatalogo *materias(TFCatalogos &v, bool mod)
{
    // The rows here link two products: CLAVE is the product being made and CLAVE_PROD the material
    // that goes into it. The product's key is copied now, so the dialog keeps working on the same
    // product.
    Fb::Dataset &q = v.QryMat_Prod();
    const QString producto = v.QryProductos().value(u"CLAVE"_s).toString();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Materia prima de producto"_s, mod);
    auto *materia = new QComboBox(d);
    materia->setObjectName(u"materia"_s);
    // The blank first entry stands for nothing chosen yet; its empty key is what revisaMateria
    // refuses.
    materia->addItem(QString(), QString());
    EjecutaAccion(v.services(), u"No se pudo leer la lista de materias primas"_s, [&] {
        // Leaves out the product itself, which cannot be its own material, and the products that
        // are not marked as stockable.
        const Fb::RowSet filas = v.services().cataFIB->select(u"Select CLAVE, DESCRIPCION From Productos "
                                                              "Where Clave <> :O_Clave And Almacenable = 'S' "
                                                              "Order By Descripcion"_s,
            { { u"O_Clave"_s, producto } });
        for (int i = 0; i < filas.size(); ++i)
            materia->addItem(filas.value(i, u"DESCRIPCION"_s).toString(), filas.value(i, u"CLAVE"_s).toString());
    });
    auto *cantidad = importe(d, u"cantidad"_s, 4, u",0.0000"_s);
    auto *factor = marca(d, u"Usar factor (1/Cantidad)"_s, u"factor"_s, false);
    d->agregaLlave(u"Materia prima"_s, materia);
    d->agrega(u"Cantidad"_s, cantidad);
    d->agregaFila(factor);
    if (mod) {
        // findData gives -1 for a material that is no longer in the list, for example because it
        // stopped being stockable. The form then shows the blank entry, and a material has to be
        // chosen before it can be saved.
        materia->setCurrentIndex(std::max(0, materia->findData(q.value(u"CLAVE_PROD"_s).toString())));
        cantidad->setValue(q.value(u"CANTIDAD"_s).toDecimalOr(CERO));
        factor->setChecked(q.value(u"FACTOR"_s).isFlagSet());
        d->aceptarButton()->setEnabled(false);
    }
    // The key is the pair of product and material, so a material may be used by many products but
    // appears once in each. The same check serves the dialog's key step and the accept step.
    const auto revisaMateria = [d, &q, materia, producto, mod] {
        const QString elegida = materia->currentData().toString();
        if (elegida.isEmpty()) {
            d->rechaza(u"Seleccione la materia prima del producto"_s, materia);
            return false;
        }
        std::uint8_t llave = LLAVE_LIBRE;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar la materia prima"_s, [&] {
                llave = estadoLlave(q, { producto, elegida }, mod);
            }))
            return false;
        if (llave == LLAVE_OCUPADA) {
            d->rechaza(u"Ya existe una materia prima "_s + materia->currentText(), materia);
            return false;
        }
        return true;
    };
    d->setRevisaLlave(revisaMateria);
    d->alAceptar = [d, &q, &v, mod, materia, cantidad, factor, producto, revisaMateria] {
        // Repeated on accept, because the list of materials may have changed since the key was
        // first checked.
        if (!revisaMateria())
            return false;
        // The quantity divides when the factor is used: it must be above zero.
        if (!(cantidad->value() > CERO)) {
            d->rechaza(u"Introduzca la cantidad de materia prima del producto"_s, cantidad);
            return false;
        }
        return guarda(*d, q, u"No se pudo guardar la materia prima"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"CLAVE"_s, producto);
            q.setValue(u"CLAVE_PROD"_s, materia->currentData().toString());
            q.setValue(u"CANTIDAD"_s, cantidad->value());
            // Unticked gives NULL on a new row and N on a modified one, as with VENTA in the
            // product form.
            q.setValue(u"FACTOR"_s, factor->isChecked() ? Fb::Value(u"S"_s) : mod ? Fb::Value(u"N"_s) : Fb::Value());
            // Posted directly, without a refusal to collect, so the result of guarda is the whole
            // answer here. The lists are read again only after the post, or they would miss the
            // new row.
            q.post();
            v.QryProductos2().reopen();
            RefrescaLookups(q);
            ReabrePosiciona(q);
        });
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Waiters, cashiers, customers

struct CamposPersona
{
    // Plain pointers to widgets owned by the dialog. The struct can be copied into the callbacks,
    // and is usable only as long as the dialog lives.
    QSpinBox *clave;
    QLineEdit *nombre, *calle, *cp, *ciudad, *rfc, *curp, *tel, *fax, *correo;
};

// Creates the fields shared by waiters, cashiers and customers but does not place them: each
// caller adds them to its form in its own order. The length of the postal code differs, 6 for
// waiters and cashiers and 10 for customers.
CamposPersona camposPersona(DialogoCatalogo *d, int largoCp)
{
    CamposPersona c {};
    c.clave = entero(d, u"clave"_s, 0, 999999);
    c.nombre = texto(d, u"nombre"_s, 120);
    c.calle = texto(d, u"calle"_s, 100);
    c.cp = texto(d, u"cp"_s, largoCp);
    c.ciudad = texto(d, u"ciudad"_s, 80);
    c.rfc = texto(d, u"rfc"_s, 13);
    c.rfc->setValidator(validadorClaveFiscal(c.rfc, 3));
    c.curp = texto(d, u"curp"_s, 18);
    c.curp->setValidator(validadorClaveFiscal(c.curp, 8));
    c.tel = texto(d, u"tel"_s, 25);
    c.fax = texto(d, u"fax"_s, 25);
    c.correo = texto(d, u"correo"_s, 35);
    return c;
}

/// Proposes the highest key + 1 of the table, read by a query of its own.
void proponeClave(TFCatalogos &v, QSpinBox *clave, const QString &tabla)
{
    // Only a proposal: nothing is reserved, so the key is checked again on accept. The range of
    // the field also applies, so with 999999 as the highest key the proposed 1000000 shows as
    // 999999, which the key check then finds taken. If the read fails the field keeps its starting
    // value of 0.
    EjecutaAccion(v.services(), u"No se pudo proponer la clave"_s,
        [&] { clave->setValue(int(v.gestion().claveSiguiente(tabla))); });
}

/// The key check of a numeric key: add dialogs ask ExisteLlave, modify dialogs VerificaLlave.
std::function<std::uint8_t(DialogoCatalogo *)> revisaClaveNumerica(
    Fb::Dataset &q, QSpinBox *clave, bool mod, const QString &yaExiste)
{
    // Returns the check as a function so that the key step and the accept step share it. A failed
    // read is reported as LLAVE_OCUPADA, which stops both; it returns ahead of the duplicate
    // message, which would be untrue in that case.
    return [&q, clave, mod, yaExiste](DialogoCatalogo *d) {
        std::uint8_t llave = LLAVE_LIBRE;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar la clave"_s,
                [&] { llave = estadoLlave(q, { clave->value() }, mod); }))
            return LLAVE_OCUPADA;
        if (llave == LLAVE_OCUPADA)
            d->rechaza(yaExiste + QString::number(clave->value()), clave);
        return llave;
    };
}

// One form for two tables of the same shape: meseros selects the dataset, the titles, the messages
// and the catalogue passed to the save.
DialogoCatalogo *personas(TFCatalogos &v, bool mod, bool meseros)
{
    Fb::Dataset &q = meseros ? v.QryMeseros() : v.QryCajeros();
    auto *d = new DialogoCatalogo(&v, v.services(), meseros ? u"Catálogo de meseros"_s : u"Catálogo de cajeros"_s, mod);
    const CamposPersona c = camposPersona(d, 6);
    d->agregaLlave(u"Clave"_s, c.clave);
    // The order has to match columnas below, since the two are paired by position when the form is
    // filled: entry 2 is the postal code field and goes with column CP.
    const std::pair<const char16_t *, QLineEdit *> filas[] = { { u"Nombre", c.nombre }, { u"Calle", c.calle },
        { u"C.P.", c.cp }, { u"Ciudad", c.ciudad }, { u"R.F.C.", c.rfc }, { u"CURP", c.curp }, { u"Telefono", c.tel },
        { u"Fax", c.fax }, { u"E-Mail", c.correo } };
    for (const auto &[titulo, campo] : filas)
        d->agrega(QString::fromUtf16(titulo), campo);
    const QStringList columnas
        = { u"NOMBRE"_s, u"CALLE"_s, u"CP"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s, u"TEL"_s, u"FAX"_s, u"CORREO"_s };
    if (mod) {
        // A NULL key would show as 0; the conversion to int fits the spin box, whose range ends at
        // 999999.
        c.clave->setValue(int(q.value(u"CLAVE"_s).toIntOr(0)));
        for (int i = 0; i < columnas.size(); ++i)
            filas[i].second->setText(q.value(columnas.at(i)).toString());
        // A waiter's key cannot change while the cash is open.
        if (meseros)
            EjecutaAccion(v.services(), u"No se pudo revisar si la caja está abierta"_s,
                [&] { c.clave->setEnabled(!CajaAbierta(*v.services().cataFIB).value_or(false)); });
        d->aceptarButton()->setEnabled(false);
    } else {
        proponeClave(v, c.clave, meseros ? u"MESEROS"_s : u"CAJEROS"_s);
    }
    const auto revisa = revisaClaveNumerica(
        q, c.clave, mod, meseros ? u"Ya existe un mesero con clave "_s : u"Ya existe un cajero con clave "_s);
    d->setRevisaLlave([d, revisa] { return revisa(d) != LLAVE_OCUPADA; });
    d->alAceptar = [d, &v, &q, c, columnas, revisa, mod, meseros] {
        if (revisa(d) == LLAVE_OCUPADA)
            return false;
        // The same nine fields in the order of columnas once more, because the local array used
        // for filling is gone when this callback runs.
        const QLineEdit *const campos[] = { c.nombre, c.calle, c.cp, c.ciudad, c.rfc, c.curp, c.tel, c.fax, c.correo };
        std::optional<QString> motivo;
        const bool hecho
            = guarda(*d, q, meseros ? u"No se pudo guardar el mesero"_s : u"No se pudo guardar el cajero"_s, [&] {
                  if (mod)
                      q.edit();
                  else
                      q.append();
                  q.setValue(u"CLAVE"_s, c.clave->value());
                  for (int i = 0; i < columnas.size(); ++i)
                      q.setValue(columnas.at(i), valorTexto(campos[i]->text()));
                  // Takes over the row with its values set and returns a sentence when the key
                  // cannot be changed. The list is read again only if there is none; otherwise
                  // guarda drops the edit.
                  motivo = v.gestion().guardaRegistro(q, meseros ? CatalogoClave::Meseros : CatalogoClave::Cajeros);
                  if (!motivo)
                      ReabrePosiciona(q);
              });
        // The order matters: the refusal is shown and the focus put on the key even when guarda
        // itself reports success.
        return rechazaUso(*d, motivo, c.clave) && hecho;
    };
    return d;
}

// A small catalogue with keys from 0 to 99. It follows the same steps as the persons' form, and in
// addition the name is required.
DialogoCatalogo *formasPago(TFCatalogos &v, bool mod)
{
    Fb::Dataset &q = v.QryFormas_Pago();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Catálogo de formas de pago"_s, mod);
    auto *clave = entero(d, u"clave"_s, 0, 99);
    auto *nombre = texto(d, u"formaDePago"_s, 50);
    auto *obs = marca(d, u"Requiere observación"_s, u"obs"_s, false);
    auto *devo = marca(d, u"Permitir devolución"_s, u"devo"_s, false);
    d->agregaLlave(u"Clave"_s, clave);
    d->agrega(u"Forma de pago"_s, nombre);
    d->agregaFila(obs);
    d->agregaFila(devo);
    if (mod) {
        clave->setValue(int(q.value(u"CLAVE"_s).toIntOr(0)));
        nombre->setText(q.value(u"FORMA_DE_PAGO"_s).toString());
        obs->setChecked(q.value(u"OBS"_s).isFlagSet());
        devo->setChecked(q.value(u"DEVO"_s).isFlagSet());
        d->aceptarButton()->setEnabled(false);
    } else {
        proponeClave(v, clave, u"FORMAS_PAGO"_s);
    }
    const auto revisa = revisaClaveNumerica(q, clave, mod, u"Ya existe una forma de pago con clave "_s);
    d->setRevisaLlave([d, revisa] { return revisa(d) != LLAVE_OCUPADA; });
    d->alAceptar = [d, &v, &q, clave, nombre, obs, devo, revisa, mod] {
        // Tested before the key because it needs no query; a name made only of spaces counts as
        // missing.
        if (nombre->text().trimmed().isEmpty()) {
            d->rechaza(u"Introduzca la forma de pago"_s, nombre);
            return false;
        }
        if (revisa(d) == LLAVE_OCUPADA)
            return false;
        std::optional<QString> motivo;
        const bool hecho = guarda(*d, q, u"No se pudo guardar la forma de pago"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"CLAVE"_s, clave->value());
            q.setValue(u"FORMA_DE_PAGO"_s, nombre->text());
            // Both flags are written as S or N on new and modified rows alike, so this form does
            // not leave them NULL.
            q.setValue(u"OBS"_s, obs->isChecked() ? u"S"_s : u"N"_s);
            q.setValue(u"DEVO"_s, devo->isChecked() ? u"S"_s : u"N"_s);
            motivo = v.gestion().guardaRegistro(q, CatalogoClave::FormasPago);
            if (!motivo)
                ReabrePosiciona(q);
        });
        return rechazaUso(*d, motivo, clave) && hecho;
    };
    return d;
}

/// Delete empties the host combo.
class BorraConSupr final : public QObject
{
public:
    // The combo is the parent, so the filter is deleted with it and nobody has to keep the
    // pointer.
    explicit BorraConSupr(QComboBox *combo)
        : QObject(combo)
    {
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Expects the blank entry at index 0, as the host list has it. Returning true stops the
        // key here, so the combo does not handle it as well. The cast holds because the filter is
        // installed on a combo in its constructor.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            static_cast<QComboBox *>(watched)->setCurrentIndex(0);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The persons' form enlarged with credit, points and a host customer. The points ID has to be
// typed twice and be unique; the host is optional and is another customer.
DialogoCatalogo *clientes(TFCatalogos &v, bool mod)
{
    Fb::Dataset &q = v.QryClientes();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Catálogo de clientes"_s, mod);
    const CamposPersona c = camposPersona(d, 10);
    auto *contacto = texto(d, u"contacto"_s, 50);
    auto *comision = importe(d, u"comision"_s, 2, u"0.00"_s, Fb::Decimal::fromInt(100));
    auto *dias = entero(d, u"diasCredito"_s, 0, 9999);
    auto *puntos = importe(d, u"puntos"_s, 2, u"0.00"_s);
    auto *id = texto(d, u"idPuntos"_s, 16);
    auto *confirma = texto(d, u"confirmaIdPuntos"_s, 16);
    auto *anfitrion = new QComboBox(d);
    anfitrion->setObjectName(u"anfitrion"_s);
    new BorraConSupr(anfitrion);
    // The customer's own key, used to leave him out of the list of hosts and out of the search for
    // a duplicate ID. It is 0 when adding, which excludes nobody, as the list takes only keys
    // above 0.
    const std::int64_t propia = mod ? q.value(u"CLAVE"_s).toIntOr(0) : 0;
    // The blank entry carries an invalid QVariant instead of a number; on saving, isValid tells it
    // from a host and turns it into NULL.
    anfitrion->addItem(QString(), QVariant());
    EjecutaAccion(v.services(), u"No se pudo leer la lista de clientes"_s, [&] {
        const Fb::RowSet filas = v.services().cataFIB->select(
            u"Select CLAVE, NOMBRE From Clientes Where Clave > 0 And Clave <> :O_Clave Order By Nombre"_s,
            { { u"O_Clave"_s, propia } });
        for (int i = 0; i < filas.size(); ++i)
            anfitrion->addItem(
                filas.value(i, u"NOMBRE"_s).toString(), qlonglong(filas.value(i, u"CLAVE"_s).toIntOr(0)));
    });
    d->agregaLlave(u"Clave"_s, c.clave);
    const std::pair<const char16_t *, QWidget *> filas[] = { { u"Nombre", c.nombre }, { u"Calle", c.calle },
        { u"C.P.", c.cp }, { u"Ciudad", c.ciudad }, { u"R.F.C.", c.rfc }, { u"CURP", c.curp },
        { u"Contacto", contacto }, { u"Telefono", c.tel }, { u"Fax", c.fax }, { u"E-Mail", c.correo },
        { u"Comisión", comision }, { u"Dias de crédito", dias }, { u"Puntos", puntos }, { u"ID puntos", id },
        { u"Confirme ID puntos", confirma }, { u"Anfitrion", anfitrion } };
    for (const auto &[titulo, campo] : filas)
        d->agrega(QString::fromUtf16(titulo), campo);
    // Paired by position with textos. The list differs from the one for waiters and cashiers: the
    // postal code column has another name and CONTACTO stands at position 6, ahead of the
    // telephone.
    const QStringList columnas = { u"NOMBRE"_s, u"CALLE"_s, u"CODIGO_POSTAL"_s, u"CIUDAD"_s, u"RFC"_s, u"CURP"_s,
        u"CONTACTO"_s, u"TEL"_s, u"FAX"_s, u"CORREO"_s };
    QLineEdit *const textos[] = { c.nombre, c.calle, c.cp, c.ciudad, c.rfc, c.curp, contacto, c.tel, c.fax, c.correo };
    // The points ID as stored, empty for a new customer. The accept step compares with it to see
    // whether the ID was changed.
    auto gId = std::make_shared<QString>();
    if (mod) {
        c.clave->setValue(int(propia));
        for (int i = 0; i < columnas.size(); ++i)
            textos[i]->setText(q.value(columnas.at(i)).toString());
        comision->setValue(q.value(u"COMISION"_s).toDecimalOr(CERO));
        dias->setValue(int(q.value(u"DIAS_CREDITO"_s).toIntOr(0)));
        puntos->setValue(q.value(u"PUNTOS"_s).toDecimalOr(CERO));
        *gId = q.value(u"ID_PUNTOS"_s).toString();
        id->setText(*gId);
        // The confirmation is filled too, so a customer can be modified without typing an
        // unchanged ID again.
        confirma->setText(*gId);
        const qlonglong host = q.value(u"ANFITRION"_s).toIntOr(0);
        // A host that is not in the list gives -1 and so selects the blank entry; saving the form
        // then clears the host.
        anfitrion->setCurrentIndex(std::max(0, anfitrion->findData(host)));
        d->aceptarButton()->setEnabled(false);
    } else {
        proponeClave(v, c.clave, u"CLIENTES"_s);
    }
    // Leaving the ID empties the confirmation only when the ID really changed.
    auto visto = std::make_shared<QString>(gId->trimmed());
    // With A1 stored, passing through the field changes nothing. Changing it to A2 clears the
    // confirmation once and remembers A2, so a confirmation typed afterwards survives the next
    // time the field is left.
    QObject::connect(id, &QLineEdit::editingFinished, d, [id, confirma, visto] {
        if (id->text().trimmed() != *visto) {
            confirma->clear();
            *visto = id->text().trimmed();
        }
    });
    const auto revisa = revisaClaveNumerica(q, c.clave, mod, u"Ya existe un cliente con clave "_s);
    d->setRevisaLlave([d, revisa] { return revisa(d) != LLAVE_OCUPADA; });
    // The text fields are copied into a vector because the array is local to the builder and gone
    // by the time the user accepts.
    d->alAceptar = [d, &q, &v, c, columnas, textos = std::vector<QLineEdit *>(std::begin(textos), std::end(textos)),
                       comision, dias, puntos, id, confirma, anfitrion, revisa, mod, gId, propia] {
        const QString idPuntos = id->text().trimmed();
        // An empty confirmation gets its own message, with the focus on that field; a different
        // one sends the user back to the ID instead.
        if (!idPuntos.isEmpty() && confirma->text().trimmed().isEmpty()) {
            d->rechaza(u"Confirme el ID puntos "_s + idPuntos, confirma);
            return false;
        }
        if (idPuntos != confirma->text().trimmed()) {
            d->rechaza(u"Verifique el ID puntos "_s + idPuntos, id);
            return false;
        }
        // The query is made only for a new or changed ID. An unchanged one belongs to this very
        // customer, and an empty one may be shared by many.
        if (!idPuntos.isEmpty() && (!mod || idPuntos != gId->trimmed())) {
            bool existe = false;
            // When modifying, the customer's own key goes along as the row to leave out; a new
            // customer has no row yet, so -1 is passed.
            if (!EjecutaAccion(d->services(), u"No se pudo revisar el ID puntos"_s,
                    [&] { existe = v.gestion().existeIdPuntos(idPuntos, mod ? propia : -1); }))
                return false;
            if (existe) {
                d->rechaza(u"Ya existe un ID puntos "_s + idPuntos, id);
                return false;
            }
        }
        // Left until after the checks of the ID, just ahead of the write, to keep the time short
        // in which another station could take the key.
        if (revisa(d) == LLAVE_OCUPADA)
            return false;
        std::optional<QString> motivo;
        const bool hecho = guarda(*d, q, u"No se pudo guardar el cliente"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"CLAVE"_s, c.clave->value());
            for (int i = 0; i < columnas.size(); ++i)
                q.setValue(columnas.at(i), valorTexto(textos.at(std::size_t(i))->text()));
            q.setValue(u"COMISION"_s, comision->value());
            q.setValue(u"DIAS_CREDITO"_s, dias->value());
            q.setValue(u"PUNTOS"_s, puntos->value());
            q.setValue(u"ID_PUNTOS"_s, valorTexto(id->text()));
            const QVariant host = anfitrion->currentData();
            q.setValue(u"ANFITRION"_s, host.isValid() ? Fb::Value(std::int64_t(host.toLongLong())) : Fb::Value());
            motivo = v.gestion().guardaRegistro(q, CatalogoClave::Clientes);
            // Leaves before the lists are read again; guarda then cancels the edit and the
            // callback shows the reason.
            if (motivo)
                return;
            // A customer can be the host of others, so the second customer set and the lookups are
            // refreshed as well, not just the list.
            ReabrePosiciona(v.QryClientes2());
            RefrescaLookups(q);
            ReabrePosiciona(q);
        });
        return rechazaUso(*d, motivo, c.clave) && hecho;
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Hourly rate bands

DialogoCatalogo *bandas(TFCatalogos &v, bool mod)
{
    Fb::Dataset &q = v.QryPrecio_Hora();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Catálogo de precio x hora (Mesas)"_s, mod);
    auto *tipo = new QComboBox(d);
    tipo->setObjectName(u"tipoMesa"_s);
    // The positions carry meaning: position plus 1 is the stored type, so Carambola at index 1 is
    // written as 2. Reordering the entries or inserting one ahead of others would change what the
    // saved rows mean.
    tipo->addItems({ u"Zorvel"_s, u"Carambola"_s, u"Domino"_s, u"Plus"_s });
    auto *mesa = new QComboBox(d);
    mesa->setObjectName(u"mesa"_s);
    auto *ini = horaEdit(d, u"horaInicial"_s, QTime(0, 0));
    auto *fin = horaEdit(d, u"horaFinal"_s, QTime(23, 59));
    auto *precio = importe(d, u"precio"_s, decimalesMoneda(v.services()), mascaraMoneda(v.services()));
    // Shared ownership, because llenaMesas is copied into a signal connection and goes on reading
    // the list after this function has returned.
    auto mesas = std::make_shared<std::vector<MesaTipo>>();
    EjecutaAccion(v.services(), u"No se pudieron leer las mesas"_s, [&] {
        const Fb::RowSet p
            = v.services().cataFIB->select(u"Select MESAS, MESAS_CARAM, MESAS_DOMINO, MESAS_PLUS From Parametros"_s);
        // Without a row of parameters the list stays empty, and the form then offers only table 0.
        if (!p.isEmpty())
            *mesas = MesasPorTipo(p.value(0, u"MESAS_CARAM"_s).toString(), p.value(0, u"MESAS_DOMINO"_s).toString(),
                p.value(0, u"MESAS_PLUS"_s).toString(), int(p.value(0, u"MESAS"_s).toIntOr(0)));
    });
    // Lists the tables of the chosen type after an entry 0, which stands for the type as a whole
    // and not for one table. The blocker keeps the table combo quiet while it is emptied and
    // refilled, so listeners do not react to the passing values.
    const auto llenaMesas = [tipo, mesa, mesas] {
        const QSignalBlocker quieto(mesa);
        mesa->clear();
        mesa->addItem(u"0"_s);
        const QChar t(u'1' + tipo->currentIndex());
        for (const MesaTipo &m : *mesas) {
            if (m.tipo == t)
                mesa->addItem(QString::number(m.mesa));
        }
        mesa->setCurrentIndex(0);
    };
    // The first type is selected before the handler is connected, so the first fill has to be made
    // by hand.
    llenaMesas();
    QObject::connect(tipo, &QComboBox::currentIndexChanged, d, llenaMesas);
    d->agregaLlave(u"Tipo de mesa"_s, tipo);
    d->agregaLlave(mod ? u"Mesa"_s : u"Mesa No."_s, mesa);
    d->agregaLlave(u"Hora inicial"_s, ini);
    d->agrega(u"Hora final"_s, fin);
    d->agrega(u"Precio"_s, precio);
    // The band's key as read. On accept it tells the overlap check which band is the one being
    // modified.
    QString tipoAnt;
    int mesaAnt = 0;
    int iniAnt = 0;
    if (mod) {
        tipoAnt = q.value(u"TIPO_MESA"_s).toString();
        mesaAnt = int(q.value(u"MESA"_s).toIntOr(0));
        iniAnt = int(q.value(u"HORA_INI"_s).toIntOr(0));
        {
            // Silenced so that selecting the type does not already refill the tables; that is done
            // once, explicitly, below.
            const QSignalBlocker quieto(tipo);
            // Type 3 gives index 2. A missing or unreadable type converts to 0, which would give
            // -1, and is held at the first entry; anything above 4 is held at the last.
            tipo->setCurrentIndex(std::clamp(int(tipoAnt.toInt()) - 1, 0, 3));
        }
        llenaMesas();
        // A table that no longer belongs to this type is not found, and the form falls back to
        // entry 0.
        mesa->setCurrentIndex(std::max(0, mesa->findText(QString::number(mesaAnt))));
        ini->setTime(deHhmm(iniAnt));
        // A NULL end counts as 2359, the last minute of the day.
        fin->setTime(deHhmm(q.value(u"HORA_FIN"_s).toIntOr(2359)));
        precio->setValue(q.value(u"PRECIO"_s).toDecimalOr(CERO));
        d->aceptarButton()->setEnabled(false);
    }
    // Words the message by the meaning of table 0: it names just the type there, and the table
    // number and the type otherwise.
    const auto mensajeDuplicado = [tipo, mesa, ini] {
        const int m = mesa->currentText().toInt();
        const QString s = ini->time().toString(u"HH:mm"_s);
        if (m == 0)
            return QString(u"Ya existe una hora inicial "_s + s + u" en la mesa de "_s + tipo->currentText());
        return QString(u"Ya existe una hora inicial "_s + s + u" en la mesa No. "_s + QString::number(m) + u" de "_s
            + tipo->currentText());
    };
    const auto revisaLlave = [d, &q, tipo, mesa, ini, mod, mensajeDuplicado] {
        std::uint8_t llave = LLAVE_LIBRE;
        // The three parts of a band's key, in the order the check expects: the type as a digit,
        // the table, and the start as an HHMM number. The end is not part of it, so two bands
        // cannot start at the same time on one table.
        const std::vector<Fb::Value> k
            = { QString(QChar(u'1' + tipo->currentIndex())), mesa->currentText().toInt(), hhmm(ini) };
        if (!EjecutaAccion(
                d->services(), u"No se pudo revisar la hora inicial"_s, [&] { llave = estadoLlave(q, k, mod); }))
            return false;
        if (llave == LLAVE_OCUPADA)
            d->rechaza(mensajeDuplicado(), ini);
        return llave != LLAVE_OCUPADA;
    };
    d->setRevisaLlave(revisaLlave);
    d->alAceptar = [d, &q, &v, tipo, mesa, ini, fin, precio, mod, tipoAnt, mesaAnt, iniAnt, revisaLlave] {
        if (precio->value() == CERO) {
            d->rechaza(u"Introduzca el precio"_s, precio);
            return false;
        }
        // A band lies within one day: 22:00 to 02:00 compares 2200 with 200 and is refused. It has
        // to be entered as two bands, 22:00 to 23:59 and 00:00 to 02:00. Equal times are refused
        // as well.
        if (hhmm(ini) >= hhmm(fin)) {
            d->rechaza(u"La hora final no puede ser menor o igual a la hora inicial"_s, fin);
            return false;
        }
        const QString t(QChar(u'1' + tipo->currentIndex()));
        // If the type or the table was changed, no band is left out of the overlap check below: a
        // band of the new table with the old start time is then a different band and may well
        // collide.
        const int m = mesa->currentText().toInt();
        // The band being modified does not collide with itself.
        const std::optional<int> sin = mod && t == tipoAnt && m == mesaAnt ? std::optional<int>(iniAnt) : std::nullopt;
        // Filled twice, by the check ahead of the write and again by guardaBanda during it. An
        // interval in it means a collision both times.
        std::optional<Intervalo> choca;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar el periodo"_s, [&] {
                choca = v.gestion().traslapeBanda(t, m, { hhmm(ini), hhmm(fin), {} }, sin);
            }))
            return false;
        if (choca) {
            d->rechaza(u"La hora inicial o final ya esta incluida en el periodo "_s + Hhmm(choca->ini) + u" a las "_s
                    + Hhmm(choca->fin),
                ini);
            return false;
        }
        // Comes after the overlap check, whose message names the colliding period and is of more
        // use than the one about an equal start time.
        if (!revisaLlave())
            return false;
        const bool hecho = guarda(*d, q, u"No se pudo guardar el precio x hora"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"TIPO_MESA"_s, t);
            q.setValue(u"MESA"_s, m);
            q.setValue(u"HORA_INI"_s, hhmm(ini));
            q.setValue(u"HORA_FIN"_s, hhmm(fin));
            q.setValue(u"PRECIO"_s, precio->value());
            // Read again under the lock: another station may have written a band meanwhile.
            choca = v.gestion().guardaBanda(q, t, m, { hhmm(ini), hhmm(fin), {} }, sin);
            // With a collision nothing is read again; guarda cancels the edit and the message
            // follows below.
            if (!choca)
                ReabrePosiciona(q);
        });
        if (choca) {
            d->rechaza(u"La hora inicial o final ya esta incluida en el periodo "_s + Hhmm(choca->ini) + u" a las "_s
                    + Hhmm(choca->fin),
                ini);
            return false;
        }
        return hecho;
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Promotions

DialogoCatalogo *promociones(TFCatalogos &v, bool mod)
{
    // These are the promotions of the current product, whose key is copied so that it stays the
    // same while the dialog is open.
    Fb::Dataset &q = v.QryPromociones();
    const QString producto = v.QryProductos().value(u"CLAVE"_s).toString();
    auto *d = new DialogoCatalogo(&v, v.services(), u"Promociones de producto"_s, mod);
    auto *ini = horaEdit(d, u"horaInicial"_s, QTime(0, 0));
    auto *fin = horaEdit(d, u"horaFinal"_s, QTime(23, 59));
    auto *precio = importe(d, u"precio"_s, decimalesMoneda(v.services()), mascaraMoneda(v.services()));
    // A percentage, with 100 as its highest value.
    auto *descuento = importe(d, u"descuento"_s, 2, u",0.00 %"_s, Fb::Decimal::fromInt(100));
    auto *grupo = new QGroupBox(u"Días de aplicaión"_s, d);
    auto *rejilla = new QGridLayout(grupo);
    // Monday first in the array; shown in the order the catalog has always shown them.
    static const char16_t *const NOMBRES[]
        = { u"Lunes", u"Martes", u"Miercoles", u"Jueves", u"Viernes", u"Sabado", u"Domingo" };
    // Position plus 1 is the digit stored for the day: Monday at 0 is 1 and Sunday at 6 is 7.
    std::array<QCheckBox *, 7> dias {};
    for (int i = 0; i < 7; ++i)
        dias[std::size_t(i)] = marca(grupo, QString::fromUtf16(NOMBRES[i]), u"dia%1"_s.arg(i + 1), false);
    // Changes only the places on the screen, four to a row. Place 5 falls in row 1, column 1, and
    // shows entry 6, Sunday, ahead of Saturday; the stored digits are not affected.
    const int orden[] = { 0, 1, 2, 3, 4, 6, 5 };
    for (int p = 0; p < 7; ++p)
        rejilla->addWidget(dias[std::size_t(orden[p])], p / 4, p % 4);
    d->agregaLlave(u"Hora inicial"_s, ini);
    d->agrega(u"Hora final"_s, fin);
    d->agrega(u"Precio"_s, precio);
    d->agrega(u"Descuento"_s, descuento);
    d->agregaFila(grupo);
    // Price and discount exclude each other: typing an amount in one clears the other. textEdited
    // is emitted for typing and not for changes made by the program, so the two handlers do not
    // set each other off, nor does filling the form. Typing 0 leaves the other field alone.
    QObject::connect(precio, &QLineEdit::textEdited, d, [precio, descuento] {
        if (precio->value() > CERO)
            descuento->setValue(CERO);
    });
    QObject::connect(descuento, &QLineEdit::textEdited, d, [precio, descuento] {
        if (descuento->value() > CERO)
            precio->setValue(CERO);
    });
    int iniAnt = 0;
    if (mod) {
        iniAnt = int(q.value(u"HORA_INI"_s).toIntOr(0));
        ini->setTime(deHhmm(iniAnt));
        fin->setTime(deHhmm(q.value(u"HORA_FIN"_s).toIntOr(2359)));
        precio->setValue(q.value(u"PRECIO"_s).toDecimalOr(CERO));
        descuento->setValue(q.value(u"DESCUENTO"_s).toDecimalOr(CERO));
        // One digit for each day, looked up independently of their order: 135 ticks Monday,
        // Wednesday and Friday.
        const QString guardados = q.value(u"DIAS_APLICA"_s).toString();
        for (int i = 0; i < 7; ++i)
            dias[std::size_t(i)]->setChecked(guardados.contains(QChar(u'1' + i)));
        d->aceptarButton()->setEnabled(false);
    }
    // The key is the product and the start time, without the days. Two promotions of one product
    // cannot begin at the same time even when they apply on different days.
    const auto revisaLlave = [d, &q, ini, producto, mod] {
        std::uint8_t llave = LLAVE_LIBRE;
        const std::vector<Fb::Value> k = { producto, hhmm(ini) };
        if (!EjecutaAccion(
                d->services(), u"No se pudo revisar la hora inicial"_s, [&] { llave = estadoLlave(q, k, mod); }))
            return false;
        if (llave == LLAVE_OCUPADA)
            d->rechaza(u"Ya existe una hora inicial "_s + ini->time().toString(u"HH:mm"_s), ini);
        return llave != LLAVE_OCUPADA;
    };
    d->setRevisaLlave(revisaLlave);
    d->alAceptar = [d, &q, &v, ini, fin, precio, descuento, dias, producto, mod, iniAnt, revisaLlave] {
        // One of the two is enough, since entering one clears the other.
        if (precio->value() == CERO && descuento->value() == CERO) {
            d->rechaza(u"Introduzca el precio o un descuento"_s, precio);
            return false;
        }
        std::array<bool, 7> marcas {};
        for (std::size_t i = 0; i < 7; ++i)
            marcas[i] = dias[i]->isChecked();
        // Turns the seven ticks into the digits that are stored; an empty result means that no day
        // was chosen.
        const QString diasAplica = DiasDeMarcas(marcas);
        if (diasAplica.isEmpty()) {
            d->rechaza(u"Seleccione los días de aplicación"_s, dias[0]);
            return false;
        }
        if (hhmm(ini) >= hhmm(fin)) {
            d->rechaza(u"La hora final no puede ser menor o igual a la hora inicial"_s, fin);
            return false;
        }
        std::optional<Intervalo> choca;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar el periodo"_s, [&] {
                // The days go along with the times. The product cannot be changed in this form, so
                // the old start time alone identifies the promotion that must not collide with
                // itself; a band also has to compare its type and table.
                choca = v.gestion().traslapePromocion(
                    producto, { hhmm(ini), hhmm(fin), diasAplica }, mod ? std::optional<int>(iniAnt) : std::nullopt);
            }))
            return false;
        if (choca) {
            d->rechaza(u"La hora inicial o final ya esta incluida en el periodo "_s + Hhmm(choca->ini) + u" a las "_s
                    + Hhmm(choca->fin),
                ini);
            return false;
        }
        if (!revisaLlave())
            return false;
        const bool hecho = guarda(*d, q, u"No se pudo guardar la promoción"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"CLAVE"_s, producto);
            q.setValue(u"HORA_INI"_s, hhmm(ini));
            q.setValue(u"HORA_FIN"_s, hhmm(fin));
            q.setValue(u"PRECIO"_s, precio->value());
            q.setValue(u"DESCUENTO"_s, descuento->value());
            q.setValue(u"DIAS_APLICA"_s, diasAplica);
            // Checks the overlap again as part of the write and hands back the colliding period,
            // if one has appeared since the check above.
            choca = v.gestion().guardaPromocion(
                q, producto, { hhmm(ini), hhmm(fin), diasAplica }, mod ? std::optional<int>(iniAnt) : std::nullopt);
            if (!choca)
                ReabrePosiciona(q);
        });
        // Looked at before hecho, because a collision found during the write is returned and not
        // thrown, so hecho alone does not show it.
        if (choca) {
            d->rechaza(u"La hora inicial o final ya esta incluida en el periodo "_s + Hhmm(choca->ini) + u" a las "_s
                    + Hhmm(choca->fin),
                ini);
            return false;
        }
        return hecho;
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Light controllers

const QString TITULO_LUCES = u"Catálogo de control de luces automatico"_s;

// Shared by the three light forms, so the Arduino map and the controls in the database refuse a
// second control in the same words.
QString yaHayControl(int mesa)
{
    return u"Ya existe un control de luces automatico para la mesa "_s + QString::number(mesa);
}

/// The table of a light control stored in the database: one control per table.
std::function<bool()> revisaMesaLuces(DialogoCatalogo *d, Fb::Dataset &q, QSpinBox *mesa, bool mod)
{
    // The table alone is the key of a control. Returns a function that both the key step and the
    // accept step use; a failed read counts as not passed.
    return [d, &q, mesa, mod] {
        std::uint8_t llave = LLAVE_LIBRE;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar la mesa"_s,
                [&] { llave = estadoLlave(q, { mesa->value() }, mod); }))
            return false;
        if (llave == LLAVE_OCUPADA)
            d->rechaza(yaHayControl(mesa->value()), mesa);
        return llave != LLAVE_OCUPADA;
    };
}

// Works on the entries of a map held in memory instead of on a query, so it looks for duplicates
// itself and saves without guarda.
DialogoCatalogo *arduino(TFCatalogos &v, bool mod)
{
    MapaLucesSet &q = v.ControLuz();
    auto *d = new DialogoCatalogo(&v, v.services(), TITULO_LUCES + u" (Arduino)"_s, mod);
    // At least 1, so the field keeps a valid range when no tables are configured.
    auto *mesa = entero(d, u"mesa"_s, 1, std::max(1, v.mesas()));
    mesa->setValue(1);
    auto *puerto = new QComboBox(d);
    puerto->setObjectName(u"puerto"_s);
    puerto->addItems(PuertosSeriales(*v.services().settings));
    auto *pin = entero(d, u"pin"_s, 1, 12);
    d->agregaLlave(u"Mesa No."_s, mesa);
    d->agrega(u"Puerto serial"_s, puerto);
    d->agrega(u"Pin"_s, pin);
    // The position identifies the entry being modified, since its table, port and pin can all be
    // changed in the form. It is taken once, when the dialog is built.
    const int fila = q.recNo();
    EntradaLuz anterior;
    if (mod) {
        // Modifying needs a current entry: at throws when the position is outside the list, as -1
        // would be.
        anterior = q.entradas().at(std::size_t(fila));
        mesa->setValue(anterior.mesa);
        // The stored port may not be among those listed at the moment. It is added so that the
        // entry can be modified without losing it.
        if (puerto->findText(anterior.puerto) < 0)
            puerto->addItem(anterior.puerto);
        puerto->setCurrentIndex(puerto->findText(anterior.puerto));
        pin->setValue(anterior.pin);
        d->aceptarButton()->setEnabled(false);
    } else {
        // Nothing is preselected for a new entry, so the port has to be chosen knowingly and not
        // taken over from the first in the list.
        puerto->setCurrentIndex(-1);
    }
    // Tells whether an entry other than the one being modified meets the condition. The list is
    // read anew on each call, and when adding no entry is skipped.
    const auto otra = [&q, mod, fila](const std::function<bool(const EntradaLuz &)> &cumple) {
        const std::vector<EntradaLuz> lista = q.entradas();
        for (std::size_t i = 0; i < lista.size(); ++i) {
            if (!(mod && int(i) == fila) && cumple(lista[i]))
                return true;
        }
        return false;
    };
    const auto revisaMesa = [d, mesa, otra] {
        if (otra([&](const EntradaLuz &e) { return e.mesa == mesa->value(); })) {
            d->rechaza(yaHayControl(mesa->value()), mesa);
            return false;
        }
        return true;
    };
    d->setRevisaLlave(revisaMesa);
    d->alAceptar = [d, &q, &v, mesa, puerto, pin, mod, otra, revisaMesa] {
        // An entry without its port would end the map and hide the entries after it.
        if (!PuertoValido(puerto->currentText())) {
            d->rechaza(u"Seleccione el puerto serial"_s, puerto);
            return false;
        }
        if (!revisaMesa())
            return false;
        const QString p = puerto->currentText();
        // Port and pin have to be unique as a pair: COM3 with pin 5 collides with com3 and pin 5,
        // but not with COM3 and pin 6.
        if (otra([&](const EntradaLuz &e) {
                return e.puerto.compare(p, Qt::CaseInsensitive) == 0 && e.pin == pin->value();
            })) {
            d->rechaza(u"Ya existe una mesa con el puerto serial "_s + p + u" y pin "_s + QString::number(pin->value()),
                puerto);
            return false;
        }
        // A copy of the whole list from before the change. The entry is posted first and the map
        // saved afterwards, so a failed save needs this to bring the list in memory back to its
        // former state.
        const std::vector<EntradaLuz> antes = q.entradas();
        if (mod)
            q.edit();
        else
            q.append();
        q.setValue(u"MESA"_s, mesa->value());
        q.setValue(u"PUERTO"_s, p);
        q.setValue(u"PIN"_s, pin->value());
        q.post();
        if (!v.guardaMapaLuces()) {
            q.carga(antes);
            return false;
        }
        return true;
    };
    return d;
}

// Network relay boards. The controls are database rows with one control per table, and an address
// and pin pair can serve only one of them.
DialogoCatalogo *sainsmart(TFCatalogos &v, bool mod)
{
    Fb::Dataset &q = v.QrySainsmart();
    auto *d = new DialogoCatalogo(&v, v.services(), TITULO_LUCES + u" (SainSmart)"_s, mod);
    auto *mesa = entero(d, u"mesa"_s, 1, std::max(1, v.mesas()));
    auto *ip = texto(d, u"ip"_s, 15);
    // Lets partial addresses through while typing, by allowing just digits, dots and spaces.
    // Whether the text is an address is decided by NormalizaIp on accept.
    ip->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9 .]{0,15}$"_s), ip));
    ip->setPlaceholderText(u"192.168.1.4"_s);
    auto *pin = entero(d, u"pin"_s, 1, 16);
    auto *canales = new QComboBox(d);
    canales->setObjectName(u"canales"_s);
    canales->addItems({ u"8"_s, u"16"_s });
    canales->setCurrentIndex(1);
    // The highest pin follows the number of channels. Changing from 16 to 8 also lowers a pin
    // already entered: 12 becomes 8.
    QObject::connect(canales, &QComboBox::currentIndexChanged, d,
        [pin, canales] { pin->setMaximum(canales->currentIndex() == 0 ? 8 : 16); });
    d->agregaLlave(u"Mesa No."_s, mesa);
    d->agrega(u"Dirección IP"_s, ip);
    d->agrega(u"Pin"_s, pin);
    d->agrega(u"Canales"_s, canales);
    // The table the control had when read, empty when adding. It lets the duplicate check leave
    // out the control's own row even if the table is changed in the form.
    std::optional<int> mesaAnt;
    if (mod) {
        mesaAnt = int(q.value(u"MESA"_s).toIntOr(0));
        mesa->setValue(*mesaAnt);
        ip->setText(q.value(u"IP"_s).toString().trimmed());
        // Anything but 8, NULL included, is shown as 16 channels.
        canales->setCurrentIndex(q.value(u"CANALES"_s).toIntOr(16) == 8 ? 0 : 1);
        pin->setValue(int(q.value(u"PIN"_s).toIntOr(1)));
        d->aceptarButton()->setEnabled(false);
    }
    const auto revisaMesa = revisaMesaLuces(d, q, mesa, mod);
    d->setRevisaLlave(revisaMesa);
    d->alAceptar = [d, &q, &v, mesa, ip, pin, canales, mesaAnt, mod, revisaMesa] {
        if (!revisaMesa())
            return false;
        // The normalised address, not the typed text, is used for both the duplicate check and the
        // write, so what is compared is what gets stored.
        const std::optional<QString> direccion = NormalizaIp(ip->text());
        if (!direccion) {
            d->rechaza(u"Introduzca una dirección IP válida, cuatro números de 0 a 255 separados por puntos"_s, ip);
            return false;
        }
        bool existe = false;
        if (!EjecutaAccion(d->services(), u"No se pudo revisar la dirección IP"_s,
                [&] { existe = v.gestion().existeIpPin(*direccion, pin->value(), mesaAnt); }))
            return false;
        if (existe) {
            d->rechaza(
                u"Ya existe una mesa con dirección IP "_s + *direccion + u" y pin "_s + QString::number(pin->value()),
                ip);
            return false;
        }
        return guarda(*d, q, u"No se pudo guardar el control de luces"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"MESA"_s, mesa->value());
            q.setValue(u"IP"_s, *direccion);
            q.setValue(u"PIN"_s, pin->value());
            q.setValue(u"CANALES"_s, canales->currentIndex() == 0 ? 8 : 16);
            // Marks the row as belonging to this kind of control; the wifi form writes W in the
            // same column.
            q.setValue(u"TIPO"_s, u"S"_s);
            q.post();
            ReabrePosiciona(q);
        });
    };
    return d;
}

// Wifi plugs, known by an ID and a KEY. It differs from the relay form in the fields and the
// checks on their characters; the table is the key here too.
DialogoCatalogo *wifi(TFCatalogos &v, bool mod)
{
    Fb::Dataset &q = v.QryCtrl_luces();
    auto *d = new DialogoCatalogo(&v, v.services(), TITULO_LUCES + u" (Contacto wifi)"_s, mod);
    auto *mesa = entero(d, u"mesa"_s, 1, std::max(1, v.mesas()));
    auto *id = texto(d, u"id"_s, 20);
    auto *key = texto(d, u"key"_s, 16);
    // The KEY is hidden while it is typed, and likewise masked in the duplicate message below.
    key->setEchoMode(QLineEdit::Password);
    // The star also admits the empty text, which a validator has to allow while typing; empty
    // fields are refused on accept.
    const QRegularExpression SEGURO(u"^[A-Za-z0-9_-]*$"_s);
    id->setValidator(new QRegularExpressionValidator(SEGURO, id));
    key->setValidator(new QRegularExpressionValidator(SEGURO, key));
    d->agregaLlave(u"Mesa No."_s, mesa);
    d->agrega(u"ID Contacto wifi"_s, id);
    d->agrega(u"KEY Contacto wifi"_s, key);
    std::optional<int> mesaAnt;
    if (mod) {
        mesaAnt = int(q.value(u"MESA"_s).toIntOr(0));
        mesa->setValue(*mesaAnt);
        id->setText(q.value(u"ID"_s).toString());
        key->setText(q.value(u"KEY"_s).toString());
        d->aceptarButton()->setEnabled(false);
    }
    const auto revisaMesa = revisaMesaLuces(d, q, mesa, mod);
    d->setRevisaLlave(revisaMesa);
    d->alAceptar = [d, &q, &v, mesa, id, key, mesaAnt, mod, revisaMesa] {
        // Tested apart from the characters so that a missing value gets a message of its own.
        if (id->text().trimmed().isEmpty()) {
            d->rechaza(u"Introduzca el ID del contacto wifi"_s, id);
            return false;
        }
        if (key->text().trimmed().isEmpty()) {
            d->rechaza(u"Introduzca el KEY del contacto wifi"_s, key);
            return false;
        }
        // Both go into the light flow file: only characters that cannot change its meaning.
        if (!TextoSeguroFlujo(id->text())) {
            d->rechaza(u"El ID del contacto wifi solo puede tener letras, números, - y _"_s, id);
            return false;
        }
        if (!TextoSeguroFlujo(key->text())) {
            d->rechaza(u"El KEY del contacto wifi solo puede tener letras, números, - y _"_s, key);
            return false;
        }
        if (!revisaMesa())
            return false;
        bool existe = false;
        // The pair of ID and KEY has to be unique among the controls; the one being modified is
        // left out by the table it had when read.
        if (!EjecutaAccion(d->services(), u"No se pudo revisar el contacto wifi"_s,
                [&] { existe = v.gestion().existeIdKey(id->text(), key->text(), mesaAnt); }))
            return false;
        if (existe) {
            d->rechaza(u"Ya existe una mesa con contacto wifi ID "_s + id->text().trimmed() + u" y KEY "_s
                    + EnmascaraClave(key->text().trimmed()),
                id);
            return false;
        }
        // Posts inside the guard and reads the list again, placed on the saved control. If either
        // fails, guarda gives false and cancels an edit that is still open.
        return guarda(*d, q, u"No se pudo guardar el control de luces"_s, [&] {
            if (mod)
                q.edit();
            else
                q.append();
            q.setValue(u"MESA"_s, mesa->value());
            q.setValue(u"ID"_s, id->text());
            q.setValue(u"KEY"_s, key->text());
            q.setValue(u"TIPO"_s, u"W"_s);
            q.post();
            ReabrePosiciona(q);
        });
    };
    return d;
}

} // namespace

// Returns a dialog that is built and filled but not shown, with the catalogue window as its
// parent. When modifying, the forms take their values from the current row, so the window has to
// be on the right one beforehand. Waiters and cashiers share a builder.
DialogoCatalogo *CreaDialogoCatalogo(TFCatalogos &v, Catalogo catalogo, bool mod)
{
    switch (catalogo) {
    case Catalogo::Productos: return productos(v, mod);
    case Catalogo::Materias: return materias(v, mod);
    case Catalogo::Promociones: return promociones(v, mod);
    case Catalogo::Meseros: return personas(v, mod, true);
    case Catalogo::Cajeros: return personas(v, mod, false);
    case Catalogo::FormasPago: return formasPago(v, mod);
    case Catalogo::Clientes: return clientes(v, mod);
    case Catalogo::PrecioHora: return bandas(v, mod);
    case Catalogo::Arduino: return arduino(v, mod);
    case Catalogo::Sainsmart: return sainsmart(v, mod);
    case Catalogo::Wifi: return wifi(v, mod);
    }
    // Reached only with a value outside the listed catalogues; AbreDialogoCatalogo tests for it.
    return nullptr;
}

// Deletes the dialog as soon as it closes rather than when its parent window goes; a deleted
// QObject removes itself from its parent, so it is not deleted twice. True means accepted; a
// cancelled dialog, or none at all, gives false.
bool AbreDialogoCatalogo(TFCatalogos &v, Catalogo catalogo, bool mod)
{
    std::unique_ptr<DialogoCatalogo> d(CreaDialogoCatalogo(v, catalogo, mod));
    return d && d->exec() == QDialog::Accepted;
}
