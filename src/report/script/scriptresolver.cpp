/*
 * Binds each parsed name to what it stands for, rewriting Expr nodes in place so that evaluation
 * can switch on the kind and read a slot or pointer. Resolver::run first numbers the globals, then
 * walks each routine body with its own Scope, and the main block with an empty one. Children are
 * resolved before the node that holds them. Names the script does not define fall through to
 * resolveBuiltin, which needs Expr::lower filled in beforehand.
 */
#include "scriptinterpreter_p.h"

#include "report/expression/expressionfunctions.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

// Keys are lower case because the lookup uses Expr::lower.
const QHash<QString, Intrinsic> &intrinsics()
{
    static const QHash<QString, Intrinsic> table = {
        {u"set"_s, Intrinsic::Set},      {u"get"_s, Intrinsic::Get}, {u"showmessage"_s, Intrinsic::ShowMessage},
        {u"inc"_s, Intrinsic::Inc},      {u"dec"_s, Intrinsic::Dec}, {u"delete"_s, Intrinsic::Delete},
        {u"insert"_s, Intrinsic::Insert}};
    return table;
}

// Names visible inside one routine body. For the main block routine stays null and the tables stay
// empty, so its names go on to the globals.
struct Scope
{
    const Routine *routine = nullptr;
    QHash<QString, std::pair<int, TypeKind>> locals; // lower case -> slot, type
    QHash<QString, qint64> arrayLows;                // lower case -> first index of a local array
    int withDepth = 0;
};

class Resolver
{
public:
    explicit Resolver(Program &program) : m_program(program) {}
    void run();

private:
    void resolveStatement(Stmt &s, Scope &scope);
    void resolveStatements(std::vector<StmtPtr> &list, Scope &scope);
    void resolveExpr(Expr &e, Scope &scope);
    void resolveName(Expr &e, Scope &scope);

    Program &m_program;
};

void Resolver::run()
{
    // For distinct names the slot equals the index in globals, and resolveName relies on that when
    // it reads the type through the slot.
    for (const VarDecl &v : m_program.globals)
        m_program.globalSlots.insert(v.name.toLower(), int(m_program.globalSlots.size()));
    for (const auto &routine : m_program.routines) {
        Scope scope;
        scope.routine = routine.get();
        // Slot 0 is the function's result. Parameters and then locals follow in declaration order,
        // as callRoutine lays out its frame: two parameters and one local get slots 1, 2 and 3.
        int slot = 1;
        for (const Param &p : routine->params)
            scope.locals.insert(p.var.name.toLower(), {slot++, p.var.type});
        for (const VarDecl &v : routine->locals) {
            if (v.type == TypeKind::Array)
                scope.arrayLows.insert(v.name.toLower(), v.low);
            scope.locals.insert(v.name.toLower(), {slot++, v.type});
        }
        resolveStatement(*routine->body, scope);
    }
    if (m_program.main) {
        Scope scope;
        resolveStatement(*m_program.main, scope);
    }
}

void Resolver::resolveStatements(std::vector<StmtPtr> &list, Scope &scope)
{
    for (StmtPtr &s : list)
        resolveStatement(*s, scope);
}

void Resolver::resolveStatement(Stmt &s, Scope &scope)
{
    for (ExprPtr *e : {&s.target, &s.value, &s.condition})
        if (*e)
            resolveExpr(**e, scope);
    for (ExprPtr &e : s.objects)
        resolveExpr(*e, scope);
    for (CaseBranch &b : s.branches) {
        for (auto &[first, last] : b.labels) {
            resolveExpr(*first, scope);
            if (last)
                resolveExpr(*last, scope);
        }
        resolveStatement(*b.statement, scope);
    }
    // The depth rises only after the objects were resolved, so in `with A, B do` the name B is not
    // taken for a member of A. It drops again before anything outside the body is visited.
    if (s.kind == Stmt::Kind::With)
        ++scope.withDepth;
    resolveStatements(s.body, scope);
    if (s.kind == Stmt::Kind::With)
        --scope.withDepth;
    resolveStatements(s.handler, scope);
}

void Resolver::resolveExpr(Expr &e, Scope &scope)
{
    e.lower = e.name.toLower();
    // Arguments go first because the Index case below tests whether its base, args[0], has already
    // become Local or Global.
    for (ExprPtr &a : e.args)
        resolveExpr(*a, scope);
    if (e.kind == Expr::Kind::Name)
        resolveName(e, scope);
    if (e.kind == Expr::Kind::Index && !e.args.empty()) {
        const Expr &base = *e.args[0];
        if (base.kind == Expr::Kind::Local)
            e.low = scope.arrayLows.value(base.lower, 0);
        else if (base.kind == Expr::Kind::Global) {
            for (const VarDecl &v : m_program.globals)
                if (v.name.compare(base.name, Qt::CaseInsensitive) == 0)
                    e.low = v.low;
        }
    }
}

void Resolver::resolveName(Expr &e, Scope &scope)
{
    const Routine *routine = scope.routine;
    if (const auto it = scope.locals.constFind(e.lower); it != scope.locals.cend() && !e.call) {
        e.kind = Expr::Kind::Local;
        e.slot = it->first;
        e.type = it->second;
        return;
    }
    // A function's value: Result, or its own name on the left of an assignment.
    if (routine && routine->function && !e.call && (e.lower == u"result" || e.lower == routine->name.toLower())) {
        // Inside a function its bare name means the result slot. With parentheses, as in `Fact(N -
        // 1)`, e.call is set and the name goes on to the routine lookup, which makes recursion
        // work.
        e.kind = Expr::Kind::Local;
        e.slot = 0;
        return;
    }
    if (const auto it = m_program.globalSlots.constFind(e.lower); it != m_program.globalSlots.cend() && !e.call) {
        e.kind = Expr::Kind::Global;
        e.slot = *it;
        e.type = m_program.globals[size_t(*it)].type;
        return;
    }
    // Script routines are tried before intrinsics and report functions, so a script that declares
    // its own `Insert` gets its own version.
    if (const Routine *r = m_program.routineByName.value(e.lower)) {
        e.kind = Expr::Kind::RoutineCall;
        e.routine = r;
        return;
    }
    if (const auto it = intrinsics().constFind(e.lower); it != intrinsics().cend()) {
        e.kind = Expr::Kind::IntrinsicCall;
        e.intrinsic = *it;
        return;
    }
    if (scope.withDepth > 0) {
        e.kind = Expr::Kind::WithMember; // a member of a `with` object, else as below at run time
        return;
    }
    resolveBuiltin(e);
}

} // namespace

void resolveProgram(Program &program)
{
    Resolver(program).run();
}

void resolveBuiltin(Expr &e)
{
    if (const auto constant = namedConstant(e.lower); constant && !e.call) {
        e.kind = Expr::Kind::Constant;
        e.value = *constant;
        return;
    }
    // No parentheses are required here, so a report function named on its own is still a call,
    // with no arguments. The test precedes the cast rule, which would otherwise claim one-argument
    // functions whose names begin with t.
    if (const ReportFunction *f = findReportFunction(e.name)) {
        e.kind = Expr::Kind::FunctionCall;
        e.function = f;
        return;
    }
    if (e.call && e.args.size() == 1 && e.lower.startsWith(u't')) {
        e.kind = Expr::Kind::Cast; // TfrxMemoView(Sender)
        return;
    }
    if (!e.call) {
        if (e.lower == u"engine") {
            e.kind = Expr::Kind::Constant;
            e.value = objectValue({ObjectRef::Kind::Engine, ObjectRef::Part::Whole, nullptr});
            return;
        }
        if (e.lower == u"report") {
            e.kind = Expr::Kind::Constant;
            e.value = objectValue({ObjectRef::Kind::Report, ObjectRef::Part::Whole, nullptr});
            return;
        }
    }
    // Left for run time, where Interpreter::unknown looks the name up as an element and then as a
    // variable.
    e.kind = Expr::Kind::Unknown;
}

} // namespace zedirezov::report::script
