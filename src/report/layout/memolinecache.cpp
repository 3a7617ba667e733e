#include "memolinecache_p.h"

#include "report/render/preparedreport.h"

#include <QMutexLocker>

namespace zedirezov::report {

namespace {

// A few templates of some forty memos each.
constexpr int SharedCapacity = 512;

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Everything of the text, the item and the breaking that the lines depend on.
QString cacheKey(const MemoText &text, const PreparedItem &item, const MemoBreaking &how)
{
    QString key = text.text;
    key += u'\0';
    for (const FormatSpan &span : text.spans) {
        const TagFormat &f = span.format;
        key += QStringLiteral("%1,%2,%3%4%5%6,%7,%8,%9,%10;")
                   .arg(span.start).arg(span.length)
                   .arg(int(f.bold)).arg(int(f.italic)).arg(int(f.underline)).arg(int(f.strikeOut))
                   .arg(f.shift).arg(f.color.isValid() ? f.color.name(QColor::HexArgb) : QString())
                   .arg(f.pixelSize).arg(f.family);
    }
    key += u'\0' + item.font.key() + u'\0';
    for (double value : {item.rect.width(), item.rect.height(), item.gapX, item.gapY, item.lineHeight, item.ascent,
                         double(item.rotation), double(item.hAlign == HAlign::Block), double(how.wordWrap),
                         double(how.mayGrow), how.lineSpacing})
        key += number(value) + u',';
    return key;
}

} // namespace

MemoLineCache &MemoLineCache::shared()
{
    static MemoLineCache cache(SharedCapacity);
    return cache;
}

int MemoLineCache::size() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_lines.size());
}

void MemoLineCache::breakLines(const MemoText &text, PreparedItem &item, const MemoBreaking &how)
{
    if (text.text.size() > MaxTextLength) {
        breakMemoLines(text, item, how);
        return;
    }
    const QString key = cacheKey(text, item, how);
    {
        const QMutexLocker lock(&m_mutex);
        if (const Lines *kept = m_lines.object(key)) {
            item.lines = kept->lines;
            item.styled = kept->styled;
            item.scaleX = kept->scaleX;
            item.ascent = kept->ascent;
            item.lineHeight = kept->lineHeight;
            return;
        }
    }
    // Laid out unlocked: other threads' preparations go on meanwhile.
    breakMemoLines(text, item, how);
    auto *lines = new Lines{item.lines, item.styled, item.scaleX, item.ascent, item.lineHeight};
    const QMutexLocker lock(&m_mutex);
    m_lines.insert(key, lines);
}

} // namespace zedirezov::report
