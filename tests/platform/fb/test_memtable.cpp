/*
 * Exercises the in-memory table through its cursor: append, or a write to the current row, opens
 * an edit that post saves and cancel drops. The first test takes one table from its first row to
 * empty. The second ties two tables by a lookup field and changes the list between reads, to show
 * that the names found follow the list's present rows.
 */
#include "platform/fb/memtable.h"

#include <gtest/gtest.h>

#include "platform/fb/error.h"

using namespace Qt::Literals::StringLiterals;
using Fb::MemTable;

TEST(MemTable, FieldsByNameWithoutCaseAndTextsCutToSize)
{
    MemTable t({ { u"Des_Prod"_s, MemTable::Tipo::Texto, 20 }, { u"Cantidad"_s, MemTable::Tipo::Numero },
        { u"Conse"_s, MemTable::Tipo::Entero } });
    t.open();
    ASSERT_TRUE(t.append());
    // The field holds 20 characters, so the cut falls just after the blank that follows MEDIA, and
    // that trailing blank is kept.
    t.setValue(u"DES_PROD"_s, u"CERVEZA CLARA MEDIA DE 355 ML"_s);
    t.setValue(u"cantidad"_s, Fb::Decimal(150, 2));
    t.setValue(u"CONSE"_s, 3);
    t.post();
    EXPECT_EQ(t.value(u"Des_Prod"_s).toString(), u"CERVEZA CLARA MEDIA "_s);
    // Decimal(150, 2) is 1.50 and Decimal(15, 1) is 1.5: equality goes by amount, not by scale.
    EXPECT_EQ(t.value(u"Cantidad"_s).toDecimal(), Fb::Decimal(15, 1));
    EXPECT_EQ(t.value(u"Conse"_s).toInt(), 3);
    EXPECT_THROW(t.setValue(u"NoExiste"_s, 1), Fb::Error);

    t.append();
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);

    // Writing opens an edit, but only post saves it: moving on is refused, not a silent post.
    t.append();
    // A row posted without any value is kept with NULL fields; the search for a NULL key below
    // depends on it.
    t.post();
    t.first();
    t.setValue(u"Conse"_s, 4);
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    EXPECT_THROW(t.next(), Fb::Error);
    EXPECT_THROW(t.locate(u"Conse"_s, Fb::Value(3)), Fb::Error);
    t.cancel();
    EXPECT_EQ(t.value(u"Conse"_s).toInt(), 3);
    EXPECT_TRUE(t.locate(u"Conse"_s, Fb::Value()));
    // Record numbers start at 0, so 1 is the second row.
    EXPECT_EQ(t.recNo(), 1);

    ASSERT_TRUE(t.remove());
    // No move is needed in between: with the last row gone, the cursor stands on the row that is
    // left.
    ASSERT_TRUE(t.remove());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.value(u"Conse"_s).isNull()) << "an empty memory table reads NULL";
    EXPECT_FALSE(t.remove());
}

TEST(MemTable, LookupsFindTheFirstEqualKeyAndFollowTheListsChanges)
{
    MemTable lista({ { u"CLAVE"_s, MemTable::Tipo::Entero }, { u"NOMBRE"_s, MemTable::Tipo::Texto, 20 } });
    lista.open();
    const auto agrega = [&lista](const Fb::Value &clave, const QString &nombre) {
        ASSERT_TRUE(lista.append());
        lista.setValue(u"CLAVE"_s, clave);
        lista.setValue(u"NOMBRE"_s, nombre);
        lista.post();
    };
    agrega(2, u"DOS"_s);
    agrega(Fb::Value(), u"SIN CLAVE"_s);
    agrega(2, u"DOS OTRA VEZ"_s);
    agrega(4, u"CUATRO"_s);
    // The rows keep their keys as decimals: 2.00 finds 2, as the values compare.
    MemTable filas({ { u"CVE"_s, MemTable::Tipo::Numero } });
    // Here CVE is matched with CLAVE of the list, and the row found supplies NOMBRE.
    filas.Fb::RecordSet::addLookup({ u"NOMBRE"_s, &lista, u"CVE"_s, u"CLAVE"_s, u"NOMBRE"_s });
    filas.open();
    for (const Fb::Value &clave :
        { Fb::Value(Fb::Decimal(200, 2)), Fb::Value(Fb::Decimal(4, 0)), Fb::Value(3), Fb::Value() }) {
        ASSERT_TRUE(filas.append());
        filas.setValue(u"CVE"_s, clave);
        filas.post();
    }
    const auto nombres = [&filas] {
        QStringList n;
        for (int r = 0; r < filas.recordCount(); ++r)
            n << filas.valueAt(r, u"NOMBRE"_s).toString();
        return n;
    };
    // Key 2 takes DOS, the first of two equal keys. Key 3 has no row yet, and a NULL key finds
    // nothing although the list holds a NULL key too.
    EXPECT_EQ(nombres(), (QStringList { u"DOS"_s, u"CUATRO"_s, QString(), QString() }));

    // Each change of the list shows at the next lookup: an edited key, a new row, a row gone.
    lista.first();
    // The first row moves from key 2 to 5, which leaves DOS OTRA VEZ as the first row with key 2.
    lista.setValue(u"CLAVE"_s, 5);
    lista.post();
    EXPECT_EQ(nombres(), (QStringList { u"DOS OTRA VEZ"_s, u"CUATRO"_s, QString(), QString() }));
    agrega(3, u"TRES"_s);
    EXPECT_EQ(nombres(), (QStringList { u"DOS OTRA VEZ"_s, u"CUATRO"_s, u"TRES"_s, QString() }));
    ASSERT_TRUE(lista.locate(u"CLAVE"_s, { Fb::Value(4) }));
    ASSERT_TRUE(lista.remove());
    EXPECT_EQ(nombres(), (QStringList { u"DOS OTRA VEZ"_s, QString(), u"TRES"_s, QString() }));
    lista.close();
    // A closed list yields empty names instead of an error.
    EXPECT_EQ(nombres(), (QStringList { QString(), QString(), QString(), QString() }));
}
