// A station that dies inside a two-database commit: it runs one statement in each database,
// the first commit phase (prepare) on both, and ends at once, before the second phase.
//
//   fb_limbo_writer DATABASE_A DATABASE_B STATEMENT_A STATEMENT_B
#include <cstdio>
#include <unistd.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/fb/transaction.h"

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATABASE_A DATABASE_B STATEMENT_A STATEMENT_B\n", argv[0]);
        return 2;
    }
    try {
        Fb::Connection a;
        Fb::Connection b;
        a.open(QString::fromLocal8Bit(argv[1]));
        b.open(QString::fromLocal8Bit(argv[2]));
        Fb::Transaction both(a, b);
        both.execute(a, QString::fromLocal8Bit(argv[3]));
        both.execute(b, QString::fromLocal8Bit(argv[4]));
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
