/*
 * Keeps the results of breakMemoLines in a mutex-guarded QCache shared by the process. breakLines
 * copies the inputs into a key and looks it up; a hit fills the item from the entry, a miss lays
 * the item out and stores a copy of the five fields that hold the result.
 */
#include "memolinecache_p.h"

#include "report/render/preparedreport.h"

#include <QMutexLocker>

namespace zedirezov::report {

namespace {

// A few templates of some forty memos each.
constexpr int SharedCapacity = 512;

} // namespace

MemoLineCache::Key MemoLineCache::keyOf(const MemoText &text, const PreparedItem &item, const MemoBreaking &how)
{
    // The width must stay first in the array, because qHash reads box[0]. An input added to the
    // line breaking belongs here too, or memos that differ only in it would share lines.
    return {text.text,
            text.spans,
            item.font,
            {item.rect.width(), item.rect.height(), item.gapX, item.gapY, item.lineHeight, item.ascent,
             double(item.rotation), double(item.hAlign == HAlign::Block), double(how.wordWrap), double(how.mayGrow),
             how.lineSpacing}};
}

bool MemoLineCache::Key::operator==(const Key &other) const
{
    // Equal span counts are settled here, so the loop can index both lists.
    if (text != other.text || font != other.font || box != other.box || spans.size() != other.spans.size())
        return false;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const FormatSpan &a = spans[i];
        const FormatSpan &b = other.spans[i];
        if (a.start != b.start || a.length != b.length || !(a.format == b.format))
            return false;
    }
    return true;
}

size_t qHash(const MemoLineCache::Key &key, size_t seed)
{
    // The spans and the rest only tell apart what their texts, fonts and widths do not.
    return qHashMulti(seed, key.text, key.font, key.box[0], key.spans.size());
}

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
    // Taken before the layout, which may raise the item's ascent and lineHeight: a key built
    // afterwards would hold the raised values and miss the next lookup.
    const Key key = keyOf(text, item, how);
    {
        const QMutexLocker lock(&m_mutex);
        if (const Lines *kept = m_lines.object(key)) {
            // Copied under the lock, since another thread's insert may delete the entry once it is
            // released.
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
    // The cache takes ownership and may delete the entry at once, so it is not touched afterwards.
    // If two threads missed on the same key, the later insert replaces the earlier.
    m_lines.insert(key, lines);
}

} // namespace zedirezov::report
