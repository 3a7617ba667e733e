#pragma once

// The script parser: a recursive descent over the tokens into the tree of
// scriptast_p.h, with Pascal's operator precedence.

#include "scriptast_p.h"
#include "scriptlexer_p.h"

#include <span>

namespace zedirezov::report::script {

/// An operator as written and as the value operations name it.
struct OpName
{
    const char *word;
    Op op;
    const char *text;
};

/// Words that cannot name a variable or a procedure.
bool isReserved(const QString &lower);

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    /// The whole script; throws ParseError.
    std::unique_ptr<Program> parseProgram();

private:
    [[noreturn]] void fail(const QString &reason) const;
    const Token &peek(int ahead = 0) const;
    const Token &next();
    bool isWord(const char *word, int ahead = 0) const;
    bool isSymbol(const char *symbol, int ahead = 0) const;
    bool takeWord(const char *word);
    bool takeSymbol(const char *symbol);
    void expectWord(const char *word);
    void expectSymbol(const char *symbol);
    QString expectIdentifier();
    bool atStatementEnd() const;

    void parseVarSection(std::vector<VarDecl> &into);
    void parseConstSection(std::vector<VarDecl> &into, std::vector<StmtPtr> &inits);
    VarDecl parseType();
    std::unique_ptr<Routine> parseRoutine();
    void parseParams(Routine &routine);

    StmtPtr parseStatement();
    StmtPtr parseBlock();
    void parseStatements(std::vector<StmtPtr> &into, std::initializer_list<const char *> until);
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseFor();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseWith();
    StmtPtr parseTry();
    StmtPtr parseSimple();

    ExprPtr parseExpression();
    ExprPtr parseAdditive();
    ExprPtr parseTerm();
    ExprPtr parseBinary(std::span<const OpName> ops, ExprPtr (Parser::*operand)());
    ExprPtr parseFactor();
    ExprPtr parseDesignator(ExprPtr base);
    ExprPtr parseSetLiteral();
    void parseArguments(Expr &into, const char *close);
    ExprPtr newExpr(Expr::Kind kind) const;
    StmtPtr newStmt(Stmt::Kind kind) const;

    // Nesting is bounded so that a damaged script cannot exhaust the stack.
    static constexpr int kMaxNesting = 400;
    struct Nesting
    {
        explicit Nesting(Parser &parser);
        ~Nesting() { --m_parser.m_nesting; }
        Parser &m_parser;
    };

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
};

} // namespace zedirezov::report::script
