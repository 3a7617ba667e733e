#include "dicom/objectfile.h"

#include "common/failure.h"
#include "dicom/dicomobject.h"

#include <QDir>
#include <QFile>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

void writeObjectFile(const DicomObject &object, const QString &path, const QString &transferSyntaxUid)
{
    const QString syntaxUid = transferSyntaxUid.isEmpty() ? object.transferSyntaxUid : transferSyntaxUid;
    const E_TransferSyntax syntax = DcmXfer(syntaxUid.toLatin1().constData()).getXfer();
    if (syntaxUid != object.transferSyntaxUid) {
        static std::once_flag registered;
        std::call_once(registered, [] { DJDecoderRegistration::registerCodecs(); });
        const OFCondition converted = object.file->getDataset()->chooseRepresentation(syntax, nullptr);
        if (converted.bad())
            throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path),
                                                           QString::fromLocal8Bit(converted.text())));
    }
    const OFCondition saved = object.file->saveFile(OFFilename(QFile::encodeName(path).constData()), syntax,
                                                    EET_ExplicitLength, EGL_recalcGL, EPD_withoutPadding, 0, 0,
                                                    EWM_fileformat);
    if (saved.bad())
        throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(saved.text())));
}

} // namespace zedirezov::dicom
