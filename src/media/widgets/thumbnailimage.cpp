/*
 * Shows one still as a fixed-size tile: dark grey at first, then the picture or a crossed frame
 * once the strip delivers the decoding result through a setter, which stores it and schedules a
 * repaint.
 */
#include "media/widgets/thumbnailimage.h"

#include "media/widgets/picturebox.h"

#include "common/localpath.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace zedirezov::mediawidgets {

ThumbnailImage::ThumbnailImage(const QString &path, QMenu *menu, QWidget *parent)
    : QWidget(parent), m_path(path), m_menu(menu)
{
    setFixedSize(thumbnailWidth, thumbnailHeight);
    setToolTip(files::displayPath(path));
}

void ThumbnailImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_state = State::Ready;
    update();
}

void ThumbnailImage::setUnreadable()
{
    // The strip hands picture() to the zoom window as a preview, so no earlier image may linger.
    m_picture = QImage();
    m_state = State::Unreadable;
    update();
}

void ThumbnailImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_state == State::Ready) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // At a device pixel ratio of 1.5 the strip decodes 159 x 120 pixels, fitted here into 106
        // x 80 logical ones.
        painter.drawImage(rect(), m_picture);
        return;
    }
    // A still that cannot be read stays visible as a crossed-out frame.
    if (m_state == State::Unreadable)
        paintUnreadablePlaceholder(painter, rect());
    else
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
}

void ThumbnailImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(this);
    QWidget::mouseDoubleClickEvent(event);
}

void ThumbnailImage::contextMenuEvent(QContextMenuEvent *event)
{
    // The guarded pointer is null once the menu is destroyed; popup() returns without waiting for
    // a choice.
    if (m_menu)
        m_menu->popup(event->globalPos());
}

} // namespace zedirezov::mediawidgets
