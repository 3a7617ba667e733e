#pragma once

// The arguments of `zedirezov-batch dicom`: which patients, where to, how.

#include "batch/patientchoice.h"
#include "dicom/filesetwriter.h"
#include "dicom/pacssender.h"

#include <QString>
#include <QStringList>

namespace zedirezov::batch {

struct DicomArguments
{
    PatientChoice patients;
    QString outFolder;
    QString send;
    QString ourAeTitle;
    QString theirAeTitle;
    QString patientIdColumn;
    QString issuer;
    QString recordFile; ///< --report: the CSV record of every object; empty for none
    dicom::SendOptions sending;
    bool sendingOptionGiven = false;
    dicom::Medium medium = dicom::Medium::Dvd; ///< the File-set's profile
};

/// The arguments after `dicom`; throws UsageError for wrong ones.
DicomArguments parseDicomArguments(const QStringList &args);

/// The PACS of --send, --aet and --called-aet; throws UsageError for a wrong HOST:PORT.
dicom::PacsAddress pacsAddressOf(const DicomArguments &a);

/// The usage line's part after the patients.
QString dicomUsage();

} // namespace zedirezov::batch
