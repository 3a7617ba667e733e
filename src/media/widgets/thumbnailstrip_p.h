#pragma once

#include "media/widgets/thumbnailstrip.h"

#include "media/stilldecoder.h"

#include <QPointer>
#include <QThreadPool>

class QToolButton;

#include <atomic>
#include <memory>

namespace zedirezov::mediawidgets {

// The strip's decoding: the worker threads, the bookkeeping of one fill, and
// the zoom window's full pictures.
class ThumbnailStrip::Private
{
public:
    explicit Private(ThumbnailStrip *strip);
    ~Private();

    void clear();
    void addThumbnails(const QStringList &paths);
    void startDecoding(const QStringList &paths);
    void decoded(quint64 generation, int index, const QImage &image, const QString &error);
    void finishFill();
    void decodeForZoom(const QString &path, quint64 request);
    void zoomDecoded(const QPointer<ZoomWindow> &zoom, quint64 request, const media::DecodedStill &still);
    QToolButton *makeScrollButton(const char *name, Qt::ArrowType arrow, int step);
    void layoutScrollButtons();
    void enableScrollButtons();

    ThumbnailStrip *const q;
    QWidget *m_content;
    QMenu *m_menu;
    QToolButton *m_scrollLeft = nullptr;
    QToolButton *m_scrollRight = nullptr;
    QPointer<ZoomWindow> m_zoom;
    QList<ThumbnailImage *> m_thumbnails;
    QThreadPool m_pool;
    // Counts the fills; a worker of an older fill sees it changed and stops.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    int m_pending = 0;
    int m_firstFailure = -1;
    QString m_firstFailureReason;
    int m_zoomPending = 0; // full pictures for the zoom window on their way
};

} // namespace zedirezov::mediawidgets
