#pragma once

namespace zedirezov::report {

class PdfObjects;

/// Where QPdfWriter made a bold up by drawing a text's glyphs a second time half a line's
/// thickness to the left (marked with an empty /ActualText), so that readers find the text
/// twice: the copy goes, and the glyphs are filled and stroked once instead, thickened as
/// the renderer makes bold up; a face that is bold though it does not say so (its name
/// has Bold, Heavy or Black) is drawn as it is. Qt does this for rich text, whose glyphs
/// the renderer does not draw itself, and for such faces.
void mergeBoldCopies(PdfObjects &objects);

} // namespace zedirezov::report
