#pragma once

// The web part's view of the chosen patients: their rows read as the disc shows them.

#include "disc/discpatient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace zedirezov::dicom {
struct ArchivedStudy;
}

namespace zedirezov::data {
class Query;
}

namespace zedirezov::batch {

/// What the DICOM part made of one patient, as the web part shows it.
struct ArchivedForDisc
{
    QString folder;
    QByteArray reportPdf;
    QHash<QString, QString> leftOut; ///< stills and clips left out: full path -> why
};

/// Keeps of a study what the web part shows: its folder, PDF and the files it left out.
ArchivedForDisc archivedForDisc(const QString &folder, const QByteArray &reportPdf, const dicom::ArchivedStudy &study);

/// Row `row` of `query` as the disc shows it; `reportHtml` is its HTML export, or empty.
disc::DiscPatient discPatientOf(data::Query &query, int row, const ArchivedForDisc &archived,
                                const QString &reportHtml);

/// Writes the web part's warnings (writeWebContent()'s) to `err`; returns
/// `status`, or ExitWithWarnings when there are any and it was better.
int warnOfWebContent(QTextStream &err, const QStringList &warnings, int status);

} // namespace zedirezov::batch
