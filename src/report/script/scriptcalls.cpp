/*
 * Carries out what a script does to things outside its own variables: members of report objects,
 * the Engine, values set by name and the built-in procedures. Reads go through member() or
 * withMember() to memberOf(), which tells by a flag whether the base has the member; writes go
 * through setMember(). What cannot be done ends in reportUnsupported(), and the script goes on
 * with a placeholder object instead of an error. Wrong arguments throw RuntimeError, which ends
 * the handler unless a try block catches it. Much of this uses m_host, which is set while
 * guarded() runs the script.
 */
#include "scriptinterpreter_p.h"

#include "common/regularfile.h"
#include "report/expression/expressionvalues.h"
#include "report/template/reportpicture.h"
#include "report/template/reporttemplate.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

// Data components have no rows here: the moves do nothing and EOF holds at once.
QVariant dataSetMember(const QString &lower)
{
    // With EOF true from the start, a loop such as "while not Query.Eof" makes no turn and cannot
    // spin on a Next that does nothing.
    if (lower == u"eof" || lower == u"bof" || lower == u"isempty")
        return QVariant(true);
    if (lower == u"recordcount" || lower == u"recno")
        return QVariant(qint64(0));
    return objectValue({});
}

// The names of the base an unsupported member hangs on: "Chart1" for Chart1.SeriesData.
QString baseName(const Expr &e)
{
    // Recurses through the bases to the left: for A.B.C it joins A, then B, then C with dots.
    if (e.kind == Expr::Kind::Member && !e.args.empty())
        return baseName(*e.args[0]) + u'.' + e.name;
    return e.name;
}

// In bytes: 64 * 1024 * 1024 = 67108864.
constexpr qint64 MaxPictureFile = 64 * 1024 * 1024;

} // namespace

void Interpreter::reportUnsupported(const QString &what)
{
    // Counted before the duplicate test, because ReportScript compares this number around a run to
    // learn whether that handler met anything unsupported.
    ++m_unsupportedMet;
    if (m_unsupported.contains(what.toLower()))
        return;
    // The set holds lower case to find duplicates; the list keeps the first spelling, in order of
    // first meeting.
    m_unsupported.insert(what.toLower());
    m_unsupportedList.append(what);
    if (m_host)
        m_host->message(u"脚本用到本程序不支持的 %1, 未执行"_s.arg(what));
}

// Evaluates base.name. The base is evaluated once, and its value then serves both the lookup and
// the name in the report.
QVariant Interpreter::member(const Expr &e)
{
    const Expr &baseExpr = *e.args[0];
    // A bare name that is no report object, script value or report variable is caught before
    // eval(), so that one message names the whole expression rather than its base alone.
    if (baseExpr.kind == Expr::Kind::Unknown && !baseExpr.call && !element(baseExpr.name) && !lookUp(baseExpr.name)) {
        reportUnsupported(baseName(e)); // TfrxShapeView.Create: named as a whole
        return objectValue({});
    }
    bool known = false;
    const QVariant base = eval(baseExpr);
    const QVariant value = memberOf(base, e, &known);
    if (!known) {
        // A base that refers to an object is reported under that object's name; any other base is
        // reported as it is written in the script.
        const ObjectRef *ref = objectOf(base);
        reportUnsupported((ref ? m_objects.nameOf(*ref) : baseName(baseExpr)) + u'.' + e.name);
        return objectValue({});
    }
    return value;
}

// The member's value; *known is false when the base has no such member.
QVariant Interpreter::memberOf(const QVariant &base, const Expr &e, bool *known)
{
    *known = true;
    const ObjectRef *ref = objectOf(base);
    if (!ref) {
        *known = false;
        return {};
    }
    switch (ref->kind) {
    // A Sink answers each member with itself, so in a chain such as X.A.B nothing after X is
    // reported again.
    case ObjectRef::Kind::Sink: return base;
    case ObjectRef::Kind::DataSet: return dataSetMember(e.lower);
    // engineMember() reports its own unknown names, so known stays true here and the caller adds
    // no second message.
    case ObjectRef::Kind::Engine: return engineMember(e);
    case ObjectRef::Kind::Report:
        if (e.lower == u"variables")
            return objectValue({ObjectRef::Kind::Report, ObjectRef::Part::Variables, nullptr});
        break;
    default: {
        if (ref->kind == ObjectRef::Kind::Object && ref->part == ObjectRef::Part::Memo
            && (e.lower == u"add" || e.lower == u"clear")) {
            // args[0] of the expression is the base, so the call's own arguments start at 1.
            QVariantList args;
            for (size_t i = 1; i < e.args.size(); ++i)
                args.append(eval(*e.args[i]));
            // Tested before the call, so a loop that keeps adding lines is stopped once the text
            // has passed the limit.
            if (static_cast<ReportObject *>(ref->target)->text.size() > MaxTextLength)
                throw RuntimeError{u"字符串超过 %1 个字符"_s.arg(MaxTextLength)};
            if (auto v = m_objects.call(*ref, e.lower, args))
                return *v;
            break;
        }
        // Other members are plain properties: written with arguments, they count as unknown.
        if (e.args.size() > 1)
            break;
        if (auto v = m_objects.get(*ref, e.lower))
            return *v;
        break;
    }
    }
    *known = false;
    return {};
}

QVariant Interpreter::engineMember(const Expr &e)
{
    if (e.lower == u"cury")
        return QVariant(m_host->curY());
    if (e.lower == u"freespace")
        return QVariant(m_host->freeSpace());
    if (e.lower == u"pageno")
        return QVariant(qint64(m_host->pageNo()));
    if (e.lower == u"totalpages")
        return QVariant(qint64(m_host->totalPages()));
    // Two entries mean the base and one argument. ShowBand with another number of arguments falls
    // through to the unsupported report.
    if (e.lower == u"showband" && e.args.size() == 2) {
        const QVariant band = eval(*e.args[1]);
        const ObjectRef *ref = objectOf(band);
        // The kind must be checked before the cast below, as target is cast to Band without any
        // further test.
        if (!ref || ref->kind != ObjectRef::Kind::Band)
            throw RuntimeError{u"Engine.ShowBand 的参数不是数据带"_s};
        m_host->showBand(static_cast<Band *>(ref->target)->name);
        return {};
    }
    reportUnsupported(u"Engine."_s + e.name);
    return objectValue({});
}

// Resolves a bare name inside a with block. The objects are tried from the innermost outwards,
// then the built-in names, then the general lookup in unknown().
QVariant Interpreter::withMember(const Expr &e)
{
    for (auto it = m_withObjects.rbegin(); it != m_withObjects.rend(); ++it) {
        // A Sink would accept any name, so the search ends there; the outer objects are not asked.
        if (const ObjectRef *ref = objectOf(*it); ref && ref->kind == ObjectRef::Kind::Sink)
            return *it;
        bool known = false;
        const QVariant v = memberOf(*it, e, &known);
        if (known)
            return v;
    }
    // A fresh expression is resolved because the parsed tree is const and may be shared with other
    // reports.
    Expr resolved;
    resolved.name = e.name;
    resolved.lower = e.lower;
    resolved.call = e.call;
    resolveBuiltin(resolved);
    if (resolved.kind == Expr::Kind::Constant)
        return resolved.value;
    if (resolved.kind == Expr::Kind::FunctionCall || resolved.kind == Expr::Kind::Cast) {
        reportUnsupported(e.name);
        return objectValue({});
    }
    return unknown(e);
}

void Interpreter::setMember(const QVariant &base, const Expr &e, const QVariant &value)
{
    const ObjectRef *ref = objectOf(base);
    // Dropped without a message.
    if (ref && (ref->kind == ObjectRef::Kind::Sink || ref->kind == ObjectRef::Kind::DataSet))
        return; // what a data component or an unsupported object would do is nothing here
    if (ref && ref->kind == ObjectRef::Kind::Object && ref->part == ObjectRef::Part::Whole && e.lower == u"filelink") {
        loadPicture(*static_cast<ReportObject *>(ref->target), value);
        return;
    }
    // set() answers false for a property it does not handle, and the write is then reported below.
    if (ref && m_objects.set(*ref, e.lower, value))
        return;
    reportUnsupported((ref ? m_objects.nameOf(*ref) : baseName(*e.args[0])) + u'.' + e.name);
}

// Reads a picture only from inside the picture root (the backup set); anything else is refused.
void Interpreter::loadPicture(ReportObject &o, const QVariant &path)
{
    const QString text = detail::toText(path, regional()).trimmed();
    // The attribute takes the path even if the picture is refused or cannot be read; an empty path
    // sets it and leaves the picture as it is.
    o.attributes.insert(u"FileLink"_s, text);
    if (text.isEmpty())
        return;
    QString normal = text;
    // Backslashes become slashes so that a path written in the Windows manner also resolves on
    // other systems.
    normal.replace(u'\\', u'/');
    const QString root = m_pictureRoot.isEmpty() ? QString() : QFileInfo(m_pictureRoot).canonicalFilePath();
    const QString full = QDir::isAbsolutePath(normal) ? normal : QDir(root).filePath(normal);
    // canonicalFilePath() resolves links and ".." and returns an empty string for a file that does
    // not exist, so the comparison below works on the real location.
    const QString canonical = QFileInfo(full).canonicalFilePath();
    // The added slash makes the match end at a folder name: with root /data/set, /data/set/a.png
    // is inside and /data/set2/a.png is not. Without a root nothing is inside.
    const bool inside = !root.isEmpty() && !canonical.isEmpty()
        && (canonical.startsWith(root + u'/') || canonical == root);
    if (!inside) {
        m_host->message(u"%1: 图片 %2 不在备份集中, 没有读取"_s.arg(o.name, QDir::toNativeSeparators(text)));
        return;
    }
    QByteArray bytes; // only a regular file: a fifo in the set would block the reader
    if (!files::readRegularFile(canonical, MaxPictureFile, &bytes)) {
        m_host->message(u"%1: 图片 %2 不能读取"_s.arg(o.name, QDir::toNativeSeparators(text)));
        return;
    }
    QString problem;
    const ReportPicture picture = ReportPicture::fromFile(bytes, &problem);
    if (picture.isNull()) {
        m_host->message(u"%1: 图片 %2 不能显示: %3"_s.arg(o.name, QDir::toNativeSeparators(text), problem));
        return;
    }
    o.setPicture(picture);
}

void Interpreter::setVariable(const QString &name, const QVariant &value)
{
    m_setValues.insert(name.toLower(), value);
}

std::optional<QVariant> Interpreter::variable(const QString &name, const ExpressionContext &context) const
{
    // Values set by name come first and hide a global of the same name. Both are looked up in
    // lower case.
    const QString lower = name.toLower();
    if (const auto it = m_setValues.constFind(lower); it != m_setValues.cend()) {
        // A text is an expression, as a report variable's value is: Set('A', '''text''').
        if (it->typeId() != QMetaType::QString || m_variableDepth > 8)
            return *it;
        // A text that does not parse as an expression, or fails when evaluated, is returned as
        // plain text.
        const Expression e = Expression::parse(it->toString());
        if (!e.isValid())
            return *it;
        // Evaluation may come back here through the context. The counter ends a value that refers
        // to itself: past 8 nested levels the raw text is returned.
        ++m_variableDepth;
        QString problem;
        const QVariant v = e.evaluate(context, &problem);
        --m_variableDepth;
        return problem.isEmpty() ? v : *it;
    }
    const auto it = m_program.globalSlots.constFind(lower);
    if (it == m_program.globalSlots.cend())
        return std::nullopt;
    const VarDecl &declared = m_program.globals[size_t(*it)];
    const QVariant &value = m_globals[size_t(*it)];
    // Arrays that start at 0 need no shift, and those starting above 16 or below 0 are passed on
    // unchanged. An array [1..3] gets one empty element in front, so index 1 finds its first
    // value.
    if (declared.type != TypeKind::Array || declared.low <= 0 || declared.low > 16
        || value.typeId() != QMetaType::QVariantList)
        return value;
    // The expressions count a list from 0: an array from 1 reads there as the script reads it.
    return QVariant(QVariantList(qsizetype(declared.low)) + value.toList());
}

std::optional<QVariant> Interpreter::lookUp(const QString &name)
{
    // The script's own values win over the report variables of the context.
    if (auto v = variable(name, m_host->context()))
        return v;
    return m_host->context().variable(name);
}

QVariant Interpreter::intrinsic(const Expr &e)
{
    // Evaluates on each call and gives a null value for a missing argument, so the cases below
    // fetch an argument just when they need it.
    auto arg = [&](size_t i) { return i < e.args.size() ? eval(*e.args[i]) : QVariant(); };
    // Called ahead of arg(), so a wrong count throws before any argument has been evaluated.
    auto need = [&](size_t n) {
        if (e.args.size() != n)
            throw RuntimeError{u"%1 的参数个数不对"_s.arg(e.name)};
    };
    switch (e.intrinsic) {
    case Intrinsic::Set:
        need(2);
        setVariable(detail::toText(arg(0), regional()), arg(1));
        return {};
    case Intrinsic::Get: need(1); return lookUp(detail::toText(arg(0), regional())).value_or(QVariant());
    case Intrinsic::ShowMessage:
        need(1);
        m_host->message(u"脚本消息: %1"_s.arg(detail::toText(arg(0), regional())));
        return {};
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        if (e.args.empty() || e.args.size() > 2)
            throw RuntimeError{u"%1 的参数个数不对"_s.arg(e.name)};
        // The step is 1 unless given: Inc(N) adds 1 and Dec(N, 5) subtracts 5.
        const QVariant by = e.args.size() == 2 ? arg(1) : QVariant(qint64(1));
        assign(*e.args[0],
               detail::applyBinary(e.intrinsic == Intrinsic::Inc ? u"+"_s : u"-"_s, arg(0), by, regional()));
        return {};
    }
    case Intrinsic::Delete: {
        need(3);
        QString s = detail::toText(arg(0), regional());
        const qint64 at = detail::toInteger(arg(1), regional()), count = detail::toInteger(arg(2), regional());
        // Positions count from 1. For 'abcdef' with position 5 and count 10, min(10, 6 - 5 + 1) =
        // 2 characters go and 'abcd' remains. A position outside the text or a count below 1
        // removes nothing.
        if (at >= 1 && at <= s.size() && count > 0)
            s.remove(at - 1, qMin<qint64>(count, s.size() - at + 1));
        assign(*e.args[0], QVariant(s));
        return {};
    }
    case Intrinsic::Insert: {
        need(3);
        QString s = detail::toText(arg(1), regional());
        // Clamped rather than refused: for 'abc', position 0 becomes 1 and inserts in front, and
        // position 9 becomes 4 and appends.
        const qint64 at = qBound<qint64>(1, detail::toInteger(arg(2), regional()), s.size() + 1);
        s.insert(at - 1, detail::toText(arg(0), regional()));
        // Thrown before the assignment, so the variable keeps its old text.
        if (s.size() > MaxTextLength)
            throw RuntimeError{u"字符串超过 %1 个字符"_s.arg(MaxTextLength)};
        assign(*e.args[1], QVariant(s));
        return {};
    }
    case Intrinsic::Null: break;
    }
    return {};
}

} // namespace zedirezov::report::script
