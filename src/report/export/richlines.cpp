#include "richlines_p.h"

#include "report/render/preparedreport.h"
#include "report/rtf/richpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace zedirezov::report {

namespace {

QList<RichFragment> fragmentsOf(const QTextBlock &block, const QTextLine &line)
{
    QList<RichFragment> out;
    const int start = block.position() + line.textStart();
    const int end = start + line.textLength();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(start, fragment.position());
        const int to = std::min(end, fragment.position() + fragment.length());
        if (from >= to)
            continue;
        QString text = fragment.text().mid(from - fragment.position(), to - from);
        text.remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator).remove(QChar::ObjectReplacementCharacter);
        if (!text.isEmpty())
            out.append({text, fragment.charFormat()});
    }
    return out;
}

} // namespace

QList<RichLine> visibleRichLines(const PreparedItem &item, const QRectF &visible)
{
    QList<RichLine> lines;
    if (!item.document)
        return lines;
    const QTextDocument &doc = *item.document;
    // Document coordinates to the page, as the renderer translates the document.
    const QPointF origin = item.rect.topLeft() + QPointF(item.gapX, item.gapY - item.documentOffset);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
        const QPointF shift = blockRect.topLeft() - layout->boundingRect().topLeft() + origin;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF rect = line.naturalTextRect().translated(shift);
            if (rect.center().y() < visible.top() || rect.center().y() > visible.bottom())
                continue;
            QList<RichFragment> fragments = fragmentsOf(block, line);
            if (!fragments.isEmpty())
                lines.append({rect, block.blockFormat().alignment(), fragments});
        }
    }
    return lines;
}

QList<RichPicture> visibleRichPictures(const PreparedItem &item, const QRectF &visible)
{
    QList<RichPicture> pictures;
    if (!item.document)
        return pictures;
    const QTextDocument &doc = *item.document;
    const QPointF origin = item.rect.topLeft() + QPointF(item.gapX, item.gapY - item.documentOffset);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
        const QPointF shift = blockRect.topLeft() - layout->boundingRect().topLeft() + origin;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!richpicture::isPicture(fragment.charFormat()))
                continue;
            const QSizeF size = richpicture::size(fragment.charFormat());
            for (int i = 0; i < fragment.length(); ++i) {
                // An object stands on its line's baseline, as tall as its picture.
                const int at = fragment.position() + i - block.position();
                const QTextLine line = layout->lineForTextPosition(at);
                if (!line.isValid())
                    continue;
                const QPointF topLeft(line.cursorToX(at), line.y() + line.ascent() - size.height());
                const QRectF rect = QRectF(topLeft, size).translated(shift);
                if (rect.center().y() >= visible.top() && rect.center().y() <= visible.bottom())
                    pictures.append({richpicture::image(fragment.charFormat()), rect});
            }
        }
    }
    return pictures;
}

QRectF unturnedRect(const PreparedItem &item)
{
    const QRectF &r = item.rect;
    if (item.rotation != 90 && item.rotation != 270)
        return r;
    return QRectF(r.center() - QPointF(r.height() / 2, r.width() / 2), r.size().transposed());
}

double firstLineTop(const PreparedItem &item)
{
    const double inner = unturnedRect(item).height() - 2 * item.gapY;
    const double textHeight = item.lines.size() * item.lineHeight;
    double top = item.gapY;
    if (item.vAlign == VAlign::Center)
        top += (inner - textHeight) / 2;
    else if (item.vAlign == VAlign::Bottom)
        top += inner - textHeight;
    return top;
}

} // namespace zedirezov::report
