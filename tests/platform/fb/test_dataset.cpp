/*
 * Runs Fb::Dataset, and Fb::TableModel on top of it, against a scratch database filled with three
 * products before each test. A typical test opens the dataset, moves to a record, edits it and
 * posts, then compares two views: what the dataset shows and what a separate select finds in the
 * table. Statements executed directly on the connection play the part of another station, changing
 * rows behind the dataset's back. Signal spies count notifications, and a Qt model tester checks
 * that the models stay consistent while rows come and go. Rows are addressed from 0 in CLAVE
 * order, so the record with CLAVE 1 is row 0.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/tablemodel.h"
#include "platform/fb/transaction.h"
#include "tests/support/scratchdatabase.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Dataset;
using Fb::Decimal;
using Fb::Value;

namespace {

// GoogleTest builds a new fixture object for each test, so products starts closed every time and
// each test opens it itself, after any setup that must come first.
class DatasetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // DOBLE is computed by the database and can't be written, so a correct DOBLE in the
        // dataset proves that the row was read back after the write. The mix of prices and
        // categories gives the filter, locate and lookup tests something to tell apart.
        db.runScript(u"CREATE TABLE PRODUCTO (CLAVE INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), "
                     "PRECIO NUMERIC(15,2), CATEGORIA INTEGER, DOBLE COMPUTED BY (PRECIO * 2));"
                     "INSERT INTO PRODUCTO VALUES (1, 'Agua', 10, 1);"
                     "INSERT INTO PRODUCTO VALUES (2, 'Refresco', 15.50, 1);"
                     "INSERT INTO PRODUCTO VALUES (3, 'Cerveza', 30, 2);"_s);
        products.setObjectName(u"products"_s);
        // The :O_MIN filter lets a test empty or shorten the list with a parameter alone. ORDER BY
        // keeps row numbers predictable, which the tests rely on when they address rows by index.
        products.setSelectSql(
            u"SELECT CLAVE, NOMBRE, PRECIO, CATEGORIA, DOBLE FROM PRODUCTO WHERE PRECIO >= :O_MIN ORDER BY CLAVE"_s);
        products.setInsertSql(
            u"INSERT INTO PRODUCTO (CLAVE, NOMBRE, PRECIO, CATEGORIA) VALUES (:CLAVE, :NOMBRE, :PRECIO, :CATEGORIA)"_s);
        // :OLD_CLAVE carries the key as it was read and :CLAVE the key as edited, so the key
        // itself can be changed. CATEGORIA is not in this statement, so an edit of it would not be
        // written here.
        products.setUpdateSql(
            u"UPDATE PRODUCTO SET CLAVE = :CLAVE, NOMBRE = :NOMBRE, PRECIO = :PRECIO WHERE CLAVE = :OLD_CLAVE"_s);
        products.setDeleteSql(u"DELETE FROM PRODUCTO WHERE CLAVE = :OLD_CLAVE"_s);
        // The refresh looks the row up by :CLAVE, the current key, so after an edit of the key it
        // finds the row under its new number.
        products.setRefreshSql(u"SELECT CLAVE, NOMBRE, PRECIO, CATEGORIA, DOBLE FROM PRODUCTO WHERE CLAVE = :CLAVE"_s);
        // A minimum of 0 admits all three products.
        products.setParam(u"O_MIN"_s, 0);
    }

    // Reads one column straight from the table, bypassing the rows held by products, so a test can
    // tell a real write from a change in memory only. A key without a row gives a null value,
    // which the tests use as proof that a record is gone. The column name is spliced into the text
    // because SQL parameters can stand for values but not for identifiers.
    Value stored(int clave, const QString &column)
    {
        return db.connection().selectValue(
            u"SELECT %1 FROM PRODUCTO WHERE CLAVE = :C"_s.arg(column), { { u"C"_s, clave } });
    }

    ::Test::ScratchDatabase db;
    // Declared after db because members are destroyed in reverse order: the dataset goes away
    // while its connection still exists.
    Dataset products { db.connection() };
};

} // namespace

TEST_F(DatasetTest, OpensAndMoves)
{
    // A dataset that was never opened has no current record, reported as -1.
    EXPECT_EQ(products.recNo(), -1);
    products.open();
    EXPECT_EQ(products.state(), Dataset::State::Browse);
    ASSERT_EQ(products.recordCount(), 3);
    EXPECT_EQ(products.recNo(), 0);
    // Opening lands on row 0 with bof already set, without any attempt to move before it.
    EXPECT_TRUE(products.bof());
    EXPECT_FALSE(products.eof());
    // Column names match in any case: the select says NOMBRE.
    EXPECT_EQ(products.value(u"nombre"_s), Value(u"Agua"_s));
    EXPECT_EQ(products.valueAt(1, u"PRECIO"_s), Value(Decimal(1550, 2)));

    products.next();
    EXPECT_EQ(products.recNo(), 1);
    EXPECT_FALSE(products.bof());
    // moveBy returns the signed number of rows really moved. From row 1 of 3 only one row is left,
    // so a request for 5 moves 1 and sets eof.
    EXPECT_EQ(products.moveBy(5), 1);
    EXPECT_TRUE(products.eof());
    EXPECT_EQ(products.moveBy(-1), -1);
    EXPECT_FALSE(products.eof());
    // Row 1 has one row before it, so -10 is cut to -1 and sets bof.
    EXPECT_EQ(products.moveBy(-10), -1);
    EXPECT_TRUE(products.bof());
    EXPECT_EQ(products.moveBy(0), 0);
    products.last();
    EXPECT_EQ(products.recNo(), 2);
    EXPECT_TRUE(products.eof());
    // Moving past the end neither throws nor changes the record.
    products.next();
    EXPECT_EQ(products.recNo(), 2);
    products.first();
    EXPECT_EQ(products.recNo(), 0);
    products.setRecNo(2);
    EXPECT_EQ(products.value(u"CLAVE"_s), Value(3));
    EXPECT_THROW(products.value(u"NO_SUCH"_s), Fb::Error);

    // Parameters stay across reopen; an empty result has no current record.
    products.setParam(u"o_min"_s, Decimal(1000, 0));
    // The new minimum takes effect only when the select runs again; no product costs 1000, so the
    // result is empty.
    products.reopen();
    EXPECT_TRUE(products.isEmpty());
    EXPECT_EQ(products.recNo(), -1);
    EXPECT_TRUE(products.bof());
    EXPECT_TRUE(products.eof());
    // With no rows there is nowhere to go: the move returns 0, whereas reading a value throws.
    EXPECT_EQ(products.moveBy(3), 0);
    EXPECT_THROW(products.value(u"CLAVE"_s), Fb::Error);
    // The parameter was set as o_min and is read as O_MIN, so parameter names ignore case too.
    EXPECT_EQ(products.param(u"O_MIN"_s), Value(1000));

    products.close();
    EXPECT_FALSE(products.isOpen());
    EXPECT_EQ(products.state(), Dataset::State::Inactive);
}

TEST_F(DatasetTest, Locates)
{
    products.open();
    // When found is false, recNo is not used; the loop then expects the position to stay at row 0.
    struct Case
    {
        const char *name;
        QString columns;
        std::vector<Value> values;
        bool caseInsensitive;
        bool found;
        int recNo;
    };
    // Column names are separated by semicolons, with spaces around them and any letter case
    // accepted, and each value belongs to the column in the same position. All the columns must
    // match: category 2 with Agua fails because Agua is in category 1. The integer 30 matches the
    // stored 30.00, so numbers compare by value and not by scale.
    const Case cases[] = {
        { "text, any case", u"NOMBRE"_s, { Value(u"cerveza"_s) }, true, true, 2 },
        { "text, exact case asked", u"NOMBRE"_s, { Value(u"cerveza"_s) }, false, false, -1 },
        { "two columns", u"CATEGORIA; nombre"_s, { Value(1), Value(u"REFRESCO"_s) }, true, true, 1 },
        { "two columns, one differs", u"CATEGORIA;NOMBRE"_s, { Value(2), Value(u"Agua"_s) }, true, false, -1 },
        { "number against decimal", u"PRECIO"_s, { Value(30) }, true, true, 2 },
        { "no match", u"CLAVE"_s, { Value(99) }, true, false, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from row 0, so a failed search can be seen to leave the current record
        // alone.
        products.setRecNo(0);
        EXPECT_EQ(products.locate(c.columns, c.values, c.caseInsensitive), c.found);
        EXPECT_EQ(products.recNo(), c.found ? c.recNo : 0);
    }
    // A bad request throws instead of returning false: first an unknown column, then two columns
    // with a single value.
    EXPECT_THROW(products.locate(u"NOPE"_s, { Value(1) }), Fb::Error);
    EXPECT_THROW(products.locate(u"CLAVE;NOMBRE"_s, { Value(1) }), Fb::Error);
}

TEST_F(DatasetTest, EditPostsAndReadsBackWhatTheDatabaseKeeps)
{
    products.open();
    products.setRecNo(1);
    QSignalSpy changed(&products, &Dataset::rowChanged);
    QSignalSpy states(&products, &Dataset::stateChanged);

    // Values can be set only after edit() or append(); while browsing, setValue throws and changes
    // nothing.
    EXPECT_THROW(products.setValue(u"PRECIO"_s, Decimal(1, 0)), Fb::Error);
    products.edit();
    EXPECT_EQ(products.state(), Dataset::State::Edit);
    products.setValue(u"PRECIO"_s, Decimal(16255, 3)); // rounded to the column on the way in
    products.setValue(u"CLAVE"_s, 20);
    EXPECT_EQ(products.value(u"CLAVE"_s), Value(20));
    // The value as read stays available next to the edited one; the update needs it to find the
    // row still stored under key 2.
    EXPECT_EQ(products.oldValue(u"CLAVE"_s), Value(2));
    products.post();

    EXPECT_EQ(products.state(), Dataset::State::Browse);
    // 16.255 in a column with two decimals becomes 16.26, and DOBLE, computed from the rounded
    // price, becomes 32.52.
    EXPECT_EQ(products.value(u"PRECIO"_s), Value(Decimal(1626, 2)));
    EXPECT_EQ(products.value(u"DOBLE"_s), Value(Decimal(3252, 2)));
    EXPECT_EQ(stored(20, u"NOMBRE"_s), Value(u"Refresco"_s));
    // Null for the old key shows that the row was moved to key 20 and not copied.
    EXPECT_TRUE(stored(2, u"NOMBRE"_s).isNull());
    EXPECT_GE(changed.count(), 1);
    // One change into Edit and one back to Browse; the refresh after the post adds none.
    EXPECT_EQ(states.count(), 2);

    // Cancel leaves the record as read.
    products.edit();
    products.setValue(u"NOMBRE"_s, u"Otro"_s);
    products.cancel();
    EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Refresco"_s));
    EXPECT_EQ(stored(20, u"NOMBRE"_s), Value(u"Refresco"_s));
}

TEST_F(DatasetTest, MovingWhileEditingIsRefusedAndPostsNothing)
{
    products.open();
    products.edit();
    products.setValue(u"NOMBRE"_s, u"Agua mineral"_s);
    // Each case holds one call that would leave or reload the edited record.
    struct Case
    {
        const char *name;
        std::function<void()> move;
    };
    const Case cases[] = {
        { "next", [&] { products.next(); } },
        { "last", [&] { products.last(); } },
        { "another record", [&] { products.setRecNo(2); } },
        { "locate", [&] { products.locate(u"CLAVE"_s, { Value(3) }); } },
        { "append", [&] { products.append(); } },
        { "refresh", [&] { products.refreshRecord(); } },
    };
    // All cases share the one open edit, so each must leave it whole for the next: still in Edit,
    // on row 0, with the typed name in the buffer and the old name in the table.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.move(), Fb::Error);
        EXPECT_EQ(products.state(), Dataset::State::Edit);
        EXPECT_EQ(products.recNo(), 0);
        EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Agua mineral"_s));
        EXPECT_EQ(stored(1, u"NOMBRE"_s), Value(u"Agua"_s));
    }
    products.setRecNo(0); // staying on the edited record is no move
    EXPECT_EQ(products.state(), Dataset::State::Edit);
    // Once the edit is posted, the same move that was refused before goes through.
    products.post();
    products.next();
    EXPECT_EQ(stored(1, u"NOMBRE"_s), Value(u"Agua mineral"_s));
    EXPECT_EQ(products.recNo(), 1);
}

TEST_F(DatasetTest, RecordChangedByAnotherStationIsNotOverwritten)
{
    products.open();
    // The row goes from the table while products still holds it as read, so the update below
    // matches no row.
    db.connection().execute(u"DELETE FROM PRODUCTO WHERE CLAVE = 1"_s);
    products.edit();
    products.setValue(u"NOMBRE"_s, u"Mine"_s);
    try {
        products.post();
        // FAIL() records the failure and returns from the test, so a post that wrongly succeeds
        // does not reach the checks below.
        FAIL() << "post reported success without writing";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::ChangedElsewhere);
    }
    // A refused post keeps the edit open with what was typed; cancel then restores the name as
    // read, even though the table no longer has the row.
    EXPECT_EQ(products.state(), Dataset::State::Edit);
    EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Mine"_s));
    products.cancel();
    EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Agua"_s));

    // Deleting the record another station deleted already is reported too; the row stays.
    try {
        products.remove();
        FAIL() << "remove reported success without deleting";
    } catch (const Fb::Error &e) {
        EXPECT_EQ(e.kind(), Fb::Error::Kind::ChangedElsewhere);
    }
    EXPECT_EQ(products.recordCount(), 3);
    EXPECT_EQ(products.value(u"CLAVE"_s), Value(1));
}

TEST_F(DatasetTest, ChangedOnlyUpdateWritesWhatChangedGuardedOnWhatItRead)
{
    // The arguments are the table, its key columns, the columns that may be written, and the guard
    // columns that must still hold what was read. DOBLE is left out because the database computes
    // it.
    products.setChangedOnlyUpdate(
        u"PRODUCTO"_s, { u"CLAVE"_s }, { u"CLAVE"_s, u"NOMBRE"_s, u"PRECIO"_s, u"CATEGORIA"_s }, { u"CATEGORIA"_s });
    products.open();

    // Another station changes the price; a change of the name here keeps that price.
    db.connection().execute(u"UPDATE PRODUCTO SET PRECIO = 12 WHERE CLAVE = 1"_s);
    products.edit();
    products.setValue(u"NOMBRE"_s, u"Agua natural"_s);
    // The first list holds the new values and the second the old ones, both in the order of the
    // select, with an empty value for DOBLE. Only NOMBRE differs, so it alone is set. The Where
    // clause takes the key, then the guard, then the old value of the changed column; Is Not
    // Distinct From also matches when both sides are null, which a plain equals sign would not.
    EXPECT_EQ(products.updateStatement({ Value(1), Value(u"Agua natural"_s), Value(10), Value(1), Value() },
                  { Value(1), Value(u"Agua"_s), Value(10), Value(1), Value() }),
        u"Update PRODUCTO Set NOMBRE = :NOMBRE Where CLAVE = :OLD_CLAVE And CATEGORIA Is Not Distinct From "
        u":OLD_CATEGORIA And NOMBRE Is Not Distinct From :OLD_NOMBRE"_s);
    products.post();
    EXPECT_EQ(stored(1, u"NOMBRE"_s), Value(u"Agua natural"_s));
    // The price appears in neither Set nor Where, so the change to 12 made elsewhere neither
    // blocks this post nor is undone by it.
    EXPECT_EQ(stored(1, u"PRECIO"_s), Value(12));
    EXPECT_EQ(products.value(u"PRECIO"_s), Value(12)) << "the refresh shows what the database keeps";

    struct Case
    {
        const char *name;
        QString elsewhere; ///< what another station writes after this one read the record
        QString column;
        Value mine;
    };
    // In the first case the update expects the price to be 15.50 but finds 14. In the second it
    // writes only the name, yet the guard expects category 1 and finds 3. In the third no row has
    // the key. Each update therefore touches no row.
    const Case cases[] = {
        { "the column written here changed elsewhere", u"UPDATE PRODUCTO SET PRECIO = 14 WHERE CLAVE = 2"_s,
            u"PRECIO"_s, Value(20) },
        { "the guard changed elsewhere", u"UPDATE PRODUCTO SET CATEGORIA = 3 WHERE CLAVE = 2"_s, u"NOMBRE"_s,
            Value(u"Otro"_s) },
        { "deleted elsewhere", u"DELETE FROM PRODUCTO WHERE CLAVE = 2"_s, u"NOMBRE"_s, Value(u"Otro"_s) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting and inserting again brings row 2 back to the same start, whatever the previous
        // case did to it or whether it still exists.
        db.connection().execute(u"DELETE FROM PRODUCTO WHERE CLAVE = 2"_s);
        db.connection().execute(u"INSERT INTO PRODUCTO VALUES (2, 'Refresco', 15.50, 1)"_s);
        // The reopen has to come before the change made elsewhere, so that the dataset holds the
        // old values when it posts.
        products.reopen();
        products.setRecNo(1);
        db.connection().execute(c.elsewhere);
        // Taken after the other station's write, so the comparison below proves that exactly that
        // write survived. It is empty in the deletion case, which is why the sizes are compared
        // first.
        const Fb::RowSet before = db.connection().select(u"SELECT * FROM PRODUCTO WHERE CLAVE = 2"_s);
        products.edit();
        products.setValue(c.column, c.mine);
        try {
            products.post();
            FAIL() << "an old read overwrote another station's write";
        } catch (const Fb::Error &e) {
            EXPECT_EQ(e.kind(), Fb::Error::Kind::ChangedElsewhere);
        }
        const Fb::RowSet after = db.connection().select(u"SELECT * FROM PRODUCTO WHERE CLAVE = 2"_s);
        ASSERT_EQ(after.size(), before.size());
        for (int r = 0; r < after.size(); ++r)
            EXPECT_EQ(after.row(r), before.row(r));
        products.cancel();
        // Cancel returns to what was read, not to what the table holds now.
        EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Refresco"_s));
        EXPECT_EQ(products.value(u"PRECIO"_s), Value(Decimal(1550, 2)));
    }

    // Nothing changed: no statement, nothing reported.
    products.setRecNo(0);
    products.edit();
    // The record already has this name, so the edit changes nothing. With the row then deleted,
    // any update would touch no row and be reported as ChangedElsewhere; a quiet post proves that
    // none was sent.
    products.setValue(u"NOMBRE"_s, u"Agua natural"_s);
    db.connection().execute(u"DELETE FROM PRODUCTO WHERE CLAVE = 1"_s);
    EXPECT_NO_THROW(products.post());
    EXPECT_EQ(products.state(), Dataset::State::Browse);
}

TEST_F(DatasetTest, AppendsAndRemoves)
{
    products.open();
    QSignalSpy inserted(&products, &Dataset::rowInserted);
    QSignalSpy removed(&products, &Dataset::rowRemoved);

    products.append();
    // The new record takes its place at the end of the list at once, before anything is written.
    EXPECT_EQ(products.state(), Dataset::State::Insert);
    EXPECT_EQ(products.recordCount(), 4);
    EXPECT_EQ(products.recNo(), 3);
    EXPECT_TRUE(products.value(u"CLAVE"_s).isNull());
    products.setValue(u"CLAVE"_s, 4);
    products.setValue(u"NOMBRE"_s, u"Café"_s);
    products.setValue(u"PRECIO"_s, Decimal(2500, 2));
    products.post();
    EXPECT_EQ(products.value(u"DOBLE"_s), Value(Decimal(5000, 2)));
    EXPECT_EQ(stored(4, u"NOMBRE"_s), Value(u"Café"_s));
    // The signal comes once for the whole append and post, carrying the row number 3.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toInt(), 3);

    // A failed insert keeps the new record open for correction.
    products.append();
    // Key 4 was posted just above, so the primary key rejects this insert.
    products.setValue(u"CLAVE"_s, 4);
    EXPECT_THROW(products.post(), Fb::Error);
    EXPECT_EQ(products.state(), Dataset::State::Insert);
    products.cancel();
    EXPECT_EQ(products.recordCount(), 4);
    // Cancelling an insert takes its row out again and signals that like a removal.
    EXPECT_EQ(removed.count(), 1);

    products.setRecNo(1);
    products.remove();
    EXPECT_TRUE(stored(2, u"CLAVE"_s).isNull());
    EXPECT_EQ(products.recordCount(), 3);
    // The next record moves up into the place of the removed one, so the row number stays 1 while
    // the current record becomes CLAVE 3.
    EXPECT_EQ(products.recNo(), 1);
    EXPECT_EQ(products.value(u"CLAVE"_s), Value(3));
    EXPECT_EQ(removed.count(), 2);

    // Without a refresh statement what was written stays as it is.
    products.setRefreshSql({});
    products.append();
    products.setValue(u"CLAVE"_s, 5);
    products.setValue(u"PRECIO"_s, Decimal(1, 0));
    products.post();
    // DOBLE is computed only in the database, so without a read back the dataset has no value for
    // it, although the table gives 2.00 for a price of 1.
    EXPECT_TRUE(products.value(u"DOBLE"_s).isNull());
    EXPECT_EQ(stored(5, u"DOBLE"_s), Value(Decimal(200, 2)));
}

TEST_F(DatasetTest, ARowWrittenAndReadBackElsewhereJoinsAsRead)
{
    Fb::TableModel model(&products, { { u"NOMBRE"_s, u"Producto"_s } });
    // In Fatal mode the tester aborts the run at the first inconsistent model signal or index, so
    // rows must be announced correctly as they arrive.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    products.open();
    // The spies are created after open(), so they count only what appendRead causes.
    QSignalSpy inserted(&products, &Dataset::rowInserted);
    QSignalSpy current(&products, &Dataset::currentChanged);

    // The caller's own statement gives the columns in another order (and one more).
    const Fb::RowSet fila = db.connection().select(
        u"INSERT INTO PRODUCTO (CLAVE, NOMBRE, PRECIO, CATEGORIA) VALUES (4, 'Café', 25.555, 3) "
        u"RETURNING DOBLE, PRECIO, CATEGORIA, NOMBRE, CLAVE, 'x' AS OTRA"_s);
    // Columns are matched by name: the order differs from the select, and the extra OTRA is
    // ignored. The row is already in the table, so it joins in Browse state and becomes the
    // current record.
    products.appendRead(fila);
    EXPECT_EQ(products.state(), Dataset::State::Browse);
    ASSERT_EQ(products.recordCount(), 4);
    EXPECT_EQ(products.recNo(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), u"Café"_s);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(current.count(), 1);
    // Reading the list again and comparing it with fila shows that the database holds the same
    // values the appended row was built from.
    products.reopen();
    products.last();
    for (const QString &columna : { u"CLAVE"_s, u"NOMBRE"_s, u"PRECIO"_s, u"CATEGORIA"_s, u"DOBLE"_s })
        EXPECT_EQ(products.valueAt(3, columna), fila.value(0, columna)) << columna.toStdString();

    // A row lacking a column of the set, or one added while a record is edited, is refused.
    const Fb::RowSet corta = db.connection().select(u"SELECT CLAVE, NOMBRE FROM PRODUCTO WHERE CLAVE = 1"_s);
    EXPECT_THROW(products.appendRead(corta), Fb::Error);
    products.edit();
    EXPECT_THROW(products.appendRead(fila), Fb::Error);
    products.cancel();
    EXPECT_EQ(products.recordCount(), 4);
    products.close();
    // A closed dataset refuses rows as well, even one with all the needed columns.
    EXPECT_THROW(products.appendRead(fila), Fb::Error);
}

TEST_F(DatasetTest, RowsChangeOnlyWhenTheTransactionCommits)
{
    products.open();
    {
        // This transaction is never committed, so leaving the block rolls it back and the dataset
        // must return to its earlier rows.
        Fb::Transaction t(db.connection());
        products.edit();
        products.setValue(u"PRECIO"_s, Decimal(99, 0));
        // With a transaction passed in, the edit ends but the list keeps the old price until that
        // transaction commits.
        products.post(&t);
        EXPECT_EQ(products.state(), Dataset::State::Browse);
        EXPECT_EQ(products.value(u"PRECIO"_s), Value(Decimal(1000, 2))) << "not committed yet";
        products.next();
        EXPECT_TRUE(products.remove(&t));
        // The removed row is still listed, since a rollback would bring it back; only the appended
        // record below shows early, making 4.
        EXPECT_EQ(products.recordCount(), 3);
        products.append();
        products.setValue(u"CLAVE"_s, 9);
        products.post(&t);
        EXPECT_EQ(products.recordCount(), 4) << "the new record shows while its transaction runs";
    }
    EXPECT_EQ(stored(1, u"PRECIO"_s), Value(Decimal(1000, 2)));
    EXPECT_EQ(stored(2, u"CLAVE"_s), Value(2));
    EXPECT_TRUE(stored(9, u"CLAVE"_s).isNull());
    // The rollback drops the pending new record and leaves the other two rows untouched.
    ASSERT_EQ(products.recordCount(), 3);
    EXPECT_EQ(products.valueAt(0, u"PRECIO"_s), Value(Decimal(1000, 2)));
    EXPECT_EQ(products.valueAt(1, u"CLAVE"_s), Value(2));

    {
        Fb::Transaction t(db.connection());
        products.first();
        products.edit();
        products.setValue(u"PRECIO"_s, Decimal(99, 0));
        // The same edit and removal as before, this time followed by a commit, so both reach the
        // list together.
        products.post(&t);
        products.next();
        products.remove(&t);
        t.commit();
    }
    // Three rows less the removed one; 99 is stored as 99.00, and DOBLE follows as 198.00.
    ASSERT_EQ(products.recordCount(), 2);
    EXPECT_EQ(products.valueAt(0, u"PRECIO"_s), Value(Decimal(9900, 2)));
    EXPECT_EQ(products.valueAt(0, u"DOBLE"_s), Value(Decimal(19800, 2))) << "refreshed inside the transaction";
    EXPECT_EQ(products.valueAt(1, u"CLAVE"_s), Value(3));
    EXPECT_TRUE(stored(2, u"CLAVE"_s).isNull());
}

TEST_F(DatasetTest, AFailedWriteLeavesTheRowsAsRead)
{
    // Another station holds the row: the update waits for nothing and fails at once.
    products.open();
    // An uncommitted update holds row 1 until the rollback at the end of the test.
    Fb::Transaction other(db.connection());
    other.execute(u"UPDATE PRODUCTO SET NOMBRE = 'Ajeno' WHERE CLAVE = 1"_s);
    // A connection of its own makes mine a separate station. It is declared before mine, so it
    // outlives the dataset that uses it.
    std::unique_ptr<Fb::Connection> station = db.connect();
    Dataset mine(*station);
    mine.setSelectSql(products.selectSql());
    mine.setUpdateSql(products.updateSql());
    mine.setParam(u"O_MIN"_s, 0);
    mine.open();
    mine.edit();
    mine.setValue(u"NOMBRE"_s, u"Mío"_s);
    try {
        mine.post();
        FAIL() << "post went through a row held by another transaction";
    } catch (const Fb::Error &e) {
        // A held row is reported as a lock conflict, apart from ChangedElsewhere, where the row
        // could be reached but no longer matched.
        EXPECT_TRUE(e.isLockConflict());
    }
    EXPECT_EQ(mine.state(), Dataset::State::Edit);
    mine.cancel();
    EXPECT_EQ(mine.value(u"NOMBRE"_s), Value(u"Agua"_s));
    other.rollback();
}

TEST_F(DatasetTest, RefreshesTheCurrentRecord)
{
    products.open();
    products.setRecNo(2);
    db.connection().execute(u"UPDATE PRODUCTO SET PRECIO = 31 WHERE CLAVE = 3"_s);
    products.refreshRecord();
    EXPECT_EQ(products.value(u"PRECIO"_s), Value(31));

    // Without a refresh statement the row is read by its key alone, as a refresh statement
    // would: the select's filter is not run again, so the row stays with what it holds now.
    products.setRefreshSql({});
    db.connection().execute(u"UPDATE PRODUCTO SET NOMBRE = 'Cerveza clara', PRECIO = 0 WHERE CLAVE = 3"_s);
    products.setParam(u"O_MIN"_s, 1000); // the list's filter would no longer hold any row
    products.refreshRecord();
    EXPECT_EQ(products.value(u"NOMBRE"_s), Value(u"Cerveza clara"_s));
    // A price of 0 lies below the minimum of 1000, so running the list's select again would have
    // lost this row.
    EXPECT_EQ(products.value(u"PRECIO"_s), Value(0));
    EXPECT_EQ(products.recordCount(), 3);
    products.setParam(u"O_MIN"_s, 0);

    // A record deleted elsewhere leaves the list.
    db.connection().execute(u"DELETE FROM PRODUCTO WHERE CLAVE = 3"_s);
    // The lookup by key finds nothing, so the last row is dropped and the position falls back from
    // 2 to 1.
    products.refreshRecord();
    EXPECT_EQ(products.recordCount(), 2);
    EXPECT_EQ(products.recNo(), 1);
}

TEST_F(DatasetTest, LookupsShowTheListValue)
{
    db.connection().execute(u"CREATE TABLE CATEGORIA (ID INTEGER, NOMBRE VARCHAR(20))"_s);
    db.connection().execute(u"INSERT INTO CATEGORIA VALUES (1, 'Bebidas')"_s);
    Dataset categories(db.connection());
    categories.setSelectSql(u"SELECT ID, NOMBRE FROM CATEGORIA"_s);
    categories.open();
    // CATEGORIA_NOMBRE is an extra column: the product's CATEGORIA is searched in the ID of
    // categories, and the NOMBRE found there is shown.
    products.addLookup({ u"CATEGORIA_NOMBRE"_s, &categories, u"CATEGORIA"_s, u"ID"_s, u"NOMBRE"_s });
    products.open();
    EXPECT_EQ(products.value(u"categoria_nombre"_s), Value(u"Bebidas"_s));
    // Cerveza has category 2, which is missing from the list, so the lookup gives null instead of
    // throwing.
    EXPECT_TRUE(products.valueAt(2, u"CATEGORIA_NOMBRE"_s).isNull());
}

TEST_F(DatasetTest, ControlsDisabledAreCounted)
{
    products.open();
    QSignalSpy reset(&products, &Dataset::reset);
    QSignalSpy current(&products, &Dataset::currentChanged);
    // Calls nest: two disables need two enables before signals flow again.
    products.disableControls();
    products.disableControls();
    products.next();
    products.reopen();
    products.enableControls();
    EXPECT_TRUE(products.controlsDisabled());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(current.count(), 0);
    // The last enable sends a single reset in place of the signals held back during the move and
    // the reopen.
    products.enableControls();
    EXPECT_FALSE(products.controlsDisabled());
    EXPECT_EQ(reset.count(), 1);
    products.next();
    // One for the release of the controls and one for the move after it.
    EXPECT_EQ(current.count(), 2);
}

TEST_F(DatasetTest, TableModelFollowsTheDataset)
{
    // A column is given by its name, its title and, when needed, a function that formats the value
    // and an alignment.
    std::vector<Fb::TableModel::ColumnSpec> specs {
        { u"NOMBRE"_s, u"Producto"_s },
        { u"PRECIO"_s, u"Precio"_s, [](const Value &v) -> QString { return u"$ "_s + v.toMoney().toString(); },
            Qt::AlignRight | Qt::AlignVCenter },
    };
    Fb::TableModel model(&products, specs);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    products.open();
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Precio"_s);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), u"$ 15.50"_s);
    EXPECT_EQ(
        model.data(model.index(1, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    products.append();
    ASSERT_EQ(model.rowCount(), 4);
    products.setValue(u"CLAVE"_s, 7);
    products.setValue(u"NOMBRE"_s, u"Té"_s);
    // The model reads the edit buffer, so a typed name shows before it is posted.
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), u"Té"_s);
    products.post();
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), u"Té"_s);

    products.setRecNo(0);
    products.remove();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"Refresco"_s);

    products.append();
    products.cancel();
    EXPECT_EQ(model.rowCount(), 3);

    products.setParam(u"O_MIN"_s, 20);
    products.reopen();
    // Only Cerveza at 30 reaches the minimum of 20; record 7 was posted without a price, and a
    // null never satisfies the comparison.
    EXPECT_EQ(model.rowCount(), 1);

    // With no specs every column shows under its own name.
    Fb::TableModel all(&products);
    QAbstractItemModelTester allTester(&all, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(all.columnCount(), 5);
    EXPECT_EQ(all.headerData(4, Qt::Horizontal).toString(), u"DOBLE"_s);
    products.close();
    // Closing the dataset empties both models attached to it.
    EXPECT_EQ(all.rowCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DatasetTest, EditableCellsWriteThroughEditAndPost)
{
    products.setChangedOnlyUpdate(u"PRODUCTO"_s, { u"CLAVE"_s }, { u"NOMBRE"_s, u"PRECIO"_s });
    // The last member of the first column's spec makes it editable; DOBLE leaves it out and stays
    // read-only.
    Fb::TableModel model(&products,
        { { u"NOMBRE"_s, u"Producto"_s, {}, Qt::AlignLeft | Qt::AlignVCenter, true }, { u"DOBLE"_s, u"Doble"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy failed(&model, &Fb::TableModel::writeFailed);
    products.open();

    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), 5));

    // A cell typed while browsing is one edit and post of its row.
    ASSERT_TRUE(model.setData(model.index(1, 0), u"Refresco de cola"_s));
    EXPECT_EQ(products.state(), Dataset::State::Browse);
    // Writing a cell also makes its row the current record.
    EXPECT_EQ(products.recNo(), 1);
    EXPECT_EQ(stored(2, u"NOMBRE"_s), Value(u"Refresco de cola"_s));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), u"Refresco de cola"_s);

    // A record being inserted takes typed cells into its buffer; other rows are refused.
    products.append();
    products.setValue(u"CLAVE"_s, 8);
    ASSERT_TRUE(model.setData(model.index(3, 0), u"Jugo"_s));
    // Writing row 0 would mean leaving the unposted record, so the call returns false and the
    // insert stays open.
    EXPECT_FALSE(model.setData(model.index(0, 0), u"Otra"_s));
    EXPECT_EQ(products.state(), Dataset::State::Insert);
    products.post();
    EXPECT_EQ(stored(8, u"NOMBRE"_s), Value(u"Jugo"_s));

    // A refused post leaves the row as read and says why.
    db.connection().execute(u"UPDATE PRODUCTO SET NOMBRE = 'Agua de otra' WHERE CLAVE = 1"_s);
    // The update is guarded on the name as read, Agua, while the table now says Agua de otra, so
    // it touches no row and the post is refused.
    EXPECT_FALSE(model.setData(model.index(0, 0), u"Agua mía"_s));
    // The count of 1 also shows that the two earlier refusals, for the read-only cell and for the
    // other row, sent no signal: only a failed write does.
    EXPECT_EQ(failed.count(), 1);
    // Unlike a post called directly, which leaves the record in Edit, a failed cell write cancels
    // its own edit.
    EXPECT_EQ(products.state(), Dataset::State::Browse);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"Agua"_s);
    EXPECT_EQ(stored(1, u"NOMBRE"_s), Value(u"Agua de otra"_s));
}
