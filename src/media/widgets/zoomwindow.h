#pragma once

#include <QMargins>
#include <QTimer>
#include <QWidget>

class QImage;

namespace zedirezov::mediawidgets {

class PictureBox;

/// A window of its own that shows one still enlarged in a 4:3 area following
/// the window's size; it stays on top, is not modal, and closing only hides it.
/// A still can come in two steps: a preview at once, then its full picture
/// when that is decoded. Of several such requests the latest wins: the full
/// picture of an earlier one, arriving late, is dropped.
class ZoomWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomWindow(QWidget *parent = nullptr);

    PictureBox *pictureBox() const { return m_picture; }

    /// Puts the picture in and shows the window, or brings it to the front.
    /// A full picture still on its way for an earlier request is dropped.
    void showPicture(const QImage &picture);

    /// Shows `preview` as showPicture() does and returns the request that its
    /// full picture is to name.
    quint64 showPreview(const QImage &preview);
    /// Puts the full picture of `request` in place of its preview, unless a
    /// later picture replaced that request; the window is not raised again.
    /// Returns whether the picture was taken.
    bool showFullPicture(quint64 request, const QImage &picture);
    /// As showFullPicture() for a still that cannot be read: the crossed
    /// placeholder of the strip and the reason take the preview's place.
    bool showUnreadable(quint64 request, const QString &reason);
    /// True while a preview waits for its full picture.
    bool isShowingPreview() const { return m_previewShown; }

    /// The frame around `inner` that makes it `outer` (a window's frameGeometry() and geometry()).
    static QMargins frameMargins(const QRect &outer, const QRect &inner);
    /// The inner size that gives the outer size `outer` inside that frame.
    static QSize innerSizeFor(const QSize &outer, const QMargins &frame);
    /// Whether `frame` is one a window manager put round the window: not none, no side
    /// negative, and narrower than the outer size (while the window is being reparented its
    /// two geometries can briefly disagree).
    static bool isFrame(const QMargins &frame, const QSize &outer);

signals:
    /// The full picture of the latest request replaced its preview.
    void fullPictureShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePicture();
    void fitOuterSize();
    void centre();
    void present(const QImage &picture);

    PictureBox *m_picture;
    quint64 m_request = 0;
    bool m_previewShown = false;
    bool m_placed = false;
    bool m_outerSizePending = false; ///< shown first, the frame not yet known
    /// Looks for the frame again for a while: its extents can come after the last move and
    /// exposure of the window, with no event of its own.
    QTimer m_frameWait;
    int m_frameLooks = 0;
};

/// The viewer's zoom window "fd_imageform" with its picture control "fd_image".
class Tfd_imageform : public ZoomWindow
{
    Q_OBJECT

public:
    explicit Tfd_imageform(QWidget *parent = nullptr);

    PictureBox *fd_image() const { return pictureBox(); }
};

} // namespace zedirezov::mediawidgets
