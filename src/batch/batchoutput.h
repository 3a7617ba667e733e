#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace zedirezov::batch {

/// A value for one tab-separated field: tab, line break and backslash written as
/// \t, \n and \\ (a carriage return as \r), so that one row stays one line.
QString escapeField(const QString &value);

/// A name or message for one line of the summary: control characters written as
/// \n, \r, \t or \xHH, bidirectional controls and line separators as \uHHHH, and
/// a file name's bytes that are not UTF-8 as \xHH, so that the line shows what it
/// holds. Backslashes stay, as Windows paths have them.
QString escapeControls(const QString &text);

/// Writes the fields as one tab-separated line.
void writeRow(QTextStream &out, const QStringList &fields);

/// Writes one line of text.
void writeLine(QTextStream &out, const QString &line);

/// Writes a failure's text as the viewer's error box shows it, on one line (escapeControls()).
void writeError(QTextStream &err, const QString &failureText);

} // namespace zedirezov::batch
