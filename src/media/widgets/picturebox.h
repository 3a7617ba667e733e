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

} // namespace zedirezov::mediawidgets
