#pragma once

#include "jetwriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zedirezov::demo {

/// The 50 columns of the backup database's patient table, in their order.
QList<jetwriter::Column> patientColumns();

/// One demo patient: the table row and what goes into the patient's image folder.
struct DemoPatient
{
    QVariantList row;
    QString folder;         ///< folder name under the images root; empty: none is made
    QStringList stills;     ///< c*.jpg names (any letter case)
    QString damagedStill;   ///< one of `stills`, written truncated
    QStringList clips;      ///< .avi names
    int reportPictures = 6; ///< rpt1.jpg ... rptN.jpg
    QStringList otherFiles; ///< files that are neither stills nor report pictures
};

/// The demo patients, in table order.
QList<DemoPatient> demoPatients();

/// The workstation's folder of the images root, as stored in `imagepath`.
inline constexpr char16_t StoredImagesRoot[] = u"D:\\ploxdata\\病人图像\\";

} // namespace zedirezov::demo
