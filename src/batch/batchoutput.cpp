/*
 * Formats text for the command's output and error streams. Rows for other programs go through
 * escapeField() and are joined by tabs in writeRow(); failure texts for a reader go through
 * escapeControls() in writeError(). The two differ on backslashes: the first doubles them, the
 * second keeps them.
 */
#include "batch/batchoutput.h"

#include "app/core/errortext.h"
#include "common/localpath.h"
#include "common/textcodec.h"

#include <QTextStream>

#include <algorithm>

namespace zedirezov::batch {

QString escapeField(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    // One pass over the value keeps added backslashes from being escaped again. A tab becomes
    // `\t`, while a backslash followed by `t` becomes `\\t`, so a reader can tell them apart.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': escaped += u"\\\\"; break;
        case u'\t': escaped += u"\\t"; break;
        case u'\n': escaped += u"\\n"; break;
        case u'\r': escaped += u"\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isBidiControl(c);
}

QString escapedUnit(char16_t c)
{
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    const QString hex = QString::number(c, 16).toUpper();
    if (c < 0x100)
        return QStringLiteral("\\x") + hex.rightJustified(2, u'0');
    return QStringLiteral("\\u") + hex.rightJustified(4, u'0');
}

} // namespace

QString escapeControls(const QString &text)
{
    // Text without such characters skips the rebuilding, but still needs the file name escaping.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return needsEscape(c.unicode()); }))
        return files::escapedName(text);
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text)
        escaped += needsEscape(c.unicode()) ? escapedUnit(c.unicode()) : QString(c);
    return files::escapedName(escaped);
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
    err << escapeControls(app::standardErrorText(failureText)) << u'\n';
}

} // namespace zedirezov::batch
