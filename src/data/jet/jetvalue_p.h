#pragma once

#include "jettable_p.h"

namespace zedirezov::jet {

/// Decodes the wanted columns of one row (nullptr: a column index out of range, NULL).
void decodeRow(Shared &db, const TableDef &def, const RowRef &row, const std::vector<const ColumnDef *> &wanted,
               std::vector<QVariant> &values);

/// An OLE automation date (days since 1899-12-30) as wall-clock time in Qt::UTC.
QDateTime fromOleDate(double days);

} // namespace zedirezov::jet
