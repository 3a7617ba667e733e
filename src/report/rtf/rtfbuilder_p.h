#pragma once

// Private parts of the RTF reader: the group state and the builder that turns
// tokens into a QTextDocument. Only rtfreader*.cpp include this.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QTextTableCellFormat>

#include <utility>
#include <vector>

class QTextDocument;
class QTextTable;

namespace zedirezov::report::rtf {

enum class Destination { Text, FontTable, ColorTable, Picture, Skip };

enum class PictureKind { Unknown, Png, Jpeg, DeviceIndependent, DeviceDependent, Metafile, EnhancedMetafile };

/// A \pict group as it is read: its kind, sizes and data.
struct PictureData
{
    PictureKind kind = PictureKind::Unknown;
    int width = 0, height = 0;            // \picw \pich: pixels of a bitmap, 0.01 mm of a metafile
    int goalWidth = 0, goalHeight = 0;    // \picwgoal \pichgoal, twips
    int scaleX = 100, scaleY = 100;       // \picscalex \picscaley, per cent
    int bitsPerPixel = 1, widthBytes = 0; // \wbmbitspixel \wbmwidthbytes of a device-dependent bitmap
    QByteArray bytes;
    int highNibble = -1; // of a hex pair half read
};

/// A line of a table cell's frame: \brdrs (or another style) \brdrwN \brdrcfN.
struct Border
{
    bool set = false; // named by the row definition
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int widthTwips = 15;
    int color = 0; // index into the colour table; 0 = black
};

enum class BorderTarget {
    None,
    CellTop,
    CellLeft,
    CellBottom,
    CellRight,
    RowTop,
    RowLeft,
    RowBottom,
    RowRight,
    RowInnerHorizontal,
    RowInnerVertical
};

/// A cell as its row's definition gives it, up to its \cellx.
struct CellDefinition
{
    int right = 0;      // twips from the row's left edge
    Border edges[4];    // top, left, bottom, right
    int background = 0; // \clcbpat index; 0 = none
};

/// Character and paragraph properties; each group starts with a copy of its parent's.
struct State
{
    Destination destination = Destination::Text;
    // character
    int font = -1;      // index into the font table; -1 = none named
    int halfPoints = 0; // \fs; 0 = the default font's size
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int color = 0;      // \cf index; 0 = automatic
    int background = 0; // \cb / \highlight index
    int vertical = 0;   // 1 superscript, -1 subscript
    // paragraph
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0; // twips
    int spaceBefore = 0, spaceAfter = 0, lineSpacing = 0; // twips; \sl, negative = exactly
    bool lineMultiple = false;
    bool inTable = false;
    // reading
    int unicodeSkip = 1; // \uc
};

struct FontEntry
{
    QString name;
    int codePage = 0;
};

/// Builds the document as the reader walks the tokens.
class Builder
{
public:
    Builder(QTextDocument *document, const QFont &defaultFont);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    State &state() { return m_stack.back(); }
    bool pushGroup();
    void popGroup();
    int depth() const { return int(m_stack.size()); }

    void setDocumentCodePage(int codePage) { m_documentCodePage = codePage; }
    void setDefaultFontIndex(int index) { m_defaultFontIndex = index; }

    void addByte(char byte);
    void addUnicode(char32_t code);
    void addText(const QString &text);
    void paragraph();
    void lineBreak();
    void tab() { addText(QStringLiteral("\t")); }

    // pictures: \pict starts one in the current group, which its closing brace ends
    void startPicture();
    PictureData &picture() { return m_picture; }
    void addPictureBytes(const QByteArray &bytes) { m_picture.bytes += bytes; }
    /// What the group around the current one reads (a \*\shppict group takes its parent's).
    Destination parentDestination() const;
    QStringList takeWarnings() { return std::exchange(m_warnings, {}); }

    /// Writes the pending run with the properties it was collected under.
    void flushText();
    void selectFont(int index);
    void resetCharacter();
    void resetParagraph();

    // tables
    void rowDefinition();
    void cellBoundary(int twips);
    void cellGap(int twips) { m_rowGap = twips; }
    void rowHeight(int twips) { m_rowHeight = qBound(-32767, twips, 32767); }
    /// The border that the following \brdr words describe.
    void selectBorder(BorderTarget target);
    void borderStyle(QTextFrameFormat::BorderStyle style);
    void borderWidth(int twips);
    void borderColor(int index);
    void cellBackground(int index) { m_pendingCell.background = index; }
    void endCell();
    void endRow();

    // font and colour tables
    void fontTableNumber(int index);
    void fontTableCharset(int charset);
    void fontTableCodePage(int codePage);
    void colorComponent(char which, int value);

    /// Flushes what is pending and removes the empty paragraph that a final \par leaves.
    void finish();

private:
    void flushFontName();
    int fontNameCodePage() const;
    void flushColorEntry();
    void applyBlockFormat(const State &state);
    void startTable();
    void enterTableCell();
    void leaveTable();
    QTextTableCellFormat cellFormat(int column) const;
    void noteRowHeight();
    void growShortRows();
    Border *selectedBorder();
    void addPictureHex(char byte);
    void insertPicture();
    QTextCharFormat charFormat(const State &state) const;
    int codePageFor(const State &state) const;

    QTextDocument *m_document;
    QTextCursor m_editBlock; // holds the document in one edit block while it is built
    QTextCursor m_cursor;
    QFont m_defaultFont;
    std::vector<State> m_stack;
    QByteArray m_bytes; // bytes of the current run, decoded together (GBK pairs)
    QString m_text;     // decoded text of the current run
    State m_runState;   // the properties the pending run was written with
    bool m_blockStarted = false;
    bool m_lastWasParagraph = false;

    QHash<int, FontEntry> m_fonts;
    int m_fontNumber = -1;
    QByteArray m_fontName;  // bytes of the font name being read
    QString m_fontNameText; // what \u gave of it
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    int m_documentCodePage = 936; // without \ansicpg: the workstation's system code page
    int m_defaultFontIndex = -1;

    PictureData m_picture;
    int m_pictureDepth = 0; // of the \pict group being read; 0 = none
    QStringList m_warnings;

    QTextTable *m_table = nullptr;
    int m_row = 0, m_column = 0, m_columnCount = 0;
    int m_cellRow = -1, m_cellColumn = -1; // the cell the cursor is in
    bool m_rowEnded = false;
    QList<CellDefinition> m_cells; // of the row being defined, each closed by its \cellx
    CellDefinition m_pendingCell;  // what the next \cellx closes
    Border m_rowBorders[6];        // \trbrdr t l b r h v: the row's outer and inner lines
    BorderTarget m_borderTarget = BorderTarget::None;
    int m_rowGap = 0;
    int m_rowHeight = 0; // \trrh, twips: at least (or, below 0, exactly) that tall
    struct RowHeights
    {
        QTextTable *table;
        QList<double> pixels; // a row's least height; 0 = as its content
    };
    std::vector<RowHeights> m_rowHeights;
};

/// The picture of a \pict group; a null image and the reason in *problem when it cannot be shown.
QImage decodePicture(const PictureData &picture, QString *problem);

/// The size a picture prints at in 96-dpi pixels: its goal size scaled, or its own size.
QSizeF printedSize(const PictureData &picture, const QSize &imageSize);

/// Decodes bytes of a Windows code page (936 = GBK).
QString decodeCodePage(const QByteArray &bytes, int codePage);

/// The code page of an RTF \fcharset value; 0 when it names none.
int codePageOfCharset(int charset);

} // namespace zedirezov::report::rtf
