#include "media/widgets/zoomwindow.h"

#include "media/mediafiles.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace zedirezov::mediawidgets {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

Tfd_imageform::Tfd_imageform(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_image(new PictureBox(this))
{
    setObjectName(u"fd_imageform"_s);
    m_image->setObjectName(u"fd_image"_s);
    setWindowTitle(u"图像动态放大"_s);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // Closing it hides it; it must not keep the program alive after the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_image->setGeometry(96, 64, 168, 128);
    resize(502, 407);
    FormResize(); // a hidden window gets its resize event only when shown
}

void Tfd_imageform::showPicture(const QImage &picture)
{
    m_image->setPicture(picture);
    show();
    raise();
    activateWindow();
}

void Tfd_imageform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// The area is computed from the outer size, border and caption included,
// where the platform knows the frame; offscreen and a bare X server have none.
void Tfd_imageform::FormResize()
{
    const QSize outer = frameGeometry().size();
    m_image->setGeometry(media::FormResize(outer.width(), outer.height()));
}

void Tfd_imageform::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return; // later showings keep where the user left it
    m_placed = true;
    // Where the frame is already known, the first size is the outer one.
    const QSize frame = frameGeometry().size() - size();
    if (!frame.isEmpty())
        resize(QSize(502, 407) - frame);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect outer = frameGeometry();
        outer.moveCenter(screen->availableGeometry().center());
        move(outer.topLeft());
    }
}

} // namespace zedirezov::mediawidgets
