/*
 * Runs a DICOM association over DCMTK as the requesting side: open() negotiates it, store(),
 * echo() and find() each make one request on it, and release() ends it in an orderly way. Its own
 * transport layer reports the socket and the bytes moved to a StallWatch, which is armed just
 * before a blocking exchange and disarmed right after. m_usable tells whether the association can
 * still carry messages: open() sets it as its last step, a failed exchange or release() clears it,
 * and the destructor sends an abort only while it is set.
 */
#include "dicom/association.h"

#include "dicom/stallwatch.h"

#include <QFile>
#include <QFileInfo>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/dcmlayer.h>
#include <dcmtk/dcmnet/dcmtrans.h>
#include <dcmtk/dcmnet/dimse.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

// DCMTK's plain TCP connection, each byte counted for the stall watch, which
// also learns the socket before the association is requested on it.
class WatchedConnection : public DcmTCPConnection
{
public:
    WatchedConnection(DcmNativeSocketType socket, std::shared_ptr<StallWatch> watch)
        : DcmTCPConnection(socket), m_watch(std::move(watch))
    {
        m_watch->setSocket(int(socket));
    }
    // While the base class is being destroyed a virtual call no longer reaches close() below, so
    // the watch has to drop the socket here too.
    ~WatchedConnection() override { m_watch->setSocket(-1); }

    ssize_t read(void *buf, size_t nbyte) override
    {
        const ssize_t n = DcmTCPConnection::read(buf, nbyte);
        // Passed on as returned, so the watch is also given 0 and negative results.
        m_watch->read(n);
        // A peer with Nagle's algorithm on holds the rest of its answer until
        // its first segment is acknowledged, and Linux delays that by up to
        // 40 ms: about 40 ms an object against dcmqrscp. Acknowledged at once
        // instead (the kernel forgets the setting, so it is set after each read).
        const int on = 1;
        ::setsockopt(int(getSocket()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        return n;
    }
    ssize_t write(void *buf, size_t nbyte) override
    {
        const ssize_t n = DcmTCPConnection::write(buf, nbyte);
        m_watch->wrote(n);
        return n;
    }
    void close() override
    {
        m_watch->setSocket(-1); // before the number can be given to another file
        DcmTCPConnection::close();
    }

private:
    std::shared_ptr<StallWatch> m_watch;
};

class WatchedLayer : public DcmTransportLayer
{
public:
    explicit WatchedLayer(std::shared_ptr<StallWatch> watch) : m_watch(std::move(watch)) {}

    // Makes plain connections only; a request for a secure one gets none. DCMTK takes over the
    // returned object.
    DcmTransportConnection *createConnection(DcmNativeSocketType socket, OFBool secure) override
    {
        return secure ? nullptr : new WatchedConnection(socket, m_watch);
    }

private:
    std::shared_ptr<StallWatch> m_watch;
};

QString conditionText(const OFCondition &condition)
{
    return QString::fromLocal8Bit(condition.text());
}

// Each inner list is an abstract syntax followed by the transfer syntaxes proposed for it. It must
// not be empty, because its first entry is read without a test.
OFCondition addContexts(T_ASC_Parameters *params, const QList<QStringList> &contexts)
{
    T_ASC_PresentationContextID id = 1;
    for (const QStringList &context : contexts) {
        std::vector<QByteArray> uids;
        for (const QString &uid : context)
            uids.push_back(uid.toLatin1());
        // Holds pointers into `uids`, which therefore has to be complete first and outlive the
        // call below.
        std::vector<const char *> syntaxes;
        for (std::size_t i = 1; i < uids.size(); ++i)
            syntaxes.push_back(uids.at(i).constData());
        const OFCondition added = ASC_addPresentationContext(params, id, uids.front().constData(), syntaxes.data(),
                                                             int(syntaxes.size()));
        if (added.bad())
            return added;
        // DICOM allows only odd context ids, from 1 to 255, so the contexts get 1, 3, 5 and so on,
        // and at most 128 fit.
        id += 2;
    }
    return EC_Normal;
}

T_ASC_Parameters *parametersFor(const AssociationSetup &setup, OFCondition &status)
{
    T_ASC_Parameters *params = nullptr;
    status = ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU);
    if (status.bad())
        return nullptr;
    const PacsAddress &a = setup.address;
    ASC_setAPTitles(params, a.ourAeTitle.toLatin1().constData(), a.theirAeTitle.toLatin1().constData(), nullptr);
    // DCMTK expects host and port in one string: `pacs` and 104 become "pacs:104". The temporary
    // byte arrays live until the call has copied them.
    ASC_setPresentationAddresses(params, "localhost", u"%1:%2"_s.arg(a.host).arg(a.port).toLatin1().constData());
    status = addContexts(params, setup.contexts);
    return params;
}

} // namespace

QString rejectionText(int result, int source, int reason)
{
    const QString results[] = {u"拒绝"_s, u"永久拒绝（rejected-permanent）"_s, u"暂时拒绝（rejected-transient）"_s};
    const QString sources[] = {u"未知"_s, u"对方应用（service user）"_s, u"对方的 ACSE 层（service provider, ACSE）"_s,
                               u"对方的表示层（service provider, presentation）"_s};
    QString why;
    switch (reason) {
    case ASC_REASON_SU_APPCONTEXTNAMENOTSUPPORTED: why = u"不支持该应用上下文"_s; break;
    case ASC_REASON_SU_CALLINGAETITLENOTRECOGNIZED: why = u"不认识我方的 AE 名称"_s; break;
    case ASC_REASON_SU_CALLEDAETITLENOTRECOGNIZED: why = u"被叫的 AE 名称不对"_s; break;
    case ASC_REASON_SP_ACSE_PROTOCOLVERSIONNOTSUPPORTED: why = u"不支持该协议版本"_s; break;
    case ASC_REASON_SP_PRES_TEMPORARYCONGESTION: why = u"暂时拥塞（temporary congestion）"_s; break;
    case ASC_REASON_SP_PRES_LOCALLIMITEXCEEDED: why = u"关联数已达上限（local limit exceeded）"_s; break;
    default: why = u"未说明原因"_s; break;
    }
    // Numbers outside the tables fall back to entry 0, the neutral wording; result 2 with source 3
    // reads as a temporary rejection by the presentation layer.
    return u"对方%1了关联，来源：%2，原因：%3"_s.arg(results[result >= 1 && result <= 2 ? result : 0],
                                                     sources[source >= 1 && source <= 3 ? source : 0], why);
}

// Returns null and fills `refusal` on failure. Each early return destroys the half-built object,
// whose destructor drops the association and network set up so far. m_usable is not yet set then,
// so no abort is sent from there.
std::unique_ptr<Association> Association::open(const AssociationSetup &setup, Refusal &refusal)
{
    // DCMTK's own read timeout would end a slow exchange before the watch has
    // weighed it; it stays only as a last resort.
    const int lastResort = 2 * std::max(setup.negotiationSeconds, setup.exchangeSeconds) + 10;
    std::unique_ptr<Association> a(new Association);
    a->m_exchangeSeconds = setup.exchangeSeconds;
    // With 10 s to negotiate and 30 s for an exchange this is 2 * 30 + 10 = 70 s. Kept because
    // broke() names it when DCMTK's own timeout ends an exchange.
    a->m_lastResortSeconds = lastResort;
    a->m_watch = std::make_shared<StallWatch>(setup.cancelled);
    OFCondition status = ASC_initializeNetwork(NET_REQUESTOR, 0, lastResort, &a->m_network);
    // The final 1 hands the layer over to the network, which deletes it. It must be in place
    // before the request, or the connection would be made by DCMTK's default layer and go
    // unwatched.
    if (status.good())
        status = ASC_setTransportLayer(a->m_network, new WatchedLayer(a->m_watch), 1);
    T_ASC_Parameters *params = status.good() ? parametersFor(setup, status) : nullptr;
    if (status.bad()) {
        refusal = {conditionText(status), false};
        return nullptr;
    }
    // Covers connecting as well as negotiating, since the next call does both.
    a->m_watch->arm(setup.negotiationSeconds);
    status = ASC_requestAssociation(a->m_network, params, &a->m_association);
    a->m_watch->disarm();
    if (status == DUL_ASSOCIATIONREJECTED) {
        T_ASC_RejectParameters rejection;
        ASC_getRejectParameters(params, &rejection);
        // The flag is true just for a transient rejection, the kind that may pass by itself; a
        // permanent one would meet the same answer again.
        refusal = {rejectionText(rejection.result, rejection.source, rejection.reason),
                   rejection.result == ASC_RESULT_REJECTEDTRANSIENT};
        return nullptr;
    }
    if (status.bad()) {
        // Once an association exists it owns `params`, and the destructor frees both. Only without
        // one do they have to be freed here; doing so in both cases would free them twice.
        if (!a->m_association)
            ASC_destroyAssociationParameters(&params);
        // The watch is asked first, because DCMTK's condition knows nothing of it and would name
        // only a network error.
        const bool stalled = a->m_watch->tripped();
        refusal = {stalled ? a->m_watch->trippedText() : conditionText(status), false, stalled};
        return nullptr;
    }
    // A peer may accept the association and still refuse every context in it. Nothing could be
    // sent then, so it is aborted at once.
    if (ASC_countAcceptedPresentationContexts(params) == 0) {
        ASC_abortAssociation(a->m_association);
        refusal = {u"对方不接受所提议的任何表示上下文（presentation context）"_s, false};
        return nullptr;
    }
    a->m_usable = true;
    return a;
}

// The order matters: abort while the connection is still there, then close it, then free the
// association with its parameters, and drop the network last, since the association runs on it.
Association::~Association()
{
    if (m_association) {
        if (m_usable)
            ASC_abortAssociation(m_association);
        ASC_dropAssociation(m_association);
        ASC_destroyAssociation(&m_association);
    }
    if (m_network)
        ASC_dropNetwork(&m_network);
}

void Association::release()
{
    if (m_association && m_usable) {
        // Armed because a release waits for the peer's reply. If that fails, an abort ends the
        // association instead.
        m_watch->arm(m_exchangeSeconds);
        if (ASC_releaseAssociation(m_association).bad())
            ASC_abortAssociation(m_association);
        m_watch->disarm();
    }
    // Cleared either way, so a second call does nothing and the destructor sends no abort after a
    // release.
    m_usable = false;
}

// Tries the wanted transfer syntax first, then explicit and implicit little endian. If only
// explicit was accepted, say as context 3, it returns 3 and `accepted` names explicit, the
// encoding the data must then have. 0 means no match, as no context has that id, and leaves
// `accepted` untouched.
quint8 Association::contextFor(const QString &abstractSyntax, const QString &transferSyntax, QString &accepted) const
{
    const QByteArray sopClass = abstractSyntax.toLatin1();
    for (const QString &syntax : {transferSyntax, QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax),
                                  QString::fromLatin1(UID_LittleEndianImplicitTransferSyntax)}) {
        // DCMTK answers with a context of another transfer syntax when none has this one: checked here.
        const T_ASC_PresentationContextID id = ASC_findAcceptedPresentationContextID(
            m_association, sopClass.constData(), syntax.toLatin1().constData());
        T_ASC_PresentationContext context;
        if (id != 0 && ASC_findAcceptedPresentationContext(m_association->params, id, &context).good()
            && syntax == QLatin1StringView(context.acceptedTransferSyntax)) {
            accepted = syntax;
            return id;
        }
    }
    return 0;
}

// Called after any failed exchange. It is unknown how far the messages got, so the association is
// given up for further requests. The cause is sought in order: the watch with its own text, then
// DCMTK's last-resort timeout, then whatever the condition says.
void Association::broke(DimseAnswer &answer, const OFCondition &condition)
{
    m_usable = false;
    answer.stalled = m_watch->tripped() || condition == DUL_READTIMEOUT;
    if (!m_watch->tripped())
        answer.error = answer.stalled ? u"对方不再应答：%1 秒内无回复"_s.arg(m_lastResortSeconds)
                                      : conditionText(condition);
    else
        answer.error = m_watch->trippedText();
}

DimseAnswer Association::store(const QString &path, const QString &sopClass, const QString &sopInstance, quint8 context)
{
    T_DIMSE_C_StoreRQ request{};
    // The counter is shared by store(), echo() and find(), so successive requests on the
    // association carry different ids.
    request.MessageID = m_nextMessageId++;
    // qstrncpy cuts a UID too long for the field and still ends it with a zero.
    qstrncpy(request.AffectedSOPClassUID, sopClass.toLatin1().constData(), sizeof request.AffectedSOPClassUID);
    qstrncpy(request.AffectedSOPInstanceUID, sopInstance.toLatin1().constData(), sizeof request.AffectedSOPInstanceUID);
    request.DataSetType = DIMSE_DATASET_PRESENT;
    request.Priority = DIMSE_PRIORITY_MEDIUM;
    T_DIMSE_C_StoreRSP response{};
    DcmDataset *detail = nullptr;
    DimseAnswer answer;
    m_watch->arm(m_exchangeSeconds);
    // The data set is passed as null, so DCMTK reads the file itself. DIMSE_BLOCKING ignores the
    // timeout of 0 after it; the watch and the last-resort timeout set the limits.
    const OFCondition sent = DIMSE_storeUser(m_association, context, &request, QFile::encodeName(path).constData(),
                                             nullptr, nullptr, nullptr, DIMSE_BLOCKING, 0, &response, &detail, nullptr,
                                             long(QFileInfo(path).size()));
    m_watch->disarm();
    // A data set with status details belongs to the caller; it stays null if none came, which
    // delete accepts.
    delete detail;
    // `sent` tells only whether an answer came. A refusal such as 0xA700 (out of resources)
    // arrives as a status, with `error` unset and the association still usable.
    if (sent.bad())
        broke(answer, sent);
    else
        answer.status = response.DimseStatus;
    return answer;
}

DimseAnswer Association::echo()
{
    DIC_US status = 0;
    DcmDataset *detail = nullptr;
    DimseAnswer answer;
    m_watch->arm(m_exchangeSeconds);
    // No context is passed: DCMTK looks up the accepted one for the Verification class itself, so
    // that class must be among the proposed contexts.
    const OFCondition echoed = DIMSE_echoUser(m_association, m_nextMessageId++, DIMSE_BLOCKING, 0, &status, &detail);
    m_watch->disarm();
    delete detail;
    if (echoed.bad())
        broke(answer, echoed);
    else
        answer.status = status;
    return answer;
}

namespace {

// Carries find()'s key and list through DCMTK's untyped callback pointer; it lives only as long as
// that call.
struct Matches
{
    DcmTagKey key;
    QStringList *values;
};

// Runs once for each response that carries a match. A match without the key is skipped, so
// `values` can be shorter than the number of matches; of an element with several values the first
// is taken.
void collectMatch(void *data, T_DIMSE_C_FindRQ *, int, T_DIMSE_C_FindRSP *, DcmDataset *identifiers)
{
    auto *matches = static_cast<Matches *>(data);
    OFString value;
    if (identifiers && identifiers->findAndGetOFString(matches->key, value).good())
        matches->values->append(QString::fromLatin1(value.c_str()));
}

} // namespace

// Appends to `values` without clearing it, and matches received before a failure stay in it, so
// the caller should look at the answer before using the list.
DimseAnswer Association::find(quint8 context, const QString &sopClass, DcmDataset &query, quint32 returnedKey,
                              QStringList &values)
{
    T_DIMSE_C_FindRQ request{};
    request.MessageID = m_nextMessageId++;
    qstrncpy(request.AffectedSOPClassUID, sopClass.toLatin1().constData(), sizeof request.AffectedSOPClassUID);
    request.DataSetType = DIMSE_DATASET_PRESENT;
    request.Priority = DIMSE_PRIORITY_MEDIUM;
    T_DIMSE_C_FindRSP response{};
    DcmDataset *detail = nullptr;
    // The key is a tag packed as group and element: 0x0020000D splits into 0x0020 and 0x000D, the
    // Study Instance UID.
    Matches matches{DcmTagKey(Uint16(returnedKey >> 16), Uint16(returnedKey & 0xFFFF)), &values};
    int count = 0;
    DimseAnswer answer;
    // Armed once for the whole exchange, from the request through all matches to the final
    // response.
    m_watch->arm(m_exchangeSeconds);
    const OFCondition found = DIMSE_findUser(m_association, context, &request, &query, count, collectMatch, &matches,
                                             DIMSE_BLOCKING, 0, &response, &detail);
    m_watch->disarm();
    delete detail;
    // The status is that of the final response; the matches before it went to collectMatch().
    if (found.bad())
        broke(answer, found);
    else
        answer.status = response.DimseStatus;
    return answer;
}

} // namespace zedirezov::dicom
