#pragma once

#include <QImage>
#include <QWidget>

namespace zedirezov::mediawidgets {

/// The zoom window's picture control: draws its picture stretched over its
/// whole area, whatever the picture's proportions.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

/// The zoom window "fd_imageform": one still enlarged in a 4:3 area that
/// follows the window's size; stays on top, not modal, closing only hides it.
class Tfd_imageform : public QWidget
{
    Q_OBJECT

public:
    explicit Tfd_imageform(QWidget *parent = nullptr);

    /// Puts the picture in and shows the window, or brings it to the front.
    void showPicture(const QImage &picture);

    PictureBox *fd_image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormResize();

    PictureBox *m_image;
    bool m_placed = false;
};

} // namespace zedirezov::mediawidgets
