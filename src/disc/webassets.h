#pragma once

#include <QString>

namespace zedirezov::disc {

/// WEBDATA/STYLE.CSS: the pages' looks, a 360-pixel window included; print shows the report only.
QString styleSheet();

/// WEBDATA/SCRIPT.JS: the list's search and sorting, over ZDZ_PATIENTS, the state kept in "#q=…".
QString listScript();

/// WEBDATA/PAGE.JS: a patient page's way back to the search, and its stills enlarged (arrows, Escape).
QString pageScript();

} // namespace zedirezov::disc
