/*
 * Keeps one row of values per data set in a nested hash. Every writer and reader lowers the case
 * of the names first, so "DB" and "db" meet in one entry.
 */
#include "report/layout/dataprovider.h"

namespace zedirezov::report {

void MapDataProvider::addDataSet(const QString &dataSet)
{
    // The lookup alone inserts an empty row for a new key.
    m_sets[dataSet.toLower()];
}

void MapDataProvider::setValue(const QString &dataSet, const QString &field, const QVariant &value)
{
    m_sets[dataSet.toLower()].insert(field.toLower(), value);
}

bool MapDataProvider::hasDataSet(const QString &dataSet) const
{
    return m_sets.contains(dataSet.toLower());
}

bool MapDataProvider::hasField(const QString &dataSet, const QString &field) const
{
    const auto set = m_sets.constFind(dataSet.toLower());
    return set != m_sets.cend() && set->contains(field.toLower());
}

QVariant MapDataProvider::value(const QString &dataSet, const QString &field) const
{
    const auto set = m_sets.constFind(dataSet.toLower());
    return set == m_sets.cend() ? QVariant() : set->value(field.toLower());
}

} // namespace zedirezov::report
