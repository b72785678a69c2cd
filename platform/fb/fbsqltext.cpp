/*
 * Scans SQL text by hand, without a full parser, to prepare it for the server. Quoted text and
 * comments are passed over as units, so nothing inside them is taken for a parameter. leadingWords
 * supplies the statement's first keywords, by which translateNamedParams and isPlainRead choose
 * their course. The functions share no state and can be called in any order.
 */
#include "fbclient_p.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace Fb::Detail {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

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
            // An unclosed comment swallows the rest of the text, which ends the loop.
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

TranslatedSql translateNamedParams(const QString &sql)
{
    const QString head = leadingWords(sql, 2);
    const QString first = head.section(u' ', 0, 0);
    // Routine and trigger bodies use ":NAME" for their own variables.
    if (first == u"CREATE" || first == u"ALTER" || first == u"RECREATE")
        return { sql.toUtf8(), {} };
    const bool block = head == u"EXECUTE BLOCK";

    // A name used twice yields two entries, because the server counts each "?" separately: "A = :x
    // OR B = :X" becomes "A = ? OR B = ?" with the names X, X.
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
            // Words are copied whole, so that an AS within a longer name such as ALIAS is not
            // taken for the keyword.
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
    // The emptiness test comes first because trimmed[0] needs a character. " my_table " comes back
    // as "MY_TABLE"; a blank or a quote inside the name throws.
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

bool isPlainRead(const QString &sql)
{
    // Asked before every select: the pattern is compiled once.
    static const QRegularExpression withLock(u"\\bWITH\\s+LOCK\\b"_s, QRegularExpression::CaseInsensitiveOption);
    // The lock pattern searches the whole text, literals and comments included, so a match there
    // also makes the answer false.
    const QString verb = leadingWords(sql, 1);
    return (verb == u"SELECT" || verb == u"WITH") && !withLock.match(sql).hasMatch();
}

} // namespace Fb::Detail
