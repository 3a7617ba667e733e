#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>

namespace zedirezov::report {

/// What a memo's HTML tags set on a piece of its text, over the memo's own font.
struct TagFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int shift = 0;     // 1 superscript, -1 subscript
    QColor color;      // invalid: the memo's
    int pixelSize = 0; // 0: the memo's
    QString family;    // empty: the memo's

    bool operator==(const TagFormat &) const = default;
    /// The font of such a piece in a memo of font `base`.
    QFont font(const QFont &base) const;
    /// How far the piece's baseline is raised (below 0: lowered) in a memo of font `base`.
    double baselineShift(const QFont &base) const;
};

/// A piece of a memo's text in one format.
struct FormatSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    TagFormat format;
};

/// A memo's text with its expressions' values, lines broken by "\n" only, and for a memo
/// with HTML tags the formats of its pieces (covering the text; none for a plain memo).
struct MemoText
{
    QString text;
    QList<FormatSpan> spans;
};

/// The text of a memo with HTML tags: <b> <i> <u> <s> <sub> <sup> <font color= size= face=>
/// and <br> set the formats of the pieces between them (a closing tag ends the last one of
/// its name still open, so that wrongly nested tags work too); other tags stay text.
/// `expressions` are the ranges of the source that are expressions, where no tag is
/// looked for (`[<ds."field">]`); expand gives a piece of source with their values.
MemoText parseHtmlTags(const QString &source, const QList<std::pair<qsizetype, qsizetype>> &expressions,
                       const std::function<QString(const QString &)> &expand);

/// Line ends as "\n": CR LF and a lone CR are one break.
QString normalLineEnds(QString text);

} // namespace zedirezov::report
