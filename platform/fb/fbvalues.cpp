/*
 * Moves values between our Value type and the client library's message buffers. describe turns
 * message metadata into Fields holding each value's type and offsets, which the reading and
 * writing sides both follow. Rows are read field by field, and blobs are fetched whole in the
 * given transaction. For input, inputMetadata first fits the text types to the values; bindValue
 * then writes each value at the offsets of that adjusted layout. Values that do not fit their
 * parameter raise an Error naming it.
 */
#include "fbvalues_p.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <QDateTime>

#include "fbclient_p.h"
#include "platform/fb/value.h"

using namespace Firebird;
using namespace Qt::Literals::StringLiterals;

namespace Fb::Detail {

namespace {

constexpr unsigned CHARSET_OCTETS = 1;
constexpr unsigned CHARSET_UNICODE_FSS = 3;
constexpr unsigned CHARSET_UTF8 = 4;
// With the two-byte length in front this makes 32767 bytes. It also keeps the length within the
// ISC_USHORT that bindValue writes.
constexpr int MAX_VARCHAR_BYTES = 32765;
// Both the largest piece writeBlob puts at once and the size of readBlob's buffer.
constexpr unsigned BLOB_SEGMENT = 32768;

Error parameterError(const QString &name, const QString &what)
{
    return Error(Error::Kind::Other, u"Parameter :%1: %2"_s.arg(name, what));
}

// Integers and decimals are taken as they are, a bool counts as 1 or 0, and text must parse as a
// number. Whatever is left throws, unparsable text included. Nulls do not get here from bindValue,
// which returns before it converts anything.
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

// The server keeps a scaled number as an integer with a negative scale. For scale -2, 12.345 is
// stored as 1234 (a half goes to the even neighbour) and 12.355 as 1236.
template <class T> void storeScaled(unsigned char *at, const Value &value, int scale, const QString &name)
{
    const Decimal number = numberFor(value, name);
    std::int64_t raw = 0;
    try {
        raw = number.rawAt(-scale, Rounding::HalfEven);
    } catch (const std::overflow_error &) {
        throw parameterError(name, u"%1 is out of range"_s.arg(number.toString()));
    }
    // rawAt only guards the 64-bit range; the column may be narrower. 400.00 at scale -2 is 40000,
    // too large for an ISC_SHORT, and the cast below would change it silently.
    if (raw < std::numeric_limits<T>::min() || raw > std::numeric_limits<T>::max())
        throw parameterError(name, u"%1 is out of range"_s.arg(number.toString()));
    const T narrow = static_cast<T>(raw);
    // Copied bytewise, as the buffer is plain bytes and `at` has no type of its own.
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

// The library counts fractions in ten-thousandths of a second, so 250 ms are passed as 2500.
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
    // Back to milliseconds: 2505 fractions become 250 ms, the finer part being dropped.
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(fractions / 10));
}

// Creates a blob in the transaction and returns its id, which goes into the message in place of
// the data. The statement must run in the same transaction. Empty data writes no segment but still
// gives a blob, so it is stored as empty and not as null.
ISC_QUAD writeBlob(IAttachment *attachment, ITransaction *transaction, const QByteArray &data)
{
    Status st;
    ISC_QUAD id {};
    Ref<IBlob> blob(attachment->createBlob(&st, transaction, &id, 0, nullptr));
    for (qsizetype done = 0; done < data.size();) {
        // 70000 bytes go out as 32768, 32768 and 4464.
        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(BLOB_SEGMENT, data.size() - done));
        blob->putSegment(&st, chunk, data.constData() + done);
        done += chunk;
    }
    blob->close(&st);
    // A successful close() has already released the interface, so Ref must let go of it or it
    // would be released twice. When close() throws, this line is skipped and Ref does the release.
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
        // RESULT_SEGMENT means that the buffer was filled before the segment ended; the next call
        // brings the rest. The end of the data leaves the loop, while errors are thrown through
        // the status.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        data.append(buffer, got);
    }
    blob->close(&st);
    blob.take();
    return data;
}

Value readField(const Field &f, const unsigned char *row, IAttachment *attachment, ITransaction *transaction)
{
    ISC_SHORT isNull = 0;
    std::memcpy(&isNull, row + f.nullOffset, sizeof isNull);
    // Tested before the type, because the data bytes of a null field mean nothing.
    if (isNull)
        return {};
    const unsigned char *at = row + f.offset;
    // An unscaled number stays an integer; a raw 1234 with scale -2 becomes the Decimal 12.34.
    const auto scaled = [&](std::int64_t raw) -> Value {
        if (f.scale == 0)
            return raw;
        return Decimal(raw, -f.scale);
    };
    switch (f.type) {
    case SQL_TEXT: {
        QByteArray bytes(reinterpret_cast<const char *>(at), f.length);
        // Trailing bytes of binary CHARs belong to the value, so these are returned at full
        // length.
        if (f.charSet == CHARSET_OCTETS)
            return bytes;
        // CHAR values arrive padded with blanks to the field's length. Trimming bytes before
        // decoding is sound in UTF-8, where a blank byte is never part of a longer character. A
        // value of blanks alone becomes an empty string, not a null.
        qsizetype end = bytes.size();
        while (end > 0 && bytes[end - 1] == ' ')
            --end;
        bytes.truncate(end);
        return QString::fromUtf8(bytes);
    }
    case SQL_VARYING: {
        // A VARCHAR begins with its two-byte length in bytes. Its trailing blanks are data and
        // stay.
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
        // The row holds only the blob's id; the contents are read now, while the transaction is at
        // hand, so the Value no longer depends on it.
        const QByteArray data = readBlob(attachment, transaction, id);
        if (f.subType == isc_blob_text && f.charSet != CHARSET_OCTETS)
            return QString::fromUtf8(data);
        return data;
    }
    case SQL_NULL: return {};
    default:
        // An unknown type throws instead of passing for a null.
        throw Error(Error::Kind::Other,
            u"Column %1 has a type the data layer does not read (%2)"_s.arg(f.column.name).arg(f.type));
    }
}

} // namespace

// Text and bytes as the parameter's character set wants them.
QByteArray textBytes(const Value &value)
{
    // Bytes pass unchanged, whatever they hold; other values go through their text form in UTF-8.
    if (const auto *bytes = std::get_if<QByteArray>(&value.variant()))
        return *bytes;
    return value.toString().toUtf8();
}

std::vector<Field> describe(IMessageMetadata *meta)
{
    Status st;
    const unsigned count = meta->getCount(&st);
    std::vector<Field> fields(count);
    for (unsigned i = 0; i < count; ++i) {
        Field &f = fields[i];
        // The lowest bit only says whether the field may be null. Without it the type compares
        // directly with the SQL_ constants: 449 becomes 448, SQL_VARYING.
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
        // Columns report the number of decimals as a positive figure, while Field keeps the
        // server's sign for the conversions.
        f.column.scale = f.scale < 0 ? -f.scale : 0;
        if (f.type == SQL_TEXT || f.type == SQL_VARYING) {
            // The server gives the length in bytes, at the character set's widest: a VARCHAR(20)
            // in UTF-8 has 80, and 80 / 4 is 20 again.
            const unsigned perChar = f.charSet == CHARSET_UTF8 ? 4 : f.charSet == CHARSET_UNICODE_FSS ? 3 : 1;
            f.column.charLength = static_cast<int>(f.length / perChar);
        }
    }
    return fields;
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
    // `values` and `texts` run parallel to the statement's parameters, so both need an entry for
    // each position. The returned metadata carries a reference that the caller must release.
    Status st;
    Ref<IMetadataBuilder> builder(statementMeta->getBuilder(&st));
    for (unsigned i = 0; i < values.size(); ++i) {
        const unsigned type = statementMeta->getType(&st, i) & ~1u;
        // A null text keeps its declared type; bindValue writes just its null flag and never looks
        // at the type.
        if ((type == SQL_TEXT || type == SQL_VARYING) && !values[i]->isNull()) {
            if (texts[i].size() > MAX_VARCHAR_BYTES)
                throw parameterError(
                    names.value(static_cast<qsizetype>(i)), u"text of %1 bytes is too long"_s.arg(texts[i].size()));
            builder->setType(&st, i, SQL_VARYING + 1);
            // An empty text is still declared one byte long; the length that bindValue writes in
            // front of it is 0.
            builder->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, texts[i].size())));
        } else {
            // Adding 1 sets the nullable bit, so that the null flag is heeded even where the
            // column itself is NOT NULL.
            builder->setType(&st, i, type + 1);
        }
    }
    return builder->getMetadata(&st);
}

// The Field must come from the metadata that inputMetadata returned. There is no case for
// SQL_TEXT, since a CHAR parameter with a value has become a VARCHAR by then.
void bindValue(const Field &f, const Value &value, const QByteArray &text, const QString &name, unsigned char *buffer,
    IAttachment *attachment, ITransaction *transaction)
{
    // The flag is written for values too, as 0, so the outcome does not hang on what the buffer
    // held before.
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
        // A double is stored as it is, sparing it the detour through Decimal with its rounding and
        // range limit. Other values take the same conversion as the number types.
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
        // Only a bool or an integer is accepted, any integer but 0 counting as true. Text such as
        // "true" is refused.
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
        // The blob is written before the statement runs, and in the transaction given here; the
        // message carries its id alone.
        const ISC_QUAD id = writeBlob(attachment, transaction, textBytes(value));
        std::memcpy(at, &id, sizeof id);
        return;
    }
    // A parameter of this type, as in "? IS NULL", has no data: the null flag written above says
    // it all.
    case SQL_NULL: return;
    default: throw parameterError(name, u"has a type the data layer does not write (%1)"_s.arg(f.type));
    }
}

// Case does not matter, because translateNamedParams gives names in upper case while callers may
// write them otherwise. The first match wins. The result points into `params` and is valid only as
// long as they are; nullptr means that no such name was given, unlike a parameter given as null.
const Value *findParam(const Params &params, const QString &name)
{
    for (const auto &[key, value] : params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

} // namespace Fb::Detail
