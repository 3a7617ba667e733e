#pragma once

#include "disc/discpatient.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zedirezov::disc {

/// A clip as the patient's page shows it: its MP4, relative to IHE_PDI/, and the AVI's name.
struct PageClip
{
    QString mp4;
    QString fileName;
};

/// One patient's clips on the disc: those transcoded, and those that would not be, with why.
struct WebClips
{
    QList<PageClip> shown;
    QList<LeftOutFile> failed;
};

/// Transcodes the archived clips of every patient (in the order given, the
/// pages' order) into WEBDATA/D*******/V****.MP4 under `root`, several side by
/// side, each through a temporary renamed into place. Returns them by patient;
/// a clip that does not transcode is among the failed ones and its reason is
/// appended to `warnings`. Throws Failure when a folder cannot be made.
QList<WebClips> writeClips(const QString &root, const QList<DiscPatient> &patients, QStringList &warnings);

} // namespace zedirezov::disc
