/*
 * Builds Firebird status vectors by hand and checks which kind of error is read from them. The
 * codes of each case are loaded into a status object of the client library and turned into an
 * Error, whose kind, message and code list are then compared. No database is attached.
 */
#include <gtest/gtest.h>

#include "platform/fb/fbclient_p.h"

using namespace Qt::Literals::StringLiterals;
using Fb::Error;

// Status vectors as the server sends them: the telling code is often not the first one.
TEST(ErrorKind, FoundAnywhereInTheStatusVector)
{
    struct Case
    {
        const char *name;
        std::vector<intptr_t> codes;
        Error::Kind kind;
    };
    // The deciding code may come after others: in the ddl case isc_no_meta_update leads, and the
    // isc_lock_conflict behind it still makes a LockConflict. A foreign key violation stays Other,
    // not DuplicateKey.
    const Case cases[] = {
        { "nowait row conflict", { isc_deadlock, isc_update_conflict, isc_concurrent_transaction },
            Error::Kind::LockConflict },
        { "read conflict", { isc_deadlock, isc_read_conflict }, Error::Kind::LockConflict },
        { "table reservation", { isc_lock_conflict }, Error::Kind::LockConflict },
        { "ddl on object in use", { isc_no_meta_update, isc_lock_conflict, isc_obj_in_use },
            Error::Kind::LockConflict },
        { "lock timeout", { isc_lock_timeout }, Error::Kind::LockConflict },
        { "primary key", { isc_unique_key_violation, isc_idx_key_value }, Error::Kind::DuplicateKey },
        { "unique index", { isc_no_dup }, Error::Kind::DuplicateKey },
        { "login", { isc_login }, Error::Kind::Login },
        { "refused", { isc_network_error, isc_net_connect_err }, Error::Kind::Unavailable },
        { "missing file", { isc_io_error }, Error::Kind::Unavailable },
        { "connection lost", { isc_net_read_err }, Error::Kind::Unavailable },
        { "in limbo", { isc_rec_in_limbo }, Error::Kind::InLimbo },
        { "foreign key", { isc_foreign_key }, Error::Kind::Other },
        { "truncation", { isc_arith_except, isc_string_truncation }, Error::Kind::Other },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // DSQL wraps the cause in its own codes first.
        std::vector<intptr_t> vector { isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -913 };
        for (intptr_t code : c.codes) {
            vector.insert(vector.end(), { isc_arg_gds, code });
            // Text arguments follow each code to fill placeholders in its message. The vector
            // holds bare pointers, which string literals keep valid.
            vector.insert(vector.end(),
                { isc_arg_string, reinterpret_cast<intptr_t>("X"), isc_arg_string, reinterpret_cast<intptr_t>("Y") });
        }
        vector.push_back(isc_arg_end);
        Firebird::IStatus *status = Fb::Detail::master()->getStatus();
        status->setErrors(vector.data());
        const Error e = Fb::Detail::errorFromStatus(status);
        status->dispose();
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.message().contains(u"\n-"_s));
        // The two extra codes are isc_dsql_error and isc_sqlerr; numbers and strings are arguments
        // and do not count. With three causes the size is 5, and index 2 is the first cause. A
        // wrong size stops the test before that index is read.
        ASSERT_EQ(e.codes().size(), c.codes.size() + 2);
        EXPECT_EQ(e.codes()[2], c.codes.front());
    }
}
