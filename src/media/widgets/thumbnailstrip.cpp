#include "media/widgets/thumbnailstrip.h"

#include "media/widgets/zoomwindow.h"

#include "common/paths.h"
#include "media/mediafiles.h"
#include "media/stilldecoder.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zedirezov::mediawidgets {

ThumbnailImage::ThumbnailImage(const QString &path, QMenu *menu, QWidget *parent)
    : QWidget(parent), m_path(path), m_menu(menu)
{
    setFixedSize(ThumbnailStrip::thumbnailWidth, ThumbnailStrip::thumbnailHeight);
    setToolTip(QDir::toNativeSeparators(path));
}

void ThumbnailImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_state = State::Ready;
    update();
}

void ThumbnailImage::setUnreadable()
{
    m_picture = QImage();
    m_state = State::Unreadable;
    update();
}

void ThumbnailImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_state == State::Ready) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
        return;
    }
    painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    if (m_state == State::Unreadable) {
        // A still that cannot be read stays visible as a crossed-out frame.
        painter.setPen(QPen(QColor(0xC0, 0x40, 0x40), 2));
        const QRect r = rect().adjusted(1, 1, -1, -1);
        painter.drawRect(r);
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
    }
}

void ThumbnailImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(this);
    QWidget::mouseDoubleClickEvent(event);
}

void ThumbnailImage::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu)
        m_menu->popup(event->globalPos());
}

ThumbnailStrip::ThumbnailStrip(QScrollArea *bottomBar, QMenu *delimgpop, Tfd_imageform *zoom, QObject *parent)
    : QObject(parent),
      m_bar(bottomBar),
      m_menu(delimgpop),
      m_zoom(zoom),
      m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    m_bar->setWidgetResizable(false);
    m_bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_content->resize(0, thumbnailHeight);
    m_bar->setWidget(m_content);
}

ThumbnailStrip::~ThumbnailStrip()
{
    // No worker may outlive the strip that receives its results.
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailStrip::clear()
{
    ++*m_generation;
    m_pool.clear();
    if (m_content)
        qDeleteAll(m_thumbnails);
    m_thumbnails.clear();
    m_pending = 0;
    m_firstFailure = -1;
    m_firstFailureReason.clear();
}

void ThumbnailStrip::FillThumbnailStrip(const QString &folder)
{
    const bool exists = !folder.isEmpty() && paths::folderExists(folder);
    if (exists)
        emit clipFolderChanged(folder);
    clear();
    if (!m_content)
        return;
    const QStringList stills = exists ? media::listStills(folder) : QStringList();
    for (qsizetype i = 0; i < stills.size(); ++i) {
        auto *thumbnail = new ThumbnailImage(stills.at(i), m_menu, m_content);
        thumbnail->move(2 + thumbnailStep * int(i), 0);
        connect(thumbnail, &ThumbnailImage::doubleClicked, this, &ThumbnailStrip::ThumbnailDblClick);
        thumbnail->show();
        m_thumbnails.append(thumbnail);
    }
    m_content->resize(stills.isEmpty() ? 0 : 2 + thumbnailStep * int(stills.size()), thumbnailHeight);
    if (m_bar)
        m_bar->horizontalScrollBar()->setValue(0);
    startDecoding(stills);
}

// The strip starts scrolled to its left end, so strip order is also the
// order in which thumbnails become visible: the pool takes them first in,
// first out, and a few threads finish the visible ones at once.
void ThumbnailStrip::startDecoding(const QStringList &paths)
{
    m_pending = int(paths.size());
    if (paths.isEmpty()) {
        emit allDecoded();
        return;
    }
    const qreal ratio = m_bar ? m_bar->devicePixelRatioF() : 1.0;
    const QSize size(int(std::ceil(thumbnailWidth * ratio)), int(std::ceil(thumbnailHeight * ratio)));
    const quint64 generation = *m_generation;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        const int index = int(i);
        m_pool.start([this, shared = m_generation, generation, index, path, size] {
            if (*shared != generation)
                return; // the patient is no longer shown
            const media::DecodedStill still = media::decodeStillScaled(path, size);
            QMetaObject::invokeMethod(
                this, [this, generation, index, still] { decoded(generation, index, still.image, still.error); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailStrip::decoded(quint64 generation, int index, const QImage &image, const QString &error)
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
    emit thumbnailDecoded(index);
    if (--m_pending > 0)
        return;
    const QString failedPath = m_firstFailure >= 0 ? m_thumbnails.at(m_firstFailure)->path() : QString();
    const QString reason = m_firstFailureReason;
    emit allDecoded();
    // Last: the error box that answers it may run a nested loop and a new fill.
    if (!failedPath.isEmpty())
        emit stillUnreadable(failedPath, reason);
}

void ThumbnailStrip::ThumbnailDblClick(ThumbnailImage *sender)
{
    if (!sender || !m_zoom)
        return;
    // The zoom window gets its own full picture; a still that cannot be read
    // (its error was shown after the fill) shows as an empty picture.
    m_zoom->showPicture(media::decodeStill(sender->path()).image);
}

} // namespace zedirezov::mediawidgets
