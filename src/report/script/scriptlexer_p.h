#pragma once

// The script's tokens: Pascal words, numbers, strings with #nn character codes,
// and the report's own `<db."field">` references.

#include <QString>
#include <QVariant>

#include <vector>

namespace zedirezov::report::script {

struct Token
{
    enum class Kind { Identifier, Number, String, Reference, Symbol, End };
    Kind kind = Kind::End;
    QString text;  // identifier as written, symbol, string value, reference text without <>
    QString lower; // identifier in lower case
    QVariant number;
    int line = 1;
};

/// Thrown by the lexer and the parser: the line and what is wrong there.
struct ParseError
{
    int line = 0;
    QString reason;
};

/// Splits a script text into tokens; throws ParseError.
std::vector<Token> tokenize(const QString &text);

} // namespace zedirezov::report::script
