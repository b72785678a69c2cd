/*
 * Opens one Firebird attachment and runs statements on it, each in a transaction that begins and
 * commits within the call, except that a plain read joins the transaction of a read scope when one
 * is set. ConnectionPrivate holds what the calls share: the attachment, the live transactions, the
 * kept statements and the cached table metadata. close and drop take these down in a fixed order:
 * transactions, statements, attachment. execute, select outside a scope, and forEachRow pass their
 * work as a lambda to retriedAfterLimbo, so that work must stand being run again from its start.
 */
#include "connection.h"

#include <QFile>

#include "fbclient_p.h"
#include "platform/fb/readscope.h"
#include "platform/fb/transaction.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb {

using Detail::Ref;
using Detail::Status;

namespace {

// Removes one pair of quotes, and only when both ends carry the same one: 'a b' in single quotes
// gives a b, while a lone quote or a mismatched pair stays part of the value. Blanks inside the
// quotes survive, as trimming comes first.
QString unquoted(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// KEY=VALUE lines (an "export " in front is allowed, so the file can be sourced by a shell too).
void readLoginFile(const QString &path, Login &login)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Only noted here, not thrown: attach raises it if the login still has no user by then, so
        // a user given by the environment can still connect.
        login.unreadable = path + u": "_s + file.errorString();
        return;
    }
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"export "_s))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without an equals sign and lines with nothing before it. The split is at the
        // first one, so a password may itself contain equals signs.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unquoted(line.mid(eq + 1));
        // A value already present is kept. With ISC_USER in the environment but no password, the
        // file supplies just the password; when a key is repeated in the file, its first non-empty
        // line counts.
        if (key == u"ISC_USER" && login.user.isEmpty())
            login.user = value;
        else if (key == u"ISC_PASSWORD" && login.password.isEmpty())
            login.password = value;
    }
}

// The caller owns the builder returned and must dispose of it; if an insertion throws, it is
// disposed of here instead. Empty login fields are left out of the block rather than sent as empty
// strings.
IXpbBuilder *connectParameters(const Login &login, bool creating)
{
    Status st;
    IXpbBuilder *dpb = Detail::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    try {
        if (!login.user.isEmpty())
            dpb->insertString(&st, isc_dpb_user_name, login.user.toUtf8().constData());
        if (!login.password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, login.password.toUtf8().constData());
        if (!login.role.isEmpty())
            dpb->insertString(&st, isc_dpb_sql_role_name, login.role.toUtf8().constData());
        if (!login.authentication.isEmpty())
            dpb->insertString(&st, isc_dpb_auth_plugin_list, login.authentication.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, SQL_DIALECT_V6);
        // Bounds the whole handshake, not only the TCP connect: a server that accepts and never
        // answers would otherwise hold the window for minutes.
        dpb->insertInt(&st, isc_dpb_connect_timeout, CONNECT_TIMEOUT_SECONDS);
        if (creating) {
            dpb->insertInt(&st, isc_dpb_page_size, 8192);
            dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        }
    } catch (...) {
        dpb->dispose();
        throw;
    }
    return dpb;
}

} // namespace

Login Login::fromDeployment()
{
    Login login;
    login.user = qEnvironmentVariable("ISC_USER");
    login.password = qEnvironmentVariable("ISC_PASSWORD");
    if (login.user.isEmpty() || login.password.isEmpty()) {
        readLoginFile(deploymentFile(), login);
    }
    login.role = QString::fromUtf16(PROGRAM_ROLE);
    return login;
}

QString Login::deploymentFile()
{
    return qEnvironmentVariable("ZORVEL_DBLOGIN", u"/etc/zorvel/dblogin.conf"_s);
}

// The role stays empty, so connectParameters asks for none; PROGRAM_ROLE belongs to the programs'
// login alone.
Login Login::owner()
{
    Login login;
    readLoginFile(qEnvironmentVariable("ZORVEL_DBOWNER", u"/etc/zorvel/dbowner.conf"_s), login);
    login.authentication = u"Srp256,Srp"_s;
    return login;
}

Connection::Connection()
    : m_d(std::make_unique<ConnectionPrivate>())
{
}

Connection::~Connection()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        close();
    } catch (...) {
        // Nothing more can be done for a connection that will not close; its handle is released.
    }
}

QString Connection::databaseString(const QString &server, const QString &directory, const QString &fileName)
{
    return server + u':' + directoryWithSeparator(directory) + fileName;
}

QString Connection::directoryWithSeparator(const QString &directory)
{
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    if (directory.isEmpty())
        return directory;
    qsizetype end = directory.size();
    // Drops surplus separators from the end until one is left: "/data//" goes from 7 characters to
    // the 6 of "/data/". The bound of 1 keeps a root folder, so "//" becomes "/" and not an empty
    // string.
    while (end > 1 && isSeparator(directory.at(end - 1)) && isSeparator(directory.at(end - 2)))
        --end;
    const QString folder = directory.left(end);
    if (isSeparator(folder.back()))
        return folder;
    // A folder named the Windows way (C:\Datos) is joined the same way.
    const bool backslashes = folder.contains(u'\\') && !folder.contains(u'/');
    // Backslashes are used only when the folder has no slash at all; a path mixing both kinds, or
    // having neither, gets a slash.
    return folder + (backslashes ? u'\\' : u'/');
}

namespace {

// Expects a closed connection. The attachment is assigned only when the server call succeeds, so
// after a failure it is still null and the database name is still the previous one.
void attach(ConnectionPrivate &d, const QString &database, const Login &login, bool creating)
{
    // Without this the server would only say it refused an empty user, hiding the real cause.
    if (login.user.isEmpty() && !login.unreadable.isEmpty())
        throw Error(Error::Kind::LoginUnreadable, u"Cannot read the database login file "_s + login.unreadable);
    Status st;
    IXpbBuilder *dpb = nullptr;
    IProvider *provider = Detail::master()->getDispatcher();
    try {
        dpb = connectParameters(login, creating);
        const QByteArray name = database.toUtf8();
        const unsigned length = dpb->getBufferLength(&st);
        // The buffer belongs to the builder, which therefore has to live until the attach or
        // create call has returned.
        const unsigned char *buffer = dpb->getBuffer(&st);
        d.attachment = creating ? provider->createDatabase(&st, name.constData(), length, buffer)
                                : provider->attachDatabase(&st, name.constData(), length, buffer);
        d.database = database;
    } catch (const FbException &e) {
        // Still null when connectParameters itself threw, having already disposed of its builder.
        if (dpb)
            dpb->dispose();
        provider->release();
        throw Detail::errorFromStatus(e.getStatus());
    }
    dpb->dispose();
    provider->release();
}

} // namespace

void Connection::open(const QString &database, const Login &login)
{
    // attach overwrites the handle, so an attachment still open would be lost without being
    // detached. It also means that a failed open leaves the connection closed, not on its former
    // database.
    close();
    attach(*m_d, database, login, false);
}

void Connection::create(const QString &database, const Login &login)
{
    close();
    attach(*m_d, database, login, true);
}

// Statements and metadata go together because a change of table structure can make either of them
// stale.
void ConnectionPrivate::forgetStatements() noexcept
{
    statements.clear();
    primaryKeys.clear();
    columns.clear();
    computedColumns.clear();
}

// Compares the DDL count with the one last seen and empties the caches when they differ: with 4
// seen and 5 now, everything is dropped once and 5 is remembered, so the next call returns at
// once. The metadata lookups call this before they trust a cached answer.
void ConnectionPrivate::checkDdl() noexcept
{
    const std::uint64_t now = Detail::ddlCount();
    if (ddlSeen == now)
        return;
    forgetStatements();
    ddlSeen = now;
}

void Connection::close()
{
    // Live transactions first: detaching with one open would leave the attachment unusable.
    while (!m_d->transactions.empty())
        m_d->transactions.back()->abandon();
    // Kept statements are handles on the attachment, so they are released while it still exists.
    m_d->forgetStatements();
    if (!m_d->attachment)
        return;
    IAttachment *attachment = m_d->attachment;
    // Cleared before the detach is tried: whatever the detach does, isOpen is already false and a
    // second close cannot touch the same handle.
    m_d->attachment = nullptr;
    try {
        Status st;
        attachment->detach(&st);
    } catch (const FbException &) {
        // A broken link cannot detach cleanly; releasing the handle closes what is left.
        attachment->release();
    }
}

void Connection::drop()
{
    if (!m_d->attachment)
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    // The loop relies on abandon taking the transaction off this list; otherwise it would not end.
    while (!m_d->transactions.empty())
        m_d->transactions.back()->abandon();
    m_d->forgetStatements();
    try {
        Status st;
        m_d->attachment->dropDatabase(&st);
    } catch (const FbException &e) {
        throw Detail::errorFromStatus(e.getStatus());
    }
    // Unlike in close, the handle is cleared only after success. A refused drop leaves the
    // connection open, though its transactions and kept statements are already gone.
    m_d->attachment = nullptr;
}

bool Connection::isOpen() const
{
    return m_d->attachment != nullptr;
}

// The name outlives close: it is replaced only by the next successful open or create, so use
// isOpen to learn whether there is an attachment.
QString Connection::database() const
{
    return m_d->database;
}

int Connection::execute(const QString &sql, const Params &params)
{
    // The Transaction is made inside the lambda so that a repeated run starts with a new one. The
    // commit is reached only if the statement did not throw.
    return Detail::retriedAfterLimbo(*this, [&] {
        Transaction transaction(*this);
        const int changed = transaction.execute(sql, params);
        transaction.commit();
        return changed;
    });
}

RowSet Connection::select(const QString &sql, const Params &params)
{
    const bool plainRead = Detail::isPlainRead(sql);
    if (plainRead && m_d->readScope) {
        // A failure ends the scope's transaction: none stays open while it is shown.
        ReadScope &scope = *m_d->readScope;
        try {
            // No commit here: the transaction belongs to the scope and may serve further reads.
            // This path also bypasses retriedAfterLimbo, so an error goes straight to the caller
            // once the scope is abandoned.
            return scope.transaction().select(*this, sql, params);
        } catch (...) {
            scope.abandon();
            throw;
        }
    }
    return Detail::retriedAfterLimbo(*this, [&] {
        // A read cannot write by mistake and costs the server no write transaction.
        Transaction transaction(
            *this, plainRead ? Transaction::Isolation::ReadOnly : Transaction::Isolation::ReadCommitted);
        // The rows are collected in full before the commit, which would close a cursor still open.
        RowSet rows = transaction.select(sql, params);
        transaction.commit();
        return rows;
    });
}

std::int64_t Connection::forEachRow(const QString &sql, const Params &params, const RowCallback &callback)
{
    if (!isOpen())
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    // A row in limbo is recovered as for any statement and the read runs again. Rows already
    // handed over are read again without being handed over, and must come back the same (a
    // digest of them): otherwise the read cannot go on where it stopped.
    std::int64_t handed = 0;
    // The count and the digest live outside the lambda so that they survive a repeated run, while
    // seen and again start afresh in each. If the fourth fetch fails after three rows were handed
    // over, the next run only digests rows 1 to 3, compares at row 3, and hands over row 4.
    std::size_t digest = 0;
    const auto mix = [](std::size_t seed, const RowView &row) {
        // The null flag is hashed beside the text so that NULL and an empty string differ. Each
        // step is seeded by the previous one, so the order of rows and columns counts too.
        for (const Value &value : row.values())
            seed = qHashMulti(seed, value.isNull(), value.toString());
        return seed;
    };
    return Detail::retriedAfterLimbo(*this, [&] {
        std::int64_t seen = 0;
        std::size_t again = 0;
        Detail::forEachRow(*this, sql, params, [&](const RowView &row) {
            if (++seen <= handed) {
                again = mix(again, row);
                if (seen == handed && again != digest)
                    throw Error(Error::Kind::ChangedElsewhere, u"The rows changed while they were read"_s);
                return true;
            }
            digest = mix(digest, row);
            // Counted before the callback runs, so a row is not handed over a second time even if
            // its callback fails, and the row on which the callback stops the read is included in
            // the result.
            ++handed;
            return callback(row);
        });
        return handed;
    });
}

Value Connection::selectValue(const QString &sql, const Params &params)
{
    // The whole result is fetched before its first value is taken, so the query should be one that
    // yields few rows.
    const RowSet rows = select(sql, params);
    if (rows.isEmpty() || rows.columns().empty())
        return {};
    return rows.row(0).front();
}

std::int64_t Connection::nextValue(const QString &generator, std::int64_t step)
{
    // A generator name cannot be bound as a parameter and becomes part of the SQL text, hence the
    // check before it is inserted.
    const QString name = Detail::checkedIdentifier(generator);
    return selectValue(u"SELECT GEN_ID(%1, %2) FROM RDB$DATABASE"_s.arg(name).arg(step)).toInt();
}

namespace {

QStringList firstColumn(const RowSet &rows)
{
    QStringList names;
    for (int i = 0; i < rows.size(); ++i)
        names << rows.row(i).front().toString().trimmed();
    return names;
}

} // namespace

QStringList Connection::primaryKey(const QString &table)
{
    const QString name = Detail::checkedIdentifier(table);
    // Has to come before the lookup, or a key cached before a DDL statement would still be
    // returned after it.
    m_d->checkDdl();
    if (const auto known = m_d->primaryKeys.constFind(name); known != m_d->primaryKeys.constEnd())
        return *known;
    // The right side of an assignment is evaluated first, so a select that throws leaves no empty
    // entry that would later pass for a table without a key. A genuinely empty result is cached
    // like any other.
    return m_d->primaryKeys[name]
        = firstColumn(select(u"SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                             "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                             "WHERE RC.RDB$RELATION_NAME = :TABLE_NAME AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                             "ORDER BY S.RDB$FIELD_POSITION"_s,
            { { u"TABLE_NAME"_s, name } }));
}

QStringList Connection::computedColumns(const QString &table)
{
    const QString name = Detail::checkedIdentifier(table);
    m_d->checkDdl();
    if (const auto known = m_d->computedColumns.constFind(name); known != m_d->computedColumns.constEnd())
        return *known;
    // RDB$RELATION_FIELDS only names the definition behind each column; the computing expression
    // is stored in RDB$FIELDS, which is why the two are joined.
    return m_d->computedColumns[name]
        = firstColumn(select(u"SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                             "WHERE RF.RDB$RELATION_NAME = :TABLE_NAME AND F.RDB$COMPUTED_BLR IS NOT NULL "
                             "ORDER BY RF.RDB$FIELD_POSITION"_s,
            { { u"TABLE_NAME"_s, name } }));
}

QStringList Connection::columns(const QString &table)
{
    const QString name = Detail::checkedIdentifier(table);
    m_d->checkDdl();
    if (const auto known = m_d->columns.constFind(name); known != m_d->columns.constEnd())
        return *known;
    return m_d->columns[name]
        = firstColumn(select(u"SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                             "WHERE RF.RDB$RELATION_NAME = :TABLE_NAME ORDER BY RF.RDB$FIELD_POSITION"_s,
            { { u"TABLE_NAME"_s, name } }));
}

QString Connection::plan(const QString &sql)
{
    // Preparing a statement needs a transaction even though nothing is run, and a read-only one is
    // enough for that.
    Transaction transaction(*this, Transaction::Isolation::ReadOnly);
    const QString text = Detail::plan(*m_d, transaction.d()->transaction, sql);
    transaction.commit();
    return text;
}

} // namespace Fb
