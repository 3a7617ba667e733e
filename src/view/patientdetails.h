#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zedirezov::view {

/// Reads one column of the current patient row as text; throws
/// zedirezov::Failure ("Field 'x' not found") for a column the table lacks.
using ColumnReader = std::function<QString(const QString &column)>;

/// Receives one line of the details text, without its line break.
using LineSink = std::function<void(const QString &line)>;

/// The title line of the details text: 24 spaces, "病人详细资料", 10 spaces.
QString detailsTitleLine();

/// Writes the details text of one patient row, line by line, into `appendLine`:
/// the title, the 29 labelled lines, and the findings and conclusion under
/// their headings. A value that holds line breaks gives several lines.
/// A failure of `readText` ends the writing; the lines delivered before it stay
/// with the caller (the details control keeps what was written).
void writePatientDetails(const ColumnReader &readText, const LineSink &appendLine);

/// The whole details text as lines; a failure of `readText` propagates.
QStringList patientDetailsLines(const ColumnReader &readText);

/// Splits a stored text at its line breaks (CR LF, LF or CR); a break at its
/// very end adds no empty line, and an empty text gives no line.
QStringList sectionLines(const QString &text);

} // namespace zedirezov::view
