#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace zedirezov::report {

class ReportTemplate;

/// Reads .fr3 report templates as the designer wrote them.
class TemplateReader
{
public:
    /// Reads a template from the file's bytes. Returns nullptr and sets *error
    /// (the text the user is shown) when the bytes are no template.
    static std::unique_ptr<ReportTemplate> read(const QByteArray &bytes, QString *error);
    /// Reads the template file at path; a missing or unreadable file is an error too.
    static std::unique_ptr<ReportTemplate> load(const QString &path, QString *error);
};

} // namespace zedirezov::report
