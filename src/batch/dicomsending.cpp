/*
 * Reads the sending options, words the summary of a sending run and decides when a stalling PACS
 * ends it. The parser fills a SendOptions that the summary later compares with what the sender
 * used, and StallCount keeps its state from one study to the next.
 */
#include "batch/dicomsending.h"

#include "batch/batchcommand.h"
#include "batch/patientchoice.h"

#include "dicom/pacssender.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// A whole number from `least` to `most` for the option at args[i].
int countOf(const QStringList &args, qsizetype &i, int least, int most)
{
    // Copied first, because optionValue() moves `i` on to the value and the error still has to
    // name the option.
    const QString option = args.at(i);
    const QString text = optionValue(args, i);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < least || value > most)
        throw UsageError{u"%1 needs a whole number from %2 to %3, not %4"_s.arg(option).arg(least).arg(most).arg(text)};
    return value;
}

} // namespace

bool takeSendingOption(const QStringList &args, qsizetype &i, dicom::SendOptions &options)
{
    const QString &arg = args.at(i);
    if (arg == u"--associations")
        options.associations = countOf(args, i, 1, 64);
    else if (arg == u"--timeout")
        options.timeoutSeconds = countOf(args, i, 1, 86400);
    else if (arg == u"--verify")
        options.verify = true;
    else
        return false;
    return true;
}

QString sendingSummary(const dicom::PacsSender &sender, const dicom::SendOptions &options, int notVerified)
{
    const int used = sender.associationsUsed();
    QString text = used == 1 ? u" over 1 association"_s : u" over %1 associations"_s.arg(used);
    // With 8 asked for and a limit of 4, the text adds that the PACS took no more than 4.
    if (sender.associationLimit() < options.associations)
        text += u" (the PACS took no more than %1 at once)"_s.arg(sender.associationLimit());
    if (options.verify)
        text += notVerified > 0 ? u"; not verified"_s : u"; verified"_s;
    return text;
}

bool StallCount::told(bool stalled)
{
    // Stalled, fine, stalled, stalled counts 1, 0, 1, 2, so the fourth study gives true. m_stopped
    // then keeps later stalls from giving it again.
    m_inRow = stalled ? m_inRow + 1 : 0;
    if (m_inRow < 2 || m_stopped)
        return false;
    m_stopped = true;
    return true;
}

QString StallCount::text(const QString &pacs, int timeoutSeconds)
{
    // The wording speaks of two patients in a row and has to agree with the limit in told().
    return u"PACS %1 不再应答（the peer stopped answering）：连续两位病人的检查在 %2 秒内无进展，未能存储；"
           u"已停止发送，其余病人未发送。"_s.arg(pacs)
               .arg(timeoutSeconds);
}

} // namespace zedirezov::batch
