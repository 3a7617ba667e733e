#pragma once

#include <QString>

namespace zedirezov::data {

class PatientDatabase;

/// What the search panel holds: the three fields as typed and the group box.
struct SearchFields
{
    QString name;               ///< edt_name
    QString doctor;             ///< Edt_Doc
    QString csid;               ///< Edt_CSID
    bool groupByDoctor = false; ///< Check_GroupDoc
};

enum class SearchOutcome {
    NotConnected, ///< nothing searched: the caller removes the grid's columns
    Opened,       ///< the patient query is open on the result
};

/// The patient search: rebuilds the database's patient query from the fields
/// (values as parameters, never query text) and opens it. Throws Failure with
/// the database's text; the query is closed then.
SearchOutcome searchPatients(PatientDatabase &database, const SearchFields &fields);

/// The search of the window: as searchPatients(), but the query opens on the
/// first rows the scan finds and reads the rest from the event loop
/// (Query::start()), so that the first screen shows at once at any size.
SearchOutcome startPatientSearch(PatientDatabase &database, const SearchFields &fields);

} // namespace zedirezov::data
