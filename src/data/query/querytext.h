#pragma once

#include <QList>
#include <QString>

namespace zedirezov::data {

/// What a query text asks for. The viewer needs one shape of query, so the
/// language is just that shape:
///
///     select * from TABLE [where COLUMN = :PARAM [and COLUMN = :PARAM]...] [order by COLUMN] [;]
///
/// Keywords and names without regard to case; names may be bracketed ([a b]).
/// Values are never part of the text: each test names a parameter.
struct QueryPlan
{
    struct Condition
    {
        QString column;
        QString parameter;
    };
    QString table;
    QList<Condition> conditions; ///< joined by AND, in the order written
    QString orderBy;             ///< empty: table order
};

/// Parses a query text; throws Failure("Syntax error in query text.") otherwise.
QueryPlan parseQueryText(QStringView text);

} // namespace zedirezov::data
