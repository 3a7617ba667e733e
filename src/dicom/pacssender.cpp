#include "dicom/pacssender.h"

#include "common/failure.h"
#include "dicom/dicomobject.h"
#include "dicom/objectfile.h"
#include "dicom/studyarchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scu.h>

#include <mutex>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString PacsAddress::text() const
{
    return u"%1:%2 (%3)"_s.arg(host).arg(port).arg(theirAeTitle);
}

PacsSender::PacsSender(PacsAddress address) : m_address(std::move(address))
{
    silenceDcmtkLog();
    // DCMTK leaves Nagle's algorithm on unless TCP_NODELAY says otherwise: each
    // C-STORE then waits for a delayed acknowledgement, about 50 ms an object
    // against 2 ms without it. A value the user set is kept.
    if (qEnvironmentVariableIsEmpty("TCP_NODELAY"))
        qputenv("TCP_NODELAY", "1");
    // A PACS that takes no JPEG gets the pictures decoded by DCMTK's own codec.
    static std::once_flag registered;
    std::call_once(registered, [] { DJDecoderRegistration::registerCodecs(); });
}

bool PacsSender::parseHostPort(const QString &text, PacsAddress &address)
{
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

QString conditionText(const OFCondition &condition)
{
    return QString::fromLocal8Bit(condition.text());
}

std::unique_ptr<DcmSCU> scuFor(const PacsAddress &a)
{
    auto scu = std::make_unique<DcmSCU>();
    scu->setAETitle(a.ourAeTitle.toLatin1().constData());
    scu->setPeerAETitle(a.theirAeTitle.toLatin1().constData());
    scu->setPeerHostName(a.host.toLatin1().constData());
    scu->setPeerPort(a.port);
    scu->setConnectionTimeout(a.connectTimeoutSeconds);
    scu->setACSETimeout(Uint32(a.connectTimeoutSeconds));
    scu->setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu->setDIMSETimeout(Uint32(a.storeTimeoutSeconds));
    scu->setDatasetConversionMode(OFTrue);
    return scu;
}

OFList<OFString> syntaxes(std::initializer_list<const char *> uids)
{
    OFList<OFString> list;
    for (const char *uid : uids)
        list.push_back(uid);
    return list;
}

// The study's storage classes, each offered in its own transfer syntax, and
// uncompressed beside it for a PACS that takes no JPEG.
void addContexts(DcmSCU &scu, const ArchivedStudy &study)
{
    std::map<QString, bool> classes; // storage class -> some object of it is JPEG
    for (const DicomObject &object : study.objects)
        classes[object.sopClassUid] |= object.transferSyntaxUid == QLatin1StringView(UID_JPEGProcess1TransferSyntax);
    for (const auto &[uid, jpeg] : classes) {
        const OFString sopClass = uid.toLatin1().constData();
        if (jpeg)
            scu.addPresentationContext(sopClass, syntaxes({UID_JPEGProcess1TransferSyntax}));
        scu.addPresentationContext(sopClass, syntaxes({UID_LittleEndianExplicitTransferSyntax,
                                                       UID_LittleEndianImplicitTransferSyntax}));
    }
}

// The association: connected and negotiated, or the reason why not.
QString connect(DcmSCU &scu)
{
    OFCondition status = scu.initNetwork();
    if (status.good())
        status = scu.negotiateAssociation();
    return status.good() ? QString() : conditionText(status);
}

bool isStored(Uint16 status)
{
    // Success, and the warnings after which the object is stored all the same.
    return status == 0x0000 || status == 0xB000 || status == 0xB006 || status == 0xB007;
}

// One C-STORE; the reason it failed, or empty text.
QString store(DcmSCU &scu, const DicomObject &object)
{
    const OFString sopClass = object.sopClassUid.toLatin1().constData();
    T_ASC_PresentationContextID context =
        scu.findPresentationContextID(sopClass, object.transferSyntaxUid.toLatin1().constData());
    if (context == 0)
        context = scu.findAnyPresentationContextID(sopClass, UID_LittleEndianExplicitTransferSyntax);
    if (context == 0)
        return u"the PACS takes no %1"_s.arg(QString::fromLatin1(dcmFindNameOfUID(sopClass.c_str(), sopClass.c_str())));
    Uint16 status = 0;
    OFCondition sent;
    if (object.frames) {
        // A clip's frames are not in its data set: it is sent from a file written for the context.
        const bool jpeg = context == scu.findPresentationContextID(sopClass, UID_JPEGProcess1TransferSyntax);
        const QTemporaryDir temporary;
        const QString path = temporary.filePath(u"clip.dcm"_s);
        try {
            writeObjectFile(object, path,
                            QLatin1StringView(jpeg ? UID_JPEGProcess1TransferSyntax : UID_LittleEndianExplicitTransferSyntax));
        } catch (const Failure &failure) {
            return failure.text();
        }
        sent = scu.sendSTORERequest(context, OFFilename(QFile::encodeName(path).constData()), nullptr, status);
    } else {
        sent = scu.sendSTORERequest(context, OFFilename(), object.file->getDataset(), status);
    }
    if (sent.bad())
        return conditionText(sent);
    if (!isStored(status))
        return u"the PACS answered status 0x%1"_s.arg(QString::number(status, 16).rightJustified(4, u'0'));
    return {};
}

} // namespace

void PacsSender::echo() const
{
    const std::unique_ptr<DcmSCU> scu = scuFor(m_address);
    scu->addPresentationContext(UID_VerificationSOPClass, syntaxes({UID_LittleEndianImplicitTransferSyntax}));
    QString error = connect(*scu);
    if (error.isEmpty()) {
        const OFCondition echoed = scu->sendECHORequest(0);
        if (echoed.bad())
            error = conditionText(echoed);
        scu->releaseAssociation();
    }
    if (!error.isEmpty())
        throw Failure(u"the PACS at %1 cannot be reached: %2"_s.arg(m_address.text(), error));
}

QList<StoreOutcome> PacsSender::send(const ArchivedStudy &study) const
{
    QList<StoreOutcome> outcomes;
    std::unique_ptr<DcmSCU> scu;
    QString connectError;
    const auto reconnect = [&] {
        if (scu && scu->isConnected())
            return;
        scu = scuFor(m_address);
        addContexts(*scu, study);
        connectError = connect(*scu);
    };
    for (const DicomObject &object : study.objects) {
        StoreOutcome outcome;
        outcome.sopInstanceUid = object.sopInstanceUid;
        while (!outcome.stored && outcome.attempts < 2) {
            ++outcome.attempts;
            reconnect();
            outcome.error = connectError.isEmpty() ? store(*scu, object) : connectError;
            outcome.stored = outcome.error.isEmpty();
            if (!outcome.stored && scu->isConnected())
                scu->abortAssociation(); // the retry starts on a fresh association
        }
        outcomes.append(outcome);
    }
    if (scu && scu->isConnected())
        scu->releaseAssociation();
    return outcomes;
}

} // namespace zedirezov::dicom
