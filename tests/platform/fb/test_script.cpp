/*
 * Runs whole SQL scripts against a scratch database and checks what they leave there. The cases
 * cover how the text is split into statements, including a changed terminator and semicolons
 * inside quotes, comments and trigger bodies. They also cover a last statement without terminator
 * and what a failure reports and leaves done.
 */
#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/script.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Value;

class Script : public ::testing::Test
{
protected:
    ::Test::ScratchDatabase db;
};

TEST_F(Script, RunsTriggersWithTheirOwnTerminator)
{
    // CREATE DATABASE and CONNECT name another place, yet the tables must end up in the scratch
    // database, where the rows are read below. While the terminator is ^, the semicolons of the
    // trigger body do not end a statement.
    const QString script = uR"(SET SQL DIALECT 3;
SET NAMES UTF8;
SET AUTODDL ON;
CREATE DATABASE 'localhost:/somewhere/else.fdb' USER 'X' PASSWORD 'Y';
CONNECT 'localhost:/somewhere/else.fdb';

/* The sale number comes from a generator; the note keeps a ';' and a "^". */
CREATE SEQUENCE GEN_VENTA;
CREATE TABLE VENTA (
    FOLIO INTEGER NOT NULL PRIMARY KEY, -- filled by the trigger; a ';' here is no end
    NOTA VARCHAR(40) DEFAULT 'a;b ^ c',
    TOTAL NUMERIC(15,2) DEFAULT 0
);
COMMIT WORK;

SET TERM ^ ;
CREATE TRIGGER VENTA_BI FOR VENTA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.FOLIO IS NULL) THEN
        NEW.FOLIO = NEXT VALUE FOR GEN_VENTA; /* ; inside */
    NEW.NOTA = COALESCE(NEW.NOTA, '') || ';';
END^
SET TERM ; ^

INSERT INTO VENTA (NOTA, TOTAL) VALUES ('it''s', 10.50);
INSERT INTO VENTA (NOTA) VALUES ('dos');
COMMIT;
-- a comment at the very end
)"_s;
    db.runScript(script);

    const Fb::RowSet rows = db.connection().select(u"SELECT FOLIO, NOTA, TOTAL FROM VENTA ORDER BY FOLIO"_s);
    ASSERT_EQ(rows.size(), 2);
    // The INSERT gives no FOLIO, so the trigger draws the first number of the sequence.
    EXPECT_EQ(rows.value(0, u"FOLIO"_s), Value(1));
    // The doubled quote stands for one quote, and the trigger appends the semicolon.
    EXPECT_EQ(rows.value(0, u"NOTA"_s), Value(u"it's;"_s));
    EXPECT_EQ(rows.value(0, u"TOTAL"_s).toDecimal().toString(), u"10.50"_s);
    EXPECT_EQ(rows.value(1, u"NOTA"_s), Value(u"dos;"_s));
    EXPECT_EQ(db.connection().columns(u"VENTA"_s), (QStringList { u"FOLIO"_s, u"NOTA"_s, u"TOTAL"_s }));
}

TEST_F(Script, LastStatementNeedsNoTerminator)
{
    db.runScript(u"CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1)"_s);
    EXPECT_EQ(db.connection().selectValue(u"SELECT X FROM A"_s), Value(1));
}

TEST_F(Script, FailureNamesTheStatementAndKeepsWhatRanBefore)
{
    const QString script = u"CREATE TABLE A (X INTEGER NOT NULL PRIMARY KEY);\n"
                           "INSERT INTO A VALUES (1);\n"
                           "\n"
                           "INSERT INTO A\n  VALUES (1);\n"
                           "INSERT INTO A VALUES (2);\n"_s;
    try {
        db.runScript(script);
        FAIL() << "the duplicate went through";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey());
        EXPECT_TRUE(e.message().contains(u"line 4"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"INSERT INTO A"_s)) << e.message().toStdString();
    }
    // Each statement committed on its own; the script stopped at the failure.
    EXPECT_EQ(db.connection().selectValue(u"SELECT LIST(X) FROM A"_s), Value(u"1"_s));
}
