#pragma once

#include "memolines_p.h"

#include "report/render/textlines.h"

#include <QCache>
#include <QMutex>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>

namespace zedirezov::report {

/// The lines breakMemoLines gives, kept for the next preparation where the text, its
/// formats, the font and the box are the same: a template is read again for every
/// report, and most of its memos (labels, headings, the sender's name) print alike.
/// The least recently used are dropped beyond the capacity; texts longer than
/// MaxTextLength (a report's own long text) are laid out each time and not kept.
class MemoLineCache
{
public:
    static constexpr qsizetype MaxTextLength = 2000;

    explicit MemoLineCache(int capacity) : m_lines(capacity) {}

    /// The cache every preparation of the process shares.
    static MemoLineCache &shared();

    /// Sets the item's lines as breakMemoLines does, from the cache where it holds them.
    void breakLines(const MemoText &text, PreparedItem &item, const MemoBreaking &how);

    int size() const;
    int capacity() const { return int(m_lines.maxCost()); }

private:
    // Everything of the text, the item and the breaking that the lines depend on.
    struct Key
    {
        QString text;
        QList<FormatSpan> spans;
        QFont font;
        std::array<double, 11> box{}; // sizes, gaps, metrics, turn, alignment, breaking

        bool operator==(const Key &other) const;
    };
    friend size_t qHash(const Key &key, size_t seed);
    static Key keyOf(const MemoText &text, const PreparedItem &item, const MemoBreaking &how);

    struct Lines
    {
        QStringList lines;
        QList<StyledLine> styled;
        double scaleX = 1;
        double ascent = 0;
        double lineHeight = 0;
    };
    mutable QMutex m_mutex; // preparations may run on several threads
    QCache<Key, Lines> m_lines;
};

} // namespace zedirezov::report
