/*
 * Sends a study's objects to a PACS over associations borrowed from a pool, and can ask the PACS
 * afterwards which of them it holds. send() passes the objects one by one to storeObject(), which
 * takes an association when it has none and repeats failed attempts; storeOnce() writes the object
 * to a temporary file and sends that. A usable association is kept from object to object and given
 * back at the end. Once the peer stalls, the rest of the study is not tried, and stalls are
 * counted across studies.
 */
#include "dicom/pacssender.h"

#include "common/failure.h"
#include "common/temporarypaths.h"
#include "dicom/associationpool.h"
#include "dicom/dcmtksetup.h"
#include "dicom/dicomobject.h"
#include "dicom/objectfile.h"
#include "dicom/studyarchive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/dul.h>

#include <algorithm>
#include <map>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString PacsAddress::text() const
{
    return u"%1:%2 (%3)"_s.arg(host).arg(port).arg(theirAeTitle);
}

bool PacsSender::parseHostPort(const QString &text, PacsAddress &address)
{
    // The last colon separates the port, so a host with colons of its own stays whole: "::1:104"
    // gives "::1" and 104. A missing colon or an empty host fails, and `address` is changed only
    // on success.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return false;
    address.host = text.left(colon);
    address.port = quint16(port);
    return true;
}

namespace {

const QString kExplicit = QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax);
const QString kImplicit = QString::fromLatin1(UID_LittleEndianImplicitTransferSyntax);
const QString kJpeg = QString::fromLatin1(UID_JPEGProcess1TransferSyntax);
const QString kFindModel = QString::fromLatin1(UID_FINDStudyRootQueryRetrieveInformationModel);

// Every storage class the archive makes, offered JPEG Baseline where its
// pictures are, and uncompressed beside it for a PACS that takes no JPEG:
// one set for every association, so that the next study can take an idle one.
QList<QStringList> storeContexts(bool verify)
{
    // A peer accepts one transfer syntax per presentation context, so JPEG has contexts of its
    // own: offered together with the uncompressed ones, only one of the two kinds could be
    // accepted.
    QList<QStringList> contexts;
    for (const char *uid : {UID_SecondaryCaptureImageStorage, UID_UltrasoundMultiframeImageStorage})
        contexts.append({QString::fromLatin1(uid), kJpeg});
    for (const char *uid :
         {UID_SecondaryCaptureImageStorage, UID_UltrasoundMultiframeImageStorage, UID_EncapsulatedPDFStorage})
        contexts.append({QString::fromLatin1(uid), kExplicit, kImplicit});
    if (verify)
        contexts.append({kFindModel, kExplicit, kImplicit});
    return contexts;
}

bool isStored(quint16 status)
{
    // Success, and the warnings after which the object is stored all the same.
    return status == 0x0000 || status == 0xB000 || status == 0xB006 || status == 0xB007;
}

// Padded to four digits: 0x110 reads "0x0110".
QString statusText(quint16 status)
{
    return u"0x%1"_s.arg(QString::number(status, 16).rightJustified(4, u'0'));
}

QString valueOf(const DicomObject &object, const DcmTagKey &key)
{
    OFString value;
    object.file->getDataset()->findAndGetOFString(key, value);
    return QString::fromLatin1(value.c_str());
}

} // namespace

PacsSender::PacsSender(PacsAddress address, SendOptions options)
    : m_address(std::move(address)), m_options(options), m_files(std::make_unique<TemporaryFolder>())
{
    checkReady(); // TCP_NODELAY is set by initialise()
    if (!m_files->isValid())
        throw Failure(u"无法建立发送用的临时文件夹：%1"_s.arg(m_files->errorString()));
    // Connecting may take no longer than the general timeout: with 30 seconds to connect and 10 in
    // general, 10 are used. This comes before the setup below, which copies the result.
    m_address.connectTimeoutSeconds = std::min(m_address.connectTimeoutSeconds, m_options.timeoutSeconds);
    // A DCMTK global, so it holds for connections throughout the process, not for this sender
    // alone.
    dcmConnectionTimeout.set(m_address.connectTimeoutSeconds); // the TCP connection itself
    const AssociationSetup setup{m_address, storeContexts(m_options.verify), m_address.connectTimeoutSeconds,
                                 m_options.timeoutSeconds};
    m_pool = std::make_unique<AssociationPool>(setup, m_options.associations, m_options.timeoutSeconds);
}

PacsSender::~PacsSender() = default;

// Opens an association of its own instead of taking one from the pool, offers nothing but
// Verification, and uses the connect timeout for the answers as well.
void PacsSender::echo() const
{
    const AssociationSetup setup{m_address,
                                 {{QString::fromLatin1(UID_VerificationSOPClass), kImplicit}},
                                 m_address.connectTimeoutSeconds,
                                 m_address.connectTimeoutSeconds};
    // A peer at its limit of associations may be just letting the last one go.
    const QDeadlineTimer deadline{std::chrono::seconds(m_address.connectTimeoutSeconds)};
    Refusal refusal;
    std::unique_ptr<Association> association = Association::open(setup, refusal);
    // Only a refusal marked transient is tried again, every 100 ms until the deadline; other
    // refusals end the loop at once.
    while (!association && refusal.transient && !deadline.hasExpired()) {
        QThread::msleep(100);
        association = Association::open(setup, refusal);
    }
    QString error = refusal.text;
    if (association) {
        const DimseAnswer answer = association->echo();
        // Replaces the text of an earlier refusal, which no longer matters once an association was
        // opened.
        error = answer.error;
        if (error.isEmpty() && answer.status != 0)
            error = u"C-ECHO 的回复状态为 %1"_s.arg(statusText(answer.status));
        association->release();
    }
    if (!error.isEmpty())
        throw Failure(u"无法连接 PACS %1：%2"_s.arg(m_address.text(), error));
}

// The result of one storeOnce() call, where an empty error means stored. The returns there fill
// the fields by position, so their order must not change.
struct PacsSender::Attempt
{
    QString error;
    bool stalled = false;
    bool again = true; ///< another attempt may fare better
    bool shortOfResources = false;
};

// Makes one attempt and never retries itself; the result tells storeObject() whether to. The
// context the peer accepted decides the syntax the file is written in, so a JPEG object can go out
// uncompressed.
PacsSender::Attempt PacsSender::storeOnce(Association &association, const DicomObject &object)
{
    QString syntax;
    const quint8 context = association.contextFor(object.sopClassUid, object.transferSyntaxUid, syntax);
    // Context 0 means that none fits this class. The associations of the pool share one setup, so
    // another attempt is not asked for.
    if (context == 0) {
        const QByteArray uid = object.sopClassUid.toLatin1();
        return {u"对方不接受 %1"_s.arg(QString::fromLatin1(dcmFindNameOfUID(uid.constData(), uid.constData()))), false,
                false};
    }
    const QString path = QDir(m_files->path()).filePath(object.sopInstanceUid + u".dcm"_s);
    try {
        writeObjectFile(object, path, syntax);
    } catch (const Failure &failure) {
        // A failed write can leave part of a file behind. The cause is on this side, so a retry is
        // not asked for.
        QFile::remove(path);
        return {failure.text(), false, false};
    }
    const DimseAnswer answer = association.store(path, object.sopClassUid, object.sopInstanceUid, context);
    QFile::remove(path);
    // A stall is not retried, as it would cost another full wait; other failures of the exchange
    // are.
    if (!answer.error.isEmpty())
        return {answer.error, answer.stalled, !answer.stalled};
    if (isStored(answer.status))
        return {QString(), false, false};
    // The low byte varies within this group of statuses: 0xA701 & 0xFF00 is 0xA700.
    if ((answer.status & 0xFF00) == 0xA700)
        return {u"对方资源不足，拒收（状态 %1）"_s.arg(statusText(answer.status)), false, true, true};
    return {u"对方回复状态 %1"_s.arg(statusText(answer.status)), false, true};
}

// Makes at most two attempts. `association` is the caller's: a usable one is left there for the
// next object, a broken one is given back and left null.
void PacsSender::storeObject(const DicomObject &object, std::unique_ptr<Association> &association,
                             StoreOutcome &outcome, StudySent &sent)
{
    while (!outcome.stored && outcome.attempts < 2 && !sent.stalled) {
        if (!association) {
            // Getting no association does not count as an attempt; unless the peer stalled, the
            // next object asks the pool again.
            association = m_pool->take(outcome.error, sent.stalled, sent.notes);
            if (!association)
                return;
        }
        ++outcome.attempts;
        const Attempt attempt = storeOnce(*association, object);
        outcome.error = attempt.error;
        outcome.stored = attempt.error.isEmpty();
        sent.stalled = attempt.stalled;
        // The peer is short of room, so the pool is made smaller and the peer gets a moment before
        // anything else is sent.
        if (attempt.shortOfResources) {
            m_pool->shrink(sent.notes, attempt.error);
            QThread::msleep(200);
        }
        if (!association->usable()) {
            // Broken (aborted, closed by the peer while idle): the retry takes a fresh one.
            m_pool->giveBack(std::move(association));
            // Makes sure the pointer is null, as the loop takes a fresh association only then.
            association.reset();
        }
        if (!attempt.again)
            break;
    }
}

StudySent PacsSender::send(const ArchivedStudy &study)
{
    StudySent sent;
    std::unique_ptr<Association> association;
    QString unavailable; // the reason once the peer stalled
    for (const DicomObject &object : study.objects) {
        StoreOutcome outcome;
        outcome.sopInstanceUid = object.sopInstanceUid;
        // Objects after a stall still get an outcome, with the reason of the one that stalled, so
        // that sent.objects matches study.objects index by index, which verify() relies on.
        if (sent.stalled)
            outcome.error = unavailable;
        else
            storeObject(object, association, outcome, sent);
        if (sent.stalled && unavailable.isEmpty())
            unavailable = outcome.error;
        sent.objects.append(outcome);
    }
    if (m_options.verify && !sent.stalled) {
        // The last object may have broken the association, or none was ever opened.
        if (!association)
            association = m_pool->take(sent.checkText, sent.stalled, sent.notes);
        if (association)
            verify(*association, study, sent);
        else
            sent.check = StudySent::Check::NotVerified;
    }
    if (association)
        m_pool->giveBack(std::move(association));
    countStall(sent);
    return sent;
}

// Two studies in a row that the peer stalled on, in whatever order they end:
// it stopped answering, and the studies on their way are ended at once.
void PacsSender::countStall(const StudySent &sent)
{
    // Looked at after verify(), so objects the peer turned out not to hold do not count as stored.
    const bool storedAny = std::any_of(sent.objects.cbegin(), sent.objects.cend(),
                                       [](const StoreOutcome &outcome) { return outcome.stored; });
    if (!sent.stalled) {
        // A study that neither stalled nor stored anything proves little about the peer and leaves
        // the count as it is.
        if (storedAny)
            m_stallsInRow = 0;
        return;
    }
    // Equal to 2, not at least 2: a third stall in a row does not stop the pool again.
    if (++m_stallsInRow == 2)
        stop(u"PACS 不再应答，已停止发送"_s);
}

// Asks the peer at IMAGE level, series by series (a hierarchical search needs
// the series' UID), which of the study's stored objects it holds.
void PacsSender::verify(Association &association, const ArchivedStudy &study, StudySent &sent) const
{
    QString syntax;
    const quint8 context = association.contextFor(kFindModel, kExplicit, syntax);
    // Set first, so that each early return below leaves the study unverified; only reaching the
    // end changes it.
    sent.check = StudySent::Check::NotVerified;
    if (context == 0) {
        sent.checkText = u"对方不接受查询（C-FIND），无法核对"_s;
        return;
    }
    std::map<QString, std::set<QString>> held; // series -> the instances the peer holds
    for (qsizetype i = 0; i < sent.objects.size(); ++i) {
        // Creates the series' empty entry, so the queries below cover just the series with a
        // stored object.
        if (sent.objects.at(i).stored)
            held[valueOf(study.objects.at(i), DCM_SeriesInstanceUID)];
    }
    const QString studyUid = study.objects.isEmpty() ? QString() : valueOf(study.objects.first(), DCM_StudyInstanceUID);
    for (auto &[series, instances] : held) {
        DcmDataset query;
        query.putAndInsertString(DCM_QueryRetrieveLevel, "IMAGE");
        query.putAndInsertString(DCM_StudyInstanceUID, studyUid.toLatin1().constData());
        query.putAndInsertString(DCM_SeriesInstanceUID, series.toLatin1().constData());
        query.putAndInsertString(DCM_SOPInstanceUID, "");
        QStringList found;
        const DimseAnswer answer = association.find(context, kFindModel, query, 0x00080018u, found);
        // One unanswered series ends the whole check. Outcomes are changed only after the last
        // query, so none is marked missing on half an answer.
        if (!answer.error.isEmpty() || answer.status != 0) {
            sent.checkText = u"对方未回答查询（C-FIND）：%1"_s.arg(answer.error.isEmpty() ? statusText(answer.status)
                                                                                          : answer.error);
            return;
        }
        instances.insert(found.cbegin(), found.cend());
    }
    for (qsizetype i = 0; i < sent.objects.size(); ++i) {
        StoreOutcome &outcome = sent.objects[i];
        // An object the peer had confirmed turns into a failed one here; those that failed before
        // keep their own error.
        if (outcome.stored
            && !held[valueOf(study.objects.at(i), DCM_SeriesInstanceUID)].count(outcome.sopInstanceUid)) {
            outcome.stored = false;
            outcome.error = u"对方确认了存储，查询（C-FIND）却找不到它"_s;
        }
    }
    sent.check = StudySent::Check::Verified;
}

// Called from outside or by countStall(); the reason goes to the pool, which all studies of this
// sender share.
void PacsSender::stop(const QString &why)
{
    m_pool->stop(why);
}

int PacsSender::associationsUsed() const
{
    return m_pool->mostOpen();
}

int PacsSender::associationLimit() const
{
    return m_pool->limit();
}

} // namespace zedirezov::dicom
