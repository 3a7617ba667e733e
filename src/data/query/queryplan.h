#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace zedirezov::data {

/// What the patient query asks for: the rows of one table that pass equality
/// tests of columns against parameter values, in table order or by one column.
/// Values are never part of a query text: each test names a parameter.
struct QueryPlan
{
    struct Condition
    {
        QString column;
        QString parameter;
    };
    QString table;
    QList<Condition> conditions;    ///< joined by AND, in the order given
    QString orderBy;                ///< empty: table order
    QHash<QString, QString> values; ///< the parameters' values, keyed in lower case

    /// Adds the test `column = :parameter` and the parameter's value.
    void addCondition(const QString &column, const QString &parameter, const QString &value);
    /// Sets the value of parameter `:name` (name without regard to case).
    void setValue(const QString &name, const QString &value) { values.insert(name.toLower(), value); }
};

/// The query text of a plan, its values left out. The viewer needs one shape
/// of query, so the language is just that shape:
///
///     select * from TABLE [where COLUMN = :PARAM [and COLUMN = :PARAM]...] [order by COLUMN] [;]
///
/// Keywords and names without regard to case; names may be bracketed ([a b]).
/// Each part but the first begins a line of its own.
QString composeQueryText(const QueryPlan &plan);

/// Parses a query text into a plan without values; throws
/// Failure("Syntax error in query text.") when it is not of that shape.
QueryPlan parseQueryText(QStringView text);

} // namespace zedirezov::data
