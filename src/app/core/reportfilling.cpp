#include "app/core/reportfilling.h"

#include "common/failure.h"
#include "common/imagelimits.h"
#include "common/paths.h"
#include "common/regularfile.h"
#include "report/expression/displayformat.h"
#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/template/reporttemplate.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace zedirezov::app {

using report::DataProvider;
using report::ObjectKind;
using report::Preparer;
using report::ReportObject;
using report::ReportTemplate;

namespace {

// The workstation's own folder of templates, which some rows carry in rep_format.
constexpr QStringView kWorkstationTemplateFolder = u"D:\\ploxdata\\reportformat\\";

const QDate kZeroDay(1899, 12, 30);

ReportObject *objectOfKind(const ReportTemplate &report, const QString &name, ObjectKind kind)
{
    ReportObject *object = report.findObject(name);
    return object && object->kind == kind ? object : nullptr;
}

// "hostname" must be a plain text object; a system-text memo is another kind.
ReportObject *textObject(const ReportTemplate &report, const QString &name)
{
    ReportObject *object = objectOfKind(report, name, ObjectKind::Memo);
    return object && object->className.compare(u"TfrxMemoView", Qt::CaseInsensitive) == 0 ? object : nullptr;
}

// The largest picture file read; a still of the workstation is far smaller.
constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;

// The picture of a file, or why its bytes give none: read by content, whatever
// the extension says (a PNG named rpt1.jpg or cross.bmp), as stills are. A JPEG
// is decoded only when the report draws it, at the size it is drawn.
report::ReportPicture decodePicture(const QByteArray &file, QString *reason)
{
    if (file.isEmpty()) {
        *reason = pictureErrorText(true, 0, {});
        return {};
    }
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && exceedsImageLimit(size)) {
        *reason = imageTooLargeText(size);
        return {};
    }
    if (reader.format() == "jpeg" && !size.isEmpty())
        return report::ReportPicture::deferredJpeg(file, size);
    const QImage image = reader.read();
    if (image.isNull())
        *reason = pictureErrorText(false, int(reader.error()), reader.errorString());
    return report::ReportPicture(image, file);
}

// A picture that cannot be read is reported and left out, so the rest of the
// report is still prepared. The file's bytes stay with the picture, so that an
// export can embed a JPEG as it is instead of encoding it again.
report::ReportPicture readPicture(const QString &path, QStringList *errors)
{
    QByteArray file;
    QString reason;
    report::ReportPicture picture;
    if (files::readRegularFile(path, kMaxPictureFileBytes, &file, &reason))
        picture = decodePicture(file, &reason);
    if (reason.isEmpty())
        return picture;
    if (errors)
        errors->append(u"无法读取图片“%1”：%2"_s.arg(QDir::toNativeSeparators(path), reason));
    return {};
}

// A missing picture is left out without a word; anything else of that name
// (a folder, a fifo) is reported by readPicture() and never opened.
bool pictureNamed(const QString &path)
{
    return QFileInfo(path).exists();
}

// The logo as a missing picture, and also a folder: the logo setting left empty
// names the backup set's own folder, where no logo is meant.
bool logoNamed(const QString &path)
{
    return !path.isEmpty() && pictureNamed(path) && !QFileInfo(path).isDir();
}

} // namespace

DataSetFillingRow::DataSetFillingRow(const DataProvider &data, QString dataSet)
    : m_data(data), m_dataSet(std::move(dataSet))
{}

// A column the row lacks ends the preparation with the data layer's message.
QString DataSetFillingRow::text(const QString &field) const
{
    if (!m_data.hasField(m_dataSet, field))
        throw Failure(u"Field '%1' not found"_s.arg(field));
    return report::valueToText(m_data.value(m_dataSet, field));
}

QDateTime DataSetFillingRow::reportDate() const
{
    const QString field = u"baogaoriqi"_s;
    if (!m_data.hasField(m_dataSet, field))
        throw Failure(u"Field '%1' not found"_s.arg(field));
    const QVariant value = m_data.value(m_dataSet, field);
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return report::dateTimeFromDays(value.toDouble());
    default: break;
    }
    const QString written = value.toString().trimmed();
    for (const QString &format : {u"yyyy-M-d H:mm:ss"_s, u"yyyy-M-d"_s, u"yyyy/M/d H:mm:ss"_s, u"yyyy/M/d"_s}) {
        const QDateTime parsed = QDateTime::fromString(written, format);
        if (parsed.isValid())
            return parsed;
    }
    throw Failure(u"“%1”不是有效的日期时间"_s.arg(written));
}

QString DataSetFillingRow::name() const
{
    return text(u"name"_s);
}
QString DataSetFillingRow::imagePath() const
{
    return text(u"imagepath"_s);
}
QString DataSetFillingRow::templateName() const
{
    return text(u"rep_format"_s);
}

DateTimeTexts DateTimeTexts::defaults()
{
    return {[](QDate date) { return date.toString(u"yyyy-M-d"_s); },
            [](QTime time) { return time.toString(u"H:mm:ss"_s); }};
}

QString fillingTemplateName(const QString &repFormat)
{
    QString name = repFormat;
    return name.remove(kWorkstationTemplateFolder.toString(), Qt::CaseSensitive);
}

int reportPictureCount(const QString &templateName)
{
    for (int count = 1; count <= 6; ++count) {
        if (templateName == u"a4p%1.fr3"_s.arg(count) || templateName == u"b5p%1.fr3"_s.arg(count))
            return count;
    }
    return 0;
}

QString exportFileNameFor(const QDateTime &reportDate, const QString &name, const DateTimeTexts &texts)
{
    const QDateTime when = reportDate.isValid() ? reportDate : QDateTime(kZeroDay, QTime(0, 0));
    QString text = texts.shortDate(when.date());
    if (when.time() != QTime(0, 0))
        text += u' ' + texts.longTime(when.time());
    return text + name;
}

ReportFilling::ReportFilling(const FillingRow &row, FillingSettings settings)
    : m_row(row), m_settings(std::move(settings))
{}

void ReportFilling::beginPreparation()
{
    m_work.reset();
    m_called = false;
}

ReportFilling::Work ReportFilling::doWork(QStringList *errors) const
{
    Work work;
    work.exportFileName = m_exportFileName;
    if (logoNamed(m_settings.logoFile))
        work.logo = readPicture(m_settings.logoFile, errors);
    const QString imagePath = m_row.imagePath();
    if (imagePath.isEmpty())
        return work;
    // The folder is asked for even when the template takes no pictures.
    const QString folder = m_settings.resolveImageFolder ? m_settings.resolveImageFolder(imagePath) : QString();
    work.pictureCount = reportPictureCount(fillingTemplateName(m_row.templateName()));
    if (folder.isEmpty())
        return work;
    for (int k = 1; k <= work.pictureCount; ++k) {
        const QString file = paths::resolveIn(folder, u"rpt%1.jpg"_s.arg(k));
        if (pictureNamed(file))
            work.pictures[k - 1] = readPicture(file, errors);
    }
    return work;
}

void ReportFilling::apply(const Work &work, ReportTemplate &report) const
{
    if (ReportObject *hostname = textObject(report, u"hostname"_s))
        hostname->setText(m_settings.hospitalName);
    if (!work.logo.isNull()) {
        if (ReportObject *logo = objectOfKind(report, u"logo"_s, ObjectKind::Picture))
            logo->setPicture(work.logo);
    }
    for (const QString &name : {u"Rich1"_s, u"Rich2"_s}) {
        if (ReportObject *rich = objectOfKind(report, name, ObjectKind::Rich)) {
            rich->setWysiwyg(m_settings.richWysiwyg);
            rich->setExpressionDelimiters(u"[]"_s);
        }
    }
    for (int k = 1; k <= work.pictureCount; ++k) {
        if (work.pictures[k - 1].isNull())
            continue;
        if (ReportObject *picture = objectOfKind(report, u"Picture%1"_s.arg(k), ObjectKind::Picture))
            picture->setPicture(work.pictures[k - 1]);
    }
}

void ReportFilling::beforePrint(ReportTemplate &report, QStringList *errors)
{
    m_called = true;
    if (!m_work) {
        // Written first, as the workstation does, so that it holds even when
        // asking for the images root fails.
        m_exportFileName = exportFileNameFor(m_row.reportDate(), m_row.name(), m_settings.dateTimeTexts);
        m_work = doWork(errors);
    }
    m_exportFileName = m_work->exportFileName;
    apply(*m_work, report);
}

void ReportFilling::attach(Preparer &preparer)
{
    beginPreparation();
    preparer.setBeforePrint([this, &preparer](const QString &) {
        QStringList errors;
        beforePrint(preparer.report(), &errors);
        for (const QString &error : std::as_const(errors))
            preparer.addError(error);
    });
}

} // namespace zedirezov::app
