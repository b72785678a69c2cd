/*
 * Exercises the Firebird layer against a running server: values, parameters, metadata, errors,
 * logins and transactions. Each test works in a scratch database of its own, creates the tables it
 * needs, and reads results back through the same connection or a second one that plays another
 * station. Statements run on a connection directly commit by themselves, while those run through
 * an Fb::Transaction last only if commit() is called. Several tests lean on that difference,
 * reading through the connection to see what was really committed.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tests/support/scratchdatabase.h"
#include "tests/support/zonahoraria.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Decimal;
using Fb::Value;

namespace {

// Runs the action and returns the kind of the Fb::Error it throws. With no error it records a
// failure, so a test that expects Other can't pass by the fallback value. Exceptions of other
// types go through to the caller.
Fb::Error::Kind kindOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Fb::Error &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no Fb::Error was thrown";
    return Fb::Error::Kind::Other;
}

// Fills the array with a pattern that goes through all 256 byte values in each run of 256, because
// 7 is odd. The i / 256 term shifts each run: byte 0 is 0, but byte 256 is (1792 + 1) & 0xff = 1,
// so swapped or repeated blocks show up.
QByteArray everyByte(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return data;
}

// One table with a column for each type under test. Only ID is required, so a test can fill a
// single column and leave the others null.
class ValuesThroughServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.connection().execute(u"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, S SMALLINT, "
                                "N2 NUMERIC(15,2), N4 NUMERIC(18,4), N92 NUMERIC(9,2), D DOUBLE PRECISION, "
                                "C CHAR(5), V VARCHAR(20), TS TIMESTAMP, DT DATE, TM TIME, "
                                "BT BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, BL BOOLEAN)"_s);
    }

    ::Test::ScratchDatabase db;
};

} // namespace

TEST_F(ValuesThroughServer, RoundTripEachType)
{
    // A value is written as in and must come back as out. The two differ where the column's type
    // or scale changes the value.
    struct Case
    {
        const char *name;
        QString column;
        Value in;
        Value out;
    };
    // A leap day just before midnight, with milliseconds: a lost fraction or a shift to a later
    // hour would change it visibly.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    // 102400 bytes is more than a 16-bit length can count (65535), so the blob can't travel as one
    // piece of that size.
    const QByteArray blob = everyByte(100 * 1024);
    // Each ñ takes two bytes in UTF-8, so this is 60003 bytes, and a piece cut at an odd byte
    // would split a letter. The ending shows whether the tail arrived.
    const QString longText = QString(30000, u'ñ') + u"fin"_s;
    // Decimal takes the unscaled number and its count of decimals, so Decimal(1234567, 2) is
    // 12345.67. In the half-even pair, 12345.665 goes to 12345.66 because 6 is even, and 12345.675
    // goes to 12345.68 because 7 is odd. The bigint is 2^53 + 1, which a double can't hold, so a
    // detour through floating point would change it. The smallint and the numeric(9,2) use the
    // lowest 16-bit and 32-bit numbers.
    const Case cases[] = {
        { "null integer", u"I"_s, Value(), Value() },
        { "integer", u"I"_s, Value(-2147483647), Value(std::int64_t { -2147483647 }) },
        { "bigint", u"B"_s, Value(std::int64_t { 9007199254740993 }), Value(std::int64_t { 9007199254740993 }) },
        { "smallint", u"S"_s, Value(-32768), Value(-32768) },
        { "integer from text", u"I"_s, Value(u"42"_s), Value(42) },
        { "numeric(15,2)", u"N2"_s, Value(Decimal(1234567, 2)), Value(Decimal(1234567, 2)) },
        // Rescaled by us with banker's rounding: the server alone would give .67 and .68.
        { "numeric half even down", u"N2"_s, Value(Decimal(12345665, 3)), Value(Decimal(1234566, 2)) },
        { "numeric half even up", u"N2"_s, Value(Decimal(12345675, 3)), Value(Decimal(1234568, 2)) },
        { "numeric from integer", u"N2"_s, Value(5), Value(Decimal(500, 2)) },
        { "numeric from text", u"N2"_s, Value(u"-0.07"_s), Value(Decimal(-7, 2)) },
        { "numeric(18,4)", u"N4"_s, Value(Decimal(-123456789, 4)), Value(Decimal(-123456789, 4)) },
        { "numeric(18,4) large", u"N4"_s, Value(Decimal(999999999999999999, 4)),
            Value(Decimal(999999999999999999, 4)) },
        { "numeric(9,2)", u"N92"_s, Value(Decimal(-2147483648, 2)), Value(Decimal(-2147483648, 2)) },
        { "double", u"D"_s, Value(3.25), Value(3.25) },
        { "char padding trimmed", u"C"_s, Value(u"ab"_s), Value(u"ab"_s) },
        { "char accents", u"C"_s, Value(u"ěšč"_s), Value(u"ěšč"_s) },
        { "char leading blanks kept", u"C"_s, Value(u"  x"_s), Value(u"  x"_s) },
        { "varchar accents", u"V"_s, Value(u"Añejo café €"_s), Value(u"Añejo café €"_s) },
        { "varchar trailing blank kept", u"V"_s, Value(u"x "_s), Value(u"x "_s) },
        { "empty text is null", u"V"_s, Value(u""_s), Value() },
        { "timestamp", u"TS"_s, Value(stamp), Value(stamp) },
        { "timestamp from date", u"TS"_s, Value(QDate(1899, 12, 30)),
            Value(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)) },
        { "date", u"DT"_s, Value(QDate(2000, 1, 1)), Value(QDate(2000, 1, 1)) },
        { "time", u"TM"_s, Value(QTime(7, 5, 9, 250)), Value(QTime(7, 5, 9, 250)) },
        { "text blob", u"BT"_s, Value(longText), Value(longText) },
        { "binary blob 100 KB", u"BB"_s, Value(blob), Value(blob) },
        { "null blob", u"BB"_s, Value(), Value() },
        { "boolean true", u"BL"_s, Value(true), Value(true) },
        { "boolean false", u"BL"_s, Value(false), Value(false) },
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // The column name is put into the text because a parameter can stand only for a value.
        // Each case has its own row.
        db.connection().execute(
            u"INSERT INTO T (ID, %1) VALUES (:ID, :V)"_s.arg(c.column), { { u"ID"_s, id }, { u"V"_s, c.in } });
        // The parameter is given as "id" for :ID, so this also relies on names matching in any
        // letter case.
        const Value got
            = db.connection().selectValue(u"SELECT %1 FROM T WHERE ID = :ID"_s.arg(c.column), { { u"id"_s, id } });
        // The held type is compared apart from the value, so a number or text that comes back as
        // another type is reported as such.
        EXPECT_EQ(got.variant().index(), c.out.variant().index()) << got.toString().toStdString();
        EXPECT_TRUE(got == c.out) << got.toString().toStdString() << " != " << c.out.toString().toStdString();
    }
}

namespace {

class WallClockThroughServer : public ::Test::EnZona
{
};

} // namespace

// Runs each WallClockThroughServer test once for each zone in ZONAS.
INSTANTIATE_TEST_SUITE_P(Zonas, WallClockThroughServer, ::testing::ValuesIn(::Test::ZONAS), ::Test::nombreDeZona);

TEST_P(WallClockThroughServer, EveryMinuteOfTheChangeNightsComesBackEqual)
{
    // Each minute 01:00-04:00 of both change nights of both zones: written, read back, and written
    // again as read (a value read as local time in the skipped hour could not be written back).
    ::Test::ScratchDatabase db;
    db.connection().execute(u"CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, TS TIMESTAMP, TS2 TIMESTAMP)"_s);
    std::vector<QDateTime> esperados;
    for (const QDate &noche : ::Test::NOCHES_CAMBIO) {
        // Both ends are included, so a night gives 181 times: minute 60 is 01:00, 150 is 02:30 and
        // 240 is 04:00. They are built as UTC, which has no skipped or repeated hour, so each one
        // is a valid time.
        for (int minuto = 60; minuto <= 240; ++minuto)
            esperados.emplace_back(noche, QTime(minuto / 60, minuto % 60), Qt::UTC);
    }
    {
        Fb::Transaction t(db.connection());
        // The ID is the index in esperados, so ordering by ID below lines the rows up with the
        // expected values.
        for (size_t i = 0; i < esperados.size(); ++i)
            t.execute(u"INSERT INTO W (ID, TS) VALUES (:ID, :TS)"_s,
                { { u"ID"_s, static_cast<int>(i) }, { u"TS"_s, esperados[i] } });
        t.commit();
    }
    // TEXTO is the server's own rendering of the timestamp, which checks what is stored without
    // passing through the client's date conversion.
    const Fb::RowSet leidos
        = db.connection().select(u"SELECT ID, TS, CAST(TS AS VARCHAR(30)) AS TEXTO FROM W ORDER BY ID"_s);
    // Fatal, because the loop below uses each row number as an index into esperados.
    ASSERT_EQ(leidos.size(), static_cast<int>(esperados.size()));
    {
        Fb::Transaction t(db.connection());
        for (int i = 0; i < leidos.size(); ++i) {
            const QDateTime &esperado = esperados[static_cast<size_t>(i)];
            SCOPED_TRACE(esperado.toString(Qt::ISODate).toStdString());
            const QDateTime leido = leidos.value(i, u"TS"_s).toDateTime();
            ASSERT_TRUE(leido.isValid());
            EXPECT_EQ(leido.timeSpec(), Qt::UTC);
            EXPECT_EQ(leido, esperado);
            // The server holds the very figures, not a shifted hour.
            EXPECT_EQ(leidos.value(i, u"TEXTO"_s).toString(), esperado.toString(u"yyyy-MM-dd HH:mm:ss.zzz0"_s));
            // Binds the value just as it was read, so a wrong time spec picked up while reading
            // would show when it is written again.
            t.execute(u"UPDATE W SET TS2 = :TS WHERE ID = :ID"_s,
                { { u"TS"_s, leidos.value(i, u"TS"_s) }, { u"ID"_s, leidos.value(i, u"ID"_s) } });
        }
        t.commit();
    }
    // The server makes the comparison. A row whose TS2 stayed null is not counted, since null
    // equals nothing.
    EXPECT_EQ(db.connection().selectValue(u"SELECT COUNT(*) FROM W WHERE TS2 = TS"_s).toInt(),
        static_cast<std::int64_t>(esperados.size()));
}

// A timestamp column has no zone, so the figures on the clock are what must be stored. Turning the
// second case into UTC would store 14:30 instead of 09:30.
TEST_P(WallClockThroughServer, OtherTimeSpecsAreWrittenByTheirOwnFigures)
{
    ::Test::ScratchDatabase db;
    db.connection().execute(u"CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, TS TIMESTAMP)"_s);
    const QDate dia(2026, 7, 1);
    const QDateTime casos[] = {
        QDateTime(dia, QTime(9, 30), Qt::LocalTime),
        QDateTime(dia, QTime(9, 30), Qt::OffsetFromUTC, -5 * 3600),
        QDateTime(dia, QTime(9, 30), Qt::UTC),
    };
    int id = 0;
    for (const QDateTime &caso : casos) {
        // The trace shows id before it is raised, so it names the case by its index from 0.
        SCOPED_TRACE(id);
        db.connection().execute(
            u"INSERT INTO W (ID, TS) VALUES (:ID, :TS)"_s, { { u"ID"_s, ++id }, { u"TS"_s, caso } });
        EXPECT_EQ(db.connection()
                      .selectValue(u"SELECT CAST(TS AS VARCHAR(30)) FROM W WHERE ID = :ID"_s, { { u"ID"_s, id } })
                      .toString(),
            u"2026-07-01 09:30:00.0000"_s);
    }
}

TEST_F(ValuesThroughServer, ReadsScaledNumbersExactly)
{
    // The numbers are written as SQL literals, so only the reading side is under test here.
    db.connection().execute(u"INSERT INTO T (ID, N2, N4) VALUES (1, 0.10, -0.0001)"_s);
    const Fb::RowSet rows = db.connection().select(u"SELECT N2, N4, N2 * 3 AS TRIPLE FROM T"_s);
    const Value n2 = rows.value(0, u"N2"_s);
    // Fatal, because std::get on another held type would throw.
    ASSERT_TRUE(std::holds_alternative<Decimal>(n2.variant()));
    EXPECT_EQ(std::get<Decimal>(n2.variant()).toString(), u"0.10"_s);
    EXPECT_EQ(rows.value(0, u"N4"_s).toDecimal().toString(), u"-0.0001"_s);
    // A product's scale is the sum of its factors' scales, here 2 + 0, so the result keeps two
    // decimals.
    EXPECT_EQ(rows.value(0, u"TRIPLE"_s).toDecimal().toString(), u"0.30"_s);
}

TEST_F(ValuesThroughServer, RejectsValuesThatDoNotFit)
{
    auto &c = db.connection();
    // Six letters for a CHAR(5). In UTF-8 they are 12 bytes, fewer than the 20 that five
    // characters may take, so a check by bytes would let them through.
    const Fb::Params tooLong { { u"V"_s, u"ñ"_s.repeated(6) } };
    EXPECT_EQ(kindOf([&] { c.execute(u"INSERT INTO T (ID, C) VALUES (1, :V)"_s, tooLong); }), Fb::Error::Kind::Other);
    EXPECT_EQ(kindOf([&] {
        c.execute(u"INSERT INTO T (ID, I) VALUES (1, :V)"_s, { { u"V"_s, u"abc"_s } });
    }),
        Fb::Error::Kind::Other);
    EXPECT_EQ(kindOf([&] {
        // 40000 is above 32767, the highest SMALLINT.
        c.execute(u"INSERT INTO T (ID, S) VALUES (1, :V)"_s, { { u"V"_s, 40000 } });
    }),
        Fb::Error::Kind::Other);
    EXPECT_EQ(kindOf([&] {
        c.execute(u"INSERT INTO T (ID, TS) VALUES (1, :V)"_s, { { u"V"_s, u"later"_s } });
    }),
        Fb::Error::Kind::Other);
    // The refused inserts must leave nothing behind, not even a row with a null in place of the
    // bad value.
    EXPECT_EQ(c.selectValue(u"SELECT COUNT(*) FROM T"_s), Value(0));
}

TEST_F(ValuesThroughServer, DescribesColumns)
{
    // The table is empty, so this also shows that columns are described when no row comes back.
    const Fb::RowSet rows
        = db.connection().select(u"SELECT ID, N4 AS AMOUNT, C, V, TS, CAST(1 AS INTEGER) + 1 AS CALC FROM T"_s);
    ASSERT_EQ(rows.columns().size(), 6u);
    EXPECT_EQ(rows.columnNames(), (QStringList { u"ID"_s, u"AMOUNT"_s, u"C"_s, u"V"_s, u"TS"_s, u"CALC"_s }));
    // The column is known by its alias, but relation still names the table it comes from. The
    // scale is given as a positive count of decimals.
    const Fb::Column &amount = rows.columns()[1];
    EXPECT_EQ(amount.relation, u"T"_s);
    EXPECT_EQ(amount.scale, 4);
    // Lengths are in characters, not in the bytes that the character set may need for them.
    EXPECT_EQ(rows.columns()[2].charLength, 5);
    EXPECT_TRUE(rows.columns()[2].isText());
    EXPECT_EQ(rows.columns()[3].charLength, 20);
    EXPECT_TRUE(rows.columns()[4].isTimestamp());
    // A computed expression belongs to no table.
    EXPECT_TRUE(rows.columns()[5].relation.isEmpty());
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(ValuesThroughServer, NamedParameters)
{
    auto &c = db.connection();
    // The colon sits inside a literal and no parameters are given, so reading :B as a name would
    // make this insert fail.
    c.execute(u"INSERT INTO T (ID, I, V) VALUES (1, 10, 'a:B')"_s);
    c.execute(u"INSERT INTO T (ID, I, V) VALUES (2, 20, 'x')"_s);

    // The same name twice, in any case, and a name inside a literal, comment or quoted identifier left alone.
    const Fb::RowSet rows
        = c.select(u"SELECT ID AS \"ID:X\" FROM T /* :NOPE */ WHERE (I = :n OR ID = :N) -- :ALSO_NOT\n"
                   " AND V <> ':B' AND V = 'a:B'"_s,
            { { u"N"_s, 10 } });
    // One value, 10, served both :n and :N. Row 1 matches by I = 10 and by its text, and row 2 is
    // ruled out by its text.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.columnNames(), QStringList { u"ID:X"_s });
    EXPECT_EQ(rows.value(0, u"id:x"_s), Value(1));

    try {
        // Comparing with NULL matches no row, so a forgotten value bound as NULL would look like
        // an ordinary empty result. The error has to name the parameter instead.
        c.select(u"SELECT ID FROM T WHERE I = :GIVEN AND V = :MISSING"_s, { { u"GIVEN"_s, 1 } });
        FAIL() << "a missing parameter must not bind NULL";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::NoData);
        EXPECT_TRUE(e.message().contains(u"MISSING"_s)) << e.message().toStdString();
    }

    // Values unused by the statement are fine (a dataset binds every column).
    EXPECT_EQ(c.execute(u"UPDATE T SET I = I + 1 WHERE ID = :ID"_s, { { u"ID"_s, 2 }, { u"OTHER"_s, 5 } }), 1);
    // The count is of rows changed, and finding none is not an error.
    EXPECT_EQ(c.execute(u"UPDATE T SET I = 0 WHERE ID > :ID"_s, { { u"ID"_s, 100 } }), 0);
}

TEST_F(ValuesThroughServer, ExecuteBlockKeepsItsOwnVariables)
{
    // Only the :X in the header is a parameter. In the body, :X and :Z are the block's own
    // variables and must reach the server untouched. With 20 bound, Z becomes 40 and Y becomes 41.
    const Fb::RowSet rows = db.connection().select(u"EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS "
                                                   "DECLARE Z INTEGER; BEGIN Z = :X * 2; Y = :Z + 1; SUSPEND; END"_s,
        { { u"X"_s, 20 } });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, u"Y"_s), Value(41));
}

TEST_F(ValuesThroughServer, ReturningGivesTheWrittenRow)
{
    auto &c = db.connection();
    // A statement that writes can go through select() when it has RETURNING. The expression is
    // worked out on the new row: 3 * 2 = 6.
    const Fb::RowSet inserted = c.select(u"INSERT INTO T (ID, I) VALUES (7, 3) RETURNING ID, I * 2 AS TWICE"_s);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.value(0, u"TWICE"_s), Value(6));
    // An update that meets no row gives an empty set, not one row of nulls.
    EXPECT_TRUE(c.select(u"UPDATE T SET I = 1 WHERE ID = 99 RETURNING ID"_s).isEmpty());
    // No row also gives a null value, so selectValue() alone can't tell a missing row from a null
    // column.
    EXPECT_TRUE(c.selectValue(u"SELECT ID FROM T WHERE ID = 99"_s).isNull());
}

TEST_F(ValuesThroughServer, ErrorsCarryKindAndServerText)
{
    auto &c = db.connection();
    c.execute(u"INSERT INTO T (ID) VALUES (1)"_s);
    try {
        c.execute(u"INSERT INTO T (ID) VALUES (1)"_s);
        FAIL() << "duplicate key accepted";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey());
        EXPECT_TRUE(e.message().contains(u"PRIMARY"_s) || e.message().contains(u"unique"_s))
            << e.message().toStdString();
        // -803 is Firebird's SQL code for a duplicate value in a unique index.
        EXPECT_EQ(e.sqlCode(), -803);
    }
    try {
        c.select(u"SELECT NOSUCH FROM T"_s);
        FAIL() << "bad column accepted";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::Other);
        EXPECT_TRUE(e.message().contains(u"NOSUCH"_s)) << e.message().toStdString();
        EXPECT_FALSE(e.codes().empty());
    }
}

TEST(Connection, OpenFailuresHaveTheirKind)
{
    ::Test::ScratchDatabase db;
    Fb::Connection c;
    Fb::Login wrong = Fb::Login::fromDeployment();
    // The user stays right and only the password is spoiled, so the server itself has to turn the
    // login down.
    wrong.password += u"-wrong"_s;
    EXPECT_EQ(kindOf([&] { c.open(db.database(), wrong); }), Fb::Error::Kind::Login);
    EXPECT_EQ(
        kindOf([&] { c.open(u"localhost:/tmp/zorvel-tests/no-such-database.fdb"_s); }), Fb::Error::Kind::Unavailable);
    // The number after the slash is the port. Nothing is expected to listen on port 1, so this is
    // a failure to reach the server, unlike the missing file above.
    EXPECT_EQ(
        kindOf([&] { c.open(u"localhost/1:"_s + db.directory() + db.fileName()); }), Fb::Error::Kind::Unavailable);
    EXPECT_FALSE(c.isOpen());
    // A statement on a closed connection raises an Fb::Error.
    EXPECT_EQ(kindOf([&] { c.execute(u"SELECT 1 FROM RDB$DATABASE"_s); }), Fb::Error::Kind::Other);

    // The same object is used after three failed attempts, so a failed open must leave it fit for
    // another.
    c.open(Fb::Connection::databaseString(db.server(), db.directory(), db.fileName()));
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.selectValue(u"SELECT 1 FROM RDB$DATABASE"_s), Value(1));
    // Asks the server which character set this connection uses. Firebird's id 4 is UTF8, which the
    // accented texts in these tests depend on.
    EXPECT_EQ(c.selectValue(
                  u"SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"_s),
        Value(4));
    c.close();
    EXPECT_FALSE(c.isOpen());
}

TEST(Connection, DatabaseStringJoinsFolderAndFileWithOneSeparator)
{
    // Separators at the end of the folder are reduced to one, and a missing one is added. The kind
    // added follows the folder's own style: a backslash after C:\Datos, but a slash after
    // D:/Datos, although both have a drive letter. The root folder "/" must not vanish when it is
    // trimmed.
    const struct
    {
        const char16_t *directory;
        const char16_t *database;
    } cases[] = {
        { u"/data/", u"srv:/data/X.FDB" },
        { u"/data", u"srv:/data/X.FDB" },
        { u"/data//", u"srv:/data/X.FDB" },
        { u"/", u"srv:/X.FDB" },
        { u"C:\\Datos\\", u"srv:C:\\Datos\\X.FDB" },
        { u"C:\\Datos", u"srv:C:\\Datos\\X.FDB" },
        { u"D:/Datos", u"srv:D:/Datos/X.FDB" },
        // Without a folder the file name stands alone (an alias on the server).
        { u"", u"srv:X.FDB" },
    };
    for (const auto &c : cases) {
        const QString directory = QString::fromUtf16(c.directory);
        SCOPED_TRACE(directory.toStdString());
        EXPECT_EQ(Fb::Connection::databaseString(u"srv"_s, directory, u"X.FDB"_s), QString::fromUtf16(c.database));
    }
}

TEST(Login, EnvironmentFirstThenFile)
{
    // The environment belongs to the whole process and other tests log in through it, so the
    // values are kept here and put back at the end.
    const QByteArray savedUser = qgetenv("ISC_USER");
    const QByteArray savedPassword = qgetenv("ISC_PASSWORD");
    const QByteArray savedFile = qgetenv("ZORVEL_DBLOGIN");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dblogin.conf"_s);
    QFile file(path);
    // A fatal check is harmless here because the environment is still unchanged. Further down it
    // would return before the values are restored.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Covers a comment line, a plain assignment, and an export with quotes. The password holds an
    // equals sign and a blank, so only the first equals sign may split the line.
    file.write("# deployment login\nISC_USER=FROMFILE\nexport ISC_PASSWORD=\"p=ss word\"\n");
    // Closing writes the buffered text to disk, which must happen before the login is read from
    // the file.
    file.close();
    qputenv("ZORVEL_DBLOGIN", path.toUtf8());

    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    Fb::Login login = Fb::Login::fromDeployment();
    EXPECT_EQ(login.user, u"FROMFILE"_s);
    EXPECT_EQ(login.password, u"p=ss word"_s);

    qputenv("ISC_USER", "ENVUSER");
    qputenv("ISC_PASSWORD", "envpass");
    // The file is still there and readable, so this shows that the environment wins over it.
    login = Fb::Login::fromDeployment();
    EXPECT_EQ(login.user, u"ENVUSER"_s);
    EXPECT_EQ(login.password, u"envpass"_s);

    qputenv("ZORVEL_DBLOGIN", dir.filePath(u"missing"_s).toUtf8());
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    // A file that doesn't exist gives an empty login and no exception.
    login = Fb::Login::fromDeployment();
    EXPECT_TRUE(login.user.isEmpty());
    EXPECT_TRUE(login.password.isEmpty());
    // A file there but unreadable (as for a user outside the operators' group; a folder stands
    // in, since root reads any file) is named as the cause, not sent to the server as no user.
    qputenv("ZORVEL_DBLOGIN", dir.path().toUtf8());
    login = Fb::Login::fromDeployment();
    EXPECT_TRUE(login.unreadable.startsWith(dir.path() + u": "_s)) << login.unreadable.toStdString();
    try {
        // The unreadable login is reported by open(), not by fromDeployment(), which only records
        // the cause in the login.
        Fb::Connection().open(u"localhost:/tmp/zorvel-tests/any.fdb"_s, login);
        ADD_FAILURE() << "opened without a login";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::LoginUnreadable);
        EXPECT_TRUE(e.message().contains(dir.path())) << e.message().toStdString();
    }

    // qgetenv gives a null array for a variable that was not set, so that one is removed again
    // instead of being left set but empty.
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("ISC_USER", savedUser);
    restore("ISC_PASSWORD", savedPassword);
    restore("ZORVEL_DBLOGIN", savedFile);
}

// Starts each test with one committed row, account 1 with 100, so a rolled-back change is
// recognised by that amount coming back.
class Transactions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.connection().execute(u"CREATE TABLE ACCOUNT (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(15,2))"_s);
        db.connection().execute(u"INSERT INTO ACCOUNT VALUES (1, 100)"_s);
    }

    // Reads through the connection and not through a test's open transaction, so it gives the
    // committed amount, or null if there is no such row.
    Value amount(Fb::Connection &c, int id)
    {
        return c.selectValue(u"SELECT AMOUNT FROM ACCOUNT WHERE ID = :ID"_s, { { u"ID"_s, id } });
    }

    ::Test::ScratchDatabase db;
};

TEST_F(Transactions, UncommittedRollsBackWhenDestroyed)
{
    {
        Fb::Transaction t(db.connection());
        EXPECT_EQ(t.execute(u"UPDATE ACCOUNT SET AMOUNT = 5 WHERE ID = 1"_s), 1);
        t.execute(u"INSERT INTO ACCOUNT VALUES (2, 1)"_s);
        // Inside the transaction its own uncommitted row counts. After the block, t has been
        // destroyed without a commit and both changes must be gone.
        EXPECT_EQ(t.selectValue(u"SELECT COUNT(*) FROM ACCOUNT"_s), Value(2));
    }
    EXPECT_EQ(amount(db.connection(), 1), Value(100));
    EXPECT_TRUE(amount(db.connection(), 2).isNull());

    Fb::Transaction t(db.connection());
    t.execute(u"UPDATE ACCOUNT SET AMOUNT = 7 WHERE ID = 1"_s);
    t.commit();
    EXPECT_FALSE(t.isActive());
    // A committed transaction is finished for good: another statement throws and doesn't quietly
    // begin a new one, so the amount stays 7.
    EXPECT_THROW(t.execute(u"UPDATE ACCOUNT SET AMOUNT = 8 WHERE ID = 1"_s), Fb::Error);
    EXPECT_EQ(amount(db.connection(), 1), Value(7));
}

TEST_F(Transactions, RowLockedByAnotherStationFailsAtOnce)
{
    const std::unique_ptr<Fb::Connection> other = db.connect();
    Fb::Transaction holder(db.connection());
    holder.execute(u"UPDATE ACCOUNT SET AMOUNT = 1 WHERE ID = 1"_s);
    try {
        // The lock is held by this same thread, so an update that waited for it would never
        // return. It has to fail at once with a lock conflict.
        other->execute(u"UPDATE ACCOUNT SET AMOUNT = 2 WHERE ID = 1"_s);
        FAIL() << "second writer was not stopped";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    // Readers are not blocked and see the committed value.
    EXPECT_EQ(amount(*other, 1), Value(100));
    holder.rollback();
    // The same statement succeeds once the lock is released, so the earlier failure did not spoil
    // the second connection.
    EXPECT_EQ(other->execute(u"UPDATE ACCOUNT SET AMOUNT = 2 WHERE ID = 1"_s), 1);
}

TEST_F(Transactions, SnapshotKeepsItsView)
{
    Fb::Transaction snapshot(db.connection(), Fb::Transaction::Isolation::Snapshot);
    EXPECT_EQ(snapshot.selectValue(u"SELECT AMOUNT FROM ACCOUNT WHERE ID = 1"_s), Value(100));
    const std::unique_ptr<Fb::Connection> other = db.connect();
    other->execute(u"UPDATE ACCOUNT SET AMOUNT = 3 WHERE ID = 1"_s);
    // The other station's 3 is already committed, but this transaction keeps seeing 100 until it
    // ends.
    EXPECT_EQ(snapshot.selectValue(u"SELECT AMOUNT FROM ACCOUNT WHERE ID = 1"_s), Value(100));
    snapshot.commit();
    EXPECT_EQ(amount(db.connection(), 1), Value(3));
}

TEST_F(Transactions, ClosingAConnectionEndsItsTransactions)
{
    Fb::Transaction t(db.connection());
    t.execute(u"UPDATE ACCOUNT SET AMOUNT = 9 WHERE ID = 1"_s);
    // The transaction object outlives its connection. Closing rolls its work back and leaves it
    // inactive, so the late commit must throw instead of seeming to succeed.
    db.connection().close();
    EXPECT_FALSE(t.isActive());
    EXPECT_THROW(t.commit(), Fb::Error);
    db.connection().open(db.database());
    EXPECT_EQ(amount(db.connection(), 1), Value(100));
}

TEST(TwoDatabases, StandOrFallTogether)
{
    ::Test::ScratchDatabase first;
    ::Test::ScratchDatabase second;
    for (::Test::ScratchDatabase *db : { &first, &second })
        db->connection().execute(u"CREATE TABLE LOG (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20))"_s);
    // This row makes the second database refuse an insert with ID 1, after both databases have
    // already accepted work.
    second.connection().execute(u"INSERT INTO LOG VALUES (1, 'already there')"_s);
    auto count = [](Fb::Connection &c) { return c.selectValue(u"SELECT COUNT(*) FROM LOG"_s).toInt(); };

    {
        Fb::Transaction t(first.connection(), second.connection());
        t.execute(first.connection(), u"INSERT INTO LOG VALUES (1, 'first')"_s);
        t.execute(second.connection(), u"INSERT INTO LOG VALUES (2, 'second')"_s);
        try {
            t.execute(second.connection(), u"INSERT INTO LOG VALUES (1, 'clash')"_s);
            FAIL() << "duplicate accepted";
        } catch (const Fb::Error &e) {
            EXPECT_TRUE(e.isDuplicateKey());
        }
    }
    // Leaving the block without a commit undid the accepted inserts on both sides: the first
    // database has none, the second only its starting row.
    EXPECT_EQ(count(first.connection()), 0);
    EXPECT_EQ(count(second.connection()), 1);

    Fb::Transaction t(first.connection(), second.connection());
    t.execute(first.connection(), u"INSERT INTO LOG VALUES (5, 'first')"_s);
    t.execute(second.connection(), u"INSERT INTO LOG VALUES (5, 'second')"_s);
    // Without a connection argument the query goes to the first database, whose note is 'first'.
    EXPECT_EQ(t.selectValue(u"SELECT NOTE FROM LOG WHERE ID = 5"_s), Value(u"first"_s));
    t.commit();
    EXPECT_EQ(count(first.connection()), 1);
    EXPECT_EQ(count(second.connection()), 2);

    Fb::Connection stranger;
    stranger.open(first.database());
    Fb::Transaction u(first.connection(), second.connection());
    // The stranger is attached to the same database file, yet it is refused: what counts is the
    // connection given to the transaction, not the database.
    EXPECT_THROW(u.execute(stranger, u"DELETE FROM LOG"_s), Fb::Error);
}

TEST(TwoDatabases, EachSideKeepsItsOwnIsolation)
{
    ::Test::ScratchDatabase first;
    ::Test::ScratchDatabase second;
    for (::Test::ScratchDatabase *db : { &first, &second })
        db->connection().execute(u"CREATE TABLE LOG (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20))"_s);
    second.connection().execute(u"INSERT INTO LOG VALUES (1, 'before')"_s);
    const std::unique_ptr<Fb::Connection> otherFirst = first.connect();
    const std::unique_ptr<Fb::Connection> otherSecond = second.connect();
    using Isolation = Fb::Transaction::Isolation;
    Fb::Transaction t(first.connection(), Isolation::ReadCommitted, second.connection(), Isolation::Snapshot);
    // Counts inside the transaction t, so each side is seen under its own isolation. Reading
    // through the connection would not show that.
    auto count = [&](Fb::Connection &c) { return t.selectValue(c, u"SELECT COUNT(*) FROM LOG"_s).toInt(); };
    // Reads the snapshot side before the other stations write, to have a starting count of 1 to
    // compare with.
    EXPECT_EQ(count(second.connection()), 1);
    otherFirst->execute(u"INSERT INTO LOG VALUES (1, 'later')"_s);
    otherSecond->execute(u"INSERT INTO LOG VALUES (2, 'later')"_s);
    otherSecond->execute(u"UPDATE LOG SET NOTE = 'changed' WHERE ID = 1"_s);
    EXPECT_EQ(count(first.connection()), 1) << "read committed sees what others committed";
    EXPECT_EQ(count(second.connection()), 1) << "the snapshot does not";
    // A write by the snapshot's conditions takes only the rows it saw...
    EXPECT_EQ(t.execute(second.connection(), u"UPDATE LOG SET NOTE = 'mine' WHERE ID = 2"_s), 0);
    // ...and a row changed by another station since it began is refused.
    EXPECT_THROW(t.execute(second.connection(), u"UPDATE LOG SET NOTE = 'mine' WHERE ID = 1"_s), Fb::Error);
    t.rollback();
}

class Metadata : public ::testing::Test
{
protected:
    ::Test::ScratchDatabase db;
};

TEST_F(Metadata, KeysColumnsAndGenerators)
{
    auto &c = db.connection();
    // The key is declared as (B, A), the reverse of the column order, so a list in table order
    // would not pass for the key.
    c.execute(u"CREATE TABLE LINEA (A INTEGER NOT NULL, B INTEGER NOT NULL, QTY INTEGER, "
              "DOUBLE_QTY COMPUTED BY (QTY * 2), PRIMARY KEY (B, A))"_s);
    c.execute(u"CREATE TABLE PLAIN (X INTEGER)"_s);
    c.execute(u"CREATE SEQUENCE GEN_FOLIO"_s);

    // The table name is given in lower case and must still be found. An absent key and an unknown
    // table both give empty lists, not errors.
    EXPECT_EQ(c.primaryKey(u"linea"_s), (QStringList { u"B"_s, u"A"_s }));
    EXPECT_TRUE(c.primaryKey(u"PLAIN"_s).isEmpty());
    EXPECT_EQ(c.computedColumns(u"LINEA"_s), QStringList { u"DOUBLE_QTY"_s });
    EXPECT_EQ(c.columns(u"LINEA"_s), (QStringList { u"A"_s, u"B"_s, u"QTY"_s, u"DOUBLE_QTY"_s }));
    EXPECT_TRUE(c.columns(u"NO_SUCH_TABLE"_s).isEmpty());

    EXPECT_EQ(c.nextValue(u"GEN_FOLIO"_s), 1);
    // The step is added to the last value: 1 + 10 = 11.
    EXPECT_EQ(c.nextValue(u"gen_folio"_s, 10), 11);

    // A sequence name can't be bound as a parameter and has to go into the statement's text, so
    // whatever isn't a plain identifier is refused, including an empty name, one that starts with
    // a digit and one in quotes.
    for (const QString &bad :
        { u"GEN_FOLIO, 1) FROM RDB$DATABASE --"_s, u"X; DROP TABLE PLAIN"_s, u""_s, u"1ABC"_s, u"\"Quoted\""_s }) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(c.nextValue(bad), Fb::Error);
        EXPECT_THROW(c.primaryKey(bad), Fb::Error);
    }
    // PLAIN still has its column, so the DROP TABLE inside one of the names was not run.
    EXPECT_EQ(c.columns(u"PLAIN"_s), QStringList { u"X"_s });
}
