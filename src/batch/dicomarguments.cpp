/*
 * Reads the arguments of the DICOM archiving commands into a DicomArguments and checks that they
 * fit together. parseDicomArguments() goes through the list with takeDicomArgument(), sharing one
 * index by reference so that reading an option's value can move it on. Only then are the
 * combinations checked, so the order of options does not matter. The host and port are taken apart
 * later, in pacsAddressOf().
 */
#include "batch/dicomarguments.h"

#include "batch/batchcommand.h"
#include "batch/dicomsending.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

QString aeTitleOf(const QStringList &args, qsizetype &i)
{
    // The option's name is fetched before optionValue() may move the index, as the error text
    // needs it.
    const QString option = args.at(i);
    const QString title = optionValue(args, i);
    // Allows the characters 0x20 to 0x7E except the backslash. A title of spaces alone is refused,
    // but spaces around a title are kept and count towards the 16.
    bool plain = title.size() <= 16 && !title.trimmed().isEmpty();
    for (const QChar c : title)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\';
    if (!plain)
        throw UsageError{u"%1 needs an AE title of 1 to 16 plain characters, not %2"_s.arg(option, title)};
    return title;
}

// Issuer of Patient ID as the user names it: one LO value, so that it is
// written as given and never cut.
QString issuerOf(const QStringList &args, qsizetype &i)
{
    const QString issuer = optionValue(args, i);
    // The limit counts bytes, not characters: at three bytes each, 21 common Chinese characters
    // (63 bytes) fit and 22 (66 bytes) do not. Outer spaces count as well, as trimming comes after
    // the check.
    bool plain = !issuer.trimmed().isEmpty() && issuer.toUtf8().size() <= 64;
    for (const QChar c : issuer)
        plain = plain && c.category() != QChar::Other_Control && c != u'\\';
    if (!plain)
        throw UsageError{
            u"--issuer needs a text of 1 to 64 bytes of UTF-8 without \\ or control characters, not %1"_s.arg(issuer)};
    return issuer.trimmed();
}

void takeDicomArgument(const QStringList &args, qsizetype &i, DicomArguments &a)
{
    // Refers to the list's element, so it still names the option after the index has moved.
    const QString &arg = args.at(i);
    if (takePatientChoice(args, i, a.patients))
        return;
    if (takeSendingOption(args, i, a.sending)) {
        // Noted separately, because an option set to its default value would look the same in
        // `sending` as one that was not given.
        a.sendingOptionGiven = true;
        return;
    }
    if (arg == u"--out")
        a.outFolder = optionValue(args, i);
    else if (arg == u"--send")
        a.send = optionValue(args, i);
    else if (arg == u"--aet")
        a.ourAeTitle = aeTitleOf(args, i);
    else if (arg == u"--called-aet")
        a.theirAeTitle = aeTitleOf(args, i);
    else if (arg == u"--patient-id-column")
        a.patientIdColumn = optionValue(args, i);
    else if (arg == u"--issuer")
        a.issuer = issuerOf(args, i);
    else if (arg == u"--report")
        a.recordFile = optionValue(args, i);
    else
        throw UsageError{u"unknown argument %1"_s.arg(arg)};
}

} // namespace

DicomArguments parseDicomArguments(const QStringList &args)
{
    DicomArguments a;
    for (qsizetype i = 0; i < args.size(); ++i)
        takeDicomArgument(args, i, a);
    requireOnePatientChoice(a.patients, u"dicom"_s);
    // Equal means that both are empty or both are set, so this one test refuses no target as well
    // as two.
    if (a.outFolder.isEmpty() == a.send.isEmpty())
        throw UsageError{u"dicom needs either --out FOLDER or --send HOST:PORT"_s};
    if (a.send.isEmpty() && !(a.ourAeTitle.isEmpty() && a.theirAeTitle.isEmpty()))
        throw UsageError{u"--aet and --called-aet go with --send"_s};
    if (a.send.isEmpty() && a.sendingOptionGiven)
        throw UsageError{u"--associations, --timeout and --verify go with --send"_s};
    return a;
}

dicom::PacsAddress pacsAddressOf(const DicomArguments &a)
{
    dicom::PacsAddress address;
    if (!dicom::PacsSender::parseHostPort(a.send, address))
        throw UsageError{u"--send needs HOST:PORT, not %1"_s.arg(a.send)};
    // A title that was not given leaves the one that PacsAddress already has.
    if (!a.ourAeTitle.isEmpty())
        address.ourAeTitle = a.ourAeTitle;
    if (!a.theirAeTitle.isEmpty())
        address.theirAeTitle = a.theirAeTitle;
    return address;
}

QString dicomUsage()
{
    // Starts with a space because dicomCommand() appends it directly to the text about patients.
    return u" (--out FOLDER | --send HOST:PORT [--aet OURS] [--called-aet THEIRS] [--associations N]"
           u" [--timeout SECONDS] [--verify]) [--patient-id-column COLUMN] [--issuer TEXT] [--report FILE]"_s;
}

} // namespace zedirezov::batch
