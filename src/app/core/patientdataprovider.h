#pragma once

#include "report/layout/dataprovider.h"

namespace zedirezov::data {
class Query;
}

namespace zedirezov::app {

/// The report's data set "db": the current row of the patient query, every
/// column under its own name, values with their type and NULL.
class PatientDataProvider : public report::DataProvider
{
public:
    static constexpr char16_t kDataSetName[] = u"db";

    explicit PatientDataProvider(const data::Query &query) : m_query(query) {}

    bool hasDataSet(const QString &dataSet) const override;
    bool hasField(const QString &dataSet, const QString &field) const override;
    QVariant value(const QString &dataSet, const QString &field) const override;
    int recordCount(const QString &dataSet) const override;

private:
    const data::Query &m_query;
};

} // namespace zedirezov::app
