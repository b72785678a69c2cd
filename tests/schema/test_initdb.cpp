/*
 * Tests for the setup code that splits demo scripts, writes default settings, creates the two
 * databases and maintains them. The first three tests need no database; the settings one works on
 * a real file in a temporary directory. The remaining tests use one pair of databases shared by
 * the whole suite, so rows, sequence values and closed connections carry over from one to the
 * next. A test that replaces the databases must therefore close both connections first and open
 * them again afterwards.
 */
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "tests/support/testdatabases.h"
#include "platform/settings/store.h"
#include "tools/initdb.h"
#include "tools/settingdefaults.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(InitDbTest, DemoScriptSplitsIntoOneSectionPerDatabase)
{
    // The markers differ in case and spacing on purpose, and one database appears twice. Text
    // ahead of the first marker belongs to no section, and marker lines are not part of the
    // result.
    const QString demo = u"-- head comment\n"
                         u"-- @database CATAZORVEL.FDB\n"
                         u"insert into A values (1);\n"
                         u"--   @database   datoszorvel.fdb  \n"
                         u"insert into B values (2);\n"
                         u"-- @database CATAZORVEL.FDB\n"
                         u"insert into C values (3);\n"_s;
    // The two separate blocks come back joined in script order, without the block that lies
    // between them.
    EXPECT_EQ(InitDb::demoSection(demo, InitDb::CATALOG_FILE).toStdString(),
        "insert into A values (1);\ninsert into C values (3);\n");
    EXPECT_EQ(InitDb::demoSection(demo, InitDb::OPERATIONS_FILE).toStdString(), "insert into B values (2);\n");
    EXPECT_TRUE(InitDb::demoSection(demo, u"OTRA.FDB"_s).isEmpty());
}

TEST(InitDbTest, DirectoryGetsOneTrailingSeparator)
{
    EXPECT_EQ(InitDb::normalizedDirectory(u"/var/lib/zorvel"_s), u"/var/lib/zorvel/"_s);
    EXPECT_EQ(InitDb::normalizedDirectory(u"/var/lib/zorvel/"_s), u"/var/lib/zorvel/"_s);
    // A trailing backslash already counts as a separator, so no slash is added after it.
    EXPECT_EQ(InitDb::normalizedDirectory(u"C:\\Zorvel\\"_s), u"C:\\Zorvel\\"_s);
}

TEST(InitDbSettings, DefaultsAreWrittenOnlyWhereMissingAndNeverThroughALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.ini"_s);
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the settings
        // store is given the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Zorvel]\nservidor=caja1\n");
    }
    Settings::Store settings(path);
    // Keys match regardless of case: "Servidor" finds the existing "servidor", so the call returns
    // false and caja1 stays.
    EXPECT_FALSE(InitDb::writeDefaultSetting(settings, u"Servidor=localhost"_s));
    EXPECT_TRUE(InitDb::writeDefaultSetting(settings, u"Directorio BD=/var/lib/zorvel/"_s));
    // A default without an equals sign cannot be split into key and value, and is refused.
    EXPECT_THROW(InitDb::writeDefaultSetting(settings, u"sin igual"_s), InitDb::Failure);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte: the existing line keeps its lower-case spelling, the one
    // missing key is added at the end, and the two other calls leave no trace.
    EXPECT_EQ(file.readAll(), QByteArray("[Zorvel]\nservidor=caja1\nDirectorio BD=/var/lib/zorvel/\n"));
    file.close();

    // A member of the operators' group swaps the file for a link to a system file.
    const QString target = dir.filePath(u"passwd"_s);
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_TRUE(QFile::link(target, path));
    // The key is missing from the file, so without the link this call would have had something to
    // write. That makes the exception attributable to the link.
    EXPECT_THROW(InitDb::writeDefaultSetting(settings, u"ClaveDerechos=clave"_s), InitDb::Failure);
    // The file object still holds the original path, so this open follows the link and reads the
    // target's contents.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Zorvel]\nservidor=caja1\nDirectorio BD=/var/lib/zorvel/\n"));
    // The link must also survive as a link; replacing it with a regular file would leave the
    // target intact yet fail here.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

// Holds the databases for the whole suite, so they are created once and not per test. Tests must
// not rely on finding them untouched.
class InitDbDatabaseTest : public ::testing::Test
{
protected:
    // The leading :: is needed: inside this class plain Test means the base class ::testing::Test,
    // not the namespace.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences a null
    // pointer.
    void SetUp() override { ASSERT_TRUE(s_db) << "the test databases could not be created"; }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> InitDbDatabaseTest::s_db;

/// hhmm values of a day, minute by minute.
std::vector<int> dayMinutes()
{
    std::vector<int> all;
    // Hours advance in steps of 100, so 59 is followed by 100 and the last of the 1440 values is
    // 2359. Numbers such as 1275 never occur, hence a band ending at 1259 and one starting at 1300
    // leave no gap.
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m)
            all.push_back(h * 100 + m);
    return all;
}

TEST_F(InitDbDatabaseTest, ExistingDatabasesAreKeptUnlessForced)
{
    // The row serves as a marker: it is found as long as the catalogue is the old one and is gone
    // once the file has been replaced.
    s_db->cata().execute(u"insert into MESEROS (CLAVE, NOMBRE) values (99, 'MARCA')"_s);
    EXPECT_THROW(InitDb::createDatabases(s_db->server(), s_db->directory(), true), InitDb::Failure);
    EXPECT_EQ(s_db->cata().selectValue(u"select count(*) from MESEROS where CLAVE = 99"_s).toInt(), 1);

    // Replacing needs the databases free of attachments: with a station attached it says what to do.
    try {
        // The fourth argument is what asks for replacement. A try block is used in place of
        // EXPECT_THROW because the message has to be inspected too.
        InitDb::createDatabases(s_db->server(), s_db->directory(), true, true);
        ADD_FAILURE() << "replaced a database a station has open";
    } catch (const InitDb::Failure &e) {
        EXPECT_TRUE(e.message().contains(u"está abierta por una estación"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"cierre Zorvel en todas las estaciones"_s));
    }
    EXPECT_EQ(s_db->cata().selectValue(u"select count(*) from MESEROS where CLAVE = 99"_s).toInt(), 1);
    // Both connections count as attachments, so both must go before the forced call can succeed.
    s_db->cata().close();
    s_db->datos().close();
    EXPECT_NO_THROW(InitDb::createDatabases(s_db->server(), s_db->directory(), true, true));
    // Later tests use these same connection objects, so they are opened again on the new files.
    s_db->cata().open(s_db->cataDatabase());
    s_db->datos().open(s_db->datosDatabase());
    EXPECT_EQ(s_db->cata().selectValue(u"select count(*) from MESEROS where CLAVE = 99"_s).toInt(), 0);
    EXPECT_GT(s_db->cata().selectValue(u"select count(*) from MESEROS"_s).toInt(), 0);
}

TEST_F(InitDbDatabaseTest, MaintenanceBringsTheIndexStatisticsUpToTheRowsAsTheOwner)
{
    // Sales written after the databases were made: the index still says "empty table".
    Fb::Connection &datos = s_db->datos();
    // Inserts folios 900001 to 900040 with FLG cycling through 0 to 3, ten rows for each value.
    datos.execute(uR"(execute block as
        declare i integer = 1;
        begin
          while (i <= 40) do begin
            insert into VENTAS (FOLIO, FLG, MESA, FEC_HORA) values (900000 + :i, mod(:i, 4), 1, current_timestamp);
            i = i + 1;
          end
        end)"_s);
    // Queries the system table on each call, so the value can be compared before and after
    // maintenance.
    const auto selectivity = [&] {
        return datos.selectValue(u"select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'IDX_VENTAS_FLG'"_s)
            .toDouble();
    };
    const double before = selectivity();

    // Runs while the suite's own connections stay open; unlike replacement, maintenance does not
    // need them closed.
    const std::vector<InitDb::Maintenance> passes = InitDb::runMaintenance(s_db->server(), s_db->directory());
    ASSERT_EQ(passes.size(), 2u);
    for (const InitDb::Maintenance &pass : passes) {
        SCOPED_TRACE(pass.database.toStdString());
        EXPECT_EQ(pass.limboResolved, 0);
        EXPECT_GT(pass.indexesRecomputed, 0);
    }
    // Without a change here, the closeness check below could pass on statistics that were right
    // from the start.
    EXPECT_NE(before, selectivity());
    // The expected value is derived from the table itself: with only the four states inserted
    // above, selectivity is 1 / 4 = 0.25.
    const double states = datos.selectValue(u"select count(distinct FLG) from VENTAS"_s).toDouble();
    EXPECT_NEAR(selectivity(), 1.0 / states, 1e-6);
    // The databases are shared, so the added sales are taken out again; the folio range singles
    // them out.
    datos.execute(u"delete from VENTAS where FOLIO > 900000"_s);
}

TEST_F(InitDbDatabaseTest, TheProgramsLoginHasDataRightsOnlyThroughItsRole)
{
    Fb::Connection &cata = s_db->cata();
    Fb::Connection &datos = s_db->datos();
    const QString role = QString::fromUtf16(Fb::PROGRAM_ROLE);
    // Firebird stores unquoted user names in upper case, so the configured name is raised to match
    // current_user and the owner column.
    const QString programUser = Fb::Login::fromDeployment().user.toUpper();
    for (Fb::Connection *c : { &cata, &datos }) {
        EXPECT_EQ(c->selectValue(u"select trim(current_role) from rdb$database"_s), Fb::Value(role));
        EXPECT_EQ(c->selectValue(u"select trim(current_user) from rdb$database"_s), Fb::Value(programUser));
        // It owns none of the tables.
        EXPECT_EQ(c->selectValue(u"select count(*) from rdb$relations "
                                 u"where coalesce(rdb$system_flag, 0) = 0 and rdb$owner_name = :U"_s,
                       { { u"U"_s, programUser } })
                      .toInt(),
            0);
    }
    // What the program needs: the users (its login reads them), writes, sequences, procedures.
    EXPECT_NO_THROW(cata.select(u"select CLAVE, PASSWD from USUARIOS"_s));
    // Reading the next value really advances the sequence, so this check uses up one folio number.
    EXPECT_NO_THROW(datos.selectValue(u"select next value for FOLIO_VTA from rdb$database"_s));
    EXPECT_NO_THROW(datos.execute(u"execute procedure INV_ACUMULA('NADA')"_s));

    // Each case names its connection because the objects it touches live in only one of the two
    // databases.
    const struct
    {
        const char *what;
        Fb::Connection *connection;
        const char16_t *sql;
    } cases[] = {
        { "create a table", &cata, u"create table INTRUSO (I integer)" },
        { "create a procedure", &datos, u"create procedure INTRUSO as begin end" },
        { "create a sequence", &datos, u"create sequence INTRUSO" },
        { "create a role", &cata, u"create role INTRUSO" },
        { "create an index", &cata, u"create index INTRUSO on USUARIOS (NOMBRE)" },
        { "alter a table", &cata, u"alter table USUARIOS add INTRUSO integer" },
        { "alter a sequence", &datos, u"alter sequence FOLIO_VTA restart with 0" },
        { "alter a procedure", &datos, u"alter procedure INV_ACUMULA (K varchar(15)) as begin end" },
        { "drop a table", &cata, u"drop table MESEROS" },
        { "drop a procedure", &datos, u"drop procedure INV_ACUMULA" },
        { "grant its role on", &cata, u"grant ZORVEL_APP to user SYSDBA" },
        { "grant a right on", &cata, u"grant select on USUARIOS to public" },
        { "recompute index statistics", &cata, u"set statistics index IDX_PRODUCTOS_CODIGO" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Any Fb::Error satisfies this check, so a new case must be a valid statement on existing
        // objects; otherwise a misspelt name, not a missing right, would be what gets refused.
        EXPECT_THROW(c.connection->execute(QString::fromUtf16(c.sql)), Fb::Error);
    }
    // Confirms in the system tables that the refused ALTER TABLE left no column behind.
    EXPECT_EQ(cata.selectValue(u"select count(*) from rdb$relation_fields "
                               u"where rdb$relation_name = 'USUARIOS' and rdb$field_name = 'INTRUSO'"_s)
                  .toInt(),
        0);

    // The drop is tried on a connection of its own, which leaves the shared one free to show
    // afterwards that the catalogue still answers.
    const std::unique_ptr<Fb::Connection> dropper = s_db->connectCata();
    EXPECT_THROW(dropper->drop(), Fb::Error);
    EXPECT_NO_THROW(cata.selectValue(u"select count(*) from MESEROS"_s));
}

TEST_F(InitDbDatabaseTest, DemoHallIsConsistent)
{
    // Starts from newly made databases, since other tests in the suite change the shared ones and
    // may run earlier.
    s_db->cata().close();
    s_db->datos().close();
    ASSERT_NO_THROW(InitDb::createDatabases(s_db->server(), s_db->directory(), true, true));
    // The references are taken while the connections are closed; they stay valid because the same
    // objects are reopened.
    Fb::Connection &cata = s_db->cata();
    Fb::Connection &datos = s_db->datos();
    cata.open(s_db->cataDatabase());
    datos.open(s_db->datosDatabase());

    // The demo rows are in the index statistics (selectivity 1 / distinct keys), not the 0 of
    // the indexes made on empty tables.
    EXPECT_NEAR(
        cata.selectValue(u"select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'PK_PRODUCTOS'"_s).toDouble(),
        1.0 / cata.selectValue(u"select count(*) from PRODUCTOS"_s).toDouble(), 1e-6);

    // Table lists: 45 two-character slots each followed by a comma, tables of the hall, no
    // table in two lists.
    const Fb::RowSet p = cata.select(u"select * from PARAMETROS"_s);
    ASSERT_EQ(p.size(), 1);
    const int mesas = static_cast<int>(p.value(0, u"MESAS"_s).toInt());
    EXPECT_EQ(mesas, 12);
    // Each slot is two characters, digits or blanks, plus a comma, so a full list is 45 × 3 = 135
    // characters long.
    static const QRegularExpression mask(u"^([ 0-9][ 0-9],){45}$"_s);
    // Declared outside the loop so that it gathers table numbers across all three columns.
    std::set<int> special;
    for (const QString &column : { u"MESAS_CARAM"_s, u"MESAS_DOMINO"_s, u"MESAS_PLUS"_s }) {
        SCOPED_TRACE(column.toStdString());
        const QString list = p.value(0, column).toString();
        EXPECT_TRUE(mask.match(list).hasMatch()) << list.toStdString();
        int count = 0;
        // The list ends in a comma, and skipping empty parts drops the piece after it. Blank slots
        // are two spaces, not empty, so they get through and are passed over below: " 3,12,  ,"
        // yields tables 3 and 12.
        for (const QString &slot : list.split(u',', Qt::SkipEmptyParts)) {
            if (slot.trimmed().isEmpty())
                continue;
            const int n = slot.trimmed().toInt();
            EXPECT_TRUE(n >= 1 && n <= mesas) << n;
            // The insertion reports false when the number is already there, which also catches a
            // repeat within a single list.
            EXPECT_TRUE(special.insert(n).second) << n << " is in two lists";
            ++count;
        }
        EXPECT_GT(count, 0);
    }

    // Every kind, and every table with bands of its own, is priced at every minute of the day
    // by exactly one band.
    const Fb::RowSet bands = cata.select(u"select TIPO_MESA, MESA, HORA_INI, HORA_FIN from PRECIO_HORA"_s);
    // Maps a pair of kind and table number to its bands, each a pair of first and last hhmm value.
    // Table 0 holds the bands of the kind as a whole.
    std::map<std::pair<QString, std::int64_t>, std::vector<std::pair<std::int64_t, std::int64_t>>> byTable;
    for (int i = 0; i < bands.size(); ++i) {
        byTable[{ bands.value(i, u"TIPO_MESA"_s).toString(), bands.value(i, u"MESA"_s).toInt() }].push_back(
            { bands.value(i, u"HORA_INI"_s).toInt(), bands.value(i, u"HORA_FIN"_s).toInt() });
    }
    // The loop below visits only the keys that were found, so a kind without bands would go
    // unnoticed if it were not asked for here.
    for (const QString &kind : { u"1"_s, u"2"_s, u"3"_s, u"4"_s })
        EXPECT_TRUE(byTable.count({ kind, 0 })) << "kind " << kind.toStdString() << " has no band for table 0";
    for (const auto &[table, ranges] : byTable) {
        for (const int t : dayMinutes()) {
            int covering = 0;
            // Both ends are inclusive: 900 to 1259 followed by 1300 covers each minute once, while
            // two bands sharing 1300 would count it twice. A band from 2200 to 200 would match
            // nothing, so one that crosses midnight has to be stored as two rows.
            for (const auto &[from, to] : ranges)
                covering += (t >= from && t <= to) ? 1 : 0;
            // A fatal check stops at the first bad minute instead of reporting up to 1440 failures
            // per table.
            ASSERT_EQ(covering, 1) << "kind " << table.first.toStdString() << " table " << table.second << " at " << t;
        }
    }

    // Storable products have a stock row and opening stock; materials and promotions name
    // products that exist.
    const Fb::RowSet storable = cata.select(u"select CLAVE, CODIGO from PRODUCTOS where ALMACENABLE = 'S'"_s);
    ASSERT_GT(storable.size(), 0);
    int withCode = 0;
    for (int i = 0; i < storable.size(); ++i) {
        const QString key = storable.value(i, u"CLAVE"_s).toString();
        SCOPED_TRACE(key.toStdString());
        withCode += storable.value(i, u"CODIGO"_s).isNull() ? 0 : 1;
        EXPECT_GT(
            datos.selectValue(u"select SALDO from INVENTARIO where CLAVE = :K"_s, { { u"K"_s, key } }).toDecimal(),
            Fb::Decimal::fromInt(0));
        // Exactly one opening movement is required; a duplicate fails just as a missing one does.
        EXPECT_EQ(
            datos
                .selectValue(
                    u"select count(*) from MOV_INVENTARIO where CLAVE = :K and MOV = '1' and CONCEPTO = 'INVENTARIO INICIAL'"_s,
                    { { u"K"_s, key } })
                .toInt(),
            1);
    }
    EXPECT_GT(withCode, 0);
    // Counts rows in which either the product or its material is unknown, so both references are
    // covered by one query.
    EXPECT_EQ(cata.selectValue(u"select count(*) from MAT_PROD m where not exists (select 1 from PRODUCTOS p where "
                               u"p.CLAVE = m.CLAVE_PROD) "
                               u"or not exists (select 1 from PRODUCTOS p where p.CLAVE = m.CLAVE)"_s)
                  .toInt(),
        0);
    // The orphan count above would also be zero on an empty table, so rows must exist for it to
    // mean something.
    EXPECT_GT(cata.selectValue(u"select count(*) from MAT_PROD"_s).toInt(), 0);
    EXPECT_EQ(
        cata.selectValue(
                u"select count(*) from PROMOCIONES m where not exists (select 1 from PRODUCTOS p where p.CLAVE = m.CLAVE)"_s)
            .toInt(),
        0);
    EXPECT_GT(cata.selectValue(u"select count(*) from CLIENTES where DIAS_CREDITO > 0"_s).toInt(), 0);
    EXPECT_GT(cata.selectValue(u"select count(*) from MESEROS"_s).toInt(), 0);
    EXPECT_GT(cata.selectValue(u"select count(*) from CAJEROS"_s).toInt(), 0);
}

} // namespace
