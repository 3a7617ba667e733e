#pragma once

#include <QString>
#include <QStringList>

namespace zedirezov::batch {

/// A value for one tab-separated field: tab, line break and backslash written as
/// \t, \n and \\ (a carriage return as \r), so that one row stays one line.
QString escapeField(const QString &value);

/// Writes the fields as one tab-separated UTF-8 line to standard output.
void writeRow(const QStringList &fields);

/// Writes a failure's text to standard error as the viewer's error box shows it.
void writeError(const QString &failureText);

} // namespace zedirezov::batch
