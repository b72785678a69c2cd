// A station that dies inside a two-database commit: it runs one statement in each database,
// commits, and ends at once at the given step of the commit, before any destructor could roll
// back.
//
//   fb_limbo_writer DATABASE_A DATABASE_B STATEMENT_A STATEMENT_B [STEP [pause]]
//
// STEP: first-prepared, both-prepared (the default) or first-committed. With "pause" it stops
// there alive instead, writes "paused" and dies when its standard input closes: a station
// stopped in the middle of its commit.
//
//   fb_limbo_writer --plant DATABASE STATEMENT OTHER_NAME
//
// A part prepared by hand, whose description names OTHER_NAME as its other database (what
// anyone holding the programs' login can leave behind), then dies.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/fbclient_p.h"
#include "platform/fb/transaction.h"

namespace {

int plant(const char *database, const char *statement, const char *otherName)
{
    using namespace Firebird;
    try {
        Fb::Connection a;
        a.open(QString::fromLocal8Bit(database));
        IAttachment *attachment = a.d()->attachment;
        Fb::Detail::Status st;
        ITransaction *transaction = attachment->startTransaction(&st, 0, nullptr);
        attachment->execute(&st, transaction, 0, statement, SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
        const unsigned char item = isc_info_tra_id;
        unsigned char info[32] = {};
        transaction->getInfo(&st, 1, &item, sizeof info, info);
        const unsigned length = info[1] | (info[2] << 8);
        const QByteArray own = a.database().toUtf8();
        const QByteArray other(otherName);
        QByteArray text(1, char(Fb::Detail::DESCRIPTION_VERSION));
        text += char(Fb::Detail::DESCRIPTION_PATH) + QByteArray(1, char(own.size())) + own;
        text += char(Fb::Detail::DESCRIPTION_TRANSACTION) + QByteArray(1, char(length))
            + QByteArray(reinterpret_cast<const char *>(info + 3), int(length));
        text += char(Fb::Detail::DESCRIPTION_PATH) + QByteArray(1, char(other.size())) + other;
        text += char(Fb::Detail::DESCRIPTION_TRANSACTION) + QByteArray("\x04\x01\x00\x00\x00", 5);
        transaction->prepare(&st, static_cast<unsigned>(text.size()), reinterpret_cast<const unsigned char *>(text.constData()));
    } catch (const Firebird::FbException &e) {
        std::fprintf(stderr, "%s\n", Fb::Detail::errorFromStatus(e.getStatus()).what());
        return 1;
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fflush(nullptr);
    _exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--plant") == 0)
        return plant(argv[2], argv[3], argv[4]);
    if (argc < 5 || argc > 7 || (argc == 7 && std::strcmp(argv[6], "pause") != 0)) {
        std::fprintf(stderr, "usage: %s DATABASE_A DATABASE_B STATEMENT_A STATEMENT_B [STEP [pause]]\n", argv[0]);
        return 2;
    }
    const char *step = argc >= 6 ? argv[5] : "both-prepared";
    const bool pause = argc == 7;
    Fb::Detail::CommitStep dieAt = Fb::Detail::CommitStep::BothPrepared;
    if (std::strcmp(step, "first-prepared") == 0)
        dieAt = Fb::Detail::CommitStep::FirstPrepared;
    else if (std::strcmp(step, "first-committed") == 0)
        dieAt = Fb::Detail::CommitStep::FirstCommitted;
    else if (std::strcmp(step, "both-prepared") != 0) {
        std::fprintf(stderr, "unknown step %s\n", step);
        return 2;
    }
    Fb::Detail::setCommitStepHook([dieAt, pause](Fb::Detail::CommitStep reached) {
        if (reached != dieAt)
            return;
        if (pause) {
            std::printf("paused\n");
            std::fflush(nullptr);
            char buffer[64];
            while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        }
        std::fflush(nullptr);
        _exit(0);
    });
    try {
        Fb::Connection a;
        Fb::Connection b;
        a.open(QString::fromLocal8Bit(argv[1]));
        b.open(QString::fromLocal8Bit(argv[2]));
        Fb::Transaction both(a, b);
        both.execute(a, QString::fromLocal8Bit(argv[3]));
        both.execute(b, QString::fromLocal8Bit(argv[4]));
        both.commit();
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "the commit ended without reaching step %s\n", step);
    return 1;
}
