#pragma once

#include "media/widgets/thumbnailimage.h"

#include <QList>
#include <QScrollArea>

#include <memory>

class QMenu;

namespace zedirezov::mediawidgets {

class ZoomWindow;

/// The strip of a patient's stills: one thumbnail per still of the patient
/// folder at Left 2 + 108 x i, Top 0, scrolled sideways. No scroll bar covers
/// them: when they are wider than the strip, small arrow buttons at its ends
/// ("scrollLeft", "scrollRight") and the wheel scroll it. The stills are decoded
/// at thumbnail scale on worker threads, the visible ones first; results for a
/// fill that was replaced are dropped. Every thumbnail offers the strip's menu,
/// and a double-click shows its still in the zoom window, whose full picture
/// is decoded on the same threads ahead of the thumbnails.
class ThumbnailStrip : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int thumbnailWidth = ThumbnailImage::thumbnailWidth;
    static constexpr int thumbnailHeight = ThumbnailImage::thumbnailHeight;
    static constexpr int thumbnailStep = 108;
    /// The width of each arrow button, taken from the strip's room while shown.
    static constexpr int scrollButtonWidth = 12;

    explicit ThumbnailStrip(QWidget *parent = nullptr);
    ~ThumbnailStrip() override;

    /// The menu of every thumbnail, owned by the strip; it starts without items.
    QMenu *thumbnailMenu() const;
    /// The window that a double-click shows a still in.
    void setZoomWindow(ZoomWindow *zoom);

    /// Points the clip list at an existing folder (clipFolderChanged), removes
    /// the thumbnails of the last fill and makes one for each still "c*.jpg".
    /// A folder that does not exist, or empty text, leaves the strip empty
    /// and the clip list as it was.
    void fill(const QString &folder);

    /// The thumbnails of the last fill, in strip order.
    const QList<ThumbnailImage *> &thumbnails() const;

    /// Shows the thumbnail's still in the zoom window: its thumbnail picture at
    /// once, the full picture read from its file when the pool has decoded it.
    void showInZoomWindow(ThumbnailImage *thumbnail);

    /// True while stills of the last fill are still being decoded.
    bool isDecoding() const;
    /// True while a full picture for the zoom window is being decoded.
    bool isDecodingZoomPicture() const;

    // The names that the main window's parts know the strip by.
    const QList<ThumbnailImage *> &ThumbnailImages() const { return thumbnails(); }
    void ThumbnailDblClick(ThumbnailImage *sender) { showInZoomWindow(sender); }

signals:
    /// The clip list is to list this existing folder.
    void clipFolderChanged(const QString &folder);
    /// After the last fill's decoding: the first still in strip order that
    /// could not be read, with the reader's reason. At most once per fill.
    void stillUnreadable(const QString &path, const QString &reason);
    /// One thumbnail of the last fill got its picture or its placeholder.
    void thumbnailDecoded(int index);
    /// Every thumbnail of the last fill is decoded.
    void allDecoded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace zedirezov::mediawidgets
