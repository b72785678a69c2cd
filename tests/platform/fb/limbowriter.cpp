// A station that dies inside a two-database commit: it writes one row into each database,
// runs the first commit phase (prepare) on both and ends at once, before the second phase.
//
//   fb_limbo_writer DATABASE_A DATABASE_B TABLE ID
#include <cstdio>
#include <unistd.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATABASE_A DATABASE_B TABLE ID\n", argv[0]);
        return 2;
    }
    try {
        Fb::Connection a;
        Fb::Connection b;
        a.open(QString::fromLocal8Bit(argv[1]));
        b.open(QString::fromLocal8Bit(argv[2]));
        const QString insert
            = u"INSERT INTO %1 (ID) VALUES (:ID)"_s.arg(Fb::Detail::checkedIdentifier(QString::fromLocal8Bit(argv[3])));
        const Fb::Params id
            = { { u"ID"_s, Fb::Value(static_cast<std::int64_t>(QString::fromLocal8Bit(argv[4]).toLongLong())) } };
        Fb::Transaction both(a, b);
        both.execute(a, insert, id);
        both.execute(b, insert, id);
        Fb::Detail::Status st;
        both.d()->transaction->prepare(&st, 0, nullptr);
        // Gone before the second phase, and before any destructor could roll back.
        std::fflush(nullptr);
        _exit(0);
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Firebird::FbException &) {
        std::fprintf(stderr, "prepare failed\n");
        return 1;
    }
}
