/*
 * Carries the lookups and small rules of a template that has been read: applying font changes,
 * finding objects and bands by name, resolving data set names and listing errors once. Object
 * lookups share an index built on first use, while band and data set lookups walk their lists.
 */
#include "report/template/reporttemplate.h"

namespace zedirezov::report {

QFont FontChange::appliedTo(const QFont &font, QColor *fontColor) const
{
    QFont out = font;
    if (family)
        out.setFamily(*family);
    if (pixelSize)
        out.setPixelSize(*pixelSize);
    // A given style replaces all four flags: 5 means bold and underlined, and clears italic and
    // strike-out. Without one, the inherited flags stay.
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

void ReportTemplate::indexObjects() const
{
    QHash<QString, ReportObject *> index;
    auto add = [&index](const std::vector<std::unique_ptr<ReportObject>> &objects) {
        for (const auto &object : objects) {
            const QString key = object->name.toCaseFolded();
            // The first object of a name wins: pages in order, and within a page its own objects
            // before those in its bands.
            if (!index.contains(key))
                index.insert(key, object.get());
        }
    };
    for (const auto &page : pages) {
        add(page->objects);
        for (const auto &band : page->bands)
            add(band->objects);
    }
    m_objectIndex = std::move(index);
}

ReportObject *ReportTemplate::findObject(QStringView objectName) const
{
    const QString key = objectName.toString().toCaseFolded();
    if (!m_objectIndex)
        indexObjects();
    ReportObject *found = m_objectIndex->value(key);
    // The index holds the old key of a renamed object, so a hit is checked against the current
    // name. A miss does not rebuild the index, which is why objectsChanged is needed after adding
    // or renaming.
    if (found && found->name.compare(objectName, Qt::CaseInsensitive) != 0) {
        // Renamed since the index was made.
        indexObjects();
        found = m_objectIndex->value(key);
    }
    return found;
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
        // An entry without a user name is passed over; a name that matches nothing comes back as
        // it was given.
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
    // The set stands for the list; it is made again when the list was changed beside it.
    if (m_errorSet.size() != errors.size())
        m_errorSet = QSet<QString>(errors.cbegin(), errors.cend());
    if (m_errorSet.contains(text))
        return;
    m_errorSet.insert(text);
    errors.append(text);
}

} // namespace zedirezov::report
