#include "data/patientsearch.h"

#include "data/patientdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

namespace {

QueryPlan searchPlan(const SearchFields &fields)
{
    QueryPlan plan;
    plan.table = u"patient"_s;
    // A field counts when it is not empty; spaces are a value like any other.
    struct Test
    {
        const QString &text;
        QString column;
        QString parameter;
    };
    const Test tests[] = {{fields.name, u"name"_s, u"name"_s},
                          {fields.doctor, u"jianchadoc"_s, u"doc"_s},
                          {fields.csid, u"csid"_s, u"csid"_s}};
    for (const Test &test : tests)
        if (!test.text.isEmpty())
            plan.addCondition(test.column, test.parameter, test.text);
    // Grouping: the rows of one examining doctor together, each doctor's rows
    // in table order.
    if (!plan.conditions.isEmpty() && fields.groupByDoctor)
        plan.orderBy = u"jianchadoc"_s;
    return plan;
}

} // namespace

SearchOutcome searchPatients(PatientDatabase &database, const SearchFields &fields)
{
    if (!database.connection().isConnected())
        return SearchOutcome::NotConnected;
    database.query().open(searchPlan(fields));
    return SearchOutcome::Opened;
}

SearchOutcome startPatientSearch(PatientDatabase &database, const SearchFields &fields)
{
    if (!database.connection().isConnected())
        return SearchOutcome::NotConnected;
    database.query().start(searchPlan(fields));
    return SearchOutcome::Opened;
}

} // namespace zedirezov::data
