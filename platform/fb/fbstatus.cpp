/*
 * Gives access to the client library's entry points and turns its status vectors into our Error.
 * Status wraps one status object for the calls made with it, and failures reported there surface
 * as exceptions. errorFromStatus formats the message, collects the error codes and picks one kind
 * from them.
 */
#include "fbclient_p.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb::Detail {

IMaster *master()
{
    static IMaster *const instance = fb_get_master_interface();
    return instance;
}

IUtil *util()
{
    return master()->getUtilInterface();
}

Status::Status()
    : m_wrapper(master()->getStatus())
{
}

Status::~Status()
{
    // The status object came from getStatus() and is not reference-counted, so it is disposed of
    // here, once.
    m_wrapper.dispose();
}

Error errorFromStatus(const IStatus *status)
{
    char text[4096] = {};
    util()->formatStatus(text, sizeof text, const_cast<IStatus *>(status));
    QString message = QString::fromUtf8(text).trimmed();
    // The library starts each follow-on line with "-"; only the line break is kept.
    message.replace(u"\n-"_s, u"\n"_s);

    const intptr_t *vector = status->getErrors();
    std::vector<long> codes;
    for (const intptr_t *v = vector; *v != isc_arg_end;) {
        if (v[0] == isc_arg_gds)
            codes.push_back(static_cast<long>(v[1]));
        // A counted string takes three slots (tag, length, pointer), other arguments two. A wrong
        // step would read a value as a tag.
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    const auto has = [&](std::initializer_list<long> wanted) {
        for (long code : codes) {
            for (long w : wanted) {
                if (code == w)
                    return true;
            }
        }
        return false;
    };
    // The order decides when several codes are present: limbo comes before lock conflicts, since
    // retriedAfterLimbo acts on that kind alone.
    Error::Kind kind = Error::Kind::Other;
    if (has({ isc_rec_in_limbo }))
        kind = Error::Kind::InLimbo;
    else if (has({ isc_update_conflict, isc_read_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout }))
        kind = Error::Kind::LockConflict;
    else if (has({ isc_unique_key_violation, isc_no_dup }))
        kind = Error::Kind::DuplicateKey;
    else if (has({ isc_login }))
        kind = Error::Kind::Login;
    else if (has({ isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err,
                 isc_net_read_err, isc_net_write_err, isc_io_error, isc_unavailable, isc_conn_lost, isc_att_shutdown,
                 isc_shutdown, isc_connect_reject }))
        kind = Error::Kind::Unavailable;
    if (message.isEmpty())
        message = u"Database error %1"_s.arg(codes.empty() ? 0 : codes.front());
    return Error(kind, message, static_cast<int>(isc_sqlcode(vector)), std::move(codes));
}

} // namespace Fb::Detail
