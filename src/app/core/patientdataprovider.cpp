/*
 * Answers the report's lookups straight from the patient query, with checks that build on one
 * another: data set name, open query, column, current row.
 */
#include "app/core/patientdataprovider.h"

#include "data/query/query.h"

namespace zedirezov::app {

bool PatientDataProvider::hasDataSet(const QString &dataSet) const
{
    return dataSet.compare(QStringView(kDataSetName), Qt::CaseInsensitive) == 0;
}

bool PatientDataProvider::hasField(const QString &dataSet, const QString &field) const
{
    return hasDataSet(dataSet) && m_query.isOpen() && m_query.columnIndex(field) >= 0;
}

QVariant PatientDataProvider::value(const QString &dataSet, const QString &field) const
{
    // An unknown column and a missing row both give an invalid QVariant; hasField() tells them
    // apart, since it needs no current row.
    if (!hasField(dataSet, field) || m_query.currentRow() < 0)
        return {};
    return m_query.currentValue(m_query.columnIndex(field));
}

// The data set covers the current row alone: a report shows one patient.
int PatientDataProvider::recordCount(const QString &dataSet) const
{
    return hasDataSet(dataSet) && m_query.isOpen() && m_query.currentRow() >= 0 ? 1 : 0;
}

} // namespace zedirezov::app
