#include "fbclient_p.h"

#include <atomic>

#include <QRegularExpression>

#include "fbvalues_p.h"
#include "platform/fb/connection.h"
#include "platform/fb/value.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb::Detail {

namespace {

void freeStatement(IStatement *statement) noexcept
{
    try {
        Status st;
        statement->free(&st);
    } catch (...) {
        // A lost connection cannot free it on the server; releasing the handle is all that is left.
        statement->release();
    }
}

bool containsWord(const QString &sql, const QString &pattern)
{
    const QRegularExpression word(u"\\b"_s + pattern + u"\\b"_s, QRegularExpression::CaseInsensitiveOption);
    return word.match(sql).hasMatch();
}

std::atomic<std::uint64_t> g_ddlCount { 0 };

// A kept statement the server refuses as out of date: prepared again once. (Firebird 3.0.11 did
// not refuse one after DDL on another attachment; it ran it on the table as it was prepared,
// hence the DDL count as well.)
bool isStale(const Error &error)
{
    for (long code : error.codes()) {
        if (code == isc_obsolete_metadata || code == isc_bad_req_handle || code == isc_req_sync)
            return true;
    }
    return false;
}

struct StaleStatement
{
    Error error;
};

/// The values of a statement's parameters in the order of `names`; a name without a value is an
/// error, never a NULL.
std::vector<const Value *> valuesOf(const QStringList &names, const Params &params)
{
    std::vector<const Value *> values;
    values.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : names) {
        const Value *value = findParam(params, name);
        if (!value)
            throw Error(Error::Kind::NoData, u"No value given for parameter :%1"_s.arg(name));
        values.push_back(value);
    }
    return values;
}

/// The input message of a prepared statement: its metadata (null without parameters) and buffer.
struct InputMessage
{
    Ref<IMessageMetadata> metadata;
    std::vector<unsigned char> buffer;
};

/// Binds `values` (of the parameters `names`, in order) into `message` for `statement`; an Error
/// when the statement has another number of parameters, FbException from the client.
void bindInput(InputMessage &message, IStatement *statement, const std::vector<const Value *> &values,
    const QStringList &names, const QString &sql, IAttachment *attachment, ITransaction *transaction)
{
    Status st;
    Ref<IMessageMetadata> statementIn(statement->getInputMetadata(&st));
    const unsigned inCount = statementIn->getCount(&st);
    if (inCount != values.size())
        throw Error(Error::Kind::Other,
            u"The statement has %1 parameters but %2 were named: %3"_s.arg(inCount)
                .arg(values.size())
                .arg(sql.left(200)));
    if (!inCount)
        return;
    std::vector<QByteArray> texts(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const unsigned type = statementIn->getType(&st, static_cast<unsigned>(i)) & ~1u;
        if ((type == SQL_TEXT || type == SQL_VARYING) && !values[i]->isNull())
            texts[i] = textBytes(*values[i]);
    }
    message.metadata.reset(inputMetadata(statementIn.get(), values, texts, names));
    message.buffer.assign(message.metadata->getMessageLength(&st), 0);
    const std::vector<Field> inFields = describe(message.metadata.get());
    for (size_t i = 0; i < values.size(); ++i) {
        bindValue(inFields[i], *values[i], texts[i], names[static_cast<qsizetype>(i)], message.buffer.data(),
            attachment, transaction);
    }
}

Outcome runOnce(ConnectionPrivate &connection, ITransaction *transaction, const QString &sql, const Params &params,
    bool named, bool mayRetry)
{
    IAttachment *attachment = connection.attachment;
    if (!attachment)
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    connection.checkDdl();

    StatementCache::Entry *entry = named ? connection.statements.find(sql) : nullptr;
    const bool reused = entry != nullptr;
    StatementCache::Entry single;
    // A statement that is not kept is freed when the run ends.
    Ref<IStatement> own;
    bool ddl = false;
    bool cached = reused;
    try {
        if (!entry) {
            TranslatedSql translated = named ? translateNamedParams(sql) : TranslatedSql { sql.toUtf8(), {} };
            Status st;
            own.reset(attachment->prepare(&st, transaction, 0, translated.sql.constData(), SQL_DIALECT_V6,
                IStatement::PREPARE_PREFETCH_METADATA));
            ddl = own->getType(&st) == isc_info_sql_stmt_ddl;
            const QString verb = leadingWords(sql, 1);
            StatementCache::Entry prepared { sql, own.get(), std::move(translated.names), verb,
                verb == u"INSERT" && containsWord(sql, u"SELECT"_s) };
            if (named && !ddl) {
                own.take();
                entry = connection.statements.insert(std::move(prepared));
                cached = true;
            } else {
                single = std::move(prepared);
                entry = &single;
            }
        }
        // Nothing prepared on this attachment may outlive a change of the tables it reads.
        if (ddl) {
            connection.forgetStatements();
            noteDdl();
            connection.ddlSeen = ddlCount();
        }
    } catch (const FbException &e) {
        throw errorFromStatus(e.getStatus());
    }

    const std::vector<const Value *> values = valuesOf(entry->names, params);

    IStatement *statement = entry->statement;
    try {
        Status st;
        InputMessage in;
        bindInput(in, statement, values, entry->names, sql, attachment, transaction);

        Ref<IMessageMetadata> out(statement->getOutputMetadata(&st));
        const std::vector<Field> outFields = describe(out.get());
        std::vector<unsigned char> row(out->getMessageLength(&st));
        Outcome outcome;
        outcome.ddl = ddl;

        if (statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) {
            Ref<IResultSet> cursor(
                statement->openCursor(&st, transaction, in.metadata.get(), in.buffer.data(), out.get(), 0));
            std::vector<std::vector<Value>> rows;
            while (cursor->fetchNext(&st, row.data()) == IStatus::RESULT_OK)
                rows.push_back(readRow(outFields, row.data(), attachment, transaction));
            cursor->close(&st);
            cursor.take();
            outcome.rows = RowSet(columnsOf(outFields), std::move(rows));
            return outcome;
        }

        statement->execute(&st, transaction, in.metadata.get(), in.buffer.data(),
            outFields.empty() ? nullptr : out.get(), outFields.empty() ? nullptr : row.data());
        // Only a count the server alone knows costs a round trip: an INSERT of values adds one row.
        const QString &verb = entry->verb;
        if (verb == u"UPDATE" || verb == u"DELETE" || verb == u"MERGE" || entry->insertsSelected)
            outcome.affected = static_cast<std::int64_t>(statement->getAffectedRecords(&st));
        else if (verb == u"INSERT")
            outcome.affected = 1;
        std::vector<std::vector<Value>> rows;
        // RETURNING of a write that touched no row gives no row, not a row of NULLs.
        // (The server reports such statements as procedure calls, so the leading keyword decides.)
        const bool wrote = verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE" || verb == u"MERGE";
        if (!outFields.empty() && (!wrote || outcome.affected > 0))
            rows.push_back(readRow(outFields, row.data(), attachment, transaction));
        outcome.rows = RowSet(columnsOf(outFields), std::move(rows));
        return outcome;
    } catch (const FbException &e) {
        Error error = errorFromStatus(e.getStatus());
        // A statement the server refused is prepared afresh next time rather than trusted again.
        if (cached)
            connection.statements.remove(sql);
        if (reused && mayRetry && isStale(error))
            throw StaleStatement { std::move(error) };
        throw error;
    }
}

} // namespace

void noteDdl() noexcept
{
    g_ddlCount.fetch_add(1);
}

std::uint64_t ddlCount() noexcept
{
    return g_ddlCount.load();
}

StatementCache::Entry *StatementCache::find(const QString &sql)
{
    const auto at = m_index.constFind(sql);
    if (at == m_index.constEnd())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, *at);
    return &m_entries.front();
}

StatementCache::Entry *StatementCache::insert(Entry entry)
{
    remove(entry.sql);
    while (m_entries.size() >= CAPACITY) {
        m_index.remove(m_entries.back().sql);
        freeStatement(m_entries.back().statement);
        m_entries.pop_back();
    }
    m_entries.push_front(std::move(entry));
    m_index.insert(m_entries.front().sql, m_entries.begin());
    return &m_entries.front();
}

void StatementCache::remove(const QString &sql) noexcept
{
    const auto at = m_index.find(sql);
    if (at == m_index.end())
        return;
    freeStatement((*at)->statement);
    m_entries.erase(*at);
    m_index.erase(at);
}

void StatementCache::clear() noexcept
{
    for (Entry &entry : m_entries)
        freeStatement(entry.statement);
    m_entries.clear();
    m_index.clear();
}

Outcome run(
    ConnectionPrivate &connection, ITransaction *transaction, const QString &sql, const Params &params, bool named)
{
    try {
        return runOnce(connection, transaction, sql, params, named, true);
    } catch (const StaleStatement &) {
        return runOnce(connection, transaction, sql, params, named, false);
    }
}

QString plan(ConnectionPrivate &connection, ITransaction *transaction, const QString &sql)
{
    if (!connection.attachment)
        throw Error(Error::Kind::Other, u"The connection to the database is not open"_s);
    const TranslatedSql translated = translateNamedParams(sql);
    try {
        Status st;
        // Prepared afresh, not taken from the cache: the plan follows the statistics of now.
        Ref<IStatement> statement(connection.attachment->prepare(
            &st, transaction, 0, translated.sql.constData(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_NONE));
        const char *text = statement->getPlan(&st, false);
        return QString::fromUtf8(text ? text : "").trimmed();
    } catch (const FbException &e) {
        throw errorFromStatus(e.getStatus());
    }
}

std::vector<unsigned char> transactionParameters(TransactionKind kind)
{
    switch (kind) {
    case TransactionKind::Snapshot: return { isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_concurrency };
    case TransactionKind::ReadOnly:
        return { isc_tpb_version3, isc_tpb_read, isc_tpb_nowait, isc_tpb_read_committed, isc_tpb_rec_version };
    case TransactionKind::ReadCommitted: break;
    }
    return { isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed, isc_tpb_rec_version };
}

std::int64_t forEachRow(Connection &connection, const QString &sql, const Params &params, const RowCallback &callback)
{
    IAttachment *attachment = connection.d()->attachment;
    const TranslatedSql translated = translateNamedParams(sql);
    const std::vector<const Value *> values = valuesOf(translated.names, params);

    // Read only: a long report can never take a lock. Registered with the connection like any
    // transaction, so that closing the connection from a callback (the preview processes events
    // while it reads) ends it instead of leaving the attachment unusable.
    // Prepared for this read only, not kept: closing the connection from a callback frees the
    // kept statements, and this one has a cursor open.
    const std::vector<unsigned char> readOnly = transactionParameters(TransactionKind::ReadOnly);
    TransactionPrivate reading;
    try {
        Status st;
        reading.transaction
            = attachment->startTransaction(&st, static_cast<unsigned>(readOnly.size()), readOnly.data());
    } catch (const FbException &e) {
        throw errorFromStatus(e.getStatus());
    }
    reading.connections = { &connection };
    connection.d()->transactions.push_back(&reading);
    // Declared before the statement and cursor so that they are released first.
    struct EndOfRead
    {
        TransactionPrivate &reading;
        ~EndOfRead() { reading.abandon(); }
    } endOfRead { reading };

    std::int64_t count = 0;
    try {
        ITransaction *transaction = reading.transaction;
        Status st;
        Ref<IStatement> statement(attachment->prepare(
            &st, transaction, 0, translated.sql.constData(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
        if (!(statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR))
            throw Error(Error::Kind::Other, u"Only a statement that returns rows can be read row by row"_s);
        InputMessage in;
        bindInput(in, statement.get(), values, translated.names, sql, attachment, transaction);

        Ref<IMessageMetadata> out(statement->getOutputMetadata(&st));
        const std::vector<Field> outFields = describe(out.get());
        const std::vector<Column> columns = columnsOf(outFields);
        std::vector<unsigned char> buffer(out->getMessageLength(&st));
        Ref<IResultSet> cursor(
            statement->openCursor(&st, transaction, in.metadata.get(), in.buffer.data(), out.get(), 0));
        std::vector<Value> row;
        while (cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            row = readRow(outFields, buffer.data(), attachment, transaction);
            ++count;
            const bool more = callback(RowView(columns, row));
            if (!reading.transaction) {
                // The connection was closed meanwhile: its transaction is gone.
                throw Error(Error::Kind::Unavailable, u"The connection was closed while its rows were read"_s);
            }
            if (!more)
                break;
        }
        cursor->close(&st);
        cursor.take();
        reading.transaction->commit(&st);
        reading.transaction = nullptr;
        return count;
    } catch (const FbException &e) {
        throw errorFromStatus(e.getStatus());
    }
}

} // namespace Fb::Detail
