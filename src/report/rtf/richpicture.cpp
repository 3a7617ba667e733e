/*
 * Keeps a picture entirely in a character's format: format() stores the object type, the image and
 * its size there, and image() and size() read them back once isPicture() has confirmed the type.
 * The handler that install() registers with the document's layout gets its measurements and pixels
 * through the same two readers.
 */
#include "report/rtf/richpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace zedirezov::report::richpicture {

namespace {

// Ids from UserProperty upwards do not collide with Qt's own format properties.
constexpr int ImageProperty = QTextFormat::UserProperty + 71;
constexpr int SizeProperty = QTextFormat::UserProperty + 72;

// The handler the document's layout asks for a picture's size and to draw it. Its size is
// the format's own, whatever the resolution of the device the document lays out on.
class PictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override { return size(format); }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        const QImage picture = image(format);
        // A format with a size but no image still takes its room, since intrinsicSize() does not
        // look at the image.
        if (picture.isNull())
            return;
        // Without save and restore the smoothing hint would stay on for whatever the painter draws
        // next.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(rect, picture);
        painter->restore();
    }
};

} // namespace

QTextCharFormat format(const QImage &image, const QSizeF &printedPx)
{
    QTextCharFormat f;
    f.setObjectType(ObjectType);
    f.setProperty(ImageProperty, image);
    f.setProperty(SizeProperty, printedPx);
    return f;
}

bool isPicture(const QTextFormat &format)
{
    return format.objectType() == ObjectType;
}

QImage image(const QTextFormat &format)
{
    return isPicture(format) ? format.property(ImageProperty).value<QImage>() : QImage();
}

QSizeF size(const QTextFormat &format)
{
    return isPicture(format) ? format.property(SizeProperty).toSizeF() : QSizeF();
}

void install(QTextDocument *document)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // Makes repeated calls harmless, so the builder can call this for every picture it inserts.
    if (layout->handlerForObject(ObjectType))
        return;
    // The layout is the handler's parent and deletes it.
    layout->registerHandler(ObjectType, new PictureHandler(layout));
}

} // namespace zedirezov::report::richpicture

#include "richpicture.moc"
