/*
 * Paints one still, or the reason it cannot be read. The two setters replace each other's state
 * completely and request a repaint; paintEvent() then picks the branch from the flag and the
 * picture. The placeholder painter is a free function because the thumbnails draw it too.
 */
#include "media/widgets/picturebox.h"

#include <QPainter>

namespace zedirezov::mediawidgets {

void paintUnreadablePlaceholder(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, QColor(0x30, 0x30, 0x30));
    painter.setPen(QPen(QColor(0xC0, 0x40, 0x40), 2));
    // The pen is 2 wide and centred on the outline, so the frame moves in by one pixel to stay
    // inside: 106 x 80 gives 104 x 78.
    const QRect r = area.adjusted(1, 1, -1, -1);
    painter.drawRect(r);
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
}

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_reason.clear();
    m_unreadable = false;
    setToolTip(QString());
    update();
}

void PictureBox::setUnreadable(const QString &reason)
{
    m_picture = QImage();
    m_reason = reason;
    m_unreadable = true;
    setToolTip(reason);
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (!m_unreadable && m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_unreadable) {
        paintUnreadablePlaceholder(painter, rect());
        // The reason on a light band across the middle, wrapped to the width.
        const QRect band = rect().adjusted(12, 0, -12, 0);
        QRect text = painter.boundingRect(band, Qt::AlignCenter | Qt::TextWordWrap, m_reason);
        // Padding can push a long reason's box past the widget, hence the clipping.
        text = text.adjusted(-6, -4, 6, 4).intersected(rect());
        painter.fillRect(text, QColor(0xF1, 0xEE, 0xE4));
        painter.setPen(Qt::black);
        painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, m_reason);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

} // namespace zedirezov::mediawidgets
