#pragma once

#include "dicom/dicomobject.h"
#include "dicom/studyattributes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zedirezov::dicom {

class UidSource;

/// What one examination is archived from.
struct StudySources
{
    StudyAttributes attributes;
    QString folder;       ///< the patient folder; empty when the row names none
    QByteArray reportPdf; ///< the exported report; empty when there is none
    QString reportTitle;  ///< `ExportFileName`
};

/// One examination as DICOM objects: the stills (in the strip's order), the
/// clips and the report, in one study.
struct ArchivedStudy
{
    /// A file of the patient's that gave no object.
    struct LeftOut
    {
        QString file;   ///< its full path
        QString reason; ///< why, in the words of its warning
    };

    QString studyUid;
    QList<DicomObject> objects;
    QStringList warnings;    ///< stills left out, clips not archived, each a sentence
    QStringList notArchived; ///< the clips left out, by file name
    QList<LeftOut> leftOut;  ///< the stills and clips left out, in the order met

    /// Records `file` as left out, with its warning.
    void leaveOut(const QString &file, const QString &reason, const QString &warning)
    {
        leftOut.append({file, reason});
        warnings.append(warning);
    }
};

/// Makes the objects of one examination. Stills that are baseline JPEGs keep
/// their bytes; others that decode are stored uncompressed; the rest are left
/// out with a warning. Motion-JPEG clips become multi-frame images; other
/// clips are listed as not archived. Reads the files, writes nothing.
ArchivedStudy archiveStudy(const StudySources &sources, const UidSource &uids);

} // namespace zedirezov::dicom
