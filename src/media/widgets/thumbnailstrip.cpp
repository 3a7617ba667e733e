#include "media/widgets/thumbnailstrip.h"

#include "thumbnailstrip_p.h"

#include "common/paths.h"
#include "media/mediafiles.h"
#include "media/stilldecoder.h"
#include "media/widgets/zoomwindow.h"

#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace zedirezov::mediawidgets {

ThumbnailStrip::Private::Private(ThumbnailStrip *strip) : q(strip), m_content(new QWidget), m_menu(new QMenu(strip)) {}

ThumbnailStrip::Private::~Private()
{
    // No worker may outlive the strip that receives its results.
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

// The pool keeps its queue: the workers of the fill before see the changed
// generation and stop at once, and a full picture for the zoom window, which
// a new fill leaves alone, stays on its way.
void ThumbnailStrip::Private::clear()
{
    ++*m_generation;
    qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    m_pending = 0;
    m_firstFailure = -1;
    m_firstFailureReason.clear();
}

void ThumbnailStrip::Private::addThumbnails(const QStringList &paths)
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        auto *thumbnail = new ThumbnailImage(paths.at(i), m_menu, m_content);
        thumbnail->move(2 + thumbnailStep * int(i), 0);
        QObject::connect(thumbnail, &ThumbnailImage::doubleClicked, q, &ThumbnailStrip::showInZoomWindow);
        thumbnail->show();
        m_thumbnails.append(thumbnail);
    }
    m_content->resize(paths.isEmpty() ? 0 : 2 + thumbnailStep * int(paths.size()), thumbnailHeight);
    q->horizontalScrollBar()->setValue(0);
    layoutScrollButtons();
}

// The page of the strip is 83 pixels high and a thumbnail 80: a scroll bar
// would cover its lower part. Arrow buttons at the ends scroll it instead,
// one thumbnail a click, repeating while held.
QToolButton *ThumbnailStrip::Private::makeScrollButton(const char *name, Qt::ArrowType arrow, int step)
{
    auto *button = new QToolButton(q);
    button->setObjectName(QLatin1StringView(name));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    QObject::connect(button, &QToolButton::clicked, q, [this, step] {
        QScrollBar *bar = q->horizontalScrollBar();
        bar->setValue(bar->value() + step);
    });
    return button;
}

// Shown only when the thumbnails are wider than the strip; the room they
// take is kept out of the viewport, so they never cover a thumbnail.
void ThumbnailStrip::Private::layoutScrollButtons()
{
    const QRect room = q->contentsRect();
    const bool overflows = m_content->width() > room.width();
    const int margin = overflows ? scrollButtonWidth : 0;
    q->setViewportMargins(margin, 0, margin, 0);
    m_scrollLeft->setGeometry(room.left(), room.top(), scrollButtonWidth, room.height());
    m_scrollRight->setGeometry(room.right() + 1 - scrollButtonWidth, room.top(), scrollButtonWidth, room.height());
    m_scrollLeft->setVisible(overflows);
    m_scrollRight->setVisible(overflows);
    enableScrollButtons();
}

void ThumbnailStrip::Private::enableScrollButtons()
{
    const QScrollBar *bar = q->horizontalScrollBar();
    m_scrollLeft->setEnabled(bar->value() > bar->minimum());
    m_scrollRight->setEnabled(bar->value() < bar->maximum());
}

// The strip starts scrolled to its left end, so strip order is also the
// order in which thumbnails become visible: the pool takes them first in,
// first out, and a few threads finish the visible ones at once.
void ThumbnailStrip::Private::startDecoding(const QStringList &paths)
{
    m_pending = int(paths.size());
    if (paths.isEmpty()) {
        emit q->allDecoded();
        return;
    }
    const qreal ratio = q->devicePixelRatioF();
    const QSize size(int(std::ceil(thumbnailWidth * ratio)), int(std::ceil(thumbnailHeight * ratio)));
    const quint64 generation = *m_generation;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        const int index = int(i);
        m_pool.start([strip = q, shared = m_generation, generation, index, path, size] {
            if (*shared != generation)
                return; // the patient is no longer shown
            const media::DecodedStill still = media::decodeStillScaled(path, size);
            QMetaObject::invokeMethod(
                strip,
                [strip, generation, index, still] { strip->d->decoded(generation, index, still.image, still.error); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailStrip::Private::decoded(quint64 generation, int index, const QImage &image, const QString &error)
{
    if (generation != *m_generation || index >= m_thumbnails.size())
        return;
    ThumbnailImage *thumbnail = m_thumbnails.at(index);
    if (error.isEmpty()) {
        thumbnail->setPicture(image);
    } else {
        thumbnail->setUnreadable();
        if (m_firstFailure < 0 || index < m_firstFailure) {
            m_firstFailure = index;
            m_firstFailureReason = error;
        }
    }
    emit q->thumbnailDecoded(index);
    if (--m_pending == 0)
        finishFill();
}

void ThumbnailStrip::Private::finishFill()
{
    const QString failedPath = m_firstFailure >= 0 ? m_thumbnails.at(m_firstFailure)->path() : QString();
    const QString reason = m_firstFailureReason;
    emit q->allDecoded();
    // Last: the error box that answers it may run a nested loop and a new fill.
    if (!failedPath.isEmpty())
        emit q->stillUnreadable(failedPath, reason);
}

// Ahead of the thumbnails still queued: the user waits for this one. Every
// request is decoded; the zoom window takes only the latest one's picture.
void ThumbnailStrip::Private::decodeForZoom(const QString &path, quint64 request)
{
    ++m_zoomPending;
    m_pool.start(
        [strip = q, zoom = m_zoom, request, path] {
            const media::DecodedStill still = media::decodeStill(path);
            QMetaObject::invokeMethod(
                strip, [strip, zoom, request, still] { strip->d->zoomDecoded(zoom, request, still); },
                Qt::QueuedConnection);
        },
        1);
}

// A still that cannot be read (its error was shown after the fill) shows the
// strip's crossed placeholder and the reason; the zoom window drops the
// picture of an earlier request.
void ThumbnailStrip::Private::zoomDecoded(const QPointer<ZoomWindow> &zoom, quint64 request,
                                          const media::DecodedStill &still)
{
    --m_zoomPending;
    if (!zoom)
        return;
    if (still.error.isEmpty())
        zoom->showFullPicture(request, still.image);
    else
        zoom->showUnreadable(request, still.error);
}

ThumbnailStrip::ThumbnailStrip(QWidget *parent) : QScrollArea(parent), d(std::make_unique<Private>(this))
{
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->m_content->resize(0, thumbnailHeight);
    setWidget(d->m_content);
    d->m_scrollLeft = d->makeScrollButton("scrollLeft", Qt::LeftArrow, -thumbnailStep);
    d->m_scrollRight = d->makeScrollButton("scrollRight", Qt::RightArrow, thumbnailStep);
    QScrollBar *bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { d->enableScrollButtons(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { d->enableScrollButtons(); });
}

ThumbnailStrip::~ThumbnailStrip() = default;

void ThumbnailStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    d->layoutScrollButtons();
}

// Either direction of the wheel scrolls sideways, a notch a thumbnail.
void ThumbnailStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const int eighths = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    if (eighths == 0 || d->m_content->width() <= viewport()->width()) {
        event->ignore();
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->value() - eighths * thumbnailStep / QWheelEvent::DefaultDeltasPerStep);
    event->accept();
}

QMenu *ThumbnailStrip::thumbnailMenu() const
{
    return d->m_menu;
}

void ThumbnailStrip::setZoomWindow(ZoomWindow *zoom)
{
    d->m_zoom = zoom;
}

void ThumbnailStrip::fill(const QString &folder)
{
    const bool exists = !folder.isEmpty() && paths::folderExists(folder);
    if (exists)
        emit clipFolderChanged(folder);
    d->clear();
    const QStringList stills = exists ? media::listStills(folder) : QStringList();
    d->addThumbnails(stills);
    d->startDecoding(stills);
}

const QList<ThumbnailImage *> &ThumbnailStrip::thumbnails() const
{
    return d->m_thumbnails;
}

bool ThumbnailStrip::isDecoding() const
{
    return d->m_pending > 0;
}

void ThumbnailStrip::showInZoomWindow(ThumbnailImage *thumbnail)
{
    if (!thumbnail || !d->m_zoom)
        return;
    const quint64 request = d->m_zoom->showPreview(thumbnail->picture());
    d->decodeForZoom(thumbnail->path(), request);
}

bool ThumbnailStrip::isDecodingZoomPicture() const
{
    return d->m_zoomPending > 0;
}

} // namespace zedirezov::mediawidgets
