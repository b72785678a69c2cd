/*
 * Exercises the helpers that work on a query's primary key: finding its table and key columns,
 * telling whether a key is free, and returning to a row after a requery. One set of test databases
 * serves the whole fixture, and every fixture test starts by clearing the tables it writes to.
 * Many tests open a dataset, change the tables behind it through plain statements, call a helper
 * and check which row is current afterwards. NombreTabla works on the SQL text alone, so its test
 * runs without the fixture.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QDateTime>

#include "core/catalogos/llaves.h"
#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(NombreTabla, IsTheTableOfTheOuterFrom)
{
    // The expected name is in upper case however the SQL spells it, and CR LF, a lone LF and a
    // lone CR all count as blanks between words. A query with no outer From gives an empty name.
    const struct
    {
        QString sql;
        QString table;
    } cases[] = {
        { u"Select * From Ventas\r\nWhere Flg = 0\r\nOrder By Orden"_s, u"VENTAS"_s },
        { u"Select * From Ventas\nWhere Flg = 0\nOrder By Orden"_s, u"VENTAS"_s },
        { u"select *\rfrom\rventas"_s, u"VENTAS"_s },
        { u"Select V.Folio, (Select Count(*) From Part_Ventas P Where P.Folio = V.Folio) As Lineas From Ventas V"_s,
            u"VENTAS"_s },
        // Nested parentheses go innermost first; the sub-select's FROM never wins.
        { u"Select (Select Max(Conse) From (Select Conse From Part_Ventas)) As M, Clave From Productos Where (Venta = 'S')"_s,
            u"PRODUCTOS"_s },
        { u"Select Coalesce(Nombre, '') From   Clientes   Order By Clave"_s, u"CLIENTES"_s },
        // An unclosed "(" takes everything after it away.
        { u"Select * From Meseros Where (Clave = 1"_s, u"MESEROS"_s },
        { u"Select Coalesce(Nombre From Clientes"_s, QString() },
        { u"Select 1 As Uno"_s, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(NombreTabla(c.sql), c.table);
    }
}

// Databases are created once for the suite and only rows are cleared between tests. Rows a test
// adds to tables that SetUp does not clear stay visible to the tests after it.
class Llaves : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A fatal failure here leaves SetUp before s_db is dereferenced, and GoogleTest then skips
        // the test body.
        ASSERT_TRUE(s_db) << "no test databases";
        cata().execute(u"Delete From Meseros"_s);
        // Products are cleared by prefix, not as a whole table, so a test that inserts products
        // must give them keys starting with LLAVE or they outlive it.
        cata().execute(u"Delete From Productos Where Clave Starting With 'LLAVE'"_s);
        cata().execute(u"Delete From Ctrl_Luces"_s);
        datos().execute(u"Delete From Part_Ventas"_s);
        datos().execute(u"Delete From Ventas"_s);
        datos().execute(u"Delete From Cortes"_s);
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }

    // Without a name the row gets one made from its key, so mesero(3) is stored as "Mesero 3".
    static void mesero(int clave, const QString &nombre = {})
    {
        cata().execute(u"Insert Into Meseros (Clave, Nombre) Values (:CLAVE, :NOMBRE)"_s,
            { { u"CLAVE"_s, clave }, { u"NOMBRE"_s, nombre.isEmpty() ? u"Mesero %1"_s.arg(clave) : nombre } });
    }

    // The caller owns the dataset. It comes back open, and the tests rely on it standing on the
    // first row.
    static std::unique_ptr<Fb::Dataset> abre(Fb::Connection &connection, const QString &sql)
    {
        auto dataSet = std::make_unique<Fb::Dataset>(connection);
        dataSet->setSelectSql(sql);
        dataSet->open();
        return dataSet;
    }

    // The order by key makes positions predictable: keys 1, 2, 3 are at recNo 0, 1, 2, because
    // recNo counts from 0.
    static std::unique_ptr<Fb::Dataset> meseros() { return abre(cata(), u"Select * From Meseros Order By Clave"_s); }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
};

TEST_F(Llaves, CamposLlaveReadsTheKeyFromTheMetadataInKeyOrder)
{
    const struct
    {
        // Chooses the connection: true for datos(), false for cata(). The metadata must come from
        // the database that holds the table.
        bool operaciones;
        QString sql;
        std::optional<QStringList> campos;
    } cases[] = {
        { true, u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s,
            QStringList { u"FOLIO"_s, u"CONSE"_s } },
        { true, u"Select * From Cobranza"_s, QStringList { u"FOLIO"_s, u"MOVIMIENTO"_s, u"DOCUMENTO"_s } },
        { false, u"Select * From Precio_Hora"_s, QStringList { u"TIPO_MESA"_s, u"MESA"_s, u"HORA_INI"_s } },
        { false, u"Select * From Rdb$Database"_s, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // The dataset is never opened and :O_Folio gets no value, so the key has to be found from
        // the SQL and the metadata, without any rows.
        Fb::Dataset dataSet(c.operaciones ? datos() : cata());
        dataSet.setSelectSql(c.sql);
        EXPECT_EQ(CamposLlave(dataSet), c.campos);
    }
}

TEST_F(Llaves, RoutinesThatNeedAKeyRefuseAKeylessQuery)
{
    // Rdb$Database is Firebird's one-row system table and has no primary key, so the query opens
    // normally but gives the helpers no key to work with.
    auto dataSet = abre(cata(), u"Select * From Rdb$Database"_s);
    LlaveAnt llaveAnt;
    EXPECT_THROW(ExisteLlave(*dataSet, { 1 }), Fb::Error);
    EXPECT_THROW(VerificaLlave({ 1 }, *dataSet), Fb::Error);
    EXPECT_THROW(ReabrePosiciona(*dataSet), Fb::Error);
    EXPECT_THROW(MismaLlave(*dataSet, llaveAnt), Fb::Error);
    // The controls are never left suspended by a failure.
    EXPECT_THROW(ReabrePosicionaData(*dataSet, llaveAnt), Fb::Error);
    EXPECT_FALSE(dataSet->controlsDisabled());

    // Requerying only skips the relocation.
    EXPECT_NO_THROW(ReconsultaPosicionaData(*dataSet, llaveAnt));
    EXPECT_FALSE(dataSet->controlsDisabled());
    // Position 0 is the first row, where the reopened dataset stands when there is no key to go
    // back to.
    EXPECT_EQ(dataSet->recNo(), 0);
}

TEST_F(Llaves, ExisteLlaveUsesAsManyKeyColumnsAsValues)
{
    datos().execute(u"Insert Into Ventas (Folio, Flg) Values (10, 0)"_s);
    datos().execute(u"Insert Into Part_Ventas (Folio, Conse, Cantidad, Precio, Total) Values (10, 1, 1, 5, 5)"_s);
    // Left closed, with its parameter unset: ExisteLlave must answer from the table, not from rows
    // loaded here.
    Fb::Dataset partidas(datos());
    partidas.setSelectSql(u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s);

    // Values are matched with the key columns from the left. { 10 } tests Folio alone and is found
    // through part 1, while { 10, 2 } also tests Conse and finds nothing.
    const struct
    {
        std::vector<Fb::Value> valores;
        bool existe;
    } cases[] = {
        { { 10 }, true },
        { { 11 }, false },
        { { 10, 1 }, true },
        { { 10, 2 }, false },
        { { 11, 1 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valores.size());
        // front() needs a non-empty list, which each case in the table has. The empty list is
        // tried after the loop.
        EXPECT_EQ(ExisteLlave(partidas, c.valores), c.existe) << c.valores.front().toInt();
    }
    // Part_Ventas has a two-column key, so three values, or none, are an error and not a plain
    // "does not exist".
    EXPECT_THROW(ExisteLlave(partidas, { 10, 1, 3 }), Fb::Error);
    EXPECT_THROW(ExisteLlave(partidas, {}), Fb::Error);
}

TEST_F(Llaves, VerificaLlaveOnATextKey)
{
    for (const QString &clave : { u"LLAVE-A"_s, u"LLAVE-B"_s })
        cata().execute(u"Insert Into Productos (Clave, Descripcion, Precio) Values (:CLAVE, 'Prueba', 1)"_s,
            { { u"CLAVE"_s, clave } });
    auto productos = abre(cata(), u"Select * From Productos Where Clave Starting With 'LLAVE' Order By Clave"_s);
    ASSERT_EQ(productos->value(u"CLAVE"_s).toString(), u"LLAVE-A"_s);

    // The dataset stands on LLAVE-A, so that key is unchanged, even with trailing blanks. LLAVE-B
    // belongs to another row and is taken, and LLAVE-Z is in no row and is free.
    const struct
    {
        QString valor;
        int resultado;
    } cases[] = {
        { u"LLAVE-A"_s, LLAVE_SIN_CAMBIO },
        { u"LLAVE-A   "_s, LLAVE_SIN_CAMBIO },
        { u"LLAVE-B"_s, LLAVE_OCUPADA },
        { u"LLAVE-Z"_s, LLAVE_LIBRE },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valor.toStdString());
        EXPECT_EQ(VerificaLlave({ c.valor }, *productos), c.resultado);
    }

    // The record's own key is recognized without asking the database: gone from the table, it
    // still counts as unchanged.
    cata().execute(u"Delete From Productos Where Clave = 'LLAVE-A'"_s);
    EXPECT_EQ(VerificaLlave({ u"LLAVE-A"_s }, *productos), LLAVE_SIN_CAMBIO);
}

TEST_F(Llaves, VerificaLlaveWhileEditingComparesWithTheKeyAsRead)
{
    for (const QString &clave : { u"LLAVE-A"_s, u"LLAVE-B"_s })
        cata().execute(u"Insert Into Productos (Clave, Descripcion, Precio) Values (:CLAVE, 'Prueba', 1)"_s,
            { { u"CLAVE"_s, clave } });
    auto productos = abre(cata(), u"Select * From Productos Where Clave Starting With 'LLAVE' Order By Clave"_s);
    productos->edit();
    // The edit buffer now says LLAVE-B while the record was read as LLAVE-A. Comparing with the
    // buffer would report LLAVE-B as unchanged and hide that another product already has it.
    productos->setValue(u"CLAVE"_s, u"LLAVE-B"_s);
    EXPECT_EQ(VerificaLlave({ u"LLAVE-A"_s }, *productos), LLAVE_SIN_CAMBIO);
    EXPECT_EQ(VerificaLlave({ u"LLAVE-B"_s }, *productos), LLAVE_OCUPADA);
    productos->cancel();
}

TEST_F(Llaves, VerificaLlaveComparesTimestampKeysByDateAndTime)
{
    const QDateTime dia1(QDate(2026, 3, 1), QTime(12, 0));
    const QDateTime dia2(QDate(2026, 3, 2), QTime(12, 0));
    const QDateTime dia3(QDate(2026, 3, 3), QTime(12, 0));
    // dia2 is left out of the table so that it is a free key lying between two used ones.
    for (const QDateTime &fecha : { dia1, dia3 })
        datos().execute(
            u"Insert Into Cortes (Fecha_Hora, Total) Values (:FECHA_HORA, 0)"_s, { { u"FECHA_HORA"_s, fecha } });
    auto cortes = abre(datos(), u"Select * From Cortes Order By Fecha_Hora"_s);
    // Every case below is judged against the current record, so the test stops if that is not
    // dia1.
    ASSERT_EQ(cortes->value(u"FECHA_HORA"_s).toDateTime(), dia1);

    const struct
    {
        QDateTime valor;
        int resultado;
    } cases[] = {
        { dia1, LLAVE_SIN_CAMBIO },
        { dia2, LLAVE_LIBRE }, // same time of day, another day: a different key
        { dia3, LLAVE_OCUPADA },
        { dia1.addSecs(1), LLAVE_LIBRE },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.valor.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(VerificaLlave({ c.valor }, *cortes), c.resultado);
    }
}

TEST_F(Llaves, ExisteRegistroChecksAnyColumnsNamedByTheMetadata)
{
    datos().execute(u"Insert Into Ventas (Folio, Flg) Values (20, 1)"_s);
    // KEY is quoted in this insert but handed to ExisteRegistro as a bare name, so the helper
    // itself has to address the column properly.
    cata().execute(u"Insert Into Ctrl_Luces (Mesa, Tipo, Id, \"KEY\") Values (3, 'W', 'enchufe-3', 'abc123')"_s);

    // Fields and values pair up by position, and a row must match all of them: Folio 20 with Flg 0
    // is not found because the row has Flg 1. The third case shows that names are accepted in any
    // letter case.
    const struct
    {
        bool operaciones;
        QString tabla;
        QStringList campos;
        std::vector<Fb::Value> valores;
        bool existe;
    } cases[] = {
        { true, u"VENTAS"_s, { u"FOLIO"_s, u"FLG"_s }, { 20, 1 }, true },
        { true, u"VENTAS"_s, { u"FOLIO"_s, u"FLG"_s }, { 20, 0 }, false },
        { true, u"Ventas"_s, { u"folio"_s, u"flg"_s }, { 20, 1 }, true },
        { false, u"CTRL_LUCES"_s, { u"ID"_s, u"KEY"_s }, { u"enchufe-3"_s, u"abc123"_s }, true },
        { false, u"CTRL_LUCES"_s, { u"ID"_s, u"KEY"_s }, { u"enchufe-3"_s, u"otra"_s }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.tabla + u' ' + c.campos.join(u',')).toStdString());
        EXPECT_EQ(ExisteRegistro(c.operaciones ? datos() : cata(), c.tabla, c.campos, c.valores), c.existe);
    }
}

TEST_F(Llaves, ExisteRegistroRefusesNamesTheDatabaseDoesNotHave)
{
    // Row 21 exists so that a name pasted into the statement as it stands could match it and
    // return true. The cases demand an exception instead, before the name can act as SQL.
    datos().execute(u"Insert Into Ventas (Folio, Flg) Values (21, 1)"_s);
    const struct
    {
        QString tabla;
        QStringList campos;
    } cases[] = {
        { u"VENTAS"_s, { u"FOLIO = 21 OR 1 = 1 --"_s } },
        { u"VENTAS"_s, { u"NO_EXISTE"_s } },
        { u"VENTAS WHERE 1 = 1"_s, { u"FOLIO"_s } },
        { u"NO_EXISTE"_s, { u"FOLIO"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.tabla + u' ' + c.campos.join(u',')).toStdString());
        EXPECT_THROW(ExisteRegistro(datos(), c.tabla, c.campos, { 21 }), Fb::Error);
    }
    // Both names are valid here, but two fields with one value cannot be paired, which is refused
    // as well.
    EXPECT_THROW(ExisteRegistro(datos(), u"VENTAS"_s, { u"FOLIO"_s, u"FLG"_s }, { 21 }), Fb::Error);
}

TEST_F(Llaves, MismaLlaveRemembersTheRecordUntilTheQueryIsReopened)
{
    for (int clave : { 1, 2, 3 })
        mesero(clave);
    auto lista = meseros();
    LlaveAnt llaveAnt;

    // MismaLlave compares the current key with the stored one and then stores the current key. The
    // first call finds nothing stored and answers false, the second answers true, and moving to
    // another row starts the same pair again.
    EXPECT_FALSE(MismaLlave(*lista, llaveAnt));
    EXPECT_TRUE(MismaLlave(*lista, llaveAnt));
    lista->next();
    EXPECT_FALSE(MismaLlave(*lista, llaveAnt));
    EXPECT_TRUE(MismaLlave(*lista, llaveAnt));

    ReabrePosicionaData(*lista, llaveAnt);
    // Reopening empties the stored key, so the next MismaLlave answers false although the cursor
    // is back on the same key, 2.
    EXPECT_FALSE(llaveAnt.has_value());
    EXPECT_FALSE(lista->controlsDisabled());
    EXPECT_EQ(lista->value(u"CLAVE"_s).toInt(), 2);
    EXPECT_FALSE(MismaLlave(*lista, llaveAnt));
    EXPECT_TRUE(MismaLlave(*lista, llaveAnt));
}

TEST_F(Llaves, ReabrePosicionaReturnsToTheRowOrToTheFirstWhenItIsGone)
{
    for (int clave : { 1, 2, 3 })
        mesero(clave);
    auto lista = meseros();
    lista->next();

    mesero(0); // another station adds a row that sorts first
    // Key 2 was at recNo 1 and moves to recNo 2 once key 0 sorts first. Going back by position
    // would land on key 1.
    ReabrePosiciona(*lista);
    EXPECT_EQ(lista->recordCount(), 4);
    EXPECT_EQ(lista->value(u"CLAVE"_s).toInt(), 2);

    cata().execute(u"Delete From Meseros Where Clave = 2"_s);
    // Keys 0, 1 and 3 remain. With 2 gone the cursor goes to the first row, not to a neighbour of
    // the lost one.
    ReabrePosiciona(*lista);
    EXPECT_EQ(lista->recNo(), 0);
    EXPECT_EQ(lista->value(u"CLAVE"_s).toInt(), 0);
}

TEST_F(Llaves, ReconsultaPosicionaReopensTheLookupListsAndKeepsTheRow)
{
    for (int clave : { 1, 2 })
        mesero(clave);
    for (int folio : { 30, 31, 32 })
        datos().execute(u"Insert Into Ventas (Folio, Flg, Mesero) Values (:FOLIO, 0, 1)"_s, { { u"FOLIO"_s, folio } });
    // Declared before ventas, which is given a raw pointer to it, so the list is destroyed after
    // the dataset that refers to it.
    auto lista = meseros();
    auto ventas = abre(datos(), u"Select * From Ventas Order By Folio"_s);
    ventas->addLookup({ u"NOMBRE_MESERO"_s, lista.get(), u"MESERO"_s, u"CLAVE"_s, u"NOMBRE"_s });
    ventas->setRecNo(2);

    mesero(3);
    // The key to return to comes from the caller here, and it is emptied once it has been used.
    LlaveAnt llaveAnt = std::vector<Fb::Value> { 32 };
    ReconsultaPosicionaData(*ventas, llaveAnt);
    // Two rows were loaded at first and mesero(3) was added later, so a count of 3 shows that the
    // lookup list was reopened along with ventas.
    EXPECT_EQ(lista->recordCount(), 3);
    EXPECT_EQ(ventas->value(u"FOLIO"_s).toInt(), 32);
    EXPECT_FALSE(llaveAnt.has_value());
    EXPECT_FALSE(ventas->controlsDisabled());

    mesero(4);
    datos().execute(u"Update Ventas Set Mesero = 2 Where Folio = 32"_s);
    // Must do two things: reopen the lists, which now hold 4 rows, and reread the current sale,
    // whose Mesero went from 1 to 2 behind the dataset.
    RefrescaLookups(*ventas);
    EXPECT_EQ(lista->recordCount(), 4);
    EXPECT_EQ(ventas->value(u"MESERO"_s).toInt(), 2);
}

TEST_F(Llaves, RefrescaRegistroRereadsTheCurrentRecordOnly)
{
    // With no rows there is no current record to reread, and the call must simply return.
    auto vacia = meseros();
    EXPECT_NO_THROW(RefrescaRegistro(*vacia));

    for (int clave : { 1, 2 })
        mesero(clave);
    auto lista = meseros();
    lista->next();
    // Written past the open dataset, which keeps the old name until the record is reread.
    cata().execute(u"Update Meseros Set Nombre = 'Otro nombre' Where Clave = 2"_s);
    RefrescaRegistro(*lista);
    EXPECT_EQ(lista->value(u"NOMBRE"_s).toString(), u"Otro nombre"_s);
    EXPECT_EQ(lista->recNo(), 1);
}

TEST_F(Llaves, AbreListaEndsOnTheFirstRow)
{
    // 3 and 10 lie on either side of the 7 passed to AbreLista. In both cases every row must be
    // counted and the first be current, while an empty list reports recNo -1.
    const struct
    {
        int filas;
        int recNo;
    } cases[] = { { 0, -1 }, { 3, 0 }, { 10, 0 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filas);
        cata().execute(u"Delete From Meseros"_s);
        for (int clave = 1; clave <= c.filas; ++clave)
            mesero(clave);
        auto lista = meseros();
        // Moves off the first row, so that ending there can only be the work of AbreLista.
        lista->last();
        AbreLista(*lista, 7);
        EXPECT_EQ(lista->recordCount(), c.filas);
        EXPECT_EQ(lista->recNo(), c.recNo);
    }
}

// A LookupCombo without a widget: it keeps the key in a plain member and counts the writes, which
// lets a test tell "already right" from "written again".
class ComboDePrueba final : public LookupCombo
{
public:
    explicit ComboDePrueba(Fb::Dataset *lista)
        : m_lista(lista)
    {
    }
    Fb::Dataset *lookupList() const override { return m_lista; }
    QString lookupKeyField() const override { return u"CLAVE"_s; }
    Fb::Value keyValue() const override { return m_valor; }
    void setKeyValue(const Fb::Value &value) override
    {
        m_valor = value;
        // Counts every call, even one that repeats the value already held.
        ++cambios;
    }

    Fb::Value m_valor;
    int cambios = 0;

private:
    // Borrowed, so the dataset must outlive the combo.
    Fb::Dataset *m_lista;
};

TEST_F(Llaves, SincronizaLookupFollowsTheCurrentRecordOfTheList)
{
    for (int clave : { 1, 2, 3 })
        mesero(clave);
    auto lista = meseros();
    lista->setRecNo(1);
    ComboDePrueba combo(lista.get());
    // Set directly, not through setKeyValue, so cambios is still 0 when the helper runs.
    combo.m_valor = 1;

    SincronizaLookup(combo);
    EXPECT_EQ(combo.m_valor.toInt(), 2);
    EXPECT_EQ(combo.cambios, 1);

    // The combo already holds key 2, so a second call must not write it again and the count stays
    // at 1.
    SincronizaLookup(combo);
    EXPECT_EQ(combo.cambios, 1);
}

} // namespace
