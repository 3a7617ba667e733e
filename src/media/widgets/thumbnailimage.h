#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace zedirezov::mediawidgets {

/// One thumbnail of the strip: 106 x 80, its still drawn stretched. Until its
/// picture is decoded, and for good when the still cannot be read, it shows a
/// placeholder.
class ThumbnailImage : public QWidget
{
    Q_OBJECT

public:
    enum class State { Pending, Ready, Unreadable };

    static constexpr int thumbnailWidth = 106;
    static constexpr int thumbnailHeight = 80;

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

} // namespace zedirezov::mediawidgets
