/*
 * Builds a QTextDocument from the groups, bytes, characters and property changes of an RTF text.
 * The top of m_stack holds the current state, and its destination decides whether a byte is text
 * or part of a font name, the colour table or a picture. Text gathers in m_bytes (undecoded) and
 * m_text with the state it began in, m_runState, until flushText() inserts it; selectFont() and
 * the resets therefore flush before they change the state. finish() comes last and closes the edit
 * block that the constructor opened.
 */
#include "rtfbuilder_p.h"

#include "common/textcodec.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextTable>

namespace zedirezov::report::rtf {

namespace {

constexpr int kMaxDepth = 400;

// Lengths in RTF are twips; the document lays out in pixels at 96 dpi.
double pixels(int twips)
{
    // 1440 twips to the inch over 96 pixels: an indent of 720 is 48 pixels.
    return twips / 15.0;
}

} // namespace

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252; // symbol fonts: the bytes are glyph numbers
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    // 0 means no page known; codePageFor() and fontNameCodePage() then take the document's.
    default: return 0;
    }
}

QString decodeCodePage(const QByteArray &bytes, int codePage)
{
    if (codePage == 936 || codePage == 54936)
        return decodeGbk(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    const QByteArray name = codePage == 950 ? QByteArray("Big5")
        : codePage == 932                   ? QByteArray("Shift_JIS")
        : codePage == 949                   ? QByteArray("windows-949")
                                            : QByteArray("windows-") + QByteArray::number(codePage);
    // Stateless: half a character at the end is not kept for the next call, so bytes have to come
    // in whole runs, as m_bytes gathers them.
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(bytes);
    // No decoder by that name: each byte still gives one character.
    return QString::fromLatin1(bytes);
}

Builder::Builder(QTextDocument *document, const QFont &defaultFont)
    : m_document(document), m_editBlock(document), m_cursor(document), m_defaultFont(defaultFont)
{
    // The base state, which popGroup() never removes, so that the stack does not run empty.
    m_stack.emplace_back();
    document->setDefaultFont(defaultFont);
    document->setUndoRedoEnabled(false);
    // Outside an edit block every insertion lays its paragraph out again to place
    // the cursor, which takes time in the square of a long paragraph's length.
    m_editBlock.beginEditBlock();
}

Builder::~Builder()
{
    // finish() leaves a null cursor here, so the edit block is ended once, whether or not finish()
    // was called.
    if (!m_editBlock.isNull())
        m_editBlock.endEditBlock();
}

bool Builder::pushGroup()
{
    // The base state counts, so 399 groups can be open. After false nothing was pushed: a
    // popGroup() for that group would close the one around it.
    if (m_stack.size() >= size_t(kMaxDepth))
        return false;
    flushText();
    m_stack.push_back(m_stack.back());
    return true;
}

void Builder::popGroup()
{
    // Without this, text after the group would join the waiting run and take its format, as
    // m_runState is only set when both buffers are empty.
    flushText();
    const Destination leaving = m_stack.back().destination;
    if (leaving == Destination::FontTable)
        flushFontName();
    // Groups within a picture inherit its destination, so the depth tells which one closes it.
    const bool endsPicture = leaving == Destination::Picture && int(m_stack.size()) == m_pictureDepth;
    if (m_stack.size() > 1)
        m_stack.pop_back();
    if (endsPicture)
        insertPicture();
}

Destination Builder::parentDestination() const
{
    return m_stack.size() > 1 ? m_stack[m_stack.size() - 2].destination : Destination::Text;
}

void Builder::addByte(char byte)
{
    switch (state().destination) {
    case Destination::Text:
        if (state().hidden)
            return;
        if (m_bytes.isEmpty() && m_text.isEmpty())
            m_runState = state();
        // Kept undecoded, since a Chinese or Japanese character can come as two bytes in two
        // calls.
        m_bytes.append(byte);
        return;
    case Destination::FontTable:
        if (byte == ';')
            flushFontName();
        else
            m_fontName.append(byte);
        return;
    case Destination::ColorTable:
        if (byte == ';')
            flushColorEntry();
        return;
    case Destination::Picture: addPictureHex(byte); return;
    case Destination::Skip: return;
    }
}

void Builder::addText(const QString &text)
{
    if (state().destination != Destination::Text || state().hidden)
        return;
    if (m_bytes.isEmpty() && m_text.isEmpty())
        m_runState = state();
    // Bytes that came before are decoded now, or they would end up behind this text.
    if (!m_bytes.isEmpty()) {
        m_text += decodeCodePage(m_bytes, codePageFor(m_runState));
        m_bytes.clear();
    }
    m_text += text;
}

void Builder::addUnicode(char32_t code)
{
    if (state().destination == Destination::FontTable) {
        m_fontNameText += decodeCodePage(m_fontName, fontNameCodePage()) + QString::fromUcs4(&code, 1);
        m_fontName.clear();
        return;
    }
    addText(QString::fromUcs4(&code, 1));
}

int Builder::codePageFor(const State &state) const
{
    const int font = state.font >= 0 ? state.font : m_defaultFontIndex;
    const int codePage = m_fonts.value(font).codePage;
    return codePage != 0 ? codePage : m_documentCodePage;
}

QTextCharFormat Builder::charFormat(const State &s) const
{
    QTextCharFormat format;
    const int font = s.font >= 0 ? s.font : m_defaultFontIndex;
    const auto entry = m_fonts.constFind(font);
    if (entry != m_fonts.constEnd() && !entry->name.isEmpty())
        format.setFontFamilies({entry->name});
    // 21 half points are 10.5 points; 0 leaves the size to the document's default font.
    if (s.halfPoints > 0)
        format.setFontPointSize(s.halfPoints / 2.0);
    format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.italic);
    format.setFontUnderline(s.underline);
    format.setFontStrikeOut(s.strike);
    // Entry 0, an index past the table and an automatic colour set nothing.
    if (s.color > 0 && s.color < m_colors.size() && m_colors.at(s.color).isValid())
        format.setForeground(m_colors.at(s.color));
    if (s.background > 0 && s.background < m_colors.size() && m_colors.at(s.background).isValid())
        format.setBackground(m_colors.at(s.background));
    if (s.vertical != 0)
        format.setVerticalAlignment(s.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
    return format;
}

void Builder::flushText()
{
    if (!m_bytes.isEmpty()) {
        m_text += decodeCodePage(m_bytes, codePageFor(m_runState));
        m_bytes.clear();
    }
    if (m_text.isEmpty())
        return;
    // The cursor goes into or out of the table first, as the block format has to land on the
    // paragraph that takes the text.
    if (m_runState.inTable)
        enterTableCell();
    else
        leaveTable();
    if (!m_blockStarted)
        applyBlockFormat(m_runState);
    m_cursor.insertText(m_text, charFormat(m_runState));
    m_text.clear();
    m_lastWasParagraph = false;
}

void Builder::applyBlockFormat(const State &s)
{
    QTextBlockFormat format;
    format.setAlignment(s.alignment);
    format.setLeftMargin(pixels(s.leftIndent));
    format.setRightMargin(pixels(s.rightIndent));
    format.setTextIndent(pixels(s.firstIndent));
    format.setTopMargin(pixels(s.spaceBefore));
    format.setBottomMargin(pixels(s.spaceAfter));
    if (s.lineSpacing != 0) {
        // With lineMultiple, 240 is single spacing: 360 gives 150 %. Otherwise 360 is at least 24
        // pixels and -360 exactly 24.
        if (s.lineMultiple && s.lineSpacing > 0)
            format.setLineHeight(s.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (s.lineSpacing > 0)
            format.setLineHeight(pixels(s.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(pixels(-s.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    m_cursor.setBlockFormat(format);
    m_blockStarted = true;
}

void Builder::paragraph()
{
    flushText();
    if (state().destination != Destination::Text)
        return;
    if (state().inTable)
        enterTableCell();
    else
        leaveTable();
    // Set again from the state at the paragraph's end, which overrides what its first text set.
    applyBlockFormat(state());
    m_cursor.insertBlock();
    m_blockStarted = false;
    m_lastWasParagraph = true;
}

void Builder::lineBreak()
{
    addText(QString(QChar::LineSeparator));
}

void Builder::selectFont(int index)
{
    // Ends the waiting run; text that follows would else join it and keep the old font and code
    // page.
    flushText();
    state().font = index;
}

void Builder::resetCharacter()
{
    flushText();
    State &s = state();
    s.font = m_defaultFontIndex;
    s.halfPoints = 0;
    s.bold = s.italic = s.underline = s.strike = s.hidden = false;
    s.color = s.background = s.vertical = 0;
}

void Builder::resetParagraph()
{
    flushText();
    State &s = state();
    s.alignment = Qt::AlignLeft;
    s.leftIndent = s.rightIndent = s.firstIndent = 0;
    s.spaceBefore = s.spaceAfter = s.lineSpacing = 0;
    s.lineMultiple = false;
    s.inTable = false;
}

void Builder::fontTableNumber(int index)
{
    // Before m_fontNumber changes, or the waiting name would go to the new font. A number met
    // twice starts from a fresh entry.
    flushFontName();
    m_fontNumber = index;
    m_fonts.insert(index, FontEntry());
}

void Builder::fontTableCharset(int charset)
{
    if (m_fontNumber >= 0)
        m_fonts[m_fontNumber].codePage = codePageOfCharset(charset);
}

void Builder::fontTableCodePage(int codePage)
{
    if (m_fontNumber >= 0)
        m_fonts[m_fontNumber].codePage = codePage;
}

int Builder::fontNameCodePage() const
{
    const int codePage = m_fonts.value(m_fontNumber).codePage;
    return codePage != 0 ? codePage : m_documentCodePage;
}

void Builder::flushFontName()
{
    const QString name = (m_fontNameText + decodeCodePage(m_fontName, fontNameCodePage())).trimmed();
    // popGroup() flushes again after the name's semicolon; the empty name must not wipe out the
    // one stored.
    if (m_fontNumber >= 0 && !name.isEmpty())
        m_fonts[m_fontNumber].name = name;
    m_fontName.clear();
    m_fontNameText.clear();
}

void Builder::colorComponent(char which, int value)
{
    const int clamped = qBound(0, value, 255);
    if (which == 'r')
        m_red = clamped;
    else if (which == 'g')
        m_green = clamped;
    else
        m_blue = clamped;
}

void Builder::flushColorEntry()
{
    // An entry without components is the automatic colour.
    if (m_red < 0 && m_green < 0 && m_blue < 0)
        m_colors.append(QColor());
    else
        m_colors.append(QColor(qMax(0, m_red), qMax(0, m_green), qMax(0, m_blue)));
    // -1 marks a component as not given. Each semicolon adds an entry, the automatic one too, so
    // that an entry's place stays the index the text uses.
    m_red = m_green = m_blue = -1;
}

void Builder::finish()
{
    flushText();
    leaveTable();
    m_editBlock.endEditBlock();
    m_editBlock = QTextCursor();
    growShortRows();
    // The closing \par of the last paragraph leaves an empty block behind it.
    if (m_lastWasParagraph && m_document->blockCount() > 1) {
        QTextCursor end(m_document);
        end.movePosition(QTextCursor::End);
        // Deleting back from the empty last block joins it to the one before.
        if (end.block().text().isEmpty())
            end.deletePreviousChar();
    }
}

} // namespace zedirezov::report::rtf
