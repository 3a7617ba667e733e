#include "data/patientsearch.h"

#include "data/patientdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

SearchOutcome searchPatients(PatientDatabase &database, const SearchFields &fields)
{
    if (!database.connection().isConnected())
        return SearchOutcome::NotConnected;
    Query &query = database.query();
    query.close();
    query.clearQueryText();
    query.addQueryText(u"select * from patient"_s);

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
    bool given = false;
    for (const Test &test : tests) {
        if (test.text.isEmpty())
            continue;
        query.addQueryText(u"%1 %2 = :%3"_s.arg(given ? u"and"_s : u"where"_s, test.column, test.parameter));
        query.setParameter(test.parameter, test.text);
        given = true;
    }
    // Grouping: the rows of one examining doctor together, each doctor's rows
    // in table order.
    if (given && fields.groupByDoctor)
        query.addQueryText(u"order by jianchadoc"_s);
    query.open();
    return SearchOutcome::Opened;
}

} // namespace zedirezov::data
