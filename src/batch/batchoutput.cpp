/*
 * Writes results and failures as lines on the caller's stream; writeRow() escapes each field
 * before joining, while writeLine() and writeError() leave their text unescaped.
 */
#include "batch/batchoutput.h"

#include "app/core/errortext.h"

#include <QTextStream>

namespace zedirezov::batch {

QString escapeField(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        // The backslash is doubled so that a real tab, written as \t, stays distinct from a
        // backslash followed by the letter t, written as \\t.
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'\t':
            escaped += u"\\t";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void writeRow(QTextStream &out, const QStringList &fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    for (const QString &field : fields)
        escaped.append(escapeField(field));
    writeLine(out, escaped.join(u'\t'));
}

void writeLine(QTextStream &out, const QString &line)
{
    out << line << u'\n';
}

void writeError(QTextStream &err, const QString &failureText)
{
    err << app::standardErrorText(failureText) << u'\n';
}

} // namespace zedirezov::batch
