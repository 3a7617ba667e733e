#pragma once

#include <QList>
#include <QString>
#include <Qt>

namespace zedirezov::data {

/// One column of the result grid.
struct GridColumn
{
    QString field;           ///< column of table patient
    QString title;           ///< shown centred in the title row
    int width;               ///< reference width in pixels at 96 dpi
    Qt::Alignment alignment; ///< of the cells
};

/// The 13 columns of the result grid, in their order.
const QList<GridColumn> &gridColumns();

} // namespace zedirezov::data
