#pragma once

// What the web part of a disc shows of one patient and of the disc.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zedirezov::disc {

/// A still or clip of the patient's that the disc does not carry, and why.
struct LeftOutFile
{
    QString fileName;
    QString reason;
};

/// A clip the DICOM part archived, which the disc carries as an MP4 for browsers.
struct DiscClip
{
    QString source;         ///< full path of the AVI file
    double frameTimeMs = 0; ///< the archived clip's time of one frame; 0 takes the AVI's stream header
};

/// One patient (one examination) of the disc.
struct DiscPatient
{
    // The list's columns, as the viewer's grid shows them.
    QString csid;
    QString name;
    QString sex;
    QString age; ///< with its unit
    QString department;
    QString doctor;
    QDateTime examined; ///< invalid when the row has no date
    // Searched beside them.
    QStringList numbers; ///< archive numbers: in-patient, out-patient, bed
    QStringList doctors; ///< requesting, reporting and reviewing doctors
    QString part;        ///< the examined part
    QString findings;
    QString conclusion;
    QStringList details; ///< the details sheet, line by line
    QString reportHtml;  ///< the HTML export of the report, a file; empty for none
    QByteArray reportPdf;
    QStringList stills;               ///< full paths of the original JPEGs, in the strip's order
    QList<LeftOutFile> leftOutStills; ///< those the DICOM part left out, not on the disc either
    QList<DiscClip> clips;            ///< the archived clips, in name order
    QList<LeftOutFile> leftOutClips;  ///< those the DICOM part left out, not on the disc either
};

/// What the disc as a whole tells.
struct DiscInfo
{
    QString hospital;
    QString title;  ///< --title; may be empty
    QString medium; ///< "CD", "DVD", "BD" or "USB"
    QDateTime written;
    int studies = 0;
};

} // namespace zedirezov::disc
