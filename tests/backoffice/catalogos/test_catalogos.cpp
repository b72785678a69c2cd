/*
 * Tests the catalog rules at two levels. The free functions for overlap, weekday texts, the lights
 * map and tables by kind run on tables of cases without a database, while GestionCatalogos runs
 * against a catalog database and an operations database that the whole suite shares. A fixture
 * test starts from the tables SetUp has emptied, seeds rows with plain SQL, calls the manager and
 * then reads the rows back to see what was or wasn't written. Refusals come back as values (a
 * sentence, an enumerator or the clashing interval), so the tests check both that answer and the
 * state left in the tables.
 */
#include "backoffice/catalogos/catalogos.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "core/rutinas/mesastipo.h"
#include "backoffice/catalogos/registroscatalogos.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

// Hours are numbers in HHMM form and both ends belong to the interval, so 0 to 1200 and 1200 to
// 2359 clash at 1200, while 1600 and 1601 don't. Intervals with weekday digits clash only if they
// also share a digit: "135" and "5" do, "71" and "2" don't, even with one enclosing the other.
// Intervals without weekdays are compared by hours alone.
TEST(Traslape, IntervalsOfTheSameKindOrProduct)
{
    const struct
    {
        const char *name;
        Intervalo existente;
        Intervalo nuevo;
        bool choca;
    } cases[] = {
        { "an end inside", { 1400, 1600, {} }, { 1500, 1800, {} }, true },
        { "inside", { 800, 2000, {} }, { 1000, 1200, {} }, true },
        { "enclosing", { 1000, 1200, {} }, { 800, 2000, {} }, true },
        { "touching: both ends belong to the band", { 1200, 2359, {} }, { 0, 1200, {} }, true },
        { "the next minute", { 1400, 1600, {} }, { 1601, 1800, {} }, false },
        { "before", { 1400, 1600, {} }, { 900, 1359, {} }, false },
        { "same hours, other weekdays", { 1400, 1600, u"12345"_s }, { 1400, 1600, u"76"_s }, false },
        { "enclosing on a shared weekday", { 1400, 1600, u"135"_s }, { 1000, 2000, u"5"_s }, true },
        { "inside on other weekdays", { 1000, 2000, u"71"_s }, { 1400, 1600, u"2"_s }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeTraslapan(c.existente, c.nuevo), c.choca);
        // The same pair with its arguments exchanged: the answer must not depend on which interval
        // was stored first, which a check of only the new interval's ends would get wrong when one
        // encloses the other.
        EXPECT_EQ(SeTraslapan(c.nuevo, c.existente), c.choca);
        // The list form must agree with the pair form; it answers with an interval when there is a
        // clash and with nothing otherwise.
        EXPECT_EQ(Traslape({ c.existente }, c.nuevo).has_value(), c.choca);
    }
}

// The marks run from Monday to Sunday and become the digits 1 to 7, but Sunday's 7 is stored
// first. Marks six and seven therefore give "76", not "67". The description goes back to week
// order, so "7135" reads Lu,Mi,Vi,Do with Sunday last.
TEST(DiasAplica, StoredOrderAndNames)
{
    EXPECT_EQ(DiasDeMarcas({ true, true, true, true, true, true, true }), u"7123456"_s);
    EXPECT_EQ(DiasDeMarcas({ false, false, false, false, false, true, true }), u"76"_s);
    // No mark at all gives an empty text, not a placeholder digit.
    EXPECT_EQ(DiasDeMarcas({}), QString());
    EXPECT_EQ(DescripcionDias(u"7123456"_s), u"Lu,Ma,Mi,Ju,Vi,Sa,Do"_s);
    EXPECT_EQ(DescripcionDias(u"7135"_s), u"Lu,Mi,Vi,Do"_s);
    EXPECT_EQ(DescripcionDias(u"7"_s), u"Do"_s);
}

// The value is a flat run of groups of three fields, table, port and pin, with a bar closing each
// field. "3|COM3|2|5|COM3|4|" is table 3 on pin 2 and table 5 on pin 4. The entries keep the order
// of the text and the port keeps its letter case.
TEST(MapaLuces, ReadsAndWritesTheSettingsValue)
{
    const struct
    {
        const char *name;
        QString valor;
        std::vector<EntradaLuz> entradas;
    } cases[] = {
        { "empty", QString(), {} },
        { "one entry", u"3|COM3|2|"_s, { { 3, u"COM3"_s, 2 } } },
        { "two, in order", u"3|COM3|2|5|COM3|4|"_s, { { 3, u"COM3"_s, 2 }, { 5, u"COM3"_s, 4 } } },
        { "a Linux name is kept as written", u"1|Com12|7|"_s, { { 1, u"Com12"_s, 7 } } },
        { "an incomplete group at the end is left out", u"3|COM3|2|5|COM3|"_s, { { 3, u"COM3"_s, 2 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the incomplete case the group "5|COM3|" lacks its pin, so the reader must return
        // table 3 alone instead of table 5 with an invented pin.
        EXPECT_EQ(LeeMapaLuces(c.valor), c.entradas);
    }
    // The last field is closed with a bar too, which makes the written text have the same shape
    // that the reading cases use.
    EXPECT_EQ(EscribeMapaLuces({ { 3, u"COM3"_s, 2 }, { 5, u"Com10"_s, 4 } }), u"3|COM3|2|5|Com10|4|"_s);
    // An entry without port is refused before it can end the map.
    EXPECT_FALSE(PuertoValido(QString()));
    EXPECT_FALSE(PuertoValido(u"  "_s));
    // A bar inside the port name would be read as a field separator and shift the fields after it,
    // so such a name must not reach the map.
    EXPECT_FALSE(PuertoValido(u"Com1|"_s));
    EXPECT_TRUE(PuertoValido(u"Com10"_s));
}

// Letters, digits, hyphen and underscore pass. Blanks, quotes, semicolon, line break and backslash
// are refused, and so is an empty text. The "ñ" case shows that letters means the unaccented ASCII
// ones.
TEST(ContactoWifi, OnlyCharactersSafeInTheFlowFile)
{
    EXPECT_TRUE(TextoSeguroFlujo(u"abc-DEF_123"_s));
    for (const QString &malo : { u""_s, u"a b"_s, u"a\"b"_s, u"a'b"_s, u"a;b"_s, u"a\nb"_s, u"a\\b"_s, u"ñ"_s })
        EXPECT_FALSE(TextoSeguroFlujo(malo)) << malo.toStdString();
    // The mask has one asterisk per character, seven for "secreto", so the length of the key stays
    // visible.
    EXPECT_EQ(EnmascaraClave(u"secreto"_s), u"*******"_s);
}

TEST(MesasPorTipo, EveryTableOnceWithTheKindTheTimeServiceReads)
{
    // 8 stands in the carambola list's second field and the plus list's first: plus wins, as
    // the lists are read field by field.
    const std::vector<MesaTipo> mesas = MesasPorTipo(u"7,8"_s, u""_s, u"8,9"_s, 8);
    // Tables 1 to 6 are in no list and take kind '1'; they appear because the last argument is 8.
    // Table 7 takes '2' from the first list, 8 and 9 take '4' from the third. Table 9 is present
    // although it lies beyond 8, since a listed table is kept whatever that number is.
    const std::vector<MesaTipo> esperadas = { { 1, u'1' }, { 2, u'1' }, { 3, u'1' }, { 4, u'1' }, { 5, u'1' },
        { 6, u'1' }, { 7, u'2' }, { 8, u'4' }, { 9, u'4' } };
    EXPECT_EQ(mesas, esperadas);
    // The same kinds are asked for a second way. ListaMesas isn't told how many tables there are,
    // so for tables 1 to 6 TipoMesa has to fall back to '1' by itself; if the two ways differed, a
    // table would be shown with one kind and read with another.
    const std::vector<MesaTipo> listadas = ListaMesas(u"7,8"_s, u""_s, u"8,9"_s);
    for (const MesaTipo &m : mesas)
        EXPECT_EQ(TipoMesa(listadas, m.mesa), m.tipo) << m.mesa;
    // Only 45 fields of a list are read.
    QStringList larga;
    // Builds 46 distinct numbers, 101 to 146, one more than the limit, so that a reader without
    // the limit would return 46 tables.
    for (int i = 1; i <= 46; ++i)
        larga << QString::number(100 + i);
    // With a table count of 0 no unlisted table is added, so the size of the result is just the
    // number of fields that were read.
    const std::vector<MesaTipo> cortada = MesasPorTipo(larga.join(u','), {}, {}, 0);
    EXPECT_EQ(cortada.size(), std::size_t(45));
}

// ---------------------------------------------------------------------------------------------

class GestionCatalogosTest : public testing::Test
{
protected:
    // One pair of databases serves the whole suite, so rows left by a test are still there for the
    // next one until SetUp removes them.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    // Besides running before each test, this is called directly by the tests that loop over cases,
    // so it must work any number of times on tables that already hold rows.
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // Some rows are kept on purpose: products whose key starts with TIEMPO, customer 0 and
        // payment forms up to 3. PARAMETROS is updated and not emptied, because the tests that
        // open the cash use Update on it and would change nothing without a row. Detail tables
        // come before the tables they refer to, the order a foreign key would demand.
        for (const char16_t *sql : { u"Delete From MAT_PROD", u"Delete From PROMOCIONES",
                 u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'", u"Delete From MESEROS",
                 u"Delete From CAJEROS", u"Delete From CLIENTES Where CLAVE <> 0", u"Delete From PRECIO_HORA",
                 u"Delete From CTRL_LUCES", u"Delete From FORMAS_PAGO Where CLAVE > 3",
                 u"Update PARAMETROS Set CAJA_ABIERTA = 'N', CAJERO = Null" })
            cata().execute(QString::fromUtf16(sql));
        // The operations database follows the same order: charges before receivables, payments and
        // lines before sales, counted lines before the physical inventory.
        for (const char16_t *sql :
            { u"Delete From COBRANZA", u"Delete From CXC", u"Delete From FP_VENTAS", u"Delete From PART_VENTAS",
                u"Delete From VENTAS", u"Delete From MOV_INVENTARIO", u"Delete From INVENTARIO",
                u"Delete From FP_CORTES", u"Delete From CORTES", u"Delete From GASTOS_ING",
                u"Delete From PART_INV_FISICO", u"Delete From INV_FISICO" })
            datos().execute(QString::fromUtf16(sql));
        // A new manager is made after the clean-up, so it can't carry anything over from the
        // previous test or case. It gets the same two connections that the tests use to seed and
        // to read back.
        m_gestion = std::make_unique<GestionCatalogos>(cata(), datos());
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }
    // Counts through the parameter :C, which the query must contain. The key is passed as text
    // even when the column is numeric, as with "800" for HORA_INI, and is converted for the
    // comparison.
    static std::int64_t cuenta(Fb::Connection &base, const QString &sql, const QString &clave)
    {
        return base.selectValue(sql, { { u"C"_s, clave } }).toInt();
    }

    // Inserts the row directly, with the key repeated as description and a price of 10. This goes
    // round guardaProducto, so a storable product made here has no row in INVENTARIO; a test that
    // needs one must insert it.
    void producto(const QString &clave, const QString &almacenable = u"S"_s)
    {
        cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE) Values (:C, :C, 10, :A)"_s,
            { { u"C"_s, clave }, { u"A"_s, almacenable } });
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    std::unique_ptr<GestionCatalogos> m_gestion;
};

std::unique_ptr<::Test::TestDatabases> GestionCatalogosTest::s_db;

// An empty table proposes 1. Gaps aren't filled: with keys 41 and 3 the proposal is 42, not 4, and
// the order of insertion doesn't matter. For FORMAS_PAGO the answer is 4 because SetUp removes the
// forms above 3.
TEST_F(GestionCatalogosTest, ProposedKeyIsTheHighestPlusOne)
{
    EXPECT_EQ(m_gestion->claveSiguiente(u"MESEROS"_s), 1);
    cata().execute(u"Insert Into MESEROS (CLAVE, NOMBRE) Values (41, 'A')"_s);
    cata().execute(u"Insert Into MESEROS (CLAVE, NOMBRE) Values (3, 'B')"_s);
    EXPECT_EQ(m_gestion->claveSiguiente(u"MESEROS"_s), 42);
    EXPECT_EQ(m_gestion->claveSiguiente(u"FORMAS_PAGO"_s), 4);
}

// A rename reaches three catalog tables besides PRODUCTOS' own row count: the recipe, where the
// key can stand in either of two columns, and the promotions, plus the stock row in the other
// database. The second half repeats the rename on a product with history and expects those catalog
// rows to stay put.
TEST_F(GestionCatalogosTest, ProductRenameMovesMaterialsAndPromotionsInOneTransaction)
{
    producto(u"CAFE"_s);
    producto(u"AZUCAR"_s);
    producto(u"POSTRE"_s);
    // CAFE plays both parts: here it is the product made from AZUCAR, in the next row it is the
    // material of POSTRE. A rename that moved only one of the two columns would leave a recipe
    // pointing at a missing product.
    cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('CAFE', 'AZUCAR', 2)"_s);
    cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('POSTRE', 'CAFE', 1)"_s);
    cata().execute(u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   "Values ('CAFE', 800, 900, 5, 0, '1')"_s);

    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('CAFE')"_s);
    Fb::Dataset q(cata());
    q.setSelectSql(u"Select * From PRODUCTOS Where CLAVE = 'CAFE'"_s);
    // CLAVE is given both as the column that finds the row and as one of the columns to write.
    // Both are needed for a rename: the row is found by its old key and receives the new one.
    q.setChangedOnlyUpdate(u"PRODUCTOS"_s, { u"CLAVE"_s }, { u"CLAVE"_s, u"DESCRIPCION"_s, u"ALMACENABLE"_s });
    q.open();
    q.edit();
    // This changes only the record being edited. The write happens inside guardaProducto, which
    // can therefore still compare the old key with the new one and refuse.
    q.setValue(u"CLAVE"_s, u"CAFE2"_s);
    EXPECT_EQ(m_gestion->guardaProducto(q), std::nullopt);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From MAT_PROD Where CLAVE = :C"_s, u"CAFE2"_s), 1);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From MAT_PROD Where CLAVE_PROD = :C"_s, u"CAFE2"_s), 1);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PROMOCIONES Where CLAVE = :C"_s, u"CAFE2"_s), 1);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRODUCTOS Where CLAVE = :C"_s, u"CAFE2"_s), 1);
    // Storable: the stock row under the new key, once.
    EXPECT_EQ(cuenta(datos(), u"Select Count(*) From INVENTARIO Where CLAVE = :C"_s, u"CAFE2"_s), 1);
    EXPECT_EQ(cuenta(datos(), u"Select Count(*) From INVENTARIO Where CLAVE = :C"_s, u"CAFE"_s), 0);

    // A product with history keeps its key: nothing moves. A line of an open physical inventory
    // counts, or it would be left under a key that no longer exists.
    datos().execute(u"Insert Into INV_FISICO (CONSE, RESPONSABLE, FLG) Values (1, 'ALMACEN', 1)"_s);
    // Each entry adds one kind of history and carries the statement that takes it away again, so a
    // refusal can only come from the entry being tried.
    const struct
    {
        const char *nombre;
        QString alta;
        QString baja;
    } historias[] = {
        { "stock movement", u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) Values ('CAFE2', '1', 'X', 3)"_s,
            u"Delete From MOV_INVENTARIO"_s },
        { "counted in an open physical inventory",
            u"Insert Into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD, INVENTARIO, SALDO) Values (1, 'CAFE2', 4, 0, 4)"_s,
            u"Delete From PART_INV_FISICO"_s },
    };
    // A second dataset is needed because the first one selects CAFE, a key that no product has
    // after the rename.
    Fb::Dataset r(cata());
    r.setSelectSql(u"Select * From PRODUCTOS Where CLAVE = 'CAFE2'"_s);
    r.setChangedOnlyUpdate(u"PRODUCTOS"_s, { u"CLAVE"_s }, { u"CLAVE"_s });
    r.open();
    for (const auto &h : historias) {
        SCOPED_TRACE(h.nombre);
        datos().execute(h.alta);
        r.edit();
        r.setValue(u"CLAVE"_s, u"CAFE3"_s);
        EXPECT_TRUE(m_gestion->guardaProducto(r).has_value());
        // Drops the pending CAFE3, so the next round starts again from CAFE2.
        r.cancel();
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From MAT_PROD Where CLAVE = :C"_s, u"CAFE2"_s), 1);
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PROMOCIONES Where CLAVE = :C"_s, u"CAFE2"_s), 1);
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRODUCTOS Where CLAVE = :C"_s, u"CAFE2"_s), 1);
        // Without this the stock movement would still be there in the second round and would hide
        // a missing check of the physical inventory.
        datos().execute(h.baja);
    }
}

// Follows one product through an add and a change. An off-sale product gets an empty VENTA when
// added but 'N' when modified, and a text without content is stored as Null, not as an empty
// string. The last argument of EscribeProducto tells the two cases apart.
TEST_F(GestionCatalogosTest, ProductWrittenFromItsRecordWithEmptyTextsAsNull)
{
    Fb::Dataset q(cata());
    // Selects by the key that is about to be added: the dataset opens without rows, and the same
    // query finds the product once it has been saved and the dataset is reopened.
    q.setSelectSql(u"Select * From PRODUCTOS Where CLAVE = 'HIELO'"_s);
    const QStringList columnas
        = { u"CLAVE"_s, u"DESCRIPCION"_s, u"PRECIO"_s, u"ALMACENABLE"_s, u"CODIGO"_s, u"VENTA"_s };
    q.setInsertSql(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                   "Values (:CLAVE, :DESCRIPCION, :PRECIO, :ALMACENABLE, :CODIGO, :VENTA)"_s);
    q.setChangedOnlyUpdate(u"PRODUCTOS"_s, { u"CLAVE"_s }, columnas);
    q.open();
    // Reads through the connection and not through the dataset, so the checks see what reached the
    // table and not what the edit buffer holds.
    const auto fila = [] {
        return cata().select(u"Select CODIGO, VENTA, ALMACENABLE, PRECIO From PRODUCTOS Where CLAVE = 'HIELO'"_s);
    };

    // Added off sale: no bar code, and the sale flag left empty.
    EscribeProducto(q, { u"HIELO"_s, {}, u"Hielo"_s, Fb::Decimal::fromInt(0), true, false }, false);
    ASSERT_EQ(m_gestion->guardaProducto(q), std::nullopt);
    Fb::RowSet leida = fila();
    ASSERT_EQ(leida.size(), 1);
    EXPECT_TRUE(leida.value(0, u"CODIGO"_s).isNull());
    EXPECT_TRUE(leida.value(0, u"VENTA"_s).isNull());
    EXPECT_EQ(leida.value(0, u"ALMACENABLE"_s).toString(), u"S"_s);
    // Storable: its stock row.
    EXPECT_EQ(cuenta(datos(), u"Select Count(*) From INVENTARIO Where CLAVE = :C"_s, u"HIELO"_s), 1);

    // Modified: the flags are written both ways.
    q.reopen();
    // A modification needs the dataset to stand on the saved row. If the row weren't found the
    // following steps would mean nothing, so the test stops here.
    ASSERT_FALSE(q.isEmpty());
    EscribeProducto(q, { u"HIELO"_s, u"750100"_s, u"Hielo"_s, Fb::Decimal::fromInt(0), false, false }, true);
    ASSERT_EQ(m_gestion->guardaProducto(q), std::nullopt);
    leida = fila();
    EXPECT_EQ(leida.value(0, u"CODIGO"_s).toString(), u"750100"_s);
    // The flag was Null after the add with the same off-sale value; the change turns it into an
    // explicit 'N'.
    EXPECT_EQ(leida.value(0, u"VENTA"_s).toString(), u"N"_s);
    EXPECT_EQ(leida.value(0, u"ALMACENABLE"_s).toString(), u"N"_s);
}

// The record is filled by position with many neighbouring texts of one type, so two exchanged
// fields would still compile. Reading the columns back by name is what reveals a value that landed
// in the wrong one.
TEST_F(GestionCatalogosTest, CustomerWrittenFromItsRecordIntoItsOwnColumns)
{
    // The host must be a customer that exists, since the record saved below points to key 3.
    cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (3, 'ANFITRION')"_s);
    Fb::Dataset q(cata());
    q.setSelectSql(u"Select * From CLIENTES Where CLAVE = 7"_s);
    const QStringList columnas = { u"CLAVE"_s, u"NOMBRE"_s, u"CALLE"_s, u"CODIGO_POSTAL"_s, u"CIUDAD"_s, u"RFC"_s,
        u"CURP"_s, u"CONTACTO"_s, u"TEL"_s, u"FAX"_s, u"CORREO"_s, u"COMISION"_s, u"DIAS_CREDITO"_s, u"PUNTOS"_s,
        u"ID_PUNTOS"_s, u"ANFITRION"_s };
    // The parameters take the names of the columns, giving ":CLAVE, :NOMBRE" and so on, so the two
    // lists of the Insert stay in the same order by construction.
    QStringList valores;
    for (const QString &c : columnas)
        valores << u":"_s + c;
    q.setInsertSql(
        u"Insert Into CLIENTES ("_s + columnas.join(u", "_s) + u") Values ("_s + valores.join(u", "_s) + u")"_s);
    q.setChangedOnlyUpdate(u"CLIENTES"_s, { u"CLAVE"_s }, columnas);
    q.open();
    RegistroCliente c;
    c.persona = { 7, u"LUIS"_s, u"Juarez 4"_s, u"06600"_s, {}, {}, {}, u"555"_s, {}, {} };
    c.contacto = u"ANA"_s;
    // The first number is the value without its decimal point and the second the count of
    // decimals, so this is 2.50.
    c.comision = Fb::Decimal(250, 2);
    c.diasCredito = 15;
    c.anfitrion = 3;
    EscribeCliente(q, c, false);
    ASSERT_EQ(m_gestion->guardaRegistro(q, CatalogoClave::Clientes), std::nullopt);
    const Fb::RowSet fila = cata().select(u"Select * From CLIENTES Where CLAVE = 7"_s);
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila.value(0, u"CODIGO_POSTAL"_s).toString(), u"06600"_s);
    EXPECT_EQ(fila.value(0, u"CONTACTO"_s).toString(), u"ANA"_s);
    EXPECT_EQ(fila.value(0, u"TEL"_s).toString(), u"555"_s);
    EXPECT_TRUE(fila.value(0, u"CIUDAD"_s).isNull());
    // The record leaves this field untouched, and it must arrive as Null rather than as an empty
    // text.
    EXPECT_TRUE(fila.value(0, u"ID_PUNTOS"_s).isNull());
    EXPECT_EQ(fila.value(0, u"COMISION"_s).toDecimal(), Fb::Decimal(250, 2));
    EXPECT_EQ(fila.value(0, u"DIAS_CREDITO"_s).toInt(), 15);
    EXPECT_EQ(fila.value(0, u"ANFITRION"_s).toInt(), 3);

    // No host any more: the column is emptied.
    q.reopen();
    // An empty optional has to be written as Null. If the modification skipped it as having no
    // value, the customer would keep host 3.
    c.anfitrion.reset();
    EscribeCliente(q, c, true);
    ASSERT_EQ(m_gestion->guardaRegistro(q, CatalogoClave::Clientes), std::nullopt);
    EXPECT_TRUE(cata().selectValue(u"Select ANFITRION From CLIENTES Where CLAVE = 7"_s).isNull());
}

// Each case gives product P one recipe row, one promotion and one stock row, then at most one kind
// of history. The delete must be all or nothing across both databases: refused, the four tables
// keep their row; accepted, none of them does.
TEST_F(GestionCatalogosTest, ProductDeleteTakesItsDetailOrIsRefusedWhenItHasHistory)
{
    const struct
    {
        const char *name;
        QString sql;
        bool refused;
    } cases[] = {
        { "no history", QString(), false },
        { "stock movement", u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, CANTIDAD) Values ('P', '1', 'X', 1)"_s,
            true },
        { "sale line", u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO) Values (1, 1, 'P', 1, 1)"_s,
            true },
        { "counted in an open physical inventory",
            u"Insert Into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD, INVENTARIO, SALDO) Values (1, 'P', 4, 0, 4)"_s, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the tables again and makes a new manager, since the previous case may have left
        // P with its history in place.
        SetUp();
        // The header rows for the sale and the physical inventory are present in all four cases,
        // including the one that must succeed, so a header alone doesn't count as history of P.
        datos().execute(u"Insert Into VENTAS (FOLIO, FLG) Values (1, 0)"_s);
        datos().execute(u"Insert Into INV_FISICO (CONSE, RESPONSABLE, FLG) Values (1, 'ALMACEN', 1)"_s);
        producto(u"P"_s);
        producto(u"M"_s);
        // Inserted by hand because producto() doesn't create it. The case without history shows
        // that a stock row on its own doesn't block the delete and goes with the product.
        datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('P')"_s);
        cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('P', 'M', 1)"_s);
        cata().execute(u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO) Values ('P', 800, 900, 5)"_s);
        if (!c.sql.isEmpty())
            datos().execute(c.sql);
        const std::optional<QString> motivo = m_gestion->borraProducto(u"P"_s);
        EXPECT_EQ(motivo.has_value(), c.refused);
        const std::int64_t quedan = c.refused ? 1 : 0;
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRODUCTOS Where CLAVE = :C"_s, u"P"_s), quedan);
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From MAT_PROD Where CLAVE = :C"_s, u"P"_s), quedan);
        EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PROMOCIONES Where CLAVE = :C"_s, u"P"_s), quedan);
        EXPECT_EQ(cuenta(datos(), u"Select Count(*) From INVENTARIO Where CLAVE = :C"_s, u"P"_s), quedan);
    }
}

// The recipe link blocks in one direction only. LIMON can't go while MICHE uses it, but MICHE can
// go at any moment and takes the link along, after which the same call for LIMON succeeds.
TEST_F(GestionCatalogosTest, ProductDeleteRefusedWhileItIsAnotherProductsMaterial)
{
    producto(u"LIMON"_s);
    producto(u"MICHE"_s);
    cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('MICHE', 'LIMON', 1)"_s);
    // The sentence names both products, so the user knows which recipe to change first.
    EXPECT_EQ(m_gestion->borraProducto(u"LIMON"_s),
        u"No es posible borrar el producto LIMON, es materia prima del producto MICHE"_s);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRODUCTOS Where CLAVE = :C"_s, u"LIMON"_s), 1);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From MAT_PROD Where CLAVE_PROD = :C"_s, u"LIMON"_s), 1);
    // The recipe's own product goes with its material rows; then the material may go.
    EXPECT_EQ(m_gestion->borraProducto(u"MICHE"_s), std::nullopt);
    EXPECT_EQ(m_gestion->borraProducto(u"LIMON"_s), std::nullopt);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRODUCTOS Where CLAVE = :C"_s, u"LIMON"_s), 0);
}

// Each case inserts one row named ANTES, adds what may use its key, then saves a new key 90 and
// the name DESPUES together. A refusal must leave both the key and the name as they were;
// otherwise the row must have moved.
TEST_F(GestionCatalogosTest, KeyChangeRefusedWhereTheKeyIsUsedAndNothingWritten)
{
    struct Caso
    {
        const char *nombre;
        CatalogoClave catalogo;
        const char16_t *tabla;
        // The key the row is inserted with; the change tries to replace it with 90.
        int anterior;
        std::vector<QString> cataSql; // run on the catalog before the change
        std::vector<QString> datosSql; // run on the operations database
        const char16_t *motivo; // nullptr: the change goes through
    };
    // These three build the receivable step by step: the charge leaves a balance of 50, and the
    // payment brings it to 50 - 50 = 0. A key change is refused in both situations, but only the
    // first sentence mentions a balance.
    const QString cxc = u"Insert Into CXC (FOLIO, CVE_CLI, TOTAL) Values (7, 10, 50)"_s;
    const QString cargo = u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (7, 1, 'V7', 50)"_s;
    const QString abono = u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (7, 6, 'E', 50)"_s;
    // Opens the cash with cashier 1. That blocks the key of cashier 1 but not of cashier 2, while
    // for waiters an open cash blocks the change whoever the cashier is.
    const QString cajaAbierta = u"Update PARAMETROS Set CAJA_ABIERTA = 'S', CAJERO = 1"_s;
    const Caso casos[] = {
        { "customer with a receivable balance", CatalogoClave::Clientes, u"CLIENTES", 10, {}, { cxc, cargo },
            u"No es posible cambiar la clave del cliente 10, tiene cuentas por cobrar con saldo (folio 7)" },
        { "customer with a paid receivable", CatalogoClave::Clientes, u"CLIENTES", 10, {}, { cxc, cargo, abono },
            u"No es posible cambiar la clave del cliente 10, tiene cuentas por cobrar (folio 7)" },
        { "customer with sales", CatalogoClave::Clientes, u"CLIENTES", 10, {},
            { u"Insert Into VENTAS (FOLIO, FLG, CVE_CLI) Values (3, 1, 10)"_s },
            u"No es posible cambiar la clave del cliente 10, tiene ventas registradas (folio 3)" },
        { "customer that is another's host", CatalogoClave::Clientes, u"CLIENTES", 10,
            { u"Insert Into CLIENTES (CLAVE, NOMBRE, ANFITRION) Values (12, 'INVITADO', 10)"_s }, {},
            u"No es posible cambiar la clave del cliente 10, es anfitrión del cliente 12" },
        { "customer nothing uses", CatalogoClave::Clientes, u"CLIENTES", 10, {}, {}, nullptr },
        { "payment form used by a sale", CatalogoClave::FormasPago, u"FORMAS_PAGO", 5, {},
            { u"Insert Into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) Values (4, 1, 5, 10)"_s },
            u"No es posible cambiar la clave de la forma de pago 5, hay ventas pagadas con ella (folio 4)" },
        { "payment form in a cash cut", CatalogoClave::FormasPago, u"FORMAS_PAGO", 5, {},
            { u"Insert Into FP_CORTES (FECHA_HORA, ORDEN, FP, IMPORTE) Values ('2026-12-01 22:00', 1, 5, 10)"_s },
            u"No es posible cambiar la clave de la forma de pago 5, hay cortes de caja registrados con ella" },
        { "payment form nothing uses", CatalogoClave::FormasPago, u"FORMAS_PAGO", 5, {}, {}, nullptr },
        { "cashier of the open cash", CatalogoClave::Cajeros, u"CAJEROS", 1, { cajaAbierta }, {},
            u"No es posible cambiar la clave del cajero 1, es el cajero de la caja abierta" },
        { "another cashier while the cash is open", CatalogoClave::Cajeros, u"CAJEROS", 2, { cajaAbierta }, {},
            nullptr },
        { "cashier of a past cut", CatalogoClave::Cajeros, u"CAJEROS", 1, {},
            { u"Insert Into CORTES (FECHA_HORA, CAJERO) Values ('2026-12-01 22:00', 1)"_s },
            u"No es posible cambiar la clave del cajero 1, tiene cortes de caja registrados" },
        { "waiter used by sales", CatalogoClave::Meseros, u"MESEROS", 5, {},
            { u"Insert Into VENTAS (FOLIO, FLG, MESERO) Values (2, 1, 5)"_s },
            u"No es posible cambiar la clave del mesero 5, tiene ventas registradas (folio 2)" },
        { "waiter while the cash is open", CatalogoClave::Meseros, u"MESEROS", 5, { cajaAbierta }, {},
            u"No es posible cambiar la clave del mesero 5, la caja está abierta" },
        { "waiter nothing uses", CatalogoClave::Meseros, u"MESEROS", 5, {}, {}, nullptr },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Without this, use seeded by an earlier case, such as the open cash, would make later
        // ones fail for the wrong reason.
        SetUp();
        const QString tabla = QString::fromUtf16(c.tabla);
        // Payment forms keep their name in a column of their own; the other three catalogs share
        // NOMBRE.
        const QString columnaNombre = c.catalogo == CatalogoClave::FormasPago ? u"FORMA_DE_PAGO"_s : u"NOMBRE"_s;
        // Table and column names can't be bound as parameters, so they are put into the text,
        // while the key goes as a parameter. The row comes before the seeds because some of them,
        // like the guest of customer 10, refer to it.
        cata().execute(
            u"Insert Into %1 (CLAVE, %2) Values (:C, 'ANTES')"_s.arg(tabla, columnaNombre), { { u"C"_s, c.anterior } });
        for (const QString &sql : c.cataSql)
            cata().execute(sql);
        for (const QString &sql : c.datosSql)
            datos().execute(sql);
        Fb::Dataset q(cata());
        q.setSelectSql(u"Select * From %1 Where CLAVE = %2"_s.arg(tabla).arg(c.anterior));
        q.setChangedOnlyUpdate(tabla, { u"CLAVE"_s }, { u"CLAVE"_s, columnaNombre });
        q.open();
        q.edit();
        q.setValue(u"CLAVE"_s, 90);
        q.setValue(columnaNombre, u"DESPUES"_s);
        const std::optional<QString> motivo = m_gestion->guardaRegistro(q, c.catalogo);
        // After a refusal the record may still be in edit and has to be dropped; after a
        // successful save there is nothing to cancel.
        if (q.isEditing())
            q.cancel();
        const auto filas = [&](int clave) {
            return cata()
                .selectValue(u"Select Count(*) From %1 Where CLAVE = :C"_s.arg(tabla), { { u"C"_s, clave } })
                .toInt();
        };
        if (c.motivo) {
            EXPECT_EQ(motivo, QString::fromUtf16(c.motivo));
            EXPECT_EQ(filas(c.anterior), 1);
            EXPECT_EQ(filas(90), 0);
            // The new name was valid by itself, yet it must not be saved while the key is refused:
            // the two belong to one change.
            EXPECT_EQ(cata()
                          .selectValue(u"Select %2 From %1 Where CLAVE = :C"_s.arg(tabla, columnaNombre),
                              { { u"C"_s, c.anterior } })
                          .toString(),
                u"ANTES"_s);
        } else {
            EXPECT_EQ(motivo, std::nullopt);
            // The old key has to disappear, or the change would have made a second row instead of
            // moving the first.
            EXPECT_EQ(filas(c.anterior), 0);
            EXPECT_EQ(filas(90), 1);
        }
    }
}

// The steps build on each other: a delete refused first is repeated after its obstacle is gone, so
// the order of the calls matters. The enumerator tells the caller why nothing was deleted.
TEST_F(GestionCatalogosTest, DeletesRefusedWhileInUse)
{
    using B = GestionCatalogos::Borrado;
    cata().execute(u"Insert Into MESEROS (CLAVE) Values (1)"_s);
    cata().execute(u"Insert Into CAJEROS (CLAVE) Values (1)"_s);
    cata().execute(u"Insert Into CAJEROS (CLAVE) Values (2)"_s);
    cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S', CAJERO = 1"_s);
    EXPECT_EQ(m_gestion->borraMesero(1), B::CajaAbierta);
    EXPECT_EQ(m_gestion->borraCajero(1), B::CajaAbierta);
    EXPECT_EQ(m_gestion->borraCajero(2), B::Hecho);
    // Only the flag changes and CAJERO still holds 1. Cashier 1 can then be deleted, so it is the
    // open cash that blocks and not the mere mention in PARAMETROS.
    cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'N'"_s);
    EXPECT_EQ(m_gestion->borraMesero(1), B::Hecho);
    EXPECT_EQ(m_gestion->borraCajero(1), B::Hecho);
    // A second delete of the same key must answer NoExiste, not Hecho, so the caller can tell that
    // no row was there.
    EXPECT_EQ(m_gestion->borraCajero(1), B::NoExiste);

    cata().execute(u"Insert Into FORMAS_PAGO (CLAVE, FORMA_DE_PAGO) Values (5, 'VALE')"_s);
    cata().execute(u"Insert Into FORMAS_PAGO (CLAVE, FORMA_DE_PAGO) Values (6, 'CHEQUE')"_s);
    datos().execute(u"Insert Into VENTAS (FOLIO, FLG) Values (1, 1)"_s);
    datos().execute(u"Insert Into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE) Values (1, 1, 5, 10)"_s);
    EXPECT_EQ(m_gestion->borraFormaPago(5), B::EnUso);
    EXPECT_EQ(m_gestion->borraFormaPago(6), B::Hecho);
    EXPECT_EQ(m_gestion->borraFormaPago(3), B::NoExiste);

    cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (10, 'DEUDOR')"_s);
    cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (11, 'HOST')"_s);
    cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE, ANFITRION) Values (12, 'INVITADO', 11)"_s);
    datos().execute(u"Insert Into CXC (FOLIO, CVE_CLI, TOTAL) Values (1, 10, 50)"_s);
    datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (1, 1, '1', 50)"_s);
    EXPECT_EQ(m_gestion->borraCliente(10), B::ConSaldo);
    EXPECT_EQ(m_gestion->borraCliente(11), B::Anfitrion);
    // Deleting guest 12 first removes the only reference to 11, which is why the host can go in
    // the next call.
    EXPECT_EQ(m_gestion->borraCliente(12), B::Hecho);
    EXPECT_EQ(m_gestion->borraCliente(11), B::Hecho);
    // This movement settles the 50 that were charged, leaving a balance of 0. The customer can
    // then be deleted although the receivable is still recorded; a key change is stricter and is
    // refused even for a paid one.
    datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (1, 5, '2', 50)"_s);
    EXPECT_EQ(m_gestion->borraCliente(10), B::Hecho);
}

// Clashes are looked for within one kind and table number, or within one product. The last
// argument is the start hour of the row being edited, which is left out so that a row can't clash
// with its own stored version.
TEST_F(GestionCatalogosTest, OverlapQueriesLeaveOutOtherTablesAndTheEditedRow)
{
    cata().execute(
        u"Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 1000, 1200, 50)"_s);
    const struct
    {
        const char *name;
        QString tipo;
        int mesa;
        Intervalo nuevo;
        // The start hour identifies the edited band. In the last case 900 to 1300 encloses the
        // stored 1000 to 1200, and only the exclusion of 1000 makes it free.
        std::optional<int> sin;
        bool choca;
    } cases[] = {
        { "enclosing", u"1"_s, 0, { 800, 2000, {} }, std::nullopt, true },
        { "inside", u"1"_s, 0, { 1030, 1100, {} }, std::nullopt, true },
        { "touching", u"1"_s, 0, { 1200, 1300, {} }, std::nullopt, true },
        { "after", u"1"_s, 0, { 1201, 1300, {} }, std::nullopt, false },
        { "another table of the kind", u"1"_s, 5, { 1030, 1100, {} }, std::nullopt, false },
        { "another kind", u"2"_s, 0, { 1030, 1100, {} }, std::nullopt, false },
        { "the band being modified", u"1"_s, 0, { 900, 1300, {} }, 1000, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_gestion->traslapeBanda(c.tipo, c.mesa, c.nuevo, c.sin).has_value(), c.choca);
    }
    cata().execute(u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DIAS_APLICA) "
                   "Values ('P', 1400, 1600, 5, '12345')"_s);
    // The stored promotion covers weekdays 1 to 5. Weekday 5 is shared and clashes; "76" shares
    // none; Q is another product; and the final call excludes the row starting at 1400 although
    // weekday 1 is shared.
    EXPECT_TRUE(m_gestion->traslapePromocion(u"P"_s, { 1000, 2000, u"5"_s }).has_value());
    EXPECT_FALSE(m_gestion->traslapePromocion(u"P"_s, { 1400, 1600, u"76"_s }).has_value());
    EXPECT_FALSE(m_gestion->traslapePromocion(u"Q"_s, { 1400, 1600, u"1"_s }).has_value());
    EXPECT_FALSE(m_gestion->traslapePromocion(u"P"_s, { 1300, 1700, u"1"_s }, 1400).has_value());
}

TEST_F(GestionCatalogosTest, ControllersAndPointsCompareNormalised)
{
    // The address is stored with padding blanks inside its groups. It has to match both the plain
    // form and the one with leading zeros, so a comparison of the raw texts would miss the
    // duplicate.
    cata().execute(
        u"Insert Into CTRL_LUCES (MESA, TIPO, IP, PIN, CANALES) Values (1, 'S', '10 .0  .0  .25 ', 3, 16)"_s);
    EXPECT_TRUE(m_gestion->existeIpPin(u"10.0.0.25"_s, 3, std::nullopt));
    // Table 2 is the one left out here, so the row of table 1 is still found; leaving out table 1
    // itself gives no match. The address may repeat as long as the pin differs.
    EXPECT_TRUE(m_gestion->existeIpPin(u"010.000.000.025"_s, 3, 2));
    EXPECT_FALSE(m_gestion->existeIpPin(u"10.0.0.25"_s, 4, std::nullopt));
    EXPECT_FALSE(m_gestion->existeIpPin(u"10.0.0.25"_s, 3, 1));

    cata().execute(u"Insert Into CTRL_LUCES (MESA, TIPO, ID, \"KEY\") Values (2, 'W', 'abc', 'k1')"_s);
    EXPECT_TRUE(m_gestion->existeIdKey(u" abc "_s, u"k1"_s, std::nullopt));
    EXPECT_FALSE(m_gestion->existeIdKey(u"abc"_s, u"k1"_s, 2));

    // The blank is at the end in the stored ID and at the start in the one asked for, so both
    // sides must be trimmed to match.
    cata().execute(u"Insert Into CLIENTES (CLAVE, ID_PUNTOS) Values (7, 'ID7 ')"_s);
    // No customer here has key -1, so nobody is left out of the search; with 7 the customer's own
    // ID is ignored.
    EXPECT_TRUE(m_gestion->existeIdPuntos(u" ID7"_s, -1));
    EXPECT_FALSE(m_gestion->existeIdPuntos(u"ID7"_s, 7));
}

// A check made when the user typed the hours can be out of date when the band is saved.
// guardaBanda therefore checks again as part of the write and has three results: nothing when the
// band was written, the stored interval that clashes, or an Fb::Error when another station holds
// the lock.
TEST_F(GestionCatalogosTest, BandWrittenOnlyWhenStillFreeUnderTheLock)
{
    Fb::Dataset q(cata());
    q.setSelectSql(u"Select * From PRECIO_HORA Order By TIPO_MESA, MESA, HORA_INI"_s);
    q.setInsertSql(u"Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                   "Values (:TIPO_MESA, :MESA, :HORA_INI, :HORA_FIN, :PRECIO)"_s);
    q.open();
    // Leaves a new band pending in the dataset without writing it. Its kind, table and hours have
    // to match the arguments passed to guardaBanda, because the check uses the arguments and the
    // insert uses these values.
    const auto empieza = [&] {
        q.append();
        q.setValue(u"TIPO_MESA"_s, u"1"_s);
        q.setValue(u"MESA"_s, 0);
        q.setValue(u"HORA_INI"_s, 800);
        q.setValue(u"HORA_FIN"_s, 2000);
        q.setValue(u"PRECIO"_s, Fb::Decimal::fromInt(40));
    };

    // Another station wrote a band inside after this one checked: nothing is written.
    empieza();
    // The clashing row arrives when the new band is already pending, after the moment an earlier
    // check would have passed. It lies inside 800 to 2000, so neither of its ends touches the new
    // one's.
    cata().execute(
        u"Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 1000, 1100, 9)"_s);
    const std::optional<Intervalo> choca = m_gestion->guardaBanda(q, u"1"_s, 0, { 800, 2000, {} }, std::nullopt);
    ASSERT_TRUE(choca.has_value());
    EXPECT_EQ(choca->ini, 1000);
    // After a clash the record stays in edit, so the hours can be corrected without typing the
    // rest again. The caller has to cancel it or save it again.
    EXPECT_TRUE(q.isEditing());
    q.cancel();
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRECIO_HORA Where HORA_INI = :C"_s, u"800"_s), 0);

    // While another station is writing a window, this one is refused, not let through.
    cata().execute(u"Delete From PRECIO_HORA"_s);
    // The lock must belong to another connection to stand for another station.
    std::unique_ptr<Fb::Connection> otra = s_db->connectCata();
    {
        // The inner block sets how long the lock lasts: the transaction ends at the closing brace,
        // before the last attempt below.
        Fb::Transaction escribiendo(*otra);
        // Bands have no row to lock while they are still being added, so the row of PARAMETROS
        // serves as the common lock. The exception below shows that guardaBanda needs that same
        // row.
        escribiendo.select(u"Select CLAVE From PARAMETROS With Lock"_s);
        empieza();
        EXPECT_THROW(m_gestion->guardaBanda(q, u"1"_s, 0, { 800, 2000, {} }, std::nullopt), Fb::Error);
        // The exception doesn't save the pending band, so it is dropped before the next append.
        q.cancel();
    }
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRECIO_HORA Where HORA_INI = :C"_s, u"800"_s), 0);
    empieza();
    EXPECT_EQ(m_gestion->guardaBanda(q, u"1"_s, 0, { 800, 2000, {} }, std::nullopt), std::nullopt);
    EXPECT_EQ(cuenta(cata(), u"Select Count(*) From PRECIO_HORA Where HORA_INI = :C"_s, u"800"_s), 1);
    otra->close();
}
