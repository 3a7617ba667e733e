#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace zedirezov::mediawidgets {

/// The placeholder of a still that cannot be read, in the strip and the zoom
/// window alike: a dark area with a crossed-out red frame.
void paintUnreadablePlaceholder(QPainter &painter, const QRect &area);

/// The zoom window's picture control: draws its picture stretched over its
/// whole area, whatever the picture's proportions; for a still that cannot be
/// read, the crossed placeholder and the reason.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    /// Shows the placeholder with `reason` instead of a picture.
    void setUnreadable(const QString &reason);

    const QImage &picture() const { return m_picture; }
    bool isUnreadable() const { return m_unreadable; }
    /// Why the still cannot be shown; empty while a picture is.
    const QString &reason() const { return m_reason; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    QString m_reason;
    bool m_unreadable = false;
};

} // namespace zedirezov::mediawidgets
