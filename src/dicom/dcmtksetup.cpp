#include "dicom/dcmtksetup.h"

#include "common/failure.h"

#include <QDir>
#include <QStringList>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <atomic>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

std::once_flag g_once;
std::atomic_bool g_initialised = false;

// The files DCMTK reads its dictionary from: DCMDICTPATH, else the path it was built with.
QString dictionaryFiles()
{
    QByteArray path = qgetenv(DCM_DICT_ENVIRONMENT_VARIABLE);
    if (path.isEmpty())
        path = DCM_DICT_DEFAULT_PATH;
    QStringList files = QString::fromLocal8Bit(path).split(QLatin1Char(ENVIRONMENT_PATH_SEPARATOR), Qt::SkipEmptyParts);
    for (QString &file : files)
        file = QDir::toNativeSeparators(file);
    return files.join(u"、"_s);
}

} // namespace

void initialise()
{
    std::call_once(g_once, [] {
        // DCMTK's log would write to standard error beside the batch tool's own lines.
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        // A JPEG still written in another transfer syntax is decoded by DCMTK's codecs,
        // whose list is the process's: registered here, before any thread uses it.
        DJDecoderRegistration::registerCodecs();
        // DCMTK leaves Nagle's algorithm on unless TCP_NODELAY says otherwise: each
        // C-STORE then waits for a delayed acknowledgement, about 50 ms an object
        // against 2 ms without it. A value the user set is kept. Set before threads
        // start, as the environment is no place for a thread to write.
        if (qEnvironmentVariableIsEmpty("TCP_NODELAY"))
            qputenv("TCP_NODELAY", "1");
        g_initialised = true;
    });
}

void checkReady()
{
    if (!g_initialised)
        throw Failure(u"DICOM 部分未初始化：程序须先调用 dicom::initialise()。"_s);
    // Without its dictionary DCMTK knows no attribute's VR, and would write objects it cannot name.
    if (!dcmDataDict.isDictionaryLoaded())
        throw Failure(
            u"无法载入 DCMTK 的数据字典 %1，不能生成 DICOM 对象（可用环境变量 DCMDICTPATH 指定字典文件）。"_s.arg(
                dictionaryFiles()));
}

} // namespace zedirezov::dicom
