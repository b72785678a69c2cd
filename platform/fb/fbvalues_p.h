#pragma once

// Values between the program and the client's message buffers: parameters bound, rows read.
// Used by the statement runners of fbclient.cpp only.

#include <vector>

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/fb/rowset.h"
#include "platform/fb/value.h"

namespace Fb::Detail {

/// One column of a message: where its value and its null flag sit, and how it is typed.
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

/// The fields of a message as the metadata describes them.
std::vector<Field> describe(Firebird::IMessageMetadata *meta);
/// One fetched row's values; blobs are read in `transaction`.
std::vector<Value> readRow(const std::vector<Field> &fields, const unsigned char *row,
    Firebird::IAttachment *attachment, Firebird::ITransaction *transaction);
std::vector<Column> columnsOf(const std::vector<Field> &fields);

/// The bytes a text or blob parameter sends.
QByteArray textBytes(const Value &value);
/// The statement's input metadata with each text parameter a VARCHAR of its own byte length.
/// The caller releases it.
Firebird::IMessageMetadata *inputMetadata(Firebird::IMessageMetadata *statementMeta,
    const std::vector<const Value *> &values, const std::vector<QByteArray> &texts, const QStringList &names);
/// Writes one parameter into the input buffer; throws when the value does not fit the field.
void bindValue(const Field &f, const Value &value, const QByteArray &text, const QString &name, unsigned char *buffer,
    Firebird::IAttachment *attachment, Firebird::ITransaction *transaction);
/// The value given for `name` (case-insensitive); nullptr when none was.
const Value *findParam(const Params &params, const QString &name);

} // namespace Fb::Detail
