/*
 * Turns the words after `disc` into a DiscArguments or throws UsageError. Each argument is offered
 * first to the patient choice, then to the disc's own options, and what neither knows is refused.
 * Checks that involve several options wait until all are read, so the order on the command line
 * does not matter to them.
 */
#include "batch/discarguments.h"

#include "batch/batchcommand.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

void takeMedium(const QStringList &args, qsizetype &i, DiscArguments &a)
{
    const QString medium = optionValue(args, i);
    // The match is exact, so DVD in capitals is refused.
    if (medium == u"cd")
        a.medium = dicom::Medium::Cd;
    else if (medium == u"dvd")
        a.medium = dicom::Medium::Dvd;
    else if (medium == u"bd")
        a.medium = dicom::Medium::Bd;
    else if (medium == u"usb")
        a.medium = dicom::Medium::Usb;
    else
        throw UsageError{u"--media needs cd, dvd, bd or usb, not %1"_s.arg(medium)};
    // Set together with the medium so that the two agree: bd gives Medium::Bd and "BD".
    a.mediumName = medium.toUpper();
}

void takeDiscArgument(const QStringList &args, qsizetype &i, DiscArguments &a)
{
    const QString &arg = args.at(i);
    if (takePatientChoice(args, i, a.patients))
        return;
    if (arg == u"--out")
        a.outFolder = optionValue(args, i);
    else if (arg == u"--per-patient")
        a.perPatient = true;
    else if (arg == u"--media")
        takeMedium(args, i, a);
    else if (arg == u"--title")
        a.title = optionValue(args, i);
    else if (arg == u"--iso")
        a.isoFile = optionValue(args, i);
    else
        throw UsageError{u"unknown argument %1"_s.arg(arg)};
}

} // namespace

DiscArguments parseDiscArguments(const QStringList &args)
{
    DiscArguments a;
    // An option with a value moves `i` on to that value, and the loop's own step then passes it.
    for (qsizetype i = 0; i < args.size(); ++i)
        takeDiscArgument(args, i, a);
    requireOnePatientChoice(a.patients, u"disc"_s);
    if (a.outFolder.isEmpty())
        throw UsageError{u"disc needs --out FOLDER"_s};
    // A USB stick takes the folder itself: copy --out onto it.
    if (!a.isoFile.isEmpty() && a.medium == dicom::Medium::Usb)
        throw UsageError{u"--iso is for --media cd, dvd or bd; for a USB stick copy the --out folder onto it"_s};
    return a;
}

QString discUsage()
{
    // Starts with a space because discCommand() appends it to the patients' usage.
    return u" --out FOLDER [--per-patient] [--media cd|dvd|bd|usb] [--iso FILE] [--title TEXT]"_s;
}

} // namespace zedirezov::batch
