/*
 * Builds the Program tree by moving one cursor, m_pos, forward through the tokens and never back.
 * The is-helpers look without moving, the take-helpers consume only on a match, and the
 * expect-helpers throw ParseError through fail when the match is missing. parseProgram reads the
 * declarations, then hands the main block to the statement rules, which share the cursor.
 * Constants come out as variables plus assignments. Names stay unresolved here, so a routine may
 * call one declared after it.
 */
#include "scriptparser_p.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

// Membership here ends a var or const section: those loops run while the next token is a
// non-reserved identifier, so `begin` or `procedure` stops them. `string` must stay out, because
// parseType reads type names through expectIdentifier, which rejects reserved words.
const char *const reservedWords[] = {"begin", "end",       "if",       "then",  "else",   "case",    "of",   "for",
                                     "to",    "downto",    "do",       "while", "repeat", "until",   "with", "var",
                                     "const", "procedure", "function", "try",   "except", "finally", "and",  "or",
                                     "not",   "xor",       "div",      "mod",   "in",     "shl",     "shr"};

} // namespace

bool isReserved(const QString &lower)
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : reservedWords)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(lower);
}

// Each live Nesting object counts as one level and gives it back when its scope ends. Level 400 is
// still accepted; level 401 throws.
Parser::Nesting::Nesting(Parser &parser) : m_parser(parser)
{
    if (++m_parser.m_nesting > kMaxNesting)
        m_parser.fail(u"嵌套太深"_s);
}

// The error carries the line of the token under the cursor, so moving on before failing changes
// the line that gets reported.
void Parser::fail(const QString &reason) const
{
    throw ParseError{peek().line, reason};
}

// Looking past the end yields the last token again: with 5 tokens, m_pos 4 and ahead 1, the index
// is min(5, 4) = 4. The list needs at least one token, since size() - 1 would wrap on an empty
// one, and the statement loops count on an End token to stop.
const Token &Parser::peek(int ahead) const
{
    const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
    return m_tokens[i];
}

const Token &Parser::next()
{
    const Token &t = peek();
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
    return t;
}

// Keywords arrive as identifiers and are compared by their lower-case form, so `word` itself must
// be given in lower case.
bool Parser::isWord(const char *word, int ahead) const
{
    const Token &t = peek(ahead);
    return t.kind == Token::Kind::Identifier && t.lower == QLatin1StringView(word);
}

bool Parser::isSymbol(const char *symbol, int ahead) const
{
    const Token &t = peek(ahead);
    return t.kind == Token::Kind::Symbol && t.text == QLatin1StringView(symbol);
}

bool Parser::takeWord(const char *word)
{
    if (!isWord(word))
        return false;
    next();
    return true;
}

bool Parser::takeSymbol(const char *symbol)
{
    if (!isSymbol(symbol))
        return false;
    next();
    return true;
}

void Parser::expectWord(const char *word)
{
    if (!takeWord(word))
        fail(u"这里应当是“%1”，却是“%2”"_s.arg(QLatin1StringView(word), peek().text));
}

void Parser::expectSymbol(const char *symbol)
{
    if (!takeSymbol(symbol))
        fail(u"这里应当是“%1”，却是“%2”"_s.arg(QLatin1StringView(symbol), peek().text));
}

QString Parser::expectIdentifier()
{
    const Token &t = peek();
    if (t.kind != Token::Kind::Identifier || isReserved(t.lower))
        fail(u"这里应当是名称，却是“%1”"_s.arg(t.text));
    return next().text;
}

// The line comes from the token under the cursor, so a node created after its first token was
// consumed gets the line of what follows.
ExprPtr Parser::newExpr(Expr::Kind kind) const
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = peek().line;
    return e;
}

StmtPtr Parser::newStmt(Stmt::Kind kind) const
{
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = peek().line;
    return s;
}

std::unique_ptr<Program> Parser::parseProgram()
{
    auto program = std::make_unique<Program>();
    std::vector<StmtPtr> constInits;
    if (takeWord("program")) {
        expectIdentifier();
        expectSymbol(";");
    }
    for (;;) {
        if (takeWord("uses")) {
            do
                expectIdentifier();
            while (takeSymbol(","));
            expectSymbol(";");
        } else if (takeWord("var")) {
            parseVarSection(program->globals);
        } else if (takeWord("const")) {
            parseConstSection(program->globals, constInits);
        } else if (isWord("procedure") || isWord("function")) {
            auto routine = parseRoutine();
            // The table keeps a raw pointer, so it is filled before the move. The Routine keeps
            // its address when the unique_ptr goes into the vector.
            program->routineByName.insert(routine->name.toLower(), routine.get());
            program->routines.push_back(std::move(routine));
        } else {
            break;
        }
    }
    if (isWord("begin")) {
        program->main = parseBlock();
        if (!takeSymbol("."))
            takeSymbol(";");
    } else if (peek().kind != Token::Kind::End) {
        fail(u"这里应当是“begin”，却是“%1”"_s.arg(peek().text));
    }
    // Text after the final "end." is not the script's (the designer keeps notes there).
    if (!constInits.empty()) {
        // Constants need their values before the script's own statements run, so `const N = 3;
        // begin X := N end.` becomes a block holding `N := 3` and then the main block. Without a
        // main block the assignments alone become main.
        auto block = newStmt(Stmt::Kind::Block);
        block->body = std::move(constInits);
        if (program->main)
            block->body.push_back(std::move(program->main));
        program->main = std::move(block);
    }
    return program;
}

// The type is parsed once and copied for each name: `A, B: Integer;` appends two entries with the
// same type and line.
void Parser::parseVarSection(std::vector<VarDecl> &into)
{
    while (peek().kind == Token::Kind::Identifier && !isReserved(peek().lower)) {
        QStringList names;
        const int line = peek().line;
        do
            names.append(expectIdentifier());
        while (takeSymbol(","));
        expectSymbol(":");
        const VarDecl type = parseType();
        if (takeSymbol("=")) // an initial value: the expression is kept out
            parseExpression();
        expectSymbol(";");
        for (const QString &name : std::as_const(names)) {
            VarDecl v = type;
            v.name = name;
            v.line = line;
            into.push_back(v);
        }
    }
}

void Parser::parseConstSection(std::vector<VarDecl> &into, std::vector<StmtPtr> &inits)
{
    while (peek().kind == Token::Kind::Identifier && !isReserved(peek().lower)) {
        auto assign = newStmt(Stmt::Kind::Assign);
        VarDecl v;
        v.line = peek().line;
        v.name = expectIdentifier();
        // Only the kind of the declared type is kept; the name and line are carried over into the
        // rebuilt declaration.
        if (takeSymbol(":"))
            v = VarDecl{v.name, parseType().type, TypeKind::Variant, 0, -1, v.line};
        expectSymbol("=");
        assign->target = newExpr(Expr::Kind::Name);
        assign->target->name = v.name;
        assign->value = parseExpression();
        expectSymbol(";");
        into.push_back(v);
        inits.push_back(std::move(assign));
    }
}

VarDecl Parser::parseType()
{
    VarDecl v;
    if (takeWord("array")) {
        v.type = TypeKind::Array;
        if (takeSymbol("[")) {
            const Token lowToken = next();
            expectSymbol("..");
            const Token highToken = next();
            expectSymbol("]");
            if (lowToken.kind != Token::Kind::Number || highToken.kind != Token::Kind::Number)
                fail(u"数组的界限应当是数字"_s);
            v.low = lowToken.number.toLongLong();
            v.high = highToken.number.toLongLong();
            // The limit is on the difference, so `[0..100000]`, with 100001 elements, passes and
            // `[0..100001]` does not. Equal bounds give one element.
            if (v.high < v.low || v.high - v.low > 100000)
                fail(u"数组的界限不对"_s);
        }
        expectWord("of");
        v.element = parseType().type;
        return v;
    }
    const QString name = expectIdentifier().toLower();
    static const QHash<QString, TypeKind> types = {
        {u"integer"_s, TypeKind::Integer},  {u"longint"_s, TypeKind::Integer},   {u"word"_s, TypeKind::Integer},
        {u"byte"_s, TypeKind::Integer},     {u"cardinal"_s, TypeKind::Integer},  {u"int64"_s, TypeKind::Integer},
        {u"smallint"_s, TypeKind::Integer}, {u"real"_s, TypeKind::Float},        {u"double"_s, TypeKind::Float},
        {u"extended"_s, TypeKind::Float},   {u"single"_s, TypeKind::Float},      {u"currency"_s, TypeKind::Float},
        {u"string"_s, TypeKind::String},    {u"widestring"_s, TypeKind::String}, {u"ansistring"_s, TypeKind::String},
        {u"char"_s, TypeKind::String},      {u"boolean"_s, TypeKind::Boolean}};
    // A type name outside the table, such as a class name, becomes Variant rather than an error.
    v.type = types.value(name, TypeKind::Variant);
    return v;
}

std::unique_ptr<Routine> Parser::parseRoutine()
{
    auto routine = std::make_unique<Routine>();
    routine->line = peek().line;
    routine->function = next().lower == u"function";
    routine->name = expectIdentifier();
    if (takeSymbol("(")) {
        if (!takeSymbol(")")) {
            parseParams(*routine);
            expectSymbol(")");
        }
    }
    if (takeSymbol(":"))
        parseType();
    expectSymbol(";");
    for (;;) {
        if (takeWord("var"))
            parseVarSection(routine->locals);
        else if (takeWord("const")) {
            std::vector<StmtPtr> ignored;
            parseConstSection(routine->locals, ignored);
        } else
            break;
    }
    routine->body = parseBlock();
    expectSymbol(";");
    return routine;
}

void Parser::parseParams(Routine &routine)
{
    do {
        // `var` and `out` both mark a parameter that is copied back to the caller; `const` is
        // consumed and leaves it by value. In `(var A, B: Integer; C: String)` prefix and type
        // cover A and B, while C starts a new group.
        const bool byReference = takeWord("var") || (takeWord("out"));
        if (!byReference)
            takeWord("const");
        QStringList names;
        do
            names.append(expectIdentifier());
        while (takeSymbol(","));
        VarDecl type;
        if (takeSymbol(":"))
            type = parseType();
        for (const QString &name : std::as_const(names)) {
            Param p{type, byReference};
            p.var.name = name;
            routine.params.push_back(p);
        }
    } while (takeSymbol(";"));
}

} // namespace zedirezov::report::script
