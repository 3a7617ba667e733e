#pragma once

// The parsed script: declarations, statements and expressions. The parser gives
// names as written; the resolver then binds each to a slot, a procedure, a
// function, a constant or a report object, once.

#include "report/expression/expression.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace zedirezov::report {
class ReportFunction;
}

namespace zedirezov::report::script {

enum class Op : quint8 {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    In,
    Not,
    Neg,
    Plus
};

/// The procedures of the interpreter itself, which reach the report or change a variable.
enum class Intrinsic : quint8 { Set, Get, ShowMessage, Inc, Dec, Delete, Insert, Null };

enum class TypeKind : quint8 { Variant, Integer, Float, String, Boolean, Array };

struct Routine;

struct Expr
{
    enum class Kind : quint8 {
        Constant,
        Reference,
        Name,
        Member,
        Index,
        SetLiteral,
        Unary,
        Binary,
        // bound by the resolver
        Local,
        Global,
        RoutineCall,
        FunctionCall,
        IntrinsicCall,
        Cast,
        WithMember,
        Unknown
    };
    Kind kind = Kind::Constant;
    Op op = Op::Add;
    bool call = false; // written with an argument list, `f(...)`, or `f()`
    int line = 0;
    int slot = -1;                           // Local, Global
    qint64 low = 0;                          // Index of a declared array: its first index
    QString name;                            // Name, Member, Unknown, WithMember: as written
    QString lower;                           // the name in lower case, for the lookups at run time
    TypeKind type{};                         // Local, Global: the variable's declared type
    QString opText;                          // Unary, Binary: the operator as the value operations name it
    QVariant value;                          // Constant
    Expression reference;                    // Reference
    std::vector<std::unique_ptr<Expr>> args; // Member/Index: args[0] is the base
    const Routine *routine = nullptr;
    const ReportFunction *function = nullptr;
    Intrinsic intrinsic = Intrinsic::Set;
};

using ExprPtr = std::unique_ptr<Expr>;

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct CaseBranch
{
    std::vector<std::pair<ExprPtr, ExprPtr>> labels; // a value, or a range when second is set
    StmtPtr statement;
};

struct Stmt
{
    enum class Kind : quint8 {
        Block,
        Assign,
        Call,
        If,
        Case,
        For,
        While,
        Repeat,
        With,
        Exit,
        Break,
        Continue,
        Try,
        Empty
    };
    Kind kind = Kind::Empty;
    bool downTo = false;  // For
    bool finally = false; // Try: finally rather than except
    int line = 0;
    ExprPtr target;                   // Assign, For: the variable
    ExprPtr value;                    // Assign, Call, For: first value, Case: selector
    ExprPtr condition;                // If, While, Repeat, For: last value
    std::vector<StmtPtr> body;        // Block, Repeat, Try; If: then, else; While/For/With: one
    std::vector<StmtPtr> handler;     // Try: except / finally; Case: else
    std::vector<CaseBranch> branches; // Case
    std::vector<ExprPtr> objects;     // With
};

struct VarDecl
{
    QString name;
    TypeKind type = TypeKind::Variant;
    TypeKind element = TypeKind::Variant; // Array
    qint64 low = 0;
    qint64 high = -1;
    int line = 0;
};

struct Param
{
    VarDecl var;
    bool byReference = false; // `var` parameter: the caller's variable gets the final value
};

struct Routine
{
    QString name;
    bool function = false;
    int line = 0;
    std::vector<Param> params;
    std::vector<VarDecl> locals;
    StmtPtr body;
    // The frame: slot 0 is Result, then the parameters, then the local variables.
    int frameSize() const { return 1 + int(params.size() + locals.size()); }
};

struct Program
{
    std::vector<VarDecl> globals;
    std::vector<std::unique_ptr<Routine>> routines;
    QHash<QString, Routine *> routineByName; // lower case
    QHash<QString, int> globalSlots;         // lower case -> index in globals
    StmtPtr main;                            // null when the script has no main block
};

/// Binds every name of the program to a slot, a procedure, a function or a
/// constant, once. What only the template can tell (its objects' names) stays
/// Unknown and is looked up when it runs, so that one parsed program serves every
/// template with the same script text, on any thread.
void resolveProgram(Program &program);

/// Constants, the shared functions, type casts, Engine and Report by name; else Unknown.
void resolveBuiltin(Expr &e);

/// A declared variable's first value: 0, '', False, or an array of those.
QVariant initialValue(const VarDecl &var);
/// The value converted to the variable's type on assignment; throws ExpressionError.
QVariant convertTo(TypeKind type, const QVariant &value);

} // namespace zedirezov::report::script
