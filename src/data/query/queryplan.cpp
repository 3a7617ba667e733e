/*
 * Converts a query plan to text and back for one small form of select: all columns of one table,
 * equality tests joined by "and", and an optional order column. Tokens walks the text from left to
 * right; its take functions report whether something was there, its expect functions throw when it
 * was not. Parameter values are kept in the plan and never enter the text, so a parsed plan comes
 * back without them.
 */
#include "data/query/queryplan.h"

#include "common/failure.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

class Tokens
{
public:
    explicit Tokens(QStringView text) : m_text(text) {}

    [[noreturn]] static void fail() { throw Failure(u"Syntax error in query text."_s); }

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    bool takeSymbol(QChar symbol)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == symbol) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expectSymbol(QChar symbol)
    {
        if (!takeSymbol(symbol))
            fail();
    }
    bool takeKeyword(QStringView keyword)
    {
        // Reads a whole word and steps back if it is another one, so the caller can try the next
        // clause from the same place. "orders" is thus not taken for "order".
        const qsizetype saved = m_pos;
        const QString word = name(false);
        if (word.compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
        m_pos = saved;
        return false;
    }
    void expectKeyword(QStringView keyword)
    {
        if (!takeKeyword(keyword))
            fail();
    }
    /// A plain or bracketed name; empty when there is none (and not required).
    QString name(bool required = true)
    {
        skipSpace();
        QString result;
        if (m_pos < m_text.size() && m_text[m_pos] == u'[') {
            // For "[exam date]" at position 0 the closing bracket is at 10, so nine characters
            // from 1 are taken and reading goes on at 11. An unclosed or empty pair of brackets
            // fails even where a name is optional.
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0 || close == m_pos + 1)
                fail();
            result = m_text.mid(m_pos + 1, close - m_pos - 1).toString();
            m_pos = close + 1;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                ++m_pos;
            result = m_text.mid(start, m_pos - start).toString();
        }
        if (required && result.isEmpty())
            fail();
        return result;
    }

    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

QString nameText(const QString &name)
{
    // Brackets only where a plain name would not read back.
    const bool plain = !name.isEmpty()
        && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return Tokens::isNameChar(c); });
    return plain ? name : u'[' + name + u']';
}

} // namespace

void QueryPlan::addCondition(const QString &column, const QString &parameter, const QString &value)
{
    // The condition records only the parameter's name; the value is stored separately under that
    // name.
    conditions.append({column, parameter});
    setValue(parameter, value);
}

QString composeQueryText(const QueryPlan &plan)
{
    QString text = u"select * from "_s + nameText(plan.table);
    for (qsizetype i = 0; i < plan.conditions.size(); ++i) {
        const QueryPlan::Condition &condition = plan.conditions[i];
        // Passing the three texts in one arg() call fills the places in a single pass, so a "%2"
        // inside a column name is not replaced in turn.
        text += u"\n%1 %2 = :%3"_s.arg(i == 0 ? u"where"_s : u"and"_s, nameText(condition.column),
                                       nameText(condition.parameter));
    }
    if (!plan.orderBy.isEmpty())
        text += u"\norder by "_s + nameText(plan.orderBy);
    return text;
}

// Reads what composeQueryText() writes, such as "select * from patient where name = :name and csid
// = :csid order by jianchadoc", which gives two conditions and an order column. Line breaks count
// as spaces, and keywords may be in either case.
QueryPlan parseQueryText(QStringView text)
{
    Tokens tokens(text);
    QueryPlan plan;
    tokens.expectKeyword(u"select");
    tokens.expectSymbol(u'*');
    tokens.expectKeyword(u"from");
    plan.table = tokens.name();
    if (tokens.takeKeyword(u"where")) {
        // At least one condition must follow "where", and another must follow each "and".
        do {
            QueryPlan::Condition condition;
            condition.column = tokens.name();
            tokens.expectSymbol(u'=');
            tokens.expectSymbol(u':');
            condition.parameter = tokens.name();
            plan.conditions.append(condition);
        } while (tokens.takeKeyword(u"and"));
    }
    if (tokens.takeKeyword(u"order")) {
        tokens.expectKeyword(u"by");
        plan.orderBy = tokens.name();
    }
    tokens.takeSymbol(u';');
    // Whatever is left over, such as an "or" or a second order column, is an error; ignoring it
    // would run a different query from the one written.
    if (!tokens.atEnd())
        Tokens::fail();
    return plan;
}

} // namespace zedirezov::data
