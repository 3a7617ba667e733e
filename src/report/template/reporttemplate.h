#pragma once

#include "report/expression/displayformat.h"
#include "report/template/reportpicture.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zedirezov::report {

/// What an object of a template draws. Unsupported kinds (cross-tables, OLE,
/// charts, database components) and unknown kinds draw nothing.
/// Subreport: the bands of another page laid out inside the object's rectangle.
enum class ObjectKind { Memo, Picture, Rich, Line, Shape, Gradient, Subreport, Barcode, Unsupported, Plain };

enum class BandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    Child,
    ColumnHeader,
    ColumnFooter,
    Overlay,
    Unknown
};

enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, WhenOverlapped, DontShift };
enum class HAlign { Left, Center, Right, Block };
enum class VAlign { Top, Center, Bottom };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

/// The symbologies a barcode view draws (its BarType).
enum class BarcodeType {
    Unknown,
    Code39,
    Code39Extended,
    Code93,
    Code93Extended,
    Code128A,
    Code128B,
    Code128C,
    Ean128A,
    Ean128B,
    Ean128C,
    Interleaved2of5,
    Industrial2of5,
    Matrix2of5,
    Msi,
    PostNet,
    Codabar,
    Ean8,
    Ean13,
    UpcA,
    UpcE0,
    UpcE1,
    UpcSupp2,
    UpcSupp5
};

/// A barcode view's own attributes; its data is the object's text unless an
/// expression is given, and its Rotation is the object's rotation.
struct BarcodeStyle
{
    BarcodeType type = BarcodeType::Code39;
    QString typeName;   // BarType as written, for messages
    QString expression; // when given, its value is the data
    bool showText = true;
    bool calcCheckSum = false;
    double zoom = 1; // the box was sized with it: the bars fill the box whatever the zoom
};

/// The script procedures an element names for its events: "OnBeforePrint" ->
/// "Memo1OnBeforePrint" (OnAfterData, OnAfterPrint, OnManualBuild, OnStartReport ...).
using EventHandlers = QHash<QString, QString>;

/// Frame lines of an object (Frame.Typ bits: 1 left, 2 right, 4 top, 8 bottom).
struct FrameStyle
{
    enum Line { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int lines = 0;
    double width = 1; // pixels at 96 dpi
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    bool doubleLine = false;
    double shadowWidth = 0; // a drop shadow right and below, 0 = none
    QColor shadowColor = Qt::black;
};

/// The Font.* attributes an element gives, each only where it gives it; what it
/// leaves out comes from the font the element inherits.
struct FontChange
{
    std::optional<QString> family;
    std::optional<int> pixelSize;
    std::optional<int> style;    // Font.Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    std::optional<QColor> color; // never invalid: clNone reads as black

    /// font with the given parts replaced, and *fontColor when a colour is given.
    QFont appliedTo(const QFont &font, QColor *fontColor = nullptr) const;
};

/// A memo's Highlight.*: when the condition holds as it prints, the highlight's
/// font parts and fill replace the memo's.
struct Highlight
{
    QString condition; // an expression in which `Value` is the memo's value; empty for none
    FontChange font;
    std::optional<QColor> fill; // an invalid colour is transparent
};

/// One object of a template: geometry in pixels at 96 dpi, relative to its
/// band (or to the page's printable area for objects outside bands).
class ReportObject
{
public:
    ObjectKind kind = ObjectKind::Plain;
    QString className; // the element name, e.g. TfrxMemoView
    QString name;
    /// Every attribute as written (decoded), for properties no typed field
    /// below holds; the layout and the painting read the typed fields only.
    QHash<QString, QString> attributes;
    EventHandlers handlers;
    QRectF rect;
    bool visible = true;
    FrameStyle frame;
    QColor fill; // invalid = transparent
    Qt::BrushStyle brush = Qt::SolidPattern;
    QFont font;
    QColor fontColor = Qt::black;
    QString hint; // what the preview shows while the mouse rests on the object; empty for none

    // text (memo) and rich text
    QString text;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    double gapX = 2;
    double gapY = 1;
    double lineSpacing = 2;
    int rotation = 0;
    StretchMode stretchMode = StretchMode::DontStretch;
    ShiftMode shiftMode = ShiftMode::Always;
    bool allowExpressions = true;
    QString expressionDelimiters = QStringLiteral("[,]");
    bool hideZeros = false;
    QString dataSetName;
    QString dataField;
    DisplayFormat displayFormat;
    Highlight highlight;
    bool allowHtmlTags = false; // the tags are taken out of the text, not drawn
    bool autoWidth = false;     // the box takes the width of its longest line

    // barcode
    BarcodeStyle barcode;

    // subreport: the name of the page laid out inside the object
    QString subreportPage;

    // picture, with its file as stored (JPEG ...) when known: exports embed it as it is
    ReportPicture picture;
    bool keepAspectRatio = true;
    bool stretched = true;
    bool center = false;

    // rich text: the RTF document
    QByteArray rtf;
    bool wysiwyg = true;

    // line, shape, gradient
    bool diagonal = false;
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 2;
    QColor beginColor;
    QColor endColor;
    bool horizontalGradient = false;

    /// Replaces a memo's text (lines separated by line breaks).
    void setText(const QString &value) { text = value; }
    /// Replaces a picture view's picture; `file` is the file it was decoded from, when known.
    void setPicture(const QImage &image, const QByteArray &file = {}) { picture = ReportPicture(image, file); }
    void setPicture(const ReportPicture &value) { picture = value; }
    /// The rich view's layout flag, stored for the renderer.
    void setWysiwyg(bool on) { wysiwyg = on; }
    /// Opening and closing delimiters separated by a comma; "[]" holds no comma: nothing is evaluated.
    void setExpressionDelimiters(const QString &value) { expressionDelimiters = value; }
};

/// One band: its objects print together, stacked on the page by kind.
class Band
{
public:
    BandKind kind = BandKind::Unknown;
    QString className;
    QString name;
    EventHandlers handlers;
    QRectF rect; // Top only orders bands of the same role
    bool visible = true;
    bool stretched = false;
    bool vertical = false; // a cross band: its column repeats across the bands over it
    bool startNewPage = false;
    bool allowSplit = false; // cut between text lines and continued on the next page when it does not fit
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false; // a header printed again at the top of each page its data runs onto
    // Moved to the next page together rather than separated: the band and its child
    // chain, a data band's first record and its headers, its last record and its
    // footers; a data band's record with its children, a header's whole table.
    bool keepChild = false;
    bool keepHeader = false;
    bool keepFooter = false;
    bool keepTogether = false;
    bool printChildIfInvisible = false; // the child prints even while this band is hidden
    QString child;                      // name of the child band printed right after this one
    QString dataSetName;                // user name of the bound data set
    int rowCount = 0;
    FrameStyle frame;
    QColor fill;
    std::vector<std::unique_ptr<ReportObject>> objects;
};

/// One printable page of a template.
class TemplatePage
{
public:
    QString name;
    EventHandlers handlers;
    double paperWidth = 210; // millimetres, already oriented
    double paperHeight = 297;
    bool landscape = false;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    int columns = 1;               // data bands flow down one column after the other
    double columnWidth = 0;        // millimetres
    QList<double> columnPositions; // millimetres from the left margin, one per column
    bool visible = true;
    bool titleBeforeHeader = true;
    ReportPicture backPicture;
    std::vector<std::unique_ptr<Band>> bands;
    std::vector<std::unique_ptr<ReportObject>> objects; // lying on the page, outside bands
};

struct DataSetEntry
{
    QString component; // DataSet: the host's component
    QString name;      // DataSetName: the name expressions use
};

struct Variable
{
    QString name;
    QString value;         // an expression; empty for none
    bool category = false; // a name starting with a blank heads a group
};

struct ReportOptions
{
    bool doublePass = false;
    double previewZoom = 1;
    QString previewZoomMode;
    bool outlineVisible = false;
    int outlineWidth = 120;
    bool thumbnailVisible = false;
    int previewButtons = 0;
    QString printer;
    int copies = 1;
    bool collate = true;
    QString pageNumbers;
    QString printPages;
    bool reverse = false;
    QString printMode;
    int printOnSheet = 0;
    QString name;
    QString author;
    QString description;
};

/// A report template as read from a .fr3 file.
class ReportTemplate
{
public:
    QString version;
    ReportOptions options;
    QString dataSetName;    // the report's main data set
    QString scriptText;     // the script (PascalScript) whose procedures the events name
    EventHandlers handlers; // the report's own: OnStartReport
    QList<DataSetEntry> dataSets;
    QList<Variable> variables;
    std::vector<std::unique_ptr<TemplatePage>> pages;
    QStringList subreportPages; // pages laid out inside a subreport, not printed alone
    // The designer's own database components (queries, tables, data sets), by
    // name and user name: data sources that only the host can stand in for.
    QStringList dataComponents;
    QStringList errors; // what the reader could not honour, each named once

    /// The object of that name over all pages and bands, letter case ignored; nullptr when none.
    /// The names are indexed at the first lookup, so that a hook that looks up objects before
    /// each of many thousands prints costs no more than each lookup.
    ReportObject *findObject(QStringView objectName) const;
    /// Whoever adds, removes or renames objects after a lookup calls this: the next lookup
    /// indexes the names again.
    void objectsChanged() { m_objectIndex.reset(); }
    /// The band of that name, letter case ignored; nullptr when none.
    Band *findBand(QStringView bandName) const;
    /// The data-set user name for a band's DataSet component or DataSetName.
    QString dataSetUserName(const QString &componentOrName) const;
    /// True when the data set is one of the template's own database components.
    bool isDataComponent(const QString &dataSet) const;
    /// Adds an error text unless it is already listed.
    void addError(const QString &text);

private:
    void indexObjects() const;

    // Case-folded name -> the first object of that name, in findObject's order.
    mutable std::optional<QHash<QString, ReportObject *>> m_objectIndex;
    QSet<QString> m_errorSet; // the texts of errors, for addError
};

} // namespace zedirezov::report
