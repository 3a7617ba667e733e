#pragma once

#include "disc/discpatient.h"
#include "disc/webclips.h"

#include <QList>
#include <QString>

namespace zedirezov::disc {

/// A still on the patient's page: its thumbnail and its original, relative to IHE_PDI/.
struct PageStill
{
    QString thumbnail;
    QString original;
};

/// What the patient's page links to beside the patient's own texts.
struct PageParts
{
    QString reportStyle; ///< the report export's style rules, its paper's included
    QString reportBody;  ///< the report export's pages, its pictures linked on the disc
    QString reportPdf;   ///< relative to IHE_PDI/; empty when there is none
    QList<PageStill> stills;
    WebClips clips; ///< the clips transcoded, and those that would not be
};

/// The XHTML page of the patient `index`: the details, the report and its
/// PDF, the stills, the clips (those left out listed with why), and the way back to the list.
QString patientPage(const DiscInfo &info, const DiscPatient &patient, const PageParts &parts);

} // namespace zedirezov::disc
