/*
 * Cuts a SQL script into statements and runs them in the order written. One pass gathers text in a
 * buffer, taking literals and comments whole, until it meets the current terminator. The buffer
 * then changes the terminator, is dropped as a tool command, or runs in a transaction of its own.
 * The first failure ends the run, and what was committed before it stays.
 */
#include "script.h"

#include <QRegularExpression>

#include "fbclient_p.h"
#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace Fb {

namespace {

struct Statement
{
    QString text;
    int line = 0;
};

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

bool isToolCommand(const QString &statement)
{
    // The pattern must cover the whole trimmed statement, so COMMIT WORK is skipped but COMMIT
    // RETAIN is not. The dot matches newlines too, which lets a CREATE DATABASE spread over
    // several lines be skipped whole.
    static const QRegularExpression skipped(
        uR"(^(COMMIT(\s+WORK)?|SET\s+(SQL\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|WARNINGS|STATS)\b.*|CREATE\s+(DATABASE|SCHEMA)\b.*|CONNECT\b.*)$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return skipped.match(statement).hasMatch();
}

} // namespace

void runScript(Connection &connection, const QString &script)
{
    static const QRegularExpression setTerm(uR"(^SET\s+TERM\s+(\S+)$)"_s, QRegularExpression::CaseInsensitiveOption);

    QString terminator = u";"_s;
    const qsizetype n = script.size();
    qsizetype i = 0;
    int line = 1;
    QString current;
    int startLine = 0;

    const auto runStatement = [&](const QString &raw, int at) {
        const QString text = raw.trimmed();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch term = setTerm.match(text);
        if (term.hasMatch()) {
            // "SET TERM ^ ;" arrives as "SET TERM ^", its old terminator already cut off, so ^
            // ends the statements that follow.
            terminator = term.captured(1);
            return;
        }
        if (isToolCommand(text))
            return;
        try {
            Transaction transaction(connection);
            // The flag has to be set before commit(), which reads it while ending the transaction.
            // If run() throws, the transaction is destroyed, and so rolled back, before the catch
            // block starts.
            transaction.d()->ranDdl = Detail::run(*connection.d(), transaction.d()->transaction, text, {}, false).ddl;
            transaction.commit();
        } catch (const Error &e) {
            throw Error(e.kind(),
                u"Script statement at line %1 failed: %2\n%3"_s.arg(at).arg(firstLine(text), e.message()), e.sqlCode(),
                e.codes());
        }
    };

    while (i < n) {
        const QChar c = script[i];
        // Blanks and comments before a statement are not part of it.
        if (current.isEmpty()) {
            if (c.isSpace()) {
                if (c == u'\n')
                    ++line;
                ++i;
                continue;
            }
            if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
                while (i < n && script[i] != u'\n')
                    ++i;
                continue;
            }
            if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
                const qsizetype end = script.indexOf(u"*/"_s, i + 2);
                const qsizetype stop = end < 0 ? n : end + 2;
                line += static_cast<int>(QStringView(script).mid(i, stop - i).count(u'\n'));
                i = stop;
                continue;
            }
            startLine = line;
        }
        // Literals and comments are consumed in one piece below, so the semicolon in 'a;b' is
        // never tested here.
        if (QStringView(script).mid(i).startsWith(terminator)) {
            runStatement(current, startLine);
            current.clear();
            i += terminator.size();
            continue;
        }
        qsizetype stop = i + 1;
        // A doubled quote needs no case of its own: 'it''s' is read as 'it' and then 's', which
        // leaves the same text in the buffer.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = script.indexOf(c, i + 1);
            stop = end < 0 ? n : end + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            // The newline is left for the next pass, which counts it.
            const qsizetype end = script.indexOf(u'\n', i);
            stop = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(u"*/"_s, i + 2);
            stop = end < 0 ? n : end + 2;
        }
        const QStringView piece = QStringView(script).mid(i, stop - i);
        line += static_cast<int>(piece.count(u'\n'));
        current += piece;
        i = stop;
    }
    // A last statement without its terminator still runs.
    runStatement(current, startLine);
}

} // namespace Fb
