#include "report/template/reporttemplate.h"

namespace zedirezov::report {

QFont FontChange::appliedTo(const QFont &font, QColor *fontColor) const
{
    QFont out = font;
    if (family)
        out.setFamily(*family);
    if (pixelSize)
        out.setPixelSize(*pixelSize);
    if (style) {
        out.setBold(*style & 1);
        out.setItalic(*style & 2);
        out.setUnderline(*style & 4);
        out.setStrikeOut(*style & 8);
    }
    if (fontColor && color)
        *fontColor = *color;
    return out;
}

ReportObject *ReportTemplate::findObject(QStringView objectName) const
{
    for (const auto &page : pages) {
        for (const auto &object : page->objects) {
            if (object->name.compare(objectName, Qt::CaseInsensitive) == 0)
                return object.get();
        }
        for (const auto &band : page->bands) {
            for (const auto &object : band->objects) {
                if (object->name.compare(objectName, Qt::CaseInsensitive) == 0)
                    return object.get();
            }
        }
    }
    return nullptr;
}

Band *ReportTemplate::findBand(QStringView bandName) const
{
    for (const auto &page : pages) {
        for (const auto &band : page->bands) {
            if (band->name.compare(bandName, Qt::CaseInsensitive) == 0)
                return band.get();
        }
    }
    return nullptr;
}

QString ReportTemplate::dataSetUserName(const QString &componentOrName) const
{
    for (const DataSetEntry &entry : dataSets) {
        if (entry.component.compare(componentOrName, Qt::CaseInsensitive) == 0 && !entry.name.isEmpty())
            return entry.name;
    }
    return componentOrName;
}

bool ReportTemplate::isDataComponent(const QString &dataSet) const
{
    return !dataSet.isEmpty() && dataComponents.contains(dataSet, Qt::CaseInsensitive);
}

void ReportTemplate::addError(const QString &text)
{
    if (!errors.contains(text))
        errors.append(text);
}

} // namespace zedirezov::report
