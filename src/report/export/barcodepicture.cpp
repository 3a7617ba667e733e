#include "barcodepicture_p.h"

#include "report/render/barcode.h"
#include "report/render/preparedreport.h"

#include <QPainter>

namespace zedirezov::report {

QImage barcodePicture(const PreparedItem &item)
{
    if (!item.barcode || item.rect.isEmpty())
        return {};
    // 300 dpi keeps a module of a pixel at 96 dpi three pixels wide, as a printer sets it.
    constexpr double Scale = 300.0 / 96.0;
    const QSize size = (item.rect.size() * Scale).toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(qRound(300 / 0.0254));
    image.setDotsPerMeterY(qRound(300 / 0.0254));
    QPainter painter(&image);
    painter.scale(size.width() / item.rect.width(), size.height() / item.rect.height());
    painter.translate(-item.rect.topLeft());
    paintBarcode(painter, item);
    painter.end();
    return image;
}

} // namespace zedirezov::report
