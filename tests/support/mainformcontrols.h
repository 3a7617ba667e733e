#pragma once

// The main window's controls that the window's tests reach most, by their objectName.

#include "app/widgets/mainform.h"
#include "app/widgets/resultgrid.h"
#include "media/widgets/thumbnailstrip.h"
#include "report/widgets/reportpreview.h"
#include "support/formcontrols.h"

#include <QTextEdit>

namespace zedirezov::testsupport {

/// A test's window and its controls: the grid, the details text, the preview and the strip.
class MainFormControls
{
protected:
    app::TMainForm *m_form = nullptr;

    template <typename T>
    T *control(const char *name) const
    {
        return testsupport::control<T>(m_form, name);
    }
    app::ResultGrid *resultGrid() const { return control<app::ResultGrid>("DBGridX"); }
    QTextEdit *detailsText() const { return control<QTextEdit>("RE"); }
    report::ReportPreview *preview() const { return control<report::ReportPreview>("frxPrv"); }
    mediawidgets::ThumbnailStrip *strip() const { return control<mediawidgets::ThumbnailStrip>("BottomBar"); }
};

} // namespace zedirezov::testsupport
