#pragma once

// The archiving run that `dicom` and `disc` share: the chosen examinations as
// DICOM objects into a File-set (or a PACS), with progress and summary.

#include "dicom/studyarchive.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zedirezov::batch {

struct BatchContext;
struct DicomArguments;

/// One examination as it was archived, told to the run's observer.
struct ArchivedExamination
{
    int row = -1;         ///< in the chosen patients' query
    QString id;           ///< the row's id
    QString folder;       ///< the patient folder; empty when none was found
    QByteArray reportPdf; ///< the report as archived; empty when it has none
    const dicom::ArchivedStudy *study = nullptr;
};

/// Called for each examination after its objects were made, in the order of
/// the patients, on the calling thread when writing into a folder.
using ExaminationObserver = std::function<void(const ArchivedExamination &)>;

/// Archives the patients of `a` as `dicom` does and returns its exit status.
/// Throws Failure and UsageError as that command does.
int runDicomArchive(const BatchContext &context, const DicomArguments &a, const ExaminationObserver &observer = {});

} // namespace zedirezov::batch
