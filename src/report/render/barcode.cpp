#include "report/render/barcode.h"

#include "report/render/preparedreport.h"

#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

#include <cctype>
#include <memory>

namespace zedirezov::report {

namespace {

struct Encoding
{
    Encoding(int type, QByteArray bytes, int checkOption = 0)
        : symbology(type), data(std::move(bytes)), option2(checkOption)
    {}

    int symbology = BARCODE_CODE39;
    QByteArray data;
    int inputMode = DATA_MODE;
    int option2 = 0;
    QString text; // shown instead of the encoder's text when not empty
};

QByteArray leading(const QString &data, qsizetype count)
{
    return data.left(count).toLatin1();
}

// The designer gives EAN and UPC data with its check digit, right or wrong, or
// shorter, filled with zeros in front: the encoder works the check digit out itself.
QByteArray withoutCheckDigit(const QString &data, qsizetype digits)
{
    return leading(data, digits).rightJustified(digits, '0');
}

// GS1-128 starts with FNC1 and the application identifier: the first two digits
// stand in as one, so that the bars are those of FNC1 and the data.
Encoding gs1Encoding(const QString &data)
{
    const QByteArray bytes = data.toLatin1();
    if (bytes.size() <= 2 || !std::isdigit(uchar(bytes[0])) || !std::isdigit(uchar(bytes[1])))
        return {BARCODE_CODE128, bytes};
    Encoding e(BARCODE_GS1_128, '[' + bytes.left(2) + ']' + bytes.mid(2));
    e.inputMode = GS1_MODE | GS1NOCHECK_MODE;
    e.text = data;
    return e;
}

Encoding encodingOf(BarcodeType type, const QString &data)
{
    const QByteArray bytes = data.toLatin1();
    switch (type) {
    case BarcodeType::Code39: return {BARCODE_CODE39, bytes.toUpper()};
    case BarcodeType::Code39Extended: return {BARCODE_EXCODE39, bytes};
    case BarcodeType::Code93:
    case BarcodeType::Code93Extended: return {BARCODE_CODE93, bytes};
    case BarcodeType::Code128A:
    case BarcodeType::Code128B: return {BARCODE_CODE128B, bytes};
    case BarcodeType::Code128C: return {BARCODE_CODE128, bytes};
    case BarcodeType::Ean128A:
    case BarcodeType::Ean128B:
    case BarcodeType::Ean128C: return gs1Encoding(data);
    case BarcodeType::Interleaved2of5: return {BARCODE_C25INTER, bytes};
    case BarcodeType::Industrial2of5: return {BARCODE_C25IND, bytes};
    case BarcodeType::Matrix2of5: return {BARCODE_C25STANDARD, bytes};
    case BarcodeType::Msi: return {BARCODE_MSI_PLESSEY, bytes, 1}; // with its modulo-10 check digit
    case BarcodeType::PostNet: return {BARCODE_POSTNET, bytes};
    case BarcodeType::Codabar: {
        // The designer adds the start and stop characters A and B where the data has none.
        const bool framed = !bytes.isEmpty() && QByteArrayView("ABCDabcd").contains(bytes[0]);
        return {BARCODE_CODABAR, framed ? bytes.toUpper() : 'A' + bytes.toUpper() + 'B'};
    }
    case BarcodeType::Ean8: return {BARCODE_EANX, withoutCheckDigit(data, 7)};
    case BarcodeType::Ean13: return {BARCODE_EANX, withoutCheckDigit(data, 12)};
    case BarcodeType::UpcA: return {BARCODE_UPCA, withoutCheckDigit(data, 11)};
    case BarcodeType::UpcE0: return {BARCODE_UPCE, '0' + leading(data, 6)}; // number system 0
    case BarcodeType::UpcE1: return {BARCODE_UPCE, '1' + leading(data, 6)}; // number system 1
    case BarcodeType::UpcSupp2: return {BARCODE_EANX, withoutCheckDigit(data, 2)};
    case BarcodeType::UpcSupp5: return {BARCODE_EANX, withoutCheckDigit(data, 5)};
    case BarcodeType::Unknown: break;
    }
    return {BARCODE_CODE39, bytes.toUpper()};
}

// The types whose check digit is the designer's choice (CalcCheckSum); the others have theirs always or never.
bool hasOptionalCheckDigit(int symbology)
{
    return symbology == BARCODE_CODE39 || symbology == BARCODE_EXCODE39 || symbology == BARCODE_C25INTER
        || symbology == BARCODE_C25IND || symbology == BARCODE_C25STANDARD || symbology == BARCODE_CODABAR;
}

bool moduleSet(const zint_symbol &s, int row, int column)
{
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Each row's runs of dark modules as one bar each; rows without a height count as one unit.
BarcodeSymbol barsOf(const zint_symbol &s)
{
    BarcodeSymbol out;
    out.width = s.width;
    double y = 0;
    for (int row = 0; row < s.rows; ++row) {
        const double h = s.row_height[row] > 0 ? s.row_height[row] : 1;
        for (int x = 0; x < s.width;) {
            if (!moduleSet(s, row, x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < s.width && moduleSet(s, row, end))
                ++end;
            out.bars.append(QRectF(x, y, end - x, h));
            x = end;
        }
        y += h;
    }
    out.height = y;
    out.text = QString::fromUtf8(reinterpret_cast<const char *>(s.text));
    return out;
}

} // namespace

std::optional<BarcodeSymbol> encodeBarcode(const BarcodeStyle &style, const QString &data, QString *error)
{
    Encoding e = encodingOf(style.type, data);
    if (style.calcCheckSum && hasOptionalCheckDigit(e.symbology))
        e.option2 = 1;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) {
        *error = QStringLiteral("out of memory");
        return std::nullopt;
    }
    s->symbology = e.symbology;
    s->input_mode = e.inputMode;
    s->option_2 = e.option2;
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(e.data.constData()), int(e.data.size()))
        >= ZINT_ERROR) {
        *error = QString::fromLatin1(s->errtxt);
        return std::nullopt;
    }
    BarcodeSymbol symbol = barsOf(*s);
    if (!e.text.isEmpty())
        symbol.text = e.text;
    return symbol;
}

void paintBarcode(QPainter &p, const PreparedItem &item)
{
    if (!item.barcode || item.barcode->width <= 0 || item.barcode->height <= 0)
        return;
    const BarcodeSymbol &s = *item.barcode;
    p.save();
    p.setClipRect(item.rect, Qt::IntersectClip);
    QRectF box = item.rect;
    if (item.rotation) {
        // Laid out in the unturned box, then turned about the centre as texts are.
        p.translate(box.center());
        p.rotate(-item.rotation);
        const bool turned = item.rotation == 90 || item.rotation == 270;
        const QSizeF size = turned ? box.size().transposed() : box.size();
        box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
    }
    const QFontMetricsF fm(item.font);
    const double textHeight = s.text.isEmpty() ? 0 : std::min(fm.height(), box.height() / 2);
    const QRectF bars(box.topLeft(), QSizeF(box.width(), box.height() - textHeight));
    const double sx = bars.width() / s.width;
    const double sy = bars.height() / s.height;
    for (const QRectF &bar : s.bars)
        p.fillRect(QRectF(bars.left() + bar.x() * sx, bars.top() + bar.y() * sy, bar.width() * sx, bar.height() * sy),
                   Qt::black);
    if (textHeight > 0) {
        // A text wider than a narrow symbol (UPC-E, the add-ons) is set smaller, not cut.
        QFont font = item.font;
        const double wide = fm.horizontalAdvance(s.text);
        if (wide > box.width() && font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * box.width() / wide)));
        p.setFont(font);
        p.setPen(item.color);
        p.drawText(QRectF(box.left(), bars.bottom(), box.width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, s.text);
    }
    p.restore();
}

} // namespace zedirezov::report
