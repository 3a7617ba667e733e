#pragma once

// The tree-walking interpreter: names are bound to slots once (the resolver),
// values are the expressions' QVariants, operators and functions are theirs.

#include "report/script/reportscript.h"
#include "scriptast_p.h"
#include "scriptobjects_p.h"

#include <QHash>
#include <QSet>

namespace zedirezov::report::script {

/// A fault while the script runs: the line and the reason; the handler stops.
struct RuntimeError
{
    QString reason;
};

/// The step or depth limit was reached: the script stops for the rest of the preparation.
struct Stopped
{
    QString reason;
};

/// The longest text a script may build.
constexpr qsizetype MaxTextLength = 4 * 1024 * 1024;

class Interpreter
{
public:
    /// program: resolved (resolveProgram), shared and never changed here.
    Interpreter(std::shared_ptr<const Program> program, ReportTemplate &report, const ScriptLimits &limits,
                const QString &pictureRoot);

    /// Runs the main block.
    void runMain(ScriptHost &host);
    /// Runs a procedure as an event handler with the element as its Sender.
    void runHandler(ScriptHost &host, const Routine &routine, const QVariant &sender);

    const Routine *routine(const QString &name) const;
    std::optional<QVariant> variable(const QString &name, const ExpressionContext &context) const;
    QStringList unsupported() const { return m_unsupportedList; }
    /// Unsupported constructs met so far, counting repeats: a handler that raises it met one.
    qint64 unsupportedMet() const { return m_unsupportedMet; }
    bool stopped() const { return m_stopped; }
    QVariant elementValue(const QString &name) const { return m_objects.named(name).value_or(QVariant()); }

private:
    enum class Flow { Normal, Break, Continue, Exit };

    /// A template element of that name (as Memo1, MasterData1), looked up once per name.
    std::optional<QVariant> element(const QString &name);

    // statements (scriptinterpreter.cpp)
    void guarded(ScriptHost &host, const QString &what, const std::function<void()> &run);
    Flow exec(const Stmt &s);
    Flow execList(const std::vector<StmtPtr> &list);
    Flow execFor(const Stmt &s);
    Flow execCase(const Stmt &s);
    Flow execWith(const Stmt &s);
    Flow execTry(const Stmt &s);
    void step();
    QVariant &slotOf(const Expr &e);
    void assign(const Expr &target, const QVariant &value);

    // expressions (scriptinterpreter.cpp, scriptcalls.cpp)
    QVariant eval(const Expr &e);
    QVariant binary(const Expr &e);
    QVariant index(const Expr &e);
    QVariant reference(const Expr &e);
    QVariant unknown(const Expr &e);
    QVariant member(const Expr &e);
    QVariant memberOf(const QVariant &base, const Expr &e, bool *known);
    QVariant withMember(const Expr &e);
    void setMember(const QVariant &base, const Expr &e, const QVariant &value);
    QVariant engineMember(const Expr &e);
    QVariant callRoutine(const Routine &routine, const std::vector<ExprPtr> &args, const QVariant *sender);
    QVariant callFunction(const Expr &e);
    QVariant intrinsic(const Expr &e);
    void loadPicture(ReportObject &o, const QVariant &path);
    void setVariable(const QString &name, const QVariant &value);
    /// A name the script does not declare: a value set with Set(), a report variable.
    std::optional<QVariant> lookUp(const QString &name);
    void reportUnsupported(const QString &what);
    const RegionalFormats &regional() const { return m_regional; }

    std::shared_ptr<const Program> m_programHolder;
    const Program &m_program;
    ObjectModel m_objects;
    ScriptLimits m_limits;
    QString m_pictureRoot;
    RegionalFormats m_regional;
    std::vector<QVariant> m_globals;
    QHash<QString, std::optional<QVariant>> m_elements; // by lower-case name
    QHash<QString, QVariant> m_setValues;               // Set('Name', value), by lower-case name
    QVariant *m_frame = nullptr;
    std::vector<QVariant> m_withObjects;
    ScriptHost *m_host = nullptr;
    qint64 m_steps = 0;
    int m_depth = 0;
    int m_line = 0;
    bool m_stopped = false;
    mutable int m_variableDepth = 0;
    QSet<QString> m_unsupported;
    QStringList m_unsupportedList;
    qint64 m_unsupportedMet = 0;
};

} // namespace zedirezov::report::script
