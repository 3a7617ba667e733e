/*
 * Runs a parsed program by walking its statement tree. guarded() is the entry for both the main
 * block and handlers: it installs the host, turns exceptions into messages and blocks further runs
 * once the step limit was hit. exec() dispatches each statement and returns a Flow, by which
 * Break, Continue and Exit travel up through the nested lists to the loop or routine that ends
 * them, while errors travel as C++ exceptions. Variables live in the current frame or in the
 * globals, both reached through slotOf(), and assign() converts values to the declared type.
 */
#include "scriptinterpreter_p.h"

#include "report/expression/expressionvalues.h"
#include "report/template/reporttemplate.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

QVariant initialValue(const VarDecl &var)
{
    switch (var.type) {
    case TypeKind::Integer: return QVariant(qint64(0));
    case TypeKind::Float: return QVariant(0.0);
    case TypeKind::String: return QVariant(QString());
    case TypeKind::Boolean: return QVariant(false);
    case TypeKind::Array: {
        VarDecl element;
        // An array of arrays gets Variant elements, so the recursion below goes one level deep.
        element.type = var.element == TypeKind::Array ? TypeKind::Variant : var.element;
        // Bounds 1..3 give 3 elements. The default bounds 0 and -1 give 0, and qMax turns reversed
        // bounds into an empty list as well.
        return QVariant(QVariantList(qMax<qsizetype>(0, var.high - var.low + 1), initialValue(element)));
    }
    case TypeKind::Variant: break;
    }
    return QVariant();
}

QVariant convertTo(TypeKind type, const QVariant &value)
{
    // A default RegionalFormats, not the report's own: this is a free function with no access to
    // the interpreter's settings.
    static const RegionalFormats regional;
    switch (type) {
    case TypeKind::Integer:
        if (value.typeId() == QMetaType::LongLong)
            return value;
        // Other integer types are converted directly; passing them through a double would lose
        // digits above 2^53.
        if (detail::isInteger(value))
            return QVariant(value.toLongLong());
        // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp keeps
        // the number within the range of qint64, beyond which the result of llround is
        // unspecified.
        return QVariant(qint64(std::llround(std::clamp(detail::toNumber(value, regional), -9.0e18, 9.0e18))));
    case TypeKind::Float:
        return value.typeId() == QMetaType::Double ? value : QVariant(detail::toNumber(value, regional));
    case TypeKind::String:
        return value.typeId() == QMetaType::QString ? value : QVariant(detail::toText(value, regional));
    case TypeKind::Boolean: return QVariant(detail::toTruth(value));
    case TypeKind::Variant:
    case TypeKind::Array: break;
    }
    return value;
}

// Shares ownership of the program, so the Routine pointers that routine() hands out stay valid as
// long as the interpreter lives.
Interpreter::Interpreter(std::shared_ptr<const Program> program, ReportTemplate &report, const ScriptLimits &limits,
                         const QString &pictureRoot)
    : m_programHolder(std::move(program)),
      m_program(*m_programHolder),
      m_objects(report),
      m_limits(limits),
      m_pictureRoot(pictureRoot)
{
    for (const VarDecl &v : m_program.globals)
        m_globals.push_back(initialValue(v));
}

std::optional<QVariant> Interpreter::element(const QString &name)
{
    const QString lower = name.toLower();
    // The result is cached whatever it is, a failed lookup included, so each name is searched in
    // the template once.
    auto it = m_elements.find(lower);
    if (it == m_elements.end())
        it = m_elements.insert(lower, m_objects.named(name));
    return *it;
}

const Routine *Interpreter::routine(const QString &name) const
{
    // Null for an unknown name, which bind() turns into a note.
    return m_program.routineByName.value(name.toLower());
}

void Interpreter::guarded(ScriptHost &host, const QString &what, const std::function<void()> &run)
{
    // Once the limit was hit, later handlers are skipped without a further message.
    if (m_stopped)
        return;
    // The previous host is put back at the end, so m_host is not left pointing at a host whose run
    // is over.
    ScriptHost *previous = m_host;
    m_host = &host;
    m_regional = host.context().regional();
    try {
        run();
    } catch (const Stopped &stop) {
        // Unlike the two errors below, which end just this run, this one ends the script for the
        // whole report.
        m_stopped = true;
        host.message(u"脚本 %1 第 %2 行: %3, 脚本已停止"_s.arg(what).arg(m_line).arg(stop.reason));
    } catch (const RuntimeError &e) {
        host.message(u"脚本 %1 第 %2 行: %3"_s.arg(what).arg(m_line).arg(e.reason));
    } catch (const ExpressionError &e) {
        host.message(u"脚本 %1 第 %2 行: %3"_s.arg(what).arg(m_line).arg(e.reason));
    }
    m_depth = 0;
    m_withObjects.clear();
    m_host = previous;
}

void Interpreter::runMain(ScriptHost &host)
{
    if (!m_program.main)
        return;
    guarded(host, u"主程序"_s, [&] {
        // The main block has no parameters or locals, so its frame is the single slot 0, the place
        // of Result.
        QVariant none;
        m_frame = &none;
        execList(m_program.main->body);
        m_frame = nullptr;
    });
}

void Interpreter::runHandler(ScriptHost &host, const Routine &routine, const QVariant &sender)
{
    guarded(host, routine.name, [&] { callRoutine(routine, {}, &sender); });
}

void Interpreter::step()
{
    // The count runs on across handlers, so the limit applies to all of them together. With a
    // limit of 10, the 11th step throws.
    if (++m_steps > m_limits.steps)
        throw Stopped{u"运行超过 %1 步"_s.arg(m_limits.steps)};
}

Interpreter::Flow Interpreter::execList(const std::vector<StmtPtr> &list)
{
    for (const StmtPtr &s : list) {
        // Anything but Normal skips the rest of the list and is passed up unchanged.
        const Flow flow = exec(*s);
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Stmt &s)
{
    step();
    // Kept for the error messages: guarded() reports the line of the last statement begun.
    m_line = s.line;
    switch (s.kind) {
    case Stmt::Kind::Block: return execList(s.body);
    case Stmt::Kind::Assign: assign(*s.target, eval(*s.value)); return Flow::Normal;
    case Stmt::Kind::Call: eval(*s.value); return Flow::Normal;
    // Needs two entries in body, as the else part is executed without a test for its presence.
    case Stmt::Kind::If: return exec(*s.body[detail::toTruth(eval(*s.condition)) ? 0 : 1]);
    case Stmt::Kind::Case: return execCase(s);
    case Stmt::Kind::For: return execFor(s);
    case Stmt::Kind::While:
        while (detail::toTruth(eval(*s.condition))) {
            // The body is a statement and counts its own step, so an endless while loop reaches
            // the limit. Continue needs no case: the condition is simply tested again.
            const Flow flow = exec(*s.body[0]);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        }
        return Flow::Normal;
    case Stmt::Kind::Repeat:
        for (;;) {
            // Counted here because the body is a list that may be empty; without it, "repeat until
            // False" would run for ever.
            step();
            const Flow flow = execList(s.body);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            if (detail::toTruth(eval(*s.condition)))
                break;
        }
        return Flow::Normal;
    case Stmt::Kind::With: return execWith(s);
    case Stmt::Kind::Try: return execTry(s);
    case Stmt::Kind::Exit: return Flow::Exit;
    case Stmt::Kind::Break: return Flow::Break;
    case Stmt::Kind::Continue: return Flow::Continue;
    case Stmt::Kind::Empty: return Flow::Normal;
    }
    return Flow::Normal;
}

// Both bounds are evaluated once, before the first turn, so changing them in the body has no
// effect. A range such as 5 to 4 makes no turn.
Interpreter::Flow Interpreter::execFor(const Stmt &s)
{
    const qint64 from = detail::toInteger(eval(*s.value), regional());
    const qint64 to = detail::toInteger(eval(*s.condition), regional());
    const Expr &target = *s.target;
    if (target.kind != Expr::Kind::Local && target.kind != Expr::Kind::Global)
        throw RuntimeError{u"for 循环的变量“%1”不是变量"_s.arg(target.name)};
    for (qint64 i = from; s.downTo ? i >= to : i <= to; s.downTo ? --i : ++i) {
        // The counter i is separate and overwrites the variable on each turn, so an assignment to
        // the variable in the body does not change the number of turns.
        slotOf(target) = QVariant(i);
        const Flow flow = exec(*s.body[0]);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Exit)
            return flow;
        // Leaves before the step past the last value, which would overflow qint64 and is undefined
        // for signed numbers.
        if (i == (s.downTo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max()))
            break;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execCase(const Stmt &s)
{
    const QVariant selector = eval(*s.value);
    // The first matching branch wins. Labels are evaluated one by one as they are reached, and
    // those after the match are not evaluated.
    for (const CaseBranch &branch : s.branches) {
        for (const auto &[first, last] : branch.labels) {
            const QVariant a = eval(*first);
            // A range includes both ends: 3..5 matches 3 and 5. Its upper end is evaluated only if
            // the selector has reached the lower one.
            const bool hit = last ? detail::toTruth(detail::applyBinary(u">="_s, selector, a, regional()))
                    && detail::toTruth(detail::applyBinary(u"<="_s, selector, eval(*last), regional()))
                                  : detail::toTruth(detail::applyBinary(u"="_s, selector, a, regional()));
            if (hit)
                return exec(*branch.statement);
        }
    }
    // No label matched: runs the else list, and an empty one yields Normal.
    return execList(s.handler);
}

Interpreter::Flow Interpreter::execWith(const Stmt &s)
{
    const size_t depth = m_withObjects.size();
    // Pushed one at a time, so in "with A, B do" the expression B can already use members of A,
    // and B is searched before A in the body.
    for (const ExprPtr &o : s.objects)
        m_withObjects.push_back(eval(*o));
    const Flow flow = exec(*s.body[0]);
    // Not reached when the body throws; execTry() or guarded() trims the stack in that case.
    m_withObjects.resize(depth);
    return flow;
}

Interpreter::Flow Interpreter::execTry(const Stmt &s)
{
    if (s.finally) {
        Flow flow = Flow::Normal;
        try {
            flow = execList(s.body);
        } catch (const Stopped &) {
            throw;
        } catch (...) {
            // The error goes on after the finally part has run. The Stopped case above skips that
            // part, since each further statement would only exceed the limit again.
            execList(s.handler);
            throw;
        }
        // Also reached when the body ended by Exit, Break or Continue, as these are return values
        // and not exceptions. A jump made in the finally part replaces that of the body.
        const Flow after = execList(s.handler);
        return after != Flow::Normal ? after : flow;
    }
    const size_t depth = m_withObjects.size();
    const int callDepth = m_depth;
    try {
        return execList(s.body);
    } catch (const RuntimeError &) {
    } catch (const ExpressionError &) {}
    // The error may have left with blocks and calls without their normal end, so both are set back
    // to their state at the try before the except part runs.
    m_withObjects.resize(depth);
    m_depth = callDepth;
    return execList(s.handler);
}

QVariant &Interpreter::slotOf(const Expr &e)
{
    // Expects a Local or Global expression; any other kind would be taken as an index into the
    // globals.
    return e.kind == Expr::Kind::Local ? m_frame[e.slot] : m_globals[size_t(e.slot)];
}

void Interpreter::assign(const Expr &target, const QVariant &value)
{
    switch (target.kind) {
    case Expr::Kind::Local:
    case Expr::Kind::Global: slotOf(target) = convertTo(target.type, value); return;
    case Expr::Kind::Index: {
        const Expr &base = *target.args[0];
        if (base.kind == Expr::Kind::Local || base.kind == Expr::Kind::Global) {
            QVariant &slot = slotOf(base);
            if (slot.typeId() == QMetaType::QVariantList) {
                // The declared lower bound is subtracted: in an array [1..3], index 3 becomes
                // position 2, and index 4 becomes 3 and throws. The message adds the bound back to
                // show the index as the script wrote it.
                const qint64 i = detail::toInteger(eval(*target.args[1]), regional()) - target.low;
                // data() detaches the list first, so a copy of the array held elsewhere keeps its
                // elements.
                auto *list = static_cast<QVariantList *>(slot.data());
                if (i < 0 || i >= list->size())
                    throw RuntimeError{u"下标 %1 超出数组“%2”的范围"_s.arg(i + target.low).arg(base.name)};
                (*list)[i] = value;
                return;
            }
        }
        const QVariant object = eval(base);
        // Report.Variables['X'] := value has the same effect as Set('X', value).
        if (const ObjectRef *ref = objectOf(object); ref && ref->part == ObjectRef::Part::Variables) {
            setVariable(detail::toText(eval(*target.args[1]), regional()), value);
            return;
        }
        if (const ObjectRef *ref = objectOf(object); ref && ref->kind == ObjectRef::Kind::Sink)
            return;
        reportUnsupported(u"%1[]"_s.arg(base.name));
        return;
    }
    case Expr::Kind::Member: setMember(eval(*target.args[0]), target, value); return;
    case Expr::Kind::WithMember:
        for (auto it = m_withObjects.rbegin(); it != m_withObjects.rend(); ++it) {
            if (const ObjectRef *ref = objectOf(*it); ref && ref->kind == ObjectRef::Kind::Sink)
                return;
            bool known = false;
            // Read just to learn whether this object has the member; the value is dropped, and the
            // first object that knows the name gets the write.
            memberOf(*it, target, &known);
            if (known) {
                setMember(*it, target, value);
                return;
            }
        }
        reportUnsupported(target.name);
        return;
    default: reportUnsupported(target.name.isEmpty() ? u"赋值"_s : target.name);
    }
}

} // namespace zedirezov::report::script
