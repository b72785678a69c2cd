#include "fbclient_p.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <QDateTime>
#include <QRegularExpression>

#include "platform/fb/connection.h"
#include "platform/fb/value.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb::Detail {

namespace {

constexpr unsigned CHARSET_OCTETS = 1;
constexpr unsigned CHARSET_UNICODE_FSS = 3;
constexpr unsigned CHARSET_UTF8 = 4;
constexpr int MAX_VARCHAR_BYTES = 32765;
constexpr unsigned BLOB_SEGMENT = 32768;

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The first keyword(s) of a statement, after blanks and comments, in upper case.
QString leadingWords(const QString &sql, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            words << sql.mid(start, i - start).toUpper();
        } else {
            break;
        }
    }
    return words.join(u' ');
}

Error parameterError(const QString &name, const QString &what)
{
    return Error(Error::Kind::Other, u"Parameter :%1: %2"_s.arg(name, what));
}

Decimal numberFor(const Value &value, const QString &name)
{
    const Value::Variant &v = value.variant();
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return Decimal::fromInt(*i);
    if (const auto *d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto *b = std::get_if<bool>(&v))
        return Decimal::fromInt(*b ? 1 : 0);
    if (const auto *f = std::get_if<double>(&v)) {
        try {
            return Decimal::fromDouble(*f, 9);
        } catch (const std::overflow_error &) {
            throw parameterError(name, u"number %1 out of range"_s.arg(*f));
        }
    }
    if (const auto *t = std::get_if<QString>(&v)) {
        if (const std::optional<Decimal> parsed = Decimal::parse(*t))
            return *parsed;
    }
    throw parameterError(name, u"expects a number, got \"%1\""_s.arg(value.toString()));
}

template <class T> void storeScaled(unsigned char *at, const Value &value, int scale, const QString &name)
{
    const Decimal number = numberFor(value, name);
    std::int64_t raw = 0;
    try {
        raw = number.rawAt(-scale, Rounding::HalfEven);
    } catch (const std::overflow_error &) {
        throw parameterError(name, u"%1 is out of range"_s.arg(number.toString()));
    }
    if (raw < std::numeric_limits<T>::min() || raw > std::numeric_limits<T>::max())
        throw parameterError(name, u"%1 is out of range"_s.arg(number.toString()));
    const T narrow = static_cast<T>(raw);
    std::memcpy(at, &narrow, sizeof narrow);
}

// The wall clock the value shows: its own date() and time(), whatever its time spec.
QDateTime dateTimeFor(const Value &value, const QString &name)
{
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        throw parameterError(name, u"expects a date and time, got \"%1\""_s.arg(value.toString()));
    return dt;
}

ISC_DATE encodeDate(QDate d)
{
    return util()->encodeDate(
        static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

ISC_TIME encodeTime(QTime t)
{
    return util()->encodeTime(static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()),
        static_cast<unsigned>(t.second()), static_cast<unsigned>(t.msec()) * 10);
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    util()->decodeDate(date, &y, &m, &d);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, fractions = 0;
    util()->decodeTime(time, &h, &m, &s, &fractions);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(fractions / 10));
}

// Text and bytes as the parameter's character set wants them.
QByteArray textBytes(const Value &value)
{
    if (const auto *bytes = std::get_if<QByteArray>(&value.variant()))
        return *bytes;
    return value.toString().toUtf8();
}

ISC_QUAD writeBlob(IAttachment *attachment, ITransaction *transaction, const QByteArray &data)
{
    Status st;
    ISC_QUAD id {};
    Ref<IBlob> blob(attachment->createBlob(&st, transaction, &id, 0, nullptr));
    for (qsizetype done = 0; done < data.size();) {
        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(BLOB_SEGMENT, data.size() - done));
        blob->putSegment(&st, chunk, data.constData() + done);
        done += chunk;
    }
    blob->close(&st);
    blob.take();
    return id;
}

QByteArray readBlob(IAttachment *attachment, ITransaction *transaction, ISC_QUAD id)
{
    Status st;
    Ref<IBlob> blob(attachment->openBlob(&st, transaction, &id, 0, nullptr));
    QByteArray data;
    char buffer[BLOB_SEGMENT];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&st, sizeof buffer, buffer, &got);
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        data.append(buffer, got);
    }
    blob->close(&st);
    blob.take();
    return data;
}

struct Field
{
    Column column;
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

std::vector<Field> describe(IMessageMetadata *meta)
{
    Status st;
    const unsigned count = meta->getCount(&st);
    std::vector<Field> fields(count);
    for (unsigned i = 0; i < count; ++i) {
        Field &f = fields[i];
        f.type = meta->getType(&st, i) & ~1u;
        f.subType = meta->getSubType(&st, i);
        f.scale = meta->getScale(&st, i);
        f.length = meta->getLength(&st, i);
        f.charSet = meta->getCharSet(&st, i);
        f.offset = meta->getOffset(&st, i);
        f.nullOffset = meta->getNullOffset(&st, i);
        f.column.name = QString::fromUtf8(meta->getAlias(&st, i));
        f.column.relation = QString::fromUtf8(meta->getRelation(&st, i));
        f.column.sqlType = static_cast<int>(f.type);
        f.column.scale = f.scale < 0 ? -f.scale : 0;
        if (f.type == SQL_TEXT || f.type == SQL_VARYING) {
            const unsigned perChar = f.charSet == CHARSET_UTF8 ? 4 : f.charSet == CHARSET_UNICODE_FSS ? 3 : 1;
            f.column.charLength = static_cast<int>(f.length / perChar);
        }
    }
    return fields;
}

Value readField(const Field &f, const unsigned char *row, IAttachment *attachment, ITransaction *transaction)
{
    ISC_SHORT isNull = 0;
    std::memcpy(&isNull, row + f.nullOffset, sizeof isNull);
    if (isNull)
        return {};
    const unsigned char *at = row + f.offset;
    const auto scaled = [&](std::int64_t raw) -> Value {
        if (f.scale == 0)
            return raw;
        return Decimal(raw, -f.scale);
    };
    switch (f.type) {
    case SQL_TEXT: {
        QByteArray bytes(reinterpret_cast<const char *>(at), f.length);
        if (f.charSet == CHARSET_OCTETS)
            return bytes;
        qsizetype end = bytes.size();
        while (end > 0 && bytes[end - 1] == ' ')
            --end;
        bytes.truncate(end);
        return QString::fromUtf8(bytes);
    }
    case SQL_VARYING: {
        ISC_USHORT n = 0;
        std::memcpy(&n, at, sizeof n);
        const char *data = reinterpret_cast<const char *>(at + sizeof n);
        if (f.charSet == CHARSET_OCTETS)
            return QByteArray(data, n);
        return QString::fromUtf8(data, n);
    }
    case SQL_SHORT: {
        ISC_SHORT v = 0;
        std::memcpy(&v, at, sizeof v);
        return scaled(v);
    }
    case SQL_LONG: {
        ISC_LONG v = 0;
        std::memcpy(&v, at, sizeof v);
        return scaled(v);
    }
    case SQL_INT64: {
        ISC_INT64 v = 0;
        std::memcpy(&v, at, sizeof v);
        return scaled(v);
    }
    case SQL_FLOAT: {
        float v = 0;
        std::memcpy(&v, at, sizeof v);
        return static_cast<double>(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v = 0;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v {};
        std::memcpy(&v, at, sizeof v);
        // Zone-less wall clock, tagged UTC so that every stored value exists (see Value).
        return QDateTime(decodeDate(v.timestamp_date), decodeTime(v.timestamp_time), Qt::UTC);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v = 0;
        std::memcpy(&v, at, sizeof v);
        return decodeDate(v);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v = 0;
        std::memcpy(&v, at, sizeof v);
        return decodeTime(v);
    }
    case SQL_BOOLEAN: return *at != FB_FALSE;
    case SQL_BLOB: {
        ISC_QUAD id {};
        std::memcpy(&id, at, sizeof id);
        const QByteArray data = readBlob(attachment, transaction, id);
        if (f.subType == isc_blob_text && f.charSet != CHARSET_OCTETS)
            return QString::fromUtf8(data);
        return data;
    }
    case SQL_NULL: return {};
    default:
        throw Error(Error::Kind::Other,
            u"Column %1 has a type the data layer does not read (%2)"_s.arg(f.column.name).arg(f.type));
    }
}

std::vector<Value> readRow(
    const std::vector<Field> &fields, const unsigned char *row, IAttachment *attachment, ITransaction *transaction)
{
    std::vector<Value> values;
    values.reserve(fields.size());
    for (const Field &f : fields)
        values.push_back(readField(f, row, attachment, transaction));
    return values;
}

std::vector<Column> columnsOf(const std::vector<Field> &fields)
{
    std::vector<Column> columns;
    columns.reserve(fields.size());
    for (const Field &f : fields)
        columns.push_back(f.column);
    return columns;
}

// Statement input metadata adjusted to the values at hand: texts are sent as VARCHARs of their
// own byte length, so that the server checks the column's limit (in characters) itself.
IMessageMetadata *inputMetadata(IMessageMetadata *statementMeta, const std::vector<const Value *> &values,
    const std::vector<QByteArray> &texts, const QStringList &names)
{
    Status st;
    Ref<IMetadataBuilder> builder(statementMeta->getBuilder(&st));
    for (unsigned i = 0; i < values.size(); ++i) {
        const unsigned type = statementMeta->getType(&st, i) & ~1u;
        if ((type == SQL_TEXT || type == SQL_VARYING) && !values[i]->isNull()) {
            if (texts[i].size() > MAX_VARCHAR_BYTES)
                throw parameterError(
                    names.value(static_cast<qsizetype>(i)), u"text of %1 bytes is too long"_s.arg(texts[i].size()));
            builder->setType(&st, i, SQL_VARYING + 1);
            builder->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, texts[i].size())));
        } else {
            builder->setType(&st, i, type + 1);
        }
    }
    return builder->getMetadata(&st);
}

void bindValue(const Field &f, const Value &value, const QByteArray &text, const QString &name, unsigned char *buffer,
    IAttachment *attachment, ITransaction *transaction)
{
    ISC_SHORT nullFlag = value.isNull() ? -1 : 0;
    std::memcpy(buffer + f.nullOffset, &nullFlag, sizeof nullFlag);
    if (value.isNull())
        return;
    unsigned char *at = buffer + f.offset;
    switch (f.type) {
    case SQL_VARYING: {
        const ISC_USHORT n = static_cast<ISC_USHORT>(text.size());
        std::memcpy(at, &n, sizeof n);
        std::memcpy(at + sizeof n, text.constData(), static_cast<size_t>(text.size()));
        return;
    }
    case SQL_SHORT: return storeScaled<ISC_SHORT>(at, value, f.scale, name);
    case SQL_LONG: return storeScaled<ISC_LONG>(at, value, f.scale, name);
    case SQL_INT64: return storeScaled<ISC_INT64>(at, value, f.scale, name);
    case SQL_FLOAT: {
        const float v = static_cast<float>(numberFor(value, name).toDouble());
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const auto *d = std::get_if<double>(&value.variant());
        const double v = d ? *d : numberFor(value, name).toDouble();
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case SQL_TIMESTAMP: {
        const QDateTime dt = dateTimeFor(value, name);
        const ISC_TIMESTAMP v { encodeDate(dt.date()), encodeTime(dt.time()) };
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case SQL_TYPE_DATE: {
        const QDate d = value.toDate();
        if (!d.isValid())
            throw parameterError(name, u"expects a date, got \"%1\""_s.arg(value.toString()));
        const ISC_DATE v = encodeDate(d);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case SQL_TYPE_TIME: {
        const QTime t = value.toTime();
        if (!t.isValid())
            throw parameterError(name, u"expects a time, got \"%1\""_s.arg(value.toString()));
        const ISC_TIME v = encodeTime(t);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case SQL_BOOLEAN: {
        const Value::Variant &v = value.variant();
        FB_BOOLEAN b = FB_FALSE;
        if (const auto *flag = std::get_if<bool>(&v))
            b = *flag ? FB_TRUE : FB_FALSE;
        else if (const auto *i = std::get_if<std::int64_t>(&v))
            b = *i != 0 ? FB_TRUE : FB_FALSE;
        else
            throw parameterError(name, u"expects true or false, got \"%1\""_s.arg(value.toString()));
        *at = b;
        return;
    }
    case SQL_BLOB: {
        const ISC_QUAD id = writeBlob(attachment, transaction, textBytes(value));
        std::memcpy(at, &id, sizeof id);
        return;
    }
    case SQL_NULL: return;
    default: throw parameterError(name, u"has a type the data layer does not write (%1)"_s.arg(f.type));
    }
}

const Value *findParam(const Params &params, const QString &name)
{
    for (const auto &[key, value] : params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

} // namespace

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
    m_wrapper.dispose();
}

Error errorFromStatus(const IStatus *status)
{
    char text[4096] = {};
    util()->formatStatus(text, sizeof text, const_cast<IStatus *>(status));
    QString message = QString::fromUtf8(text).trimmed();
    message.replace(u"\n-"_s, u"\n"_s);

    const intptr_t *vector = status->getErrors();
    std::vector<long> codes;
    for (const intptr_t *v = vector; *v != isc_arg_end;) {
        if (v[0] == isc_arg_gds)
            codes.push_back(static_cast<long>(v[1]));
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

TranslatedSql translateNamedParams(const QString &sql)
{
    const QString head = leadingWords(sql, 2);
    const QString first = head.section(u' ', 0, 0);
    // Routine and trigger bodies use ":NAME" for their own variables.
    if (first == u"CREATE" || first == u"ALTER" || first == u"RECREATE")
        return { sql.toUtf8(), {} };
    const bool block = head == u"EXECUTE BLOCK";

    QString out;
    out.reserve(sql.size());
    QStringList names;
    const qsizetype n = sql.size();
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside just closes and reopens; the text is copied either way.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u':' && i + 1 < n && isWordStart(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && isWordChar(sql[end]))
                ++end;
            names << sql.mid(i + 1, end - i - 1).toUpper();
            out += u'?';
            i = end;
        } else if (isWordStart(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(sql[end]))
                ++end;
            const QStringView word = QStringView(sql).mid(i, end - i);
            out += word;
            i = end;
            // In EXECUTE BLOCK only the input list before AS takes outside parameters.
            if (block && depth == 0 && word.compare(u"AS", Qt::CaseInsensitive) == 0) {
                out += QStringView(sql).mid(i);
                break;
            }
        } else {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            out += c;
            ++i;
        }
    }
    return { out.toUtf8(), names };
}

QString checkedIdentifier(const QString &name)
{
    const QString trimmed = name.trimmed();
    bool ok = !trimmed.isEmpty() && trimmed.size() <= 63 && trimmed[0].isLetter();
    for (QChar c : trimmed) {
        if (!ok)
            break;
        ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'$';
    }
    if (!ok)
        throw Error(Error::Kind::Other, u"\"%1\" is not a valid database object name"_s.arg(name));
    return trimmed.toUpper();
}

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

    std::vector<const Value *> values;
    values.reserve(static_cast<size_t>(entry->names.size()));
    for (const QString &name : std::as_const(entry->names)) {
        const Value *value = findParam(params, name);
        if (!value)
            throw Error(Error::Kind::NoData, u"No value given for parameter :%1"_s.arg(name));
        values.push_back(value);
    }

    IStatement *statement = entry->statement;
    try {
        Status st;
        Ref<IMessageMetadata> statementIn(statement->getInputMetadata(&st));
        const unsigned inCount = statementIn->getCount(&st);
        if (inCount != values.size())
            throw Error(Error::Kind::Other,
                u"The statement has %1 parameters but %2 were named: %3"_s.arg(inCount)
                    .arg(values.size())
                    .arg(sql.left(200)));

        std::vector<QByteArray> texts(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const unsigned type = statementIn->getType(&st, static_cast<unsigned>(i)) & ~1u;
            if ((type == SQL_TEXT || type == SQL_VARYING) && !values[i]->isNull())
                texts[i] = textBytes(*values[i]);
        }
        Ref<IMessageMetadata> in(inCount ? inputMetadata(statementIn.get(), values, texts, entry->names) : nullptr);
        std::vector<unsigned char> inBuffer;
        if (in.get()) {
            inBuffer.assign(in->getMessageLength(&st), 0);
            const std::vector<Field> inFields = describe(in.get());
            for (size_t i = 0; i < values.size(); ++i) {
                bindValue(inFields[i], *values[i], texts[i], entry->names[static_cast<qsizetype>(i)], inBuffer.data(),
                    attachment, transaction);
            }
        }

        Ref<IMessageMetadata> out(statement->getOutputMetadata(&st));
        const std::vector<Field> outFields = describe(out.get());
        std::vector<unsigned char> row(out->getMessageLength(&st));
        Outcome outcome;
        outcome.ddl = ddl;

        if (statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) {
            Ref<IResultSet> cursor(statement->openCursor(&st, transaction, in.get(), inBuffer.data(), out.get(), 0));
            std::vector<std::vector<Value>> rows;
            while (cursor->fetchNext(&st, row.data()) == IStatus::RESULT_OK)
                rows.push_back(readRow(outFields, row.data(), attachment, transaction));
            cursor->close(&st);
            cursor.take();
            outcome.rows = RowSet(columnsOf(outFields), std::move(rows));
            return outcome;
        }

        statement->execute(&st, transaction, in.get(), inBuffer.data(), outFields.empty() ? nullptr : out.get(),
            outFields.empty() ? nullptr : row.data());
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

bool isPlainRead(const QString &sql)
{
    // Asked before every select: the pattern is compiled once.
    static const QRegularExpression withLock(u"\\bWITH\\s+LOCK\\b"_s, QRegularExpression::CaseInsensitiveOption);
    const QString verb = leadingWords(sql, 1);
    return (verb == u"SELECT" || verb == u"WITH") && !withLock.match(sql).hasMatch();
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
    std::vector<const Value *> values;
    values.reserve(static_cast<size_t>(translated.names.size()));
    for (const QString &name : translated.names) {
        const Value *value = findParam(params, name);
        if (!value)
            throw Error(Error::Kind::NoData, u"No value given for parameter :%1"_s.arg(name));
        values.push_back(value);
    }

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
        Ref<IMessageMetadata> statementIn(statement->getInputMetadata(&st));
        const unsigned inCount = statementIn->getCount(&st);
        if (inCount != values.size())
            throw Error(Error::Kind::Other,
                u"The statement has %1 parameters but %2 were named: %3"_s.arg(inCount)
                    .arg(values.size())
                    .arg(sql.left(200)));
        if (!(statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR))
            throw Error(Error::Kind::Other, u"Only a statement that returns rows can be read row by row"_s);

        std::vector<QByteArray> texts(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const unsigned type = statementIn->getType(&st, static_cast<unsigned>(i)) & ~1u;
            if ((type == SQL_TEXT || type == SQL_VARYING) && !values[i]->isNull())
                texts[i] = textBytes(*values[i]);
        }
        Ref<IMessageMetadata> in(inCount ? inputMetadata(statementIn.get(), values, texts, translated.names) : nullptr);
        std::vector<unsigned char> inBuffer;
        if (in.get()) {
            inBuffer.assign(in->getMessageLength(&st), 0);
            const std::vector<Field> inFields = describe(in.get());
            for (size_t i = 0; i < values.size(); ++i) {
                bindValue(inFields[i], *values[i], texts[i], translated.names[static_cast<qsizetype>(i)],
                    inBuffer.data(), attachment, transaction);
            }
        }

        Ref<IMessageMetadata> out(statement->getOutputMetadata(&st));
        const std::vector<Field> outFields = describe(out.get());
        const std::vector<Column> columns = columnsOf(outFields);
        std::vector<unsigned char> buffer(out->getMessageLength(&st));
        Ref<IResultSet> cursor(statement->openCursor(&st, transaction, in.get(), inBuffer.data(), out.get(), 0));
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
