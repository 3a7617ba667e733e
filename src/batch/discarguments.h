#pragma once

// The arguments of `zedirezov-batch disc`: which patients, where to, for what medium.

#include "batch/patientchoice.h"
#include "dicom/filesetwriter.h"

#include <QString>
#include <QStringList>

namespace zedirezov::batch {

struct DiscArguments
{
    PatientChoice patients;
    QString outFolder;
    bool perPatient = false;
    dicom::Medium medium = dicom::Medium::Dvd;
    QString mediumName = QStringLiteral("DVD");
    QString title;
    QString isoFile; ///< --iso: the image to write beside the folder; empty for none
};

/// The arguments after `disc`; throws UsageError for wrong ones.
DiscArguments parseDiscArguments(const QStringList &args);

/// The usage line's part after the patients.
QString discUsage();

} // namespace zedirezov::batch
