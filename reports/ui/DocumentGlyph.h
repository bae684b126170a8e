#pragma once

// The glyph of a report's document on its button: a sheet with a grid for a
// spreadsheet, lines of text for a text document, in the colours of the
// office suite chosen (LibreOffice's or Microsoft Office's).

#include "reports/core/ReportRun.h"

#include <QIcon>

namespace quendal {

QIcon documentGlyph(reports::DocumentKind kind, bool libreOffice);

} // namespace quendal
