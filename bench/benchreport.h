#pragma once

// The benchmarks' report: an A4 page with six 1024x768 examination pictures and
// twelve lines of text, as the workstation's reports have them.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <vector>

namespace zedirezov::bench {

// A photograph-like picture: smooth shading with grain, so that JPEG has work to do.
inline QByteArray examinationPicture(int seed)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qBound(0, (x * 255 / 1024 + y * 128 / 768 + seed * 20) % 256 + int(random.bounded(40)) - 20,
                                 255);
            line[x] = qRgb(g, g, g);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

/// The six pictures, seeds 0 to 5.
inline std::vector<QByteArray> examinationPictures()
{
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(examinationPicture(i));
    return pictures;
}

// Picture.PropData as the designer writes it: "Data", binary, class name, size, file.
inline QByteArray picturePropData(const QByteArray &jpeg)
{
    QByteArray payload(1, char(10));
    payload += "TJPEGImage";
    char size[4];
    qToLittleEndian<quint32>(quint32(jpeg.size()), size);
    payload += QByteArray(size, 4) + jpeg;
    QByteArray prop("\x04"
                    "Data"
                    "\x0A");
    qToLittleEndian<quint32>(quint32(payload.size()), size);
    prop += QByteArray(size, 4) + payload;
    return prop.toHex().toUpper();
}

/// The template of the six-picture page. embedded: the pictures in the picture views;
/// empty leaves the views for the filling to fill. stretched: the band and its memos
/// grow with their text. Each memo holds the line of findings lineRepeats times (1 to 12),
/// which wraps to as many lines; the page holds twelve lines of text.
inline QByteArray sixPictureTemplate(const std::vector<QByteArray> &embedded, bool stretched, int lineRepeats)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.7\">"
                     "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
                     "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                     "<TfrxMasterData Name=\"MasterData1\" Height=\"1000\" Left=\"0\" Top=\"18\" Width=\"718\" "
                     "RowCount=\"1\"";
    xml += stretched ? QByteArray(" Stretched=\"True\">") : QByteArray(">");
    for (int i = 0; i < 6; ++i) {
        xml += QStringLiteral("<TfrxPictureView Name=\"Picture%1\" Left=\"%2\" Top=\"%3\" Width=\"350\" Height=\"262\"")
                   .arg(i + 1)
                   .arg(i % 2 * 365)
                   .arg(i / 2 * 270)
                   .toUtf8();
        xml += embedded.empty() ? QByteArray("/>") : " Picture.PropData=\"" + picturePropData(embedded[i]) + "\"/>";
    }
    const QString line = QStringLiteral(
        "超声所见：肝脏大小形态正常，包膜光滑，实质回声均匀，血管走行清晰。胆囊大小正常，壁光滑。");
    const QString stretch = stretched ? QStringLiteral(" StretchMode=\"smActualHeight\"") : QString();
    // Twelve lines of text in all, under the pictures and above the bottom margin: a band
    // taller than the page would go on over a second one.
    for (int i = 0; i < 12 / lineRepeats; ++i) {
        xml += QStringLiteral("<TfrxMemoView Name=\"Text%1\" Left=\"0\" Top=\"%2\" Width=\"718\" Height=\"%3\" "
                              "Font.Height=\"-13\" Font.Name=\"宋体\"%4 Text=\"%5\"/>")
                   .arg(i + 1)
                   .arg(818 + i * 19 * lineRepeats)
                   .arg(19 * lineRepeats - 0.1)
                   .arg(stretch, line.repeated(lineRepeats))
                   .toUtf8();
    }
    xml += "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    return xml;
}

} // namespace zedirezov::bench
