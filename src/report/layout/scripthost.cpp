/*
 * Answers the script's questions about the page from the running pass's own state, and prints the
 * bands it asks for.
 */
#include "layoutpass_p.h"

#include "report/layout/preparer.h"

namespace zedirezov::report {

// The engine as a template's script sees it while this pass prints.

namespace {
constexpr double PxPerMm = 96.0 / 25.4;
}

double LayoutPass::curY() const
{
    // The margin is in millimetres and the cursor in pixels: a 10 mm margin takes off 37.8.
    return m_templatePage ? m_cursor - m_templatePage->topMargin * PxPerMm : 0;
}

double LayoutPass::freeSpace() const
{
    return std::max(0.0, m_footerTop - m_cursor);
}

int LayoutPass::pageNo() const
{
    return m_pageNumber;
}

int LayoutPass::totalPages() const
{
    return m_firstPassPages;
}

void LayoutPass::showBand(const QString &name)
{
    Band *band = m_report.findBand(name);
    // An unknown name, or a call outside a template page, prints nothing.
    if (band && m_templatePage)
        printChain(*band, BandRole::Body);
}

void LayoutPass::message(const QString &text)
{
    m_preparer.addError(text);
}

} // namespace zedirezov::report
