// libFuzzer target: the input is read as a .fr3 template and, when it reads,
// prepared with one fixed row for every data set and its first page painted.
// The reader and the preparation never throw; a crash, a sanitizer report, a
// hang or a memory blow-up stops the run.

#include "report/layout/dataprovider.h"
#include "report/layout/preparer.h"
#include "report/render/preparedreport.h"
#include "report/template/reporttemplate.h"
#include "report/template/templatereader.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

using namespace zedirezov::report;

namespace {

// Every data set the template asks for has the one row; every field holds a
// date-like text, which number and date formats both have work to do with.
class FixedRow : public DataProvider
{
public:
    bool hasDataSet(const QString &) const override { return true; }
    bool hasField(const QString &, const QString &) const override { return true; }
    QVariant value(const QString &, const QString &field) const override
    {
        if (field.compare(QLatin1StringView("id"), Qt::CaseInsensitive) == 0)
            return 42;
        return QStringLiteral("2019-03-07 张三 12.5");
    }
};

// Paints at a quarter of 96 dpi: the painter's paths run, the pixels stay few.
void paintFirstPage(const PreparedReport &prepared)
{
    if (prepared.pageCount() == 0)
        return;
    const QSizeF size = prepared.pageSize(0) / 4;
    if (!(size.width() >= 1 && size.height() >= 1 && size.width() < 2000 && size.height() < 2000))
        return;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.25, 0.25);
    prepared.paintPage(0, painter);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto report = TemplateReader::read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!report)
        return 0;
    const FixedRow row;
    Preparer preparer(*report, &row);
    preparer.setStartTime(QDateTime(QDate(2019, 3, 7), QTime(10, 30)));
    paintFirstPage(preparer.prepare());
    return 0;
}
