#include "media/widgets/zoomwindow.h"

#include "media/mediafiles.h"
#include "media/widgets/picturebox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace zedirezov::mediawidgets {

namespace {

constexpr QSize initialOuterSize(502, 407);
constexpr int frameLookInterval = 50; // ms
constexpr int frameLooks = 60;        // three seconds; a bare server never frames the window

} // namespace

ZoomWindow::ZoomWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_picture(new PictureBox(this))
{
    setWindowTitle(u"图像动态放大"_s);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // Closing it hides it; it must not keep the program alive after the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_picture->setGeometry(96, 64, 168, 128);
    resize(initialOuterSize);
    placePicture(); // a hidden window gets its resize event only when shown
    m_frameWait.setInterval(frameLookInterval);
    connect(&m_frameWait, &QTimer::timeout, this, [this] {
        if (++m_frameLooks >= frameLooks)
            m_frameWait.stop();
        fitOuterSize();
    });
}

void ZoomWindow::showPicture(const QImage &picture)
{
    ++m_request;
    m_previewShown = false;
    present(picture);
}

quint64 ZoomWindow::showPreview(const QImage &preview)
{
    ++m_request;
    m_previewShown = true;
    present(preview);
    return m_request;
}

bool ZoomWindow::showFullPicture(quint64 request, const QImage &picture)
{
    if (request != m_request || !m_previewShown)
        return false; // a later double-click, or a picture given whole, came since
    m_previewShown = false;
    m_picture->setPicture(picture);
    emit fullPictureShown();
    return true;
}

bool ZoomWindow::showUnreadable(quint64 request, const QString &reason)
{
    if (request != m_request || !m_previewShown)
        return false;
    m_previewShown = false;
    m_picture->setUnreadable(reason);
    emit fullPictureShown();
    return true;
}

void ZoomWindow::present(const QImage &picture)
{
    m_picture->setPicture(picture);
    show();
    raise();
    activateWindow();
}

void ZoomWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePicture();
    fitOuterSize();
}

// The area is computed from the outer size, border and caption included,
// where the platform knows the frame; offscreen and a bare X server have none.
void ZoomWindow::placePicture()
{
    const QSize outer = frameGeometry().size();
    m_picture->setGeometry(media::zoomPictureArea(outer.width(), outer.height()));
}

void ZoomWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return; // later showings keep where the user left it
    m_placed = true;
    m_outerSizePending = true;
    // The window system's exposure of the window comes after the frame is put round it.
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    m_frameLooks = 0;
    m_frameWait.start();
    fitOuterSize();
    centre();
}

bool ZoomWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        fitOuterSize();
    return QWidget::eventFilter(watched, event);
}

void ZoomWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitOuterSize();
}

// A window manager frames a window after it is first shown: the frame is known
// only then (it moves the window into its frame), and the outer size is set
// once it is. Without a window manager there is no frame, and inner = outer.
void ZoomWindow::fitOuterSize()
{
    if (!m_outerSizePending)
        return;
    const QMargins frame = frameMargins(frameGeometry(), geometry());
    if (!isFrame(frame, frameGeometry().size()))
        return;
    m_outerSizePending = false;
    m_frameWait.stop();
    windowHandle()->removeEventFilter(this);
    resize(innerSizeFor(initialOuterSize, frame));
    centre();
    placePicture(); // the outer size may be the same, the frame not
}

void ZoomWindow::centre()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect outer = frameGeometry();
        outer.moveCenter(screen->availableGeometry().center());
        move(outer.topLeft());
    }
}

bool ZoomWindow::isFrame(const QMargins &frame, const QSize &outer)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0
        && frame.left() + frame.right() < outer.width() && frame.top() + frame.bottom() < outer.height();
}

QMargins ZoomWindow::frameMargins(const QRect &outer, const QRect &inner)
{
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QSize ZoomWindow::innerSizeFor(const QSize &outer, const QMargins &frame)
{
    return outer.shrunkBy(frame).expandedTo(QSize(1, 1));
}

Tfd_imageform::Tfd_imageform(QWidget *parent) : ZoomWindow(parent)
{
    setObjectName(u"fd_imageform"_s);
    pictureBox()->setObjectName(u"fd_image"_s);
}

} // namespace zedirezov::mediawidgets
