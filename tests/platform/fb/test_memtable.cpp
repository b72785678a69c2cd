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
    t.setValue(u"DES_PROD"_s, u"CERVEZA CLARA MEDIA DE 355 ML"_s);
    t.setValue(u"cantidad"_s, Fb::Decimal(150, 2));
    t.setValue(u"CONSE"_s, 3);
    t.post();
    EXPECT_EQ(t.value(u"Des_Prod"_s).toString(), u"CERVEZA CLARA MEDIA "_s);
    EXPECT_EQ(t.value(u"Cantidad"_s).toDecimal(), Fb::Decimal(15, 1));
    EXPECT_EQ(t.value(u"Conse"_s).toInt(), 3);
    EXPECT_THROW(t.setValue(u"NoExiste"_s, 1), Fb::Error);

    t.append();
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);

    // Writing opens an edit, but only post saves it: moving on is refused, not a silent post.
    t.append();
    t.post();
    t.first();
    t.setValue(u"Conse"_s, 4);
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    EXPECT_THROW(t.next(), Fb::Error);
    EXPECT_THROW(t.locate(u"Conse"_s, Fb::Value(3)), Fb::Error);
    t.cancel();
    EXPECT_EQ(t.value(u"Conse"_s).toInt(), 3);
    EXPECT_TRUE(t.locate(u"Conse"_s, Fb::Value()));
    EXPECT_EQ(t.recNo(), 1);

    ASSERT_TRUE(t.remove());
    ASSERT_TRUE(t.remove());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.value(u"Conse"_s).isNull()) << "an empty memory table reads NULL";
    EXPECT_FALSE(t.remove());
}
