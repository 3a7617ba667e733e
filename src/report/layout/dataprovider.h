#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zedirezov::report {

/// The report's view of its data: the current row of each data set, read by
/// data-set and field name. Names are compared without regard to letter case.
/// Values keep their type (dates, numbers, text) and NULL (an invalid or null
/// QVariant), so that display formats can work on them.
class DataProvider
{
public:
    virtual ~DataProvider() = default;

    /// True when a data set of that user name (e.g. "db") is offered.
    virtual bool hasDataSet(const QString &dataSet) const = 0;
    /// True when the data set has a field of that name.
    virtual bool hasField(const QString &dataSet, const QString &field) const = 0;
    /// The field's value in the current row; a null QVariant for NULL or an unknown field.
    virtual QVariant value(const QString &dataSet, const QString &field) const = 0;
    /// Records a data band bound to the set prints: the one current row here.
    virtual int recordCount(const QString &dataSet) const { return hasDataSet(dataSet) ? 1 : 0; }
};

/// A DataProvider over fixed values: one row per data set. Used where no
/// database is at hand (tests, benchmarks, a template's dry run).
class MapDataProvider : public DataProvider
{
public:
    /// Adds a data set (an existing one keeps its fields).
    void addDataSet(const QString &dataSet);
    /// Sets a field of the data set's row, adding the set when needed.
    void setValue(const QString &dataSet, const QString &field, const QVariant &value);

    bool hasDataSet(const QString &dataSet) const override;
    bool hasField(const QString &dataSet, const QString &field) const override;
    QVariant value(const QString &dataSet, const QString &field) const override;

private:
    QHash<QString, QHash<QString, QVariant>> m_sets; // keys in lower case
};

} // namespace zedirezov::report
