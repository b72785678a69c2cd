// What the .xls reader program says back: the sheet as cells, or the error that stopped it.

#include <QDataStream>
#include <QIODevice>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx::Detail {

namespace {

// An answer is one QDataStream sequence: this marker, a type byte, a body and END. A sheet's body
// is its name, the cell count and the cells; an error's is its kind and message. The encoders and
// decodeAnswer must agree on the order and width of every field, so a change to one side needs the
// same change on the other.
const QByteArray MAGIC = "ZVXLS1";
const QByteArray END = "FIN";
constexpr quint8 ANSWER_SHEET = 0;
constexpr quint8 ANSWER_ERROR = 1;
// Fixed on both sides, because the byte form of types such as QString and QDateTime depends on the
// stream version.
constexpr QDataStream::Version VERSION = QDataStream::Qt_6_4;
// Rows and columns of the largest sheet either format holds.
constexpr qint32 MAX_ROW = 1048576;
constexpr qint32 MAX_COLUMN = 16384;
// No cell takes fewer bytes than this in an answer: it bounds the count an answer may claim.
constexpr qsizetype MIN_CELL_BYTES = 4 + 4 + 1 + 8 + 4 + 1 + 1;

[[noreturn]] void malformed(const char *what)
{
    throw Error(Error::Kind::Damaged, u"the .xls reader's answer is malformed: "_s + QString::fromLatin1(what));
}

} // namespace

QByteArray encodeAnswer(const Workbook &book)
{
    // The count precedes the cells in the answer, so the book is walked twice: once to count, once
    // to write.
    qint64 count = 0;
    book.forEachCell([&count](int, int, const Cell &) { ++count; });
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(VERSION);
    out << MAGIC << ANSWER_SHEET << book.sheetName() << static_cast<quint32>(count);
    book.forEachCell([&out](int row, int column, const Cell &cell) {
        out << static_cast<qint32>(row) << static_cast<qint32>(column) << static_cast<quint8>(cell.kind) << cell.number
            << cell.text << cell.dateTime << cell.formula;
    });
    out << END;
    return bytes;
}

QByteArray encodeAnswer(const Error &error)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(VERSION);
    out << MAGIC << ANSWER_ERROR << static_cast<qint32>(error.kind()) << QString::fromUtf8(error.what()) << END;
    return bytes;
}

void decodeAnswer(const QByteArray &answer, Workbook &book)
{
    QDataStream in(answer);
    in.setVersion(VERSION);
    QByteArray magic;
    quint8 type = 0;
    in >> magic >> type;
    if (in.status() != QDataStream::Ok || magic != MAGIC)
        malformed("no answer");
    if (type == ANSWER_ERROR) {
        qint32 kind = 0;
        QString detail;
        QByteArray end;
        in >> kind >> detail >> end;
        // The range is checked before the cast to Error::Kind below. A kind declared outside
        // Unreadable to TooLarge would be refused here.
        if (in.status() != QDataStream::Ok || end != END || kind < static_cast<qint32>(Error::Kind::Unreadable)
            || kind > static_cast<qint32>(Error::Kind::TooLarge))
            malformed("error");
        throw Error(static_cast<Error::Kind>(kind), detail);
    }
    if (type != ANSWER_SHEET)
        malformed("kind of answer");
    QString sheetName;
    quint32 count = 0;
    in >> sheetName >> count;
    // At 23 bytes a cell, an answer of 2,300 bytes may claim at most 100 cells. A larger claim is
    // refused before the loop starts.
    if (in.status() != QDataStream::Ok || count > static_cast<quint64>(answer.size() / MIN_CELL_BYTES))
        malformed("sheet");
    book.setSheetName(sheetName);
    for (quint32 i = 0; i < count; ++i) {
        qint32 row = 0;
        qint32 column = 0;
        quint8 kind = 0;
        Cell cell;
        in >> row >> column >> kind >> cell.number >> cell.text >> cell.dateTime >> cell.formula;
        if (in.status() != QDataStream::Ok || row < 1 || row > MAX_ROW || column < 1 || column > MAX_COLUMN
            || kind > static_cast<quint8>(CellKind::Error))
            malformed("cell");
        cell.kind = static_cast<CellKind>(kind);
        // Cells go into the book as they are decoded, so a throw at a later cell or at the end
        // marker leaves the earlier ones there.
        book.setCell(row, column, std::move(cell));
    }
    QByteArray end;
    in >> end;
    // Bytes left over after END are refused as well as a wrong or missing END.
    if (in.status() != QDataStream::Ok || end != END || !in.atEnd())
        malformed("end");
}

} // namespace Xlsx::Detail
