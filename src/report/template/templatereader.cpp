/*
 * Turns the bytes of a template into a ReportTemplate. load() opens the file and checks its size,
 * read() scans the XML and checks the root element, and a Builder then walks the tree: root
 * attributes first, then pages, with their bands and objects, and lists in document order. Fonts
 * are handed down from page to band to object. Embedded pictures are only queued during the walk
 * and decoded in parallel at its end, just before the report is handed out. A file that is no
 * template yields nullptr and a message, while parts that can't be honoured inside a good one are
 * listed in the report's errors.
 */
#include "report/template/templatereader.h"

#include "objectreader_p.h"
#include "propdata_p.h"
#include "xmlscan_p.h"
#include "common/regularfile.h"
#include "report/template/picturedata.h"
#include "report/template/reporttemplate.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <future>
#include <thread>

namespace zedirezov::report {

namespace {

// Templates are kilobytes, a few with embedded pictures reach a megabyte; more is no template.
constexpr qint64 MaxTemplateSize = 64 * 1024 * 1024;

struct BandClass
{
    const char *name;
    BandKind kind;
};

// Matched by whole name, so the order of rows has no effect. Several element names share
// DetailData; Band::className keeps the name as written for whoever must tell them apart.
constexpr BandClass BandClasses[] = {
    {"TfrxReportTitle", BandKind::ReportTitle},
    {"TfrxReportSummary", BandKind::ReportSummary},
    {"TfrxPageHeader", BandKind::PageHeader},
    {"TfrxPageFooter", BandKind::PageFooter},
    {"TfrxHeader", BandKind::Header},
    {"TfrxFooter", BandKind::Footer},
    {"TfrxMasterData", BandKind::MasterData},
    {"TfrxDetailData", BandKind::DetailData},
    {"TfrxSubdetailData", BandKind::DetailData},
    {"TfrxDataBand4", BandKind::DetailData},
    {"TfrxDataBand5", BandKind::DetailData},
    {"TfrxDataBand6", BandKind::DetailData},
    {"TfrxGroupHeader", BandKind::GroupHeader},
    {"TfrxGroupFooter", BandKind::GroupFooter},
    {"TfrxChild", BandKind::Child},
    {"TfrxColumnHeader", BandKind::ColumnHeader},
    {"TfrxColumnFooter", BandKind::ColumnFooter},
    {"TfrxOverlay", BandKind::Overlay},
};

// The comparison is exact, letter case included. An empty result makes readPage try the element as
// a database component and then as an object lying on the page.
std::optional<BandKind> bandKind(QByteArrayView className)
{
    for (const BandClass &c : BandClasses) {
        if (className == c.name)
            return c.kind;
    }
    return std::nullopt;
}

// Data access components of the designer: the host supplies data instead.
bool isDatabaseComponent(QByteArrayView c)
{
    // A prefix covers a whole family whatever follows it: "TfrxADOQuery" matches here already. The
    // endings tested below catch component families the list doesn't name.
    for (const char *prefix : {"TfrxADO", "TfrxFIB", "TfrxIBX", "TfrxBDE", "TfrxDBX", "TfrxZeos", "TfrxUserDataSet",
                               "TfrxDBDataset", "TfrxUIB", "TfrxDac", "TfrxFD"}) {
        if (c.startsWith(prefix))
            return true;
    }
    return c.endsWith("Query") || c.endsWith("Table") || c.endsWith("Database");
}

QString unsupportedText(const QString &name, const QString &className)
{
    return QStringLiteral("对象 %1 (%2) 不被支持, 未打印").arg(name, className);
}

// Holds the state of one pass over a tree. The read and add methods write into m_report, so
// build() creates it before calling them.
class Builder
{
public:
    std::unique_ptr<ReportTemplate> build(const XmlNode &root);

private:
    void readRoot(const XmlNode &root);
    void readRootPropData(QByteArrayView hex, ValueEncoding encoding);
    void readLists(const XmlNode &child);
    void readPage(const XmlNode &node);
    std::unique_ptr<Band> readBand(const XmlNode &node, BandKind kind, const QFont &pageFont);
    std::unique_ptr<ReportObject> readObject(const XmlNode &node, const QFont &parentFont);
    void readPictureView(const XmlNode &node, const Attributes &a, ReportObject &o);
    void noteDatabaseComponents(const XmlNode &node);
    void addDataComponent(const XmlNode &node);
    void addDataSet(const Attributes &a);
    void addVariable(const Attributes &a);
    void decodePictures();

    // Embedded pictures are decoded after the tree is read, several at a time.
    struct PendingPicture
    {
        // Points into a TemplatePage or ReportObject that a unique_ptr owns. The vectors holding
        // those pointers may grow or move without moving the object itself, so the address stays
        // good until decodePictures() writes to it.
        ReportPicture *target = nullptr;
        QByteArray hex;
        QString errorFormat; // %1: the reason
    };

    std::unique_ptr<ReportTemplate> m_report;
    std::vector<PendingPicture> m_pictures;
};

// The root comes before its children because bands and objects look up their data set names in the
// report as they are read, and the root's PropData may hold the list of data sets.
std::unique_ptr<ReportTemplate> Builder::build(const XmlNode &root)
{
    m_report = std::make_unique<ReportTemplate>();
    readRoot(root);
    for (const auto &child : root.children) {
        if (child->name == "TfrxReportPage")
            readPage(*child);
        else if (child->name == "TfrxDataPage")
            noteDatabaseComponents(*child);
        else if (child->name == "Datasets" || child->name == "Variables")
            readLists(*child);
        // Styles, dialog pages and anything unknown: not printed.
    }
    // Has to run while m_report is still held: the queued targets lie inside the report and
    // failures go to its errors.
    decodePictures();
    // A member isn't moved implicitly on return, and a unique_ptr can't be copied. m_report is
    // null afterwards.
    return std::move(m_report);
}

void Builder::readRoot(const XmlNode &root)
{
    const Attributes a(root);
    ReportTemplate &r = *m_report;
    r.version = a.text("Version");
    r.scriptText = a.text("ScriptText.Text");
    r.handlers = a.handlers();
    r.dataSetName = a.text("DataSetName", a.text("DataSet"));
    ReportOptions &o = r.options;
    o.doublePass = a.boolean("EngineOptions.DoublePass", false);
    o.previewZoom = a.number("PreviewOptions.Zoom", 1);
    o.previewZoomMode = a.text("PreviewOptions.ZoomMode", QStringLiteral("zmDefault"));
    o.outlineVisible = a.boolean("PreviewOptions.OutlineVisible", false);
    o.outlineWidth = a.integer("PreviewOptions.OutlineWidth", 120);
    o.thumbnailVisible = a.boolean("PreviewOptions.ThumbnailVisible", false);
    o.previewButtons = a.integer("PreviewOptions.Buttons", 0);
    o.printer = a.text("PrintOptions.Printer", QStringLiteral("Default"));
    o.copies = a.integer("PrintOptions.Copies", 1);
    o.collate = a.boolean("PrintOptions.Collate", true);
    o.pageNumbers = a.text("PrintOptions.PageNumbers");
    o.printPages = a.text("PrintOptions.PrintPages", QStringLiteral("ppAll"));
    o.reverse = a.boolean("PrintOptions.Reverse", false);
    o.printMode = a.text("PrintOptions.PrintMode", QStringLiteral("pmDefault"));
    o.printOnSheet = a.integer("PrintOptions.PrintOnSheet", 0);
    o.name = a.text("ReportOptions.Name");
    o.author = a.text("ReportOptions.Author");
    o.description = a.text("ReportOptions.Description.Text");
    // Handed on undecoded, since it is hex text, together with the encoding its strings need
    // later.
    if (a.has("PropData"))
        readRootPropData(root.raw("PropData"), root.encoding);
}

// Walks nested lists depth first, so the strings come out in stream order. Other types, Ident and
// Binary among them, add nothing.
void collectStrings(const PropValue &v, QList<QByteArray> *out)
{
    if (v.type == PropValue::String)
        out->append(v.bytes);
    for (const PropValue &item : v.list)
        collectStrings(item, out);
}

// The data sets and variables may also be stored inside the root's PropData, where each string of
// the list holds the attributes of one item as text. Damaged hex gives no bytes and so no entries,
// without an error.
void Builder::readRootPropData(QByteArrayView hex, ValueEncoding encoding)
{
    const QList<PropEntry> entries = readPropData(hexToBytes(hex));
    for (const PropEntry &e : entries) {
        if (e.name != "Datasets" && e.name != "Variables")
            continue;
        QList<QByteArray> fragments;
        collectStrings(e.value, &fragments);
        for (const QByteArray &fragment : fragments) {
            // A temporary node lets the fragment go through the same addDataSet and addVariable as
            // a real element. It isn't part of the tree that read() settled the encoding of, so it
            // is given the root's.
            XmlNode item;
            item.attributes = scanAttributes(fragment);
            item.encoding = encoding;
            if (e.name == "Datasets")
                addDataSet(Attributes(item));
            else
                addVariable(Attributes(item));
        }
    }
}

// build() calls this for Datasets and Variables only, which is why the other branch needs no test.
// Each child element counts as an item, whatever its name.
void Builder::readLists(const XmlNode &list)
{
    for (const auto &item : list.children) {
        if (list.name == "Datasets")
            addDataSet(Attributes(*item));
        else
            addVariable(Attributes(*item));
    }
}

// An entry without a DataSetName is known to expressions by its component name.
void Builder::addDataSet(const Attributes &a)
{
    m_report->dataSets.append({a.text("DataSet"), a.text("DataSetName", a.text("DataSet"))});
}

void Builder::addVariable(const Attributes &a)
{
    const QString name = a.text("Name");
    // The leading blank is tested on the untrimmed name: " Customers" becomes the category
    // "Customers", while "Customers" is a plain variable.
    m_report->variables.append({name.trimmed(), a.text("Value"), name.startsWith(u' ')});
}

void Builder::noteDatabaseComponents(const XmlNode &node)
{
    for (const auto &child : node.children) {
        if (isDatabaseComponent(child->name))
            addDataComponent(*child);
    }
}

// Not an error: the component's bands print without rows and its fields read as empty.
void Builder::addDataComponent(const XmlNode &node)
{
    const Attributes a(node);
    // Bands may refer to the component by either name. A missing one is skipped, and names
    // differing only in letter case are kept once: Name "Query1" with UserName "query1" adds one
    // entry.
    for (const QString &name : {a.text("Name"), a.text("UserName")}) {
        if (!name.isEmpty() && !m_report->dataComponents.contains(name, Qt::CaseInsensitive))
            m_report->dataComponents.append(name);
    }
}

// Numbers from the file are clamped to ranges the layout can work with. An attribute that is
// missing gets the default given here, not the one in TemplatePage: margins become 0 rather than
// 10.
void Builder::readPage(const XmlNode &node)
{
    const Attributes a(node);
    auto page = std::make_unique<TemplatePage>();
    page->name = a.text("Name");
    page->handlers = a.handlers();
    page->paperWidth = qBound(1.0, a.number("PaperWidth", 210), 5000.0);
    page->paperHeight = qBound(1.0, a.number("PaperHeight", 297), 5000.0);
    page->landscape = a.text("Orientation") == u"poLandscape";
    // Needs the paper size set above. With each margin held to half the paper, 105 mm on a 210 mm
    // page, two opposite margins can't exceed it and the printable area never turns negative.
    page->leftMargin = qBound(0.0, a.number("LeftMargin", 0), page->paperWidth / 2);
    page->rightMargin = qBound(0.0, a.number("RightMargin", 0), page->paperWidth / 2);
    page->topMargin = qBound(0.0, a.number("TopMargin", 0), page->paperHeight / 2);
    page->bottomMargin = qBound(0.0, a.number("BottomMargin", 0), page->paperHeight / 2);
    page->columns = qBound(1, a.integer("Columns", 1), 20);
    page->columnWidth = qBound(0.0, a.number("ColumnWidth", 0), page->paperWidth);
    for (QString position : a.text("ColumnPositions.Text").split(u'\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double mm = position.trimmed().replace(u',', u'.').toDouble(&ok);
        // Lines that are no number are dropped, as are those past the column count: with 2
        // columns, "0", "95" and "190" keep 0 and 95. There can thus be fewer positions than
        // columns.
        if (ok && page->columnPositions.size() < page->columns)
            page->columnPositions.append(qBound(0.0, mm, page->paperWidth));
    }
    page->visible = a.boolean("Visible", true);
    page->titleBeforeHeader = a.boolean("TitleBeforeHeader", true);
    if (a.has("BackPicture.PropData"))
        m_pictures.push_back({&page->backPicture, node.raw("BackPicture.PropData"),
                              QStringLiteral("页面 %1 的背景图片不能显示: %2").arg(page->name)});
    // The font that bands and objects start from; each level replaces only what it gives itself.
    // No colour is collected for pages or bands, so an object's text colour isn't inherited from
    // them.
    QFont pageFont(QStringLiteral("Arial"));
    pageFont.setPixelSize(13);
    pageFont = readFont(a, pageFont, nullptr);
    for (const auto &child : node.children) {
        // An element that is neither band nor database component becomes an object, unknown ones
        // included; objectKind() then decides how it is treated.
        if (const auto kind = bandKind(child->name))
            page->bands.push_back(readBand(*child, *kind, pageFont));
        else if (isDatabaseComponent(child->name))
            addDataComponent(*child);
        else
            page->objects.push_back(readObject(*child, pageFont));
    }
    m_report->pages.push_back(std::move(page));
}

std::unique_ptr<Band> Builder::readBand(const XmlNode &node, BandKind kind, const QFont &pageFont)
{
    const Attributes a(node);
    auto band = std::make_unique<Band>();
    band->kind = kind;
    band->className = QString::fromLatin1(node.name);
    band->name = a.text("Name");
    band->handlers = a.handlers();
    // Only the height is limited; position and width are taken as written.
    band->rect = QRectF(a.number("Left", 0), a.number("Top", 0), a.number("Width", 0),
                        qBound(0.0, a.number("Height", 0), 100000.0));
    band->visible = a.boolean("Visible", true);
    band->stretched = a.boolean("Stretched", false);
    band->vertical = a.boolean("Vertical", false);
    band->startNewPage = a.boolean("StartNewPage", false);
    band->allowSplit = a.boolean("AllowSplit", false);
    band->printOnFirstPage = a.boolean("PrintOnFirstPage", true);
    band->printOnLastPage = a.boolean("PrintOnLastPage", true);
    band->reprintOnNewPage = a.boolean("ReprintOnNewPage", false);
    band->keepChild = a.boolean("KeepChild", false);
    band->keepHeader = a.boolean("KeepHeader", false);
    band->keepFooter = a.boolean("KeepFooter", false);
    band->keepTogether = a.boolean("KeepTogether", false);
    band->printChildIfInvisible = a.boolean("PrintChildIfInvisible", false);
    band->child = a.text("Child");
    const QString dataSet = a.text("DataSetName", a.text("DataSet"));
    // The file may give the component or the user name. The report's list turns either into the
    // name expressions use, so the data sets must have been read by now.
    band->dataSetName = dataSet.isEmpty() ? QString() : m_report->dataSetUserName(dataSet);
    band->rowCount = qBound(0, a.integer("RowCount", 0), 10000);
    band->frame = readFrame(a);
    band->fill = a.color("Color", QColor());
    const QFont font = readFont(a, pageFont, nullptr);
    for (const auto &child : node.children)
        band->objects.push_back(readObject(*child, font));
    return band;
}

// Reads what all kinds share, then lets the switch fill in the fields of the object's own kind.
// Child elements of an object aren't read.
std::unique_ptr<ReportObject> Builder::readObject(const XmlNode &node, const QFont &parentFont)
{
    const Attributes a(node);
    auto o = std::make_unique<ReportObject>();
    o->className = QString::fromLatin1(node.name);
    o->kind = objectKind(node.name);
    o->name = a.text("Name");
    o->attributes = a.all();
    o->handlers = a.handlers();
    o->rect = QRectF(a.number("Left", 0), a.number("Top", 0), a.number("Width", 0), a.number("Height", 0));
    o->visible = a.boolean("Visible", true);
    o->frame = readFrame(a);
    // Fill.BackColor wins over Color; with neither, the colour stays invalid, which means
    // transparent.
    o->fill = a.color("Fill.BackColor", a.color("Color", QColor()));
    o->font = readFont(a, parentFont, &o->fontColor);
    o->brush = brushStyle(a.text("BrushStyle"));
    // ShowHint counts as on when absent; when it is off, the hint text is dropped here and the
    // preview has none to show.
    o->hint = a.boolean("ShowHint", true) ? a.text("Hint") : QString();
    // A missing or unknown mode falls through to Always, as StretchMode below falls to
    // DontStretch.
    o->shiftMode = a.text("ShiftMode") == u"smWhenOverlapped" ? ShiftMode::WhenOverlapped
        : a.text("ShiftMode") == u"smDontShift"               ? ShiftMode::DontShift
                                                              : ShiftMode::Always;
    const QString stretch = a.text("StretchMode");
    o->stretchMode = stretch == u"smActualHeight" ? StretchMode::ActualHeight
        : stretch == u"smMaxHeight"               ? StretchMode::MaxHeight
                                                  : StretchMode::DontStretch;
    o->dataSetName = a.text("DataSetName", a.text("DataSet"));
    if (!o->dataSetName.isEmpty())
        o->dataSetName = m_report->dataSetUserName(o->dataSetName);
    o->dataField = a.text("DataField");
    // The cases cover every ObjectKind; a new kind needs its own here, or its fields keep their
    // defaults without a message.
    switch (o->kind) {
    case ObjectKind::Memo: readMemo(a, *o); break;
    case ObjectKind::Picture: readPictureView(node, a, *o); break;
    case ObjectKind::Rich: readRich(node, a, *o); break;
    case ObjectKind::Barcode: readBarcode(a, *o); break;
    case ObjectKind::Line:
    case ObjectKind::Shape:
    case ObjectKind::Gradient: readShapeLike(a, *o); break;
    // The object is still returned and stays in its band or page with its geometry; the message
    // tells the user why nothing is printed there.
    case ObjectKind::Unsupported: m_report->addError(unsupportedText(o->name, o->className)); break;
    case ObjectKind::Subreport:
        o->subreportPage = a.text("Page");
        // Records the page as one laid out inside an object, so that it isn't printed by itself as
        // well.
        m_report->subreportPages.append(o->subreportPage);
        break;
    case ObjectKind::Plain: break;
    }
    return o;
}

// Only queues the picture, so o.picture is null until decodePictures() has run. A view without
// Picture.PropData stays empty and reports no error.
void Builder::readPictureView(const XmlNode &node, const Attributes &a, ReportObject &o)
{
    o.keepAspectRatio = a.boolean("KeepAspectRatio", true);
    o.stretched = a.boolean("Stretched", true);
    o.center = a.boolean("Center", false);
    if (a.has("Picture.PropData"))
        m_pictures.push_back(
            {&o.picture, node.raw("Picture.PropData"), QStringLiteral("图片 %1 不能显示: %2").arg(o.name)});
}

void Builder::decodePictures()
{
    // Their hex text, and the decoding of pictures other than JPEG (which wait until
    // drawn), are most of the reading time of a template with photographs; the
    // pictures are independent, so they are read side by side.
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Sized once before any thread starts and never resized: each job writes its own element, so
    // no lock is needed.
    std::vector<QString> problems(m_pictures.size());
    // Works in batches of at most `workers` threads: 20 pictures and 8 workers give batches of 8,
    // 8 and 4. hardware_concurrency() may return 0, which the clamp above raises to 1, as a step
    // of 0 would never end the loop.
    for (size_t start = 0; start < m_pictures.size(); start += workers) {
        std::vector<std::future<void>> jobs;
        for (size_t i = start; i < std::min(start + workers, m_pictures.size()); ++i) {
            jobs.push_back(std::async(std::launch::async, [this, i, &problems] {
                *m_pictures[i].target = readPicture(m_pictures[i].hex, &problems[i]);
            }));
        }
        // Waits for the whole batch before the next one starts, and passes on an exception thrown
        // in a job.
        for (auto &job : jobs)
            job.get();
    }
    // Errors are added after the threads are done, from this thread alone, so their order follows
    // the template. The name was already filled into the message, and arg() puts the reason at the
    // lowest marker left.
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures[i].target->isNull())
            m_report->addError(m_pictures[i].errorFormat.arg(problems[i]));
    }
    // Frees the hex text and drops the pointers into the report, which is about to leave the
    // builder.
    m_pictures.clear();
}

} // namespace

// On failure returns nullptr and, when `error` is given, sets it. The scanner's reason is shown if
// there is no tree at all, otherwise the name of the unexpected root element.
std::unique_ptr<ReportTemplate> TemplateReader::read(const QByteArray &bytes, QString *error)
{
    QString why;
    const std::unique_ptr<XmlNode> root = scanXml(bytes, &why);
    if (!root || root->name != "TfrxReport") {
        if (error)
            *error = root ? QStringLiteral("不是报表模板: 根元素是 %1").arg(QString::fromLatin1(root->name))
                          : QStringLiteral("不是报表模板: %1").arg(why);
        return nullptr;
    }
    // Both steps come before the Builder, which relies on the settled tree for each attribute it
    // reads and passes root.encoding on to the strings in PropData.
    settleEncoding(*root);
    settleColourForm(*root);
    return Builder().build(*root);
}

std::unique_ptr<ReportTemplate> TemplateReader::load(const QString &path, QString *error)
{
    QFile file;
    QString reason;
    // Only a regular file: a fifo or a device named a4p1.fr3 would block or never end.
    if (!files::openRegularFile(file, path, &reason)) {
        if (error)
            *error = QStringLiteral("报表模板 %1 不能打开: %2").arg(QDir::toNativeSeparators(path), reason);
        return nullptr;
    }
    // Checked before readAll(), so an oversized file is never taken into memory. A file of exactly
    // 64 MiB still passes.
    if (file.size() > MaxTemplateSize) {
        if (error)
            *error = QStringLiteral("报表模板 %1 太大").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // read() reports into a local string, so that the path can be put before its reason and a null
    // `error` needs no special case in the call.
    QString why;
    auto report = read(file.readAll(), &why);
    if (!report && error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
    return report;
}

} // namespace zedirezov::report
