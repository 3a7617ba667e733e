/*
 * Fills a ReportObject with the attributes that belong to its kind. objectKind turns the element's
 * class name into a kind, and the read functions then copy and limit the values for text, rich
 * text, barcodes and shapes. The common attributes have to be in the object first: readMemo uses
 * its data set and field names, and readShapeLike branches on its kind. Nothing here reports an
 * error; a missing or unknown value becomes a default.
 */
#include "objectreader_p.h"

#include "propdata_p.h"

namespace zedirezov::report {

namespace {

// These switches count as on only when they read True, in any letter case.
bool isTrue(const Attributes &a, QByteArrayView name)
{
    // A missing attribute reads as an empty string and so counts as off.
    return a.text(name).compare(u"True", Qt::CaseInsensitive) == 0;
}

DisplayFormat readDisplayFormat(const Attributes &a)
{
    // Without a kind the memo is text: a FormatStr left over from an earlier kind is not used.
    DisplayFormat format;
    format.kind = DisplayFormat::kindFromName(a.text("DisplayFormat.Kind"));
    format.formatStr = a.text("DisplayFormat.FormatStr");
    // Separators that are not given stay empty; no locale default is filled in here.
    format.decimalSeparator = a.text("DisplayFormat.DecimalSeparator");
    format.thousandSeparator = a.text("DisplayFormat.ThousandSeparator");
    return format;
}

Highlight readHighlight(const Attributes &a)
{
    Highlight highlight;
    highlight.condition = a.text("Highlight.Condition");
    // The prefix makes the shared font reader look up "Highlight.Font.Name" and its siblings, so
    // the highlight records only the font attributes it was given.
    highlight.font = readFontChange(a, "Highlight.");
    // Kept optional so that no fill given (no value) differs from a transparent fill (an invalid
    // colour).
    highlight.fill = a.colorIfGiven("Highlight.Color");
    return highlight;
}

} // namespace

// Names are compared exactly, letter case included, and several classes can share one kind.
ObjectKind objectKind(QByteArrayView c)
{
    if (c == "TfrxMemoView" || c == "TfrxSysMemoView" || c == "TfrxDMPMemoView")
        return ObjectKind::Memo;
    if (c == "TfrxPictureView")
        return ObjectKind::Picture;
    if (c == "TfrxRichView")
        return ObjectKind::Rich;
    if (c == "TfrxLineView" || c == "TfrxDMPLineView")
        return ObjectKind::Line;
    if (c == "TfrxShapeView")
        return ObjectKind::Shape;
    if (c == "TfrxGradientView")
        return ObjectKind::Gradient;
    if (c == "TfrxSubreport")
        return ObjectKind::Subreport;
    if (c == "TfrxBarCodeView")
        return ObjectKind::Barcode;
    // Recognised names that get a kind of their own, apart from the unknown ones, which end up as
    // Plain below.
    if (c == "TfrxCrossView" || c == "TfrxDBCrossView" || c == "TfrxOLEView" || c == "TfrxChartView")
        return ObjectKind::Unsupported;
    return ObjectKind::Plain;
}

// bsFDiagonal falls from left to right ("\\", Qt's FDiagPattern), bsBDiagonal rises ("/").
Qt::BrushStyle brushStyle(const QString &brush)
{
    // Built once, on the first call, and shared by later ones.
    static const QHash<QString, Qt::BrushStyle> styles{{QStringLiteral("bsClear"), Qt::NoBrush},
                                                       {QStringLiteral("bsHorizontal"), Qt::HorPattern},
                                                       {QStringLiteral("bsVertical"), Qt::VerPattern},
                                                       {QStringLiteral("bsFDiagonal"), Qt::FDiagPattern},
                                                       {QStringLiteral("bsBDiagonal"), Qt::BDiagPattern},
                                                       {QStringLiteral("bsCross"), Qt::CrossPattern},
                                                       {QStringLiteral("bsDiagCross"), Qt::DiagCrossPattern}};
    // "bsSolid" has no entry because the default covers it, together with missing and unknown
    // names.
    return styles.value(brush, Qt::SolidPattern);
}

void readMemo(const Attributes &a, ReportObject &o)
{
    // The same text can sit under three names. Text is preferred, then Memo.Text, then Lines.Text;
    // being nested fallbacks, all three are looked up on each call.
    o.text = a.text("Text", a.text("Memo.Text", a.text("Lines.Text")));
    // An object with a field but no text gets an expression for it: data set Orders and field
    // Total give [Orders."Total"]. Text of its own takes precedence. The two-argument arg()
    // replaces both markers in one pass, so a "%2" inside the data set name is left alone.
    if (o.text.isEmpty() && !o.dataField.isEmpty())
        o.text = QStringLiteral("[%1.\"%2\"]").arg(o.dataSetName, o.dataField);
    const QString h = a.text("HAlign");
    // Unknown or missing names mean left here and top for the vertical alignment below.
    o.hAlign = h == u"haCenter" ? HAlign::Center
        : h == u"haRight"       ? HAlign::Right
        : h == u"haBlock"       ? HAlign::Block
                                : HAlign::Left;
    const QString v = a.text("VAlign");
    o.vAlign = v == u"vaCenter" ? VAlign::Center : v == u"vaBottom" ? VAlign::Bottom : VAlign::Top;
    o.wordWrap = a.boolean("WordWrap", true);
    o.clipped = a.boolean("Clipped", true);
    // The limits keep a damaged template from producing absurd layouts. Gaps cannot be negative,
    // but line spacing may go down to -100, which pulls lines together.
    o.gapX = qBound(0.0, a.number("GapX", 2), 1000.0);
    o.gapY = qBound(0.0, a.number("GapY", 1), 1000.0);
    o.lineSpacing = qBound(-100.0, a.number("LineSpacing", 2), 1000.0);
    // Brings any angle into 0 to 359. In C++ the remainder keeps the sign, so -90 stays -90 after
    // the first step; adding 360 gives 270. 450 gives 90, then 450, then 90 again.
    o.rotation = ((a.integer("Rotation", 0) % 360) + 360) % 360;
    o.allowExpressions = a.boolean("AllowExpressions", true);
    o.expressionDelimiters = a.text("ExpressionDelimiters", QStringLiteral("[,]"));
    o.hideZeros = a.boolean("HideZeros", false);
    o.displayFormat = readDisplayFormat(a);
    o.highlight = readHighlight(a);
    o.allowHtmlTags = isTrue(a, "AllowHTMLTags");
    o.autoWidth = isTrue(a, "AutoWidth");
}

void readRich(const XmlNode &node, const Attributes &a, ReportObject &o)
{
    o.gapX = a.number("GapX", 2);
    o.gapY = a.number("GapY", 1);
    o.allowExpressions = a.boolean("AllowExpressions", true);
    o.expressionDelimiters = a.text("ExpressionDelimiters", QStringLiteral("[,]"));
    o.wysiwyg = a.boolean("Wysiwyg", true);
    // The hex text becomes bytes, then named entries. Damaged hex yields no bytes and so no
    // entries, and o.rtf is left as it was. The list must stay a named local, because findProp
    // returns a pointer into it.
    const QList<PropEntry> entries = readPropData(hexToBytes(node.raw("PropData")));
    if (const PropValue *rich = findProp(entries, "RichEdit")) {
        // The loop below strips these three bytes in whatever order and number they occur, so
        // "}\r\n\0" ends as "}".
        o.rtf = rich->bytes;
        // The stream ends the document with CR LF and a NUL.
        while (!o.rtf.isEmpty() && (o.rtf.back() == '\0' || o.rtf.back() == '\r' || o.rtf.back() == '\n'))
            o.rtf.chop(1);
    }
}

BarcodeType barcodeType(const QString &barType)
{
    static const QHash<QString, BarcodeType> types{
        {QStringLiteral("bcCode39"), BarcodeType::Code39},
        {QStringLiteral("bcCode39Extended"), BarcodeType::Code39Extended},
        {QStringLiteral("bcCode93"), BarcodeType::Code93},
        {QStringLiteral("bcCode93Extended"), BarcodeType::Code93Extended},
        {QStringLiteral("bcCode128A"), BarcodeType::Code128A},
        {QStringLiteral("bcCode128B"), BarcodeType::Code128B},
        {QStringLiteral("bcCode128C"), BarcodeType::Code128C},
        {QStringLiteral("bcCodeEAN128A"), BarcodeType::Ean128A},
        {QStringLiteral("bcCodeEAN128B"), BarcodeType::Ean128B},
        {QStringLiteral("bcCodeEAN128C"), BarcodeType::Ean128C},
        {QStringLiteral("bcCode_2_5_interleaved"), BarcodeType::Interleaved2of5},
        {QStringLiteral("bcCode_2_5_industrial"), BarcodeType::Industrial2of5},
        {QStringLiteral("bcCode_2_5_matrix"), BarcodeType::Matrix2of5},
        {QStringLiteral("bcCodeMSI"), BarcodeType::Msi},
        {QStringLiteral("bcCodePostNet"), BarcodeType::PostNet},
        {QStringLiteral("bcCodeCodabar"), BarcodeType::Codabar},
        {QStringLiteral("bcCodeEAN8"), BarcodeType::Ean8},
        {QStringLiteral("bcCodeEAN13"), BarcodeType::Ean13},
        {QStringLiteral("bcCodeUPC_A"), BarcodeType::UpcA},
        {QStringLiteral("bcCodeUPC_E0"), BarcodeType::UpcE0},
        {QStringLiteral("bcCodeUPC_E1"), BarcodeType::UpcE1},
        {QStringLiteral("bcCodeUPC_Supp2"), BarcodeType::UpcSupp2},
        {QStringLiteral("bcCodeUPC_Supp5"), BarcodeType::UpcSupp5}};
    // Names outside the table, compared with letter case, give Unknown, which the caller must be
    // ready for.
    return types.value(barType, BarcodeType::Unknown);
}

void readBarcode(const Attributes &a, ReportObject &o)
{
    // The designer's default type is Code 39, and the text is shown unless switched off.
    o.barcode.typeName = a.text("BarType", QStringLiteral("bcCode39"));
    // typeName keeps the name as written, so it is still at hand when the type comes out Unknown.
    o.barcode.type = barcodeType(o.barcode.typeName);
    // Expression and Text are both stored; which one supplies the code is not decided here.
    o.barcode.expression = a.text("Expression");
    o.barcode.showText = a.boolean("ShowText", true);
    o.barcode.calcCheckSum = a.boolean("CalcCheckSum", false);
    // The lower limit keeps the zoom positive: 0 or a negative number becomes 0.01.
    o.barcode.zoom = qBound(0.01, a.number("Zoom", 1), 100.0);
    o.text = a.text("Text");
    // Same normalisation as in readMemo: -90 becomes 270.
    o.rotation = ((a.integer("Rotation", 0) % 360) + 360) % 360;
}

void readShapeLike(const Attributes &a, ReportObject &o)
{
    o.diagonal = a.boolean("Diagonal", false);
    // Relies on the caller having set o.kind; a line takes nothing but Diagonal from here.
    if (o.kind == ObjectKind::Shape) {
        static const QHash<QString, ShapeKind> shapes{{QStringLiteral("skRoundRectangle"), ShapeKind::RoundRectangle},
                                                      {QStringLiteral("skEllipse"), ShapeKind::Ellipse},
                                                      {QStringLiteral("skTriangle"), ShapeKind::Triangle},
                                                      {QStringLiteral("skDiamond"), ShapeKind::Diamond},
                                                      {QStringLiteral("skDiagonal1"), ShapeKind::Diagonal1},
                                                      {QStringLiteral("skDiagonal2"), ShapeKind::Diagonal2}};
        // Rectangle stands for a missing Shape as well as for names outside the table.
        o.shape = shapes.value(a.text("Shape"), ShapeKind::Rectangle);
        o.curve = a.number("Curve", 2); // without Color (or with clNone) the shape is transparent
    }
    if (o.kind == ObjectKind::Gradient) {
        o.beginColor = a.color("BeginColor", Qt::white);
        o.endColor = a.color("EndColor", Qt::gray);
        // A missing Style, like every name but gsHorizontal, leaves this false.
        o.horizontalGradient = a.text("Style") == u"gsHorizontal";
    }
}

} // namespace zedirezov::report
