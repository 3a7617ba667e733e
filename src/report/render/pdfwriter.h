#pragma once

#include <QString>

namespace zedirezov::report {

class PreparedReport;

/// Writes the prepared pages as a PDF through the page renderer: vector text with
/// the fonts embedded as subsets, pictures as images, each page at its paper size.
/// Returns false and sets *error (the user's text) when the file cannot be written.
bool writePdf(const PreparedReport &report, const QString &path, QString *error);

} // namespace zedirezov::report
