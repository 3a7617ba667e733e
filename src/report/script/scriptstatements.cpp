/*
 * Parses statements and expressions by recursive descent on the cursor shared with the declaration
 * rules. parseStatement picks a rule by the leading keyword and falls back to parseSimple, which
 * handles assignments and calls. Expressions descend from parseExpression through parseAdditive
 * and parseTerm to parseFactor, each step binding tighter, and parseDesignator then wraps the
 * result in member and index nodes. Statement kinds reuse the same Stmt fields for different
 * roles, so resolver and interpreter depend on the layouts chosen here.
 */
#include "scriptparser_p.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

bool Parser::atStatementEnd() const
{
    return isSymbol(";") || isWord("end") || isWord("else") || isWord("until") || isWord("except") || isWord("finally")
        || peek().kind == Token::Kind::End;
}

StmtPtr Parser::parseBlock()
{
    // A `begin` block reached through parseStatement costs two levels, one there and one here.
    Nesting nesting(*this);
    auto block = newStmt(Stmt::Kind::Block);
    expectWord("begin");
    parseStatements(block->body, {"end"});
    expectWord("end");
    return block;
}

// Statements separated by semicolons, up to one of the closing words.
void Parser::parseStatements(std::vector<StmtPtr> &into, std::initializer_list<const char *> until)
{
    // The End token also closes the list, so a script that breaks off leaves the loop and the
    // caller's expectWord reports the missing word.
    auto closing = [&] {
        for (const char *w : until)
            if (isWord(w))
                return true;
        return peek().kind == Token::Kind::End;
    };
    while (!closing()) {
        into.push_back(parseStatement());
        // A semicolon before the closing word is optional. Otherwise one is required, which also
        // guarantees progress: an Empty statement consumes nothing, so the loop either takes the
        // `;` or throws.
        if (closing())
            break;
        expectSymbol(";");
    }
}

StmtPtr Parser::parseStatement()
{
    Nesting nesting(*this);
    if (isWord("begin"))
        return parseBlock();
    if (isWord("if"))
        return parseIf();
    if (isWord("case"))
        return parseCase();
    if (isWord("for"))
        return parseFor();
    if (isWord("while"))
        return parseWhile();
    if (isWord("repeat"))
        return parseRepeat();
    if (isWord("with"))
        return parseWith();
    if (isWord("try"))
        return parseTry();
    // These words are not reserved, so the following token decides: `Break;` is the statement,
    // while `Break := 1` falls through to parseSimple as an ordinary name.
    for (auto [word, kind] : {std::pair{"exit", Stmt::Kind::Exit}, std::pair{"break", Stmt::Kind::Break},
                              std::pair{"continue", Stmt::Kind::Continue}}) {
        if (isWord(word) && (isSymbol(";", 1) || isWord("end", 1) || isWord("else", 1) || isWord("until", 1))) {
            auto s = newStmt(kind);
            next();
            return s;
        }
    }
    // Has to come before parseSimple, which would demand a value; it lets `;;` and `then else`
    // through as empty statements.
    if (atStatementEnd())
        return newStmt(Stmt::Kind::Empty);
    return parseSimple();
}

StmtPtr Parser::parseIf()
{
    auto s = newStmt(Stmt::Kind::If);
    expectWord("if");
    s->condition = parseExpression();
    expectWord("then");
    // body holds two entries, the then part at 0 and the else part at 1, with Empty standing in
    // for a missing else. In `if A then if B then X else Y` the inner call sees `else` first, so Y
    // belongs to B.
    s->body.push_back(parseStatement());
    s->body.push_back(takeWord("else") ? parseStatement() : newStmt(Stmt::Kind::Empty));
    return s;
}

StmtPtr Parser::parseCase()
{
    auto s = newStmt(Stmt::Kind::Case);
    expectWord("case");
    s->value = parseExpression();
    expectWord("of");
    while (!isWord("else") && !isWord("end")) {
        CaseBranch branch;
        do {
            ExprPtr first = parseAdditive();
            // A null `last` marks a single value; `1..5` fills both ends.
            ExprPtr last = takeSymbol("..") ? parseAdditive() : nullptr;
            branch.labels.emplace_back(std::move(first), std::move(last));
        } while (takeSymbol(","));
        expectSymbol(":");
        branch.statement = parseStatement();
        s->branches.push_back(std::move(branch));
        // Without a semicolon no further branch may follow, only `else` or `end`. An `else` right
        // after an `if` branch is taken by that `if`; a semicolon before it gives it to the case.
        if (!takeSymbol(";"))
            break;
    }
    if (takeWord("else"))
        parseStatements(s->handler, {"end"});
    expectWord("end");
    return s;
}

// For this kind, value is the start and condition is the final bound, not a truth value. The loop
// variable must be a plain name, so no member or index is accepted.
StmtPtr Parser::parseFor()
{
    auto s = newStmt(Stmt::Kind::For);
    expectWord("for");
    s->target = newExpr(Expr::Kind::Name);
    s->target->name = expectIdentifier();
    expectSymbol(":=");
    s->value = parseExpression();
    if (takeWord("downto"))
        s->downTo = true;
    else
        expectWord("to");
    s->condition = parseExpression();
    expectWord("do");
    s->body.push_back(parseStatement());
    return s;
}

StmtPtr Parser::parseWhile()
{
    auto s = newStmt(Stmt::Kind::While);
    expectWord("while");
    s->condition = parseExpression();
    expectWord("do");
    s->body.push_back(parseStatement());
    return s;
}

StmtPtr Parser::parseRepeat()
{
    auto s = newStmt(Stmt::Kind::Repeat);
    expectWord("repeat");
    parseStatements(s->body, {"until"});
    expectWord("until");
    s->condition = parseExpression();
    return s;
}

StmtPtr Parser::parseWith()
{
    auto s = newStmt(Stmt::Kind::With);
    expectWord("with");
    do
        s->objects.push_back(parseExpression());
    while (takeSymbol(","));
    expectWord("do");
    s->body.push_back(parseStatement());
    return s;
}

StmtPtr Parser::parseTry()
{
    auto s = newStmt(Stmt::Kind::Try);
    expectWord("try");
    // handler holds the statements of either form; the finally flag alone tells them apart.
    parseStatements(s->body, {"except", "finally"});
    if (takeWord("finally"))
        s->finally = true;
    else
        expectWord("except");
    parseStatements(s->handler, {"end"});
    expectWord("end");
    return s;
}

StmtPtr Parser::parseSimple()
{
    // Saved up front because newStmt runs after the expression was consumed and would take the
    // line of a later token. The error below throws directly for the same reason, as fail would
    // use the current token.
    const int line = peek().line;
    ExprPtr target = parseExpression();
    if (takeSymbol(":=")) {
        if (target->kind != Expr::Kind::Name && target->kind != Expr::Kind::Member && target->kind != Expr::Kind::Index)
            throw ParseError{line, u"不能给这个表达式赋值"_s};
        auto s = newStmt(Stmt::Kind::Assign);
        s->line = line;
        s->target = std::move(target);
        s->value = parseExpression();
        return s;
    }
    // The expression is not checked for being a call, since a bare name such as `Refresh` can call
    // a routine without parentheses.
    auto s = newStmt(Stmt::Kind::Call);
    s->line = line;
    s->value = std::move(target);
    return s;
}

// Comparisons bind weakest, below `and` and `or`, so `A > 0 and B > 0` groups as `(A > (0 and B))
// > 0`. Scripts have to write `(A > 0) and (B > 0)`.
ExprPtr Parser::parseExpression()
{
    static constexpr OpName relational[] = {{"=", Op::Eq, "="},  {"<>", Op::Ne, "<>"}, {"<", Op::Lt, "<"},
                                            {">", Op::Gt, ">"},  {"<=", Op::Le, "<="}, {">=", Op::Ge, ">="},
                                            {"in", Op::In, "in"}};
    return parseBinary(relational, &Parser::parseAdditive);
}

ExprPtr Parser::parseAdditive()
{
    static constexpr OpName ops[] = {
        {"+", Op::Add, "+"}, {"-", Op::Sub, "-"}, {"or", Op::Or, "or"}, {"xor", Op::Xor, "xor"}};
    return parseBinary(ops, &Parser::parseTerm);
}

ExprPtr Parser::parseTerm()
{
    static constexpr OpName ops[] = {{"*", Op::Mul, "*"},     {"/", Op::Div, "/"},     {"div", Op::IntDiv, "div"},
                                     {"mod", Op::Mod, "mod"}, {"and", Op::And, "and"}, {"shl", Op::Shl, "shl"},
                                     {"shr", Op::Shr, "shr"}};
    return parseBinary(ops, &Parser::parseFactor);
}

// One precedence level: operands of the next level joined left to right by
// any of the level's operators.
ExprPtr Parser::parseBinary(std::span<const OpName> ops, ExprPtr (Parser::*operand)())
{
    // The level is held while operands are parsed, so one pair of parentheses adds four: three
    // here, one per precedence step, and one in parseFactor.
    Nesting nesting(*this);
    ExprPtr left = (this->*operand)();
    for (;;) {
        const OpName *found = nullptr;
        for (const OpName &o : ops)
            if (isSymbol(o.word) || isWord(o.word))
                found = &o;
        if (!found)
            return left;
        next();
        auto e = newExpr(Expr::Kind::Binary);
        e->op = found->op;
        e->opText = QString::fromLatin1(found->text);
        e->args.push_back(std::move(left));
        // The right operand comes from the next tighter level, not this one, which makes operators
        // group to the left: `10 - 4 - 3` is `(10 - 4) - 3` = 3.
        e->args.push_back((this->*operand)());
        left = std::move(e);
    }
}

ExprPtr Parser::parseFactor()
{
    Nesting nesting(*this);
    const Token &t = peek();
    if (isWord("not") || isSymbol("-") || isSymbol("+")) {
        auto e = newExpr(Expr::Kind::Unary);
        // The operator is read before next() consumes it. The operand is another factor, so `-A *
        // B` is `(-A) * B`, while `-A.B` negates the member.
        e->op = isWord("not") ? Op::Not : isSymbol("-") ? Op::Neg : Op::Plus;
        e->opText = next().text.toLower();
        e->args.push_back(parseFactor());
        return e;
    }
    if (t.kind == Token::Kind::Number || t.kind == Token::Kind::String) {
        auto e = newExpr(Expr::Kind::Constant);
        e->value = t.kind == Token::Kind::Number ? t.number : QVariant(t.text);
        next();
        return parseDesignator(std::move(e));
    }
    if (t.kind == Token::Kind::Reference) {
        auto e = newExpr(Expr::Kind::Reference);
        e->name = t.text;
        // The brackets are put back for the expression parser. A failure is raised before next(),
        // so it reports the reference's own line.
        e->reference = Expression::parse(u"<"_s + t.text + u">"_s);
        if (!e->reference.isValid())
            fail(e->reference.error());
        next();
        return parseDesignator(std::move(e));
    }
    if (takeSymbol("(")) {
        ExprPtr inner = parseExpression();
        expectSymbol(")");
        return parseDesignator(std::move(inner));
    }
    if (isSymbol("["))
        return parseSetLiteral();
    if (t.kind == Token::Kind::Identifier && !isReserved(t.lower)) {
        auto e = newExpr(Expr::Kind::Name);
        e->name = next().text;
        // call is set even for empty parentheses, because the resolver treats `F` and `F()`
        // differently.
        if (takeSymbol("(")) {
            e->call = true;
            parseArguments(*e, ")");
        }
        return parseDesignator(std::move(e));
    }
    fail(u"这里应当是值，却是“%1”"_s.arg(t.kind == Token::Kind::End ? u"脚本结尾"_s : t.text));
}

// .Member, .Method(args), [index]: each wraps what comes before it.
ExprPtr Parser::parseDesignator(ExprPtr base)
{
    for (;;) {
        Nesting nesting(*this);
        if (takeSymbol(".")) {
            auto e = newExpr(Expr::Kind::Member);
            const Token &t = peek();
            // Only the token kind is checked, so reserved words are valid member names, as in
            // `X.End`.
            if (t.kind != Token::Kind::Identifier)
                fail(u"“.”后面应当是名称"_s);
            e->name = next().text;
            e->args.push_back(std::move(base));
            if (takeSymbol("(")) {
                e->call = true;
                parseArguments(*e, ")");
            }
            base = std::move(e);
        } else if (takeSymbol("[")) {
            auto e = newExpr(Expr::Kind::Index);
            e->args.push_back(std::move(base));
            parseArguments(*e, "]");
            // args[0] is the indexed value itself, so fewer than two entries means `A[]`.
            if (e->args.size() < 2)
                fail(u"下标是空的"_s);
            base = std::move(e);
        } else if (isSymbol("^")) {
            // Dereferencing adds no node: `P^.X` gives the same tree as `P.X`.
            next();
        } else {
            return base;
        }
    }
}

void Parser::parseArguments(Expr &into, const char *close)
{
    if (takeSymbol(close))
        return;
    do
        into.args.push_back(parseExpression());
    while (takeSymbol(","));
    expectSymbol(close);
}

ExprPtr Parser::parseSetLiteral()
{
    auto e = newExpr(Expr::Kind::SetLiteral);
    expectSymbol("[");
    parseArguments(*e, "]");
    return e;
}

} // namespace zedirezov::report::script
