#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>

class QMenu;
class QScrollArea;

namespace zedirezov::mediawidgets {

class Tfd_imageform;

/// One thumbnail of the strip: 106 x 80, its still drawn stretched. Until its
/// picture is decoded, and for good when the still cannot be read, it shows a
/// placeholder.
class ThumbnailImage : public QWidget
{
    Q_OBJECT

public:
    enum class State { Pending, Ready, Unreadable };

    ThumbnailImage(const QString &path, QMenu *menu, QWidget *parent);

    QString path() const { return m_path; }
    State state() const { return m_state; }
    /// The picture at thumbnail scale (empty unless Ready).
    const QImage &picture() const { return m_picture; }

    void setPicture(const QImage &picture);
    void setUnreadable();

signals:
    void doubleClicked(zedirezov::mediawidgets::ThumbnailImage *thumbnail);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_path;
    QPointer<QMenu> m_menu;
    QImage m_picture;
    State m_state = State::Pending;
};

/// The thumbnail strip in BottomBar: one thumbnail per still of the patient
/// folder at Left 2 + 108 x i, Top 0. The stills are decoded at thumbnail scale
/// on worker threads, the visible ones first; results for a fill that was
/// replaced are dropped.
class ThumbnailStrip : public QObject
{
    Q_OBJECT

public:
    static constexpr int thumbnailWidth = 106;
    static constexpr int thumbnailHeight = 80;
    static constexpr int thumbnailStep = 108;

    /// `bottomBar` scrolls sideways; every thumbnail gets `delimgpop` as its
    /// menu, and a double-click shows its still in `zoom`.
    ThumbnailStrip(QScrollArea *bottomBar, QMenu *delimgpop, Tfd_imageform *zoom, QObject *parent = nullptr);
    ~ThumbnailStrip() override;

    /// Points the clip list at an existing folder (clipFolderChanged), removes
    /// the thumbnails of the last fill and makes one for each still "c*.jpg".
    /// A folder that does not exist, or empty text, leaves the strip empty
    /// and the clip list as it was.
    void FillThumbnailStrip(const QString &folder);

    /// The thumbnails of the last fill, in strip order.
    const QList<ThumbnailImage *> &ThumbnailImages() const { return m_thumbnails; }

    /// Shows the thumbnail's still, read in full from its file, in the zoom window.
    void ThumbnailDblClick(ThumbnailImage *sender);

    /// True while stills of the last fill are still being decoded.
    bool isDecoding() const { return m_pending > 0; }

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

private:
    void clear();
    void startDecoding(const QStringList &paths);
    void decoded(quint64 generation, int index, const QImage &image, const QString &error);

    QPointer<QScrollArea> m_bar;
    QPointer<QWidget> m_content;
    QPointer<QMenu> m_menu;
    QPointer<Tfd_imageform> m_zoom;
    QList<ThumbnailImage *> m_thumbnails;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<quint64>> m_generation;
    int m_pending = 0;
    int m_firstFailure = -1;
    QString m_firstFailureReason;
};

} // namespace zedirezov::mediawidgets
