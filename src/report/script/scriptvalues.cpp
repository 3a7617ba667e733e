/*
 * Computes the value of a resolved expression by switching on its kind and recursing into its
 * arguments. Binary operators try a fast integer path first and fall back to the report expression
 * language's own operations, so both share one set of rules. Locals are read through m_frame,
 * which callRoutine points at a fresh frame and sets back afterwards. Slot numbers must therefore
 * match the resolver's layout: result, parameters, locals.
 */
#include "scriptinterpreter_p.h"

#include "report/expression/expressionfunctions.h"
#include "report/expression/expressionvalues.h"

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

// Integer arithmetic without the general path; nullopt when it would overflow or divide by zero.
std::optional<QVariant> integerBinary(Op op, qint64 a, qint64 b)
{
    qint64 r = 0;
    switch (op) {
    case Op::Add:
        if (__builtin_add_overflow(a, b, &r))
            return std::nullopt;
        return QVariant(r);
    case Op::Sub:
        if (__builtin_sub_overflow(a, b, &r))
            return std::nullopt;
        return QVariant(r);
    case Op::Mul:
        if (__builtin_mul_overflow(a, b, &r))
            return std::nullopt;
        return QVariant(r);
    case Op::Eq: return QVariant(a == b);
    case Op::Ne: return QVariant(a != b);
    case Op::Lt: return QVariant(a < b);
    case Op::Gt: return QVariant(a > b);
    case Op::Le: return QVariant(a <= b);
    case Op::Ge: return QVariant(a >= b);
    case Op::IntDiv:
    case Op::Mod:
        // The smallest qint64 divided by -1 gives 2^63, one more than the type can hold, so it is
        // refused along with division by zero.
        if (b == 0 || (b == -1 && a == std::numeric_limits<qint64>::min()))
            return std::nullopt;
        // C++ rounds toward zero and the remainder takes the sign of the dividend: -7 div 2 is -3
        // and -7 mod 2 is -1.
        return QVariant(op == Op::IntDiv ? a / b : a % b);
    default: return std::nullopt;
    }
}

// The arguments of a shared function, evaluated when the function asks for them.
class ScriptArguments : public FunctionArguments
{
public:
    // Both parameters are kept as references, so the argument list and the function object must
    // outlive this one. Nothing is cached: asking for the same argument twice evaluates it twice,
    // side effects included.
    ScriptArguments(const std::vector<ExprPtr> &args, const std::function<QVariant(const Expr &)> &eval)
        : m_args(args), m_eval(eval)
    {}
    qsizetype count() const override { return qsizetype(m_args.size()); }
    QVariant value(qsizetype i) const override { return m_eval(*m_args.at(size_t(i))); }

private:
    const std::vector<ExprPtr> &m_args;
    const std::function<QVariant(const Expr &)> &m_eval;
};

} // namespace

QVariant Interpreter::eval(const Expr &e)
{
    switch (e.kind) {
    case Expr::Kind::Constant: return e.value;
    case Expr::Kind::Local: return m_frame[e.slot];
    case Expr::Kind::Global: return m_globals[size_t(e.slot)];
    case Expr::Kind::Binary: return binary(e);
    case Expr::Kind::Unary: {
        const QVariant v = eval(*e.args[0]);
        // The smallest qint64 has no positive counterpart, so it takes the general path.
        if (e.op == Op::Neg && v.typeId() == QMetaType::LongLong
            && v.toLongLong() != std::numeric_limits<qint64>::min())
            return QVariant(-v.toLongLong());
        return detail::applyUnary(e.opText, v, regional());
    }
    case Expr::Kind::SetLiteral: {
        QVariantList items;
        for (const ExprPtr &a : e.args)
            items.append(eval(*a));
        return QVariant(items);
    }
    case Expr::Kind::Reference: return reference(e);
    case Expr::Kind::Index: return index(e);
    case Expr::Kind::Member: return member(e);
    case Expr::Kind::WithMember: return withMember(e);
    case Expr::Kind::RoutineCall: return callRoutine(*e.routine, e.args, nullptr);
    case Expr::Kind::FunctionCall: return callFunction(e);
    case Expr::Kind::IntrinsicCall: return intrinsic(e);
    // The type name is not checked; a cast yields its argument unchanged.
    case Expr::Kind::Cast: return eval(*e.args[0]);
    case Expr::Kind::Unknown:
    case Expr::Kind::Name: return unknown(e);
    }
    return {};
}

QVariant Interpreter::binary(const Expr &e)
{
    const QVariant a = eval(*e.args[0]);
    // and/or of truth values stop early, as the workstation's language does.
    if ((e.op == Op::And || e.op == Op::Or) && a.typeId() == QMetaType::Bool) {
        // One comparison covers both operators: True settles `or` and False settles `and`. For
        // `False and X`, false == false holds and X is never evaluated. A left operand that is not
        // Boolean skips this, and both sides are evaluated.
        if (a.toBool() == (e.op == Op::Or))
            return a;
        return QVariant(detail::toTruth(eval(*e.args[1])));
    }
    const QVariant b = eval(*e.args[1]);
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        // An empty result, as on overflow, is not an error here; the general path below decides.
        if (auto r = integerBinary(e.op, a.toLongLong(), b.toLongLong()))
            return *r;
    }
    if (e.op == Op::In) {
        if (b.typeId() == QMetaType::QVariantList) {
            for (const QVariant &item : b.toList())
                if (detail::toTruth(detail::applyBinary(u"="_s, a, item, regional())))
                    return QVariant(true);
            return QVariant(false);
        }
        // Without a list on the right, membership means at least one common bit: 6 and 2 share bit
        // 2 and give True, 4 and 2 give False.
        return QVariant((setBits(a) & setBits(b)) != 0);
    }
    // Dividing by -1 is done as a negation in unsigned arithmetic, where 7 gives -7 and the
    // smallest qint64 wraps to itself instead of overflowing. The remainder is 0 for any dividend.
    if ((e.op == Op::IntDiv || e.op == Op::Mod) && detail::toInteger(b, regional()) == -1)
        return e.op == Op::Mod ? QVariant(qint64(0))
                               : QVariant(qint64(0ULL - quint64(detail::toInteger(a, regional()))));
    // A union by joining: `[1, 2] + [2]` keeps the duplicate, which makes no difference to `in`.
    if (e.op == Op::Add && a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList)
        return QVariant(a.toList() + b.toList());
    QVariant result = detail::applyBinary(e.opText, a, b, regional());
    // A text doubled in a loop would outgrow the memory long before the step limit.
    if (result.typeId() == QMetaType::QString && result.toString().size() > MaxTextLength)
        throw RuntimeError{u"字符串超过 %1 个字符"_s.arg(MaxTextLength)};
    return result;
}

QVariant Interpreter::reference(const Expr &e)
{
    QString problem;
    // A problem is passed on as a message with the script line, and evaluation carries on with the
    // returned value.
    const QVariant v = e.reference.evaluate(m_host->context(), &problem);
    if (!problem.isEmpty())
        m_host->message(u"脚本第 %1 行: %2"_s.arg(e.line).arg(problem));
    return v;
}

QVariant Interpreter::index(const Expr &e)
{
    const Expr &base = *e.args[0];
    const QVariant object = eval(base);
    if (const ObjectRef *ref = objectOf(object)) {
        if (ref->part == ObjectRef::Part::Variables) {
            const QString name = detail::toText(eval(*e.args[1]), regional());
            return lookUp(name).value_or(QVariant());
        }
        if (ref->kind != ObjectRef::Kind::Sink)
            reportUnsupported(u"%1[]"_s.arg(m_objects.nameOf(*ref)));
        return objectValue({});
    }
    const qint64 i = detail::toInteger(eval(*e.args[1]), regional());
    if (object.typeId() == QMetaType::QVariantList) {
        const QVariantList list = object.toList();
        // Lists start at 0, script arrays at their declared lower bound. For `array[5..9]`, index
        // 7 reads position 2, while 4 and 10 give -1 and 5 and are refused.
        if (i - e.low < 0 || i - e.low >= list.size())
            throw RuntimeError{u"下标 %1 超出数组“%2”的范围"_s.arg(i).arg(base.name)};
        return list.at(i - e.low);
    }
    const QString text = detail::toText(object, regional());
    // Strings count from 1: in 'abc', index 1 is 'a', and both 0 and 4 throw.
    if (i < 1 || i > text.size())
        throw RuntimeError{u"下标 %1 超出字符串的范围"_s.arg(i)};
    return QVariant(QString(text.at(i - 1)));
}

QVariant Interpreter::unknown(const Expr &e)
{
    if (!e.call) {
        if (auto v = element(e.name))
            return *v;
        if (auto v = lookUp(e.name))
            return *v;
    }
    reportUnsupported(e.name);
    return objectValue({});
}

QVariant Interpreter::callFunction(const Expr &e)
{
    // A named local, because ScriptArguments refers to it throughout the call. Arguments are
    // evaluated only when the function asks for them.
    const std::function<QVariant(const Expr &)> evaluate = [this](const Expr &a) { return eval(a); };
    return callReportFunction(*e.function, e.name, ScriptArguments(e.args, evaluate), m_host->context());
}

QVariant Interpreter::callRoutine(const Routine &routine, const std::vector<ExprPtr> &args, const QVariant *sender)
{
    if (m_depth >= m_limits.depth)
        throw Stopped{u"过程调用超过 %1 层"_s.arg(m_limits.depth)};
    std::vector<QVariant> frame(size_t(routine.frameSize()));
    for (size_t i = 0; i < routine.params.size(); ++i) {
        const VarDecl &p = routine.params[i].var;
        // Arguments are evaluated while m_frame still points at the caller, since their slots are
        // numbered for the caller's frame. With too few arguments the first parameter can take the
        // sender; the rest get initial values.
        if (i < args.size())
            frame[i + 1] = convertTo(p.type, eval(*args[i]));
        else if (i == 0 && sender)
            frame[i + 1] = *sender;
        else
            frame[i + 1] = initialValue(p);
    }
    for (size_t j = 0; j < routine.locals.size(); ++j)
        frame[1 + routine.params.size() + j] = initialValue(routine.locals[j]);
    QVariant *caller = m_frame;
    const int line = m_line;
    m_frame = frame.data();
    ++m_depth;
    // Runs on exceptions too, so a script error caught further out finds its own frame and depth
    // again. frame is declared earlier and so outlives this.
    struct Restore
    {
        Interpreter &self;
        QVariant *caller;
        ~Restore()
        {
            self.m_frame = caller;
            --self.m_depth;
        }
    } restore{*this, caller};
    execList(routine.body->body);
    // Needed before the loop below: the argument expressions name the caller's slots, and
    // assigning through the routine's frame would write to the wrong variables. An exception in
    // the body skips the copying back.
    m_frame = caller;
    // A var parameter hands its final value back to the caller's variable.
    for (size_t i = 0; i < routine.params.size() && i < args.size(); ++i) {
        if (routine.params[i].byReference)
            assign(*args[i], frame[i + 1]);
    }
    m_line = line;
    // Stays an empty value for a procedure, as the resolver hands out slot 0 only inside
    // functions.
    return frame[0];
}

} // namespace zedirezov::report::script
