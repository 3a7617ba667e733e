#pragma once

#include <QImage>
#include <QSizeF>
#include <QTextFormat>

class QTextCharFormat;
class QTextDocument;

namespace zedirezov::report {

/// Pictures inside rich text: each is one object character of the document whose format
/// holds the image and the size it prints at, drawn by a handler the document is given.
/// The layout counts it in its line like a tall glyph, so it takes room in the text's height.
namespace richpicture {

/// The object type of a picture character.
constexpr int ObjectType = QTextFormat::UserObject + 71;

/// The format of a picture character that shows `image` at `printedPx` (96-dpi pixels).
QTextCharFormat format(const QImage &image, const QSizeF &printedPx);

/// Whether a character format is a picture's.
bool isPicture(const QTextFormat &format);
/// The picture's image; null for other formats.
QImage image(const QTextFormat &format);
/// The picture's printed size in 96-dpi pixels.
QSizeF size(const QTextFormat &format);

/// Lets the document lay out and draw its picture characters (once per document; a
/// document without the handler shows nothing for them).
void install(QTextDocument *document);

} // namespace richpicture

} // namespace zedirezov::report
