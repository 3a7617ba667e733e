/*
 * Cuts a script text into a flat token list that closes with one End token. A single cursor moves
 * forward: run() skips blanks and comments, notes the line, and readToken() picks a reader by the
 * first character. The readers share the cursor and the line counter, so text that may hold a line
 * break has to be passed with advance(). Unreadable text throws ParseError, and no partial list is
 * returned.
 */
#include "scriptlexer_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

class Lexer
{
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        tokens.reserve(size_t(m_text.size() / 8));
        for (;;) {
            skipBlanksAndComments();
            Token t;
            // Taken after the blanks, so a token carries the line it starts on. At the end of the
            // text the default kind, End, is left as it is.
            t.line = m_line;
            if (atEnd()) {
                tokens.push_back(t);
                return tokens;
            }
            readToken(t);
            tokens.push_back(std::move(t));
        }
    }

private:
    [[noreturn]] void fail(const QString &reason) const { throw ParseError{m_line, reason}; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(qsizetype ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar(); }
    void advance()
    {
        if (m_text.at(m_pos) == u'\n')
            ++m_line;
        ++m_pos;
    }

    // Consumes the text up to and including the closing mark. Comments do not nest: the first mark
    // ends them, and a text that runs out before it is a ParseError.
    void skipUntil(QStringView close, const QString &what)
    {
        while (!atEnd() && QStringView(m_text).mid(m_pos, close.size()) != close)
            advance();
        if (atEnd())
            fail(u"注释没有结束（%1）"_s.arg(what));
        for (qsizetype i = 0; i < close.size(); ++i)
            advance();
    }

    void skipBlanksAndComments()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                advance();
            } else if (c == u'/' && peek(1) == u'/') {
                // Stops on the line break without taking it; the next round skips it as a blank
                // and advance() counts the line.
                while (!atEnd() && peek() != u'\n')
                    advance();
            } else if (c == u'{') {
                skipUntil(u"}", u"{"_s);
            } else if (c == u'(' && peek(1) == u'*') {
                // The opening pair is passed first; otherwise the star of "(*)" would be taken as
                // the start of the closing mark.
                advance();
                advance();
                skipUntil(u"*)", u"(*"_s);
            } else {
                return;
            }
        }
    }

    void readToken(Token &t)
    {
        const QChar c = peek();
        if (isIdentStart(c)) {
            const qsizetype start = m_pos;
            while (!atEnd() && isIdentPart(peek()))
                advance();
            t.kind = Token::Kind::Identifier;
            t.text = m_text.mid(start, m_pos - start);
            t.lower = t.text.toLower();
        } else if (c.isDigit() || (c == u'$' && isHexDigit(peek(1)))) {
            readNumber(t);
        } else if (c == u'\'' || c == u'#') {
            // readReference() moves nothing when it refuses, so "<", "<=" and "<>" can still be
            // read as symbols.
            readString(t);
        } else if (c == u'<' && readReference(t)) {
            return;
        } else {
            readSymbol(t);
        }
    }

    static bool isHexDigit(QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

    void readNumber(Token &t)
    {
        t.kind = Token::Kind::Number;
        const qsizetype start = m_pos;
        // Hexadecimal: "$1F" gives 31. A value beyond qint64 is an error here, while a decimal
        // integer that large turns into a double below.
        if (peek() == u'$') {
            advance();
            while (!atEnd() && isHexDigit(peek()))
                advance();
            bool ok = false;
            const qint64 v = m_text.mid(start + 1, m_pos - start - 1).toLongLong(&ok, 16);
            if (!ok)
                fail(u"数字太大"_s);
            t.number = QVariant(v);
            return;
        }
        bool real = false;
        while (!atEnd() && peek().isDigit())
            advance();
        // "7..8" is a range, not the number "7."
        if (peek() == u'.' && peek(1).isDigit()) {
            real = true;
            advance();
            while (!atEnd() && peek().isDigit())
                advance();
        }
        // An "e" counts as an exponent only with a digit behind it, directly or after a sign:
        // "2e-3" is one number, while "2else" leaves the word for the next token.
        if ((peek() == u'e' || peek() == u'E')
            && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
            real = true;
            advance();
            advance();
            while (!atEnd() && peek().isDigit())
                advance();
        }
        const QString digits = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!real) {
            const qint64 v = digits.toLongLong(&ok);
            if (ok) {
                t.number = QVariant(v);
                return;
            }
        }
        const double d = digits.toDouble(&ok);
        if (!ok)
            fail(u"数字“%1”不对"_s.arg(digits));
        t.number = QVariant(d);
    }

    // 'it''s' and #13#10 codes, in any sequence without blanks between them.
    void readString(Token &t)
    {
        t.kind = Token::Kind::String;
        while (!atEnd() && (peek() == u'\'' || peek() == u'#')) {
            if (peek() == u'#') {
                advance();
                const bool hex = peek() == u'$';
                if (hex)
                    advance();
                const qsizetype start = m_pos;
                while (!atEnd() && (hex ? isHexDigit(peek()) : peek().isDigit()))
                    advance();
                bool ok = false;
                // With no digits after "#" or "#$" toUInt() fails on the empty text, and a code
                // above 0xFFFF does not fit one char16_t; both are errors. "#$41" adds "A".
                const uint code = m_text.mid(start, m_pos - start).toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0xFFFF)
                    fail(u"字符代码不对"_s);
                t.text += QChar(char16_t(code));
                continue;
            }
            advance();
            for (;;) {
                if (atEnd() || peek() == u'\n')
                    fail(u"字符串没有结束"_s);
                // A quote ends this part unless a second one follows. In 'it''s' the first inner
                // quote is passed and the second is added to the text, giving it's.
                if (peek() == u'\'') {
                    advance();
                    if (peek() != u'\'')
                        break;
                }
                t.text += peek();
                advance();
            }
        }
    }

    // <db."field">, <Name>, <Page#>: no blanks outside the quotes, else it is "less than".
    bool readReference(Token &t)
    {
        if (!isIdentStart(peek(1)))
            return false;
        qsizetype i = m_pos + 1;
        bool quoted = false;
        // Decides by looking ahead with a local index: "a<b then" meets a blank and is refused,
        // while <db."unit price"> is accepted because its blank stands inside quotes.
        for (; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c == u'"')
                quoted = !quoted;
            else if (c == u'\n')
                return false;
            else if (!quoted && c == u'>')
                break;
            else if (!quoted && !isIdentPart(c) && c != u'.' && c != u'#')
                return false;
        }
        if (i >= m_text.size())
            return false;
        t.kind = Token::Kind::Reference;
        t.text = m_text.mid(m_pos + 1, i - m_pos - 1);
        // The cursor may jump without advance() because a reference with a line break was refused
        // above, so the line count still holds.
        m_pos = i + 1;
        return true;
    }

    void readSymbol(Token &t)
    {
        t.kind = Token::Kind::Symbol;
        const QChar a = peek(), b = peek(1);
        // Pairs are tried before single characters, or ":=" would come out as ":" and "=".
        const bool pair = (b == u'=' && (a == u':' || a == u'<' || a == u'>')) || (a == u'<' && b == u'>')
            || (a == u'.' && b == u'.');
        if (pair) {
            t.text = m_text.mid(m_pos, 2);
            advance();
            advance();
            return;
        }
        static const QString singles = u"+-*/=<>()[],;:.^@"_s;
        if (!singles.contains(peek()))
            fail(u"不认识的字符“%1”"_s.arg(peek()));
        t.text = peek();
        advance();
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

std::vector<Token> tokenize(const QString &text)
{
    return Lexer(text).run();
}

} // namespace zedirezov::report::script
