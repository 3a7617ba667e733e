#pragma once

#include "disc/discpatient.h"

#include <QList>
#include <QString>

namespace zedirezov::disc {

/// INDEX.HTM: every patient, newest first, each row a plain link to the
/// patient's page; the script (SCRIPT.JS) adds the search and the sorting.
QString listPage(const DiscInfo &info, const QList<DiscPatient> &patients);

/// DATA.JS: the list's columns and the searched texts of every patient, as
/// script data the list page loads with a classic script element.
QString listData(const QList<DiscPatient> &patients);

/// The examination's date and time as the list shows it.
QString shownDate(const QDateTime &when);

} // namespace zedirezov::disc
