/*
 * Checks statement text from the server and rebuilds it in a narrow form. tokenize() first turns
 * the text into identifiers, quoted literals and a few symbols, ending with an End token. Parser
 * then walks those tokens by recursive descent for INSERT, UPDATE or DELETE on an allowed table.
 * As it goes, it writes new SQL with a "?" for each literal and collects the literal values in the
 * same order. Any mismatch fails with the first reason found.
 */
#include "core/loader/StatementFilter.h"

#include <QSet>

namespace {

enum class Tok { Ident, Literal, Symbol, End };

struct Token
{
    Tok kind = Tok::End;
    QString text; // identifier upper-cased, literal unquoted, symbol as written
};

bool isIdentStart(QChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// '$' and digits may follow the first letter but never start an identifier, so an unquoted number
// such as 5 is refused by tokenize as a stray character.
bool isIdentPart(QChar c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// Splits the statement into tokens; false (with a reason) on any character outside the
// accepted shapes.
bool tokenize(const QString &s, QList<Token> *out, QString *error)
{
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(s.at(j)))
                ++j;
            out->append({Tok::Ident, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == '\'') {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == '\'') {
                    // Two quotes inside a literal stand for one: 'it''s' becomes the value it's.
                    if (j + 1 < n && s.at(j + 1) == '\'') {
                        value += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += s.at(j++);
            }
            if (!closed) {
                *error = QStringLiteral("unterminated literal");
                return false;
            }
            out->append({Tok::Literal, value});
            i = j;
        } else if (c == '-' && i + 1 < n && s.at(i + 1) == '-') {
            *error = QStringLiteral("comment");
            return false;
        } else if (c == '/' && i + 1 < n && s.at(i + 1) == '*') {
            *error = QStringLiteral("comment");
            return false;
        } else if (c == '<' || c == '>' || c == '!') {
            QString op(c);
            // Only <=, >=, <> and != are joined into one symbol; a '!' not followed by '=' is
            // refused just below.
            if (i + 1 < n && (s.at(i + 1) == '=' || (c == '<' && s.at(i + 1) == '>')))
                op += s.at(i + 1);
            if (op == QLatin1String("!")) {
                *error = QStringLiteral("character '!'");
                return false;
            }
            out->append({Tok::Symbol, op});
            i += op.size();
        } else if (c == '=' || c == ',' || c == '(' || c == ')') {
            out->append({Tok::Symbol, QString(c)});
            ++i;
        } else if (c == '"') {
            *error = QStringLiteral("double-quoted text");
            return false;
        } else if (c == ';') {
            *error = QStringLiteral("more than one statement");
            return false;
        } else {
            *error = QStringLiteral("character '%1'").arg(c);
            return false;
        }
    }
    // The closing End token lets peek() always find a token and next() stop on it instead of
    // running past the list.
    out->append({Tok::End, {}});
    return true;
}

// Words that can never be a column here; a column named like them would let a sub-query or
// procedure call pass as an identifier.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("SELECT"),   QStringLiteral("EXECUTE"), QStringLiteral("EXEC"),      QStringLiteral("PROCEDURE"),
        QStringLiteral("BLOCK"),    QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),
        QStringLiteral("INTO"),     QStringLiteral("FROM"),    QStringLiteral("WHERE"),     QStringLiteral("SET"),
        QStringLiteral("VALUES"),   QStringLiteral("AND"),     QStringLiteral("OR"),        QStringLiteral("NOT"),
        QStringLiteral("NULL"),     QStringLiteral("UNION"),   QStringLiteral("RETURNING"), QStringLiteral("MATCHING"),
        QStringLiteral("ORDER"),    QStringLiteral("ROWS"),    QStringLiteral("PLAN"),      QStringLiteral("GRANT"),
        QStringLiteral("DROP"),     QStringLiteral("ALTER"),   QStringLiteral("CREATE"),    QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("EXISTS"),  QStringLiteral("IN"),        QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"),  QStringLiteral("IS"),      QStringLiteral("CAST"),      QStringLiteral("CASE"),
        QStringLiteral("WITH"),     QStringLiteral("FIRST"),   QStringLiteral("SKIP"),      QStringLiteral("DEFAULT")};
    return words;
}

class Parser
{
public:
    Parser(const QList<Token> &toks, const QStringList &tables)
        : m_t(toks)
        , m_tables(tables)
    {
    }

    // Dispatches on the first word, then requires that the whole input was used, so trailing
    // tokens fail with 'unexpected'. On failure the partly built sql and values are cleared so a
    // caller cannot run half a statement.
    FilteredStatement parse()
    {
        FilteredStatement r;
        const QString verb = peek().kind == Tok::Ident ? peek().text : QString();
        bool ok = false;
        if (verb == QLatin1String("INSERT"))
            ok = insert(r);
        else if (verb == QLatin1String("UPDATE"))
            ok = update(r);
        else if (verb == QLatin1String("DELETE"))
            ok = remove(r);
        else
            m_error = QStringLiteral("not an INSERT, UPDATE or DELETE");
        if (ok && peek().kind != Tok::End) {
            ok = false;
            m_error = QStringLiteral("unexpected '%1'").arg(peek().text);
        }
        r.ok = ok;
        if (!ok) {
            r.sql.clear();
            r.values.clear();
            r.writtenValues = 0;
            r.error = m_error;
        }
        return r;
    }

private:
    const Token &peek() const { return m_t.at(m_pos); }
    // next() never moves past the last token (End), so a parser reading beyond the input keeps
    // seeing End and fails on it.
    const Token &next() { return m_t.at(m_pos < m_t.size() - 1 ? m_pos++ : m_pos); }

    // Keeps the first reason only; callers pass its false up through every level, and later
    // failures on the way out would otherwise overwrite the real cause.
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }
    bool keyword(const char *word)
    {
        if (peek().kind == Tok::Ident && peek().text == QLatin1String(word)) {
            next();
            return true;
        }
        return false;
    }
    bool symbol(const char *sym)
    {
        if (peek().kind == Tok::Symbol && peek().text == QLatin1String(sym)) {
            next();
            return true;
        }
        return false;
    }
    // Refuses reserved words, and also an identifier followed by '(' unless callable, so a name
    // like COUNT( cannot slip in as a function call.
    bool identifier(QString *name, bool callable = false)
    {
        if (peek().kind != Tok::Ident)
            return fail(QStringLiteral("identifier expected"));
        if (reservedWords().contains(peek().text))
            return fail(QStringLiteral("reserved word %1").arg(peek().text));
        *name = next().text;
        if (!callable && peek().kind == Tok::Symbol && peek().text == QLatin1String("("))
            return fail(QStringLiteral("function call %1").arg(*name));
        return true;
    }
    bool table(FilteredStatement &r)
    {
        QString name;
        if (!identifier(&name, true)) // "INSERT INTO t (" is a column list, not a call
            return false;
        // The check ignores case, while the stored name keeps the upper-cased token text, so
        // 'hmenu' is accepted and r.table becomes HMENU.
        if (!m_tables.contains(name, Qt::CaseInsensitive))
            return fail(QStringLiteral("table %1 not allowed").arg(name));
        r.table = name;
        return true;
    }
    bool literal(FilteredStatement &r)
    {
        if (peek().kind != Tok::Literal)
            return fail(peek().kind == Tok::Ident && peek().text == QLatin1String("SELECT")
                            ? QStringLiteral("sub-query")
                            : QStringLiteral("quoted value expected"));
        // Values are appended in the order they are read, which is also the order in which the
        // rebuilt text places its '?' marks.
        r.values.append(next().text);
        return true;
    }

    bool insert(FilteredStatement &r)
    {
        next();
        if (!keyword("INTO"))
            return fail(QStringLiteral("INTO expected"));
        if (!table(r))
            return false;
        r.sql = QStringLiteral("INSERT INTO ") + r.table;
        // -1 marks a statement without a column list, which skips the count check below. Example:
        // INSERT INTO hmenu (a, b) VALUES ('1', '2') becomes INSERT INTO HMENU (A, B) VALUES (?,
        // ?) with values 1 and 2 and writtenValues 2.
        int columns = -1;
        if (symbol("(")) {
            QStringList cols;
            do {
                QString c;
                if (!identifier(&c))
                    return false;
                cols << c;
            } while (symbol(","));
            if (!symbol(")"))
                return fail(QStringLiteral("')' expected"));
            columns = int(cols.size());
            r.sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (!keyword("VALUES"))
            return fail(QStringLiteral("VALUES expected"));
        if (!symbol("("))
            return fail(QStringLiteral("'(' expected"));
        do {
            if (!literal(r))
                return false;
        } while (symbol(","));
        if (!symbol(")"))
            return fail(QStringLiteral("')' expected"));
        if (columns >= 0 && columns != r.values.size())
            return fail(QStringLiteral("column and value counts differ"));
        QStringList marks;
        for (int i = 0; i < r.values.size(); ++i)
            marks << QStringLiteral("?");
        r.sql += QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        r.writtenValues = int(r.values.size());
        return true;
    }

    bool update(FilteredStatement &r)
    {
        next();
        if (!table(r))
            return false;
        if (!keyword("SET"))
            return fail(QStringLiteral("SET expected"));
        QStringList sets;
        do {
            QString c;
            if (!identifier(&c))
                return false;
            if (!symbol("="))
                return fail(QStringLiteral("'=' expected"));
            if (!literal(r))
                return false;
            sets << c + QStringLiteral(" = ?");
        } while (symbol(","));
        r.sql = QStringLiteral("UPDATE ") + r.table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        // Counted before WHERE is parsed, so it covers only the SET values: UPDATE hmenu SET a =
        // 'x' WHERE b = 'y' gives UPDATE HMENU SET A = ? WHERE B = ?, values x and y,
        // writtenValues 1.
        r.writtenValues = int(r.values.size());
        return where(r);
    }

    bool remove(FilteredStatement &r)
    {
        next();
        if (!keyword("FROM"))
            return fail(QStringLiteral("FROM expected"));
        if (!table(r))
            return false;
        // DELETE writes nothing, so writtenValues stays 0 and every value belongs to the
        // condition.
        r.sql = QStringLiteral("DELETE FROM ") + r.table;
        return where(r);
    }

    bool where(FilteredStatement &r)
    {
        // A missing WHERE is accepted here; parse() then demands End, so any other word after the
        // table or SET list is refused there.
        if (!keyword("WHERE"))
            return true;
        QString cond;
        if (!condition(r, &cond, 0))
            return false;
        r.sql += QStringLiteral(" WHERE ") + cond;
        return true;
    }

    bool condition(FilteredStatement &r, QString *out, int depth)
    {
        // Bounds the recursion on nested parentheses: the outermost call has depth 0, so at most
        // 16 levels of '(' are accepted.
        if (depth > 16)
            return fail(QStringLiteral("nested too deeply"));
        for (;;) {
            // A group is rebuilt with its own parentheses and parsed by the same rule, so ((a =
            // '1') OR b = '2') keeps its grouping in the output text.
            if (symbol("(")) {
                QString inner;
                if (!condition(r, &inner, depth + 1))
                    return false;
                if (!symbol(")"))
                    return fail(QStringLiteral("')' expected"));
                *out += QLatin1Char('(') + inner + QLatin1Char(')');
            } else {
                QString c;
                if (!identifier(&c))
                    return false;
                static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                                QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("<="),
                                                QStringLiteral(">=")};
                // Only a comparison followed by a quoted literal forms a term, so column-to-column
                // comparisons and unquoted values fail here or in literal().
                if (peek().kind != Tok::Symbol || !ops.contains(peek().text))
                    return fail(QStringLiteral("comparison expected"));
                const QString op = next().text;
                if (!literal(r))
                    return false;
                *out += c + QLatin1Char(' ') + op + QStringLiteral(" ?");
            }
            // AND and OR are copied as written; the loop ends at the first token that is neither,
            // leaving ')' or End to the caller.
            if (keyword("AND"))
                *out += QStringLiteral(" AND ");
            else if (keyword("OR"))
                *out += QStringLiteral(" OR ");
            else
                return true;
        }
    }

    QList<Token> m_t;
    QStringList m_tables;
    int m_pos = 0;
    QString m_error;
};

} // namespace

FilteredStatement filterStatement(const QString &statement, const QStringList &allowedTables)
{
    QList<Token> toks;
    QString error;
    // A tokenizer failure returns a default result: ok false, no sql, only the reason.
    if (!tokenize(statement, &toks, &error)) {
        FilteredStatement r;
        r.error = error;
        return r;
    }
    return Parser(toks, allowedTables).parse();
}

// Built once on first use and returned by reference, so every caller shares the same list.
const QStringList &masterTables()
{
    static const QStringList tables = {
        QStringLiteral("HSTOCK"),    QStringLiteral("ACCCODE"),   QStringLiteral("CANCELCODE"),
        QStringLiteral("OPENDANGA"), QStringLiteral("HGIFTCODE"), QStringLiteral("GAKSUCODE"),
        QStringLiteral("HSTOCKGOO"), QStringLiteral("HSET"),      QStringLiteral("HSETMENU"),
        QStringLiteral("CHIP"),      QStringLiteral("CHIPSTOCK"), QStringLiteral("HMENU"),
        QStringLiteral("HMENUGUBUN")};
    return tables;
}
