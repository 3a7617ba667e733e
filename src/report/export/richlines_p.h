#pragma once

#include "report/template/reporttemplate.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>

namespace zedirezov::report {

struct PreparedItem;

/// A piece of a rich text's line in one character format.
struct RichFragment
{
    QString text;
    QTextCharFormat format;
};

/// A line of a rich text as the layout broke it, where it lands on the page.
struct RichLine
{
    QRectF rect;
    Qt::Alignment alignment;
    QList<RichFragment> fragments;
};

/// The lines of a rich-text item that show on its page (those whose middle lies in
/// `visible`), placed as the renderer draws the item's piece of its document. The formats
/// that lay out lines themselves (RTF, HTML) write each line where the page has it, so
/// that no reader's fonts break them anew.
QList<RichLine> visibleRichLines(const PreparedItem &item, const QRectF &visible);

/// A picture inside a rich text, where it lands on the page.
struct RichPicture
{
    QImage image;
    QRectF rect;
};

/// The pictures of a rich-text item whose middle lies in `visible`, placed as the renderer draws them.
QList<RichPicture> visibleRichPictures(const PreparedItem &item, const QRectF &visible);

/// What a rich text's tables draw besides their text: the shading of cells and the lines
/// of their frames, where they land on the page.
struct RichTableDrawing
{
    QList<std::pair<QRectF, QColor>> shades;
    QList<std::pair<QLineF, FrameStyle>> rules;
};

/// The drawing of a rich-text item's tables that shows in `visible` (lines cut to it).
RichTableDrawing visibleRichTables(const PreparedItem &item, const QRectF &visible);

/// A turned item's box before turning, about the same centre (its own rect when
/// upright or upside down): where its lines are laid out.
QRectF unturnedRect(const PreparedItem &item);

/// Where a text item's first line starts below the top of its unturned box, as the
/// renderer places the lines: the top gap, moved down for a centred or bottom text
/// (less than 0 for such a text taller than its box).
double firstLineTop(const PreparedItem &item);

} // namespace zedirezov::report
