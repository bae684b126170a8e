#pragma once

// What the reports tab of the consultation window does without its
// widgets: the plant's three extra report parameters (read, offered in the
// parameter picker, saved), the installation's reference documents, the
// plant's reports folder, and the table of the report buttons.

#include "platform/db/Connection.h"
#include "reports/core/Registry.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace quendal::reports {

struct ExtraParam {
    QString code;  // L_PARAM_AS.CODE, empty for a free slot
    QString label; // its LIB_LONG
    bool operator==(const ExtraParam&) const = default;
};
using ExtraParams = std::array<ExtraParam, 3>;

// The plant's PARAM1 to PARAM3 of T_AUTRE_PARAM with their labels; free
// slots without a row.
ExtraParams readExtraParams(const QString& step);

// The parameter picker's query for slot `slot` (0 to 2): the parameters of
// the obligation list in use, but the seven that every report shows and the
// parameters of the two other slots (bound, never written into the text).
struct PickerQuery {
    QString sql;
    db::Params params;
};
PickerQuery extraParamPickerQuery(const ExtraParams& extra, int slot);

// Writes the three slots into T_AUTRE_PARAM, the plant's former rows
// deleted and the new one inserted in one transaction, for a user with
// rights (`rights`: administrator mode or the plant open for writing);
// without them nothing is written. False, the rows as they were and the
// French error shown, when the database refused: the report asked for does
// not start then.
bool SaveAutreParams(const QString& step, const ExtraParams& extra, bool rights);

// The reference documents of the installation (L_DOCUMENTS), in the order
// read.
struct ReferenceDocument {
    QString code;
    QString label;
};
QList<ReferenceDocument> referenceDocuments();
// The file of a document in the PDF folder (its code and type as file
// name), when the row exists, names a file of that folder (no path) and the
// file is there.
std::optional<QString> referenceDocumentPath(const QString& code);

// The plant's folder of the reports folder, created when missing; nothing
// when the plant's code cannot name a folder.
std::optional<QString> plantReportsFolder(const QString& step);

// The report buttons of the tab, in their order.
struct ReportButton {
    Report report;
    const char* name;    // the button's object name ("BoutonT1")
    QString caption;     // "Contacts"
    DocumentKind kind;   // its glyph: a word processor's or a spreadsheet's
    bool savesParams;    // the extra parameters saved before the report
    bool sludgeMenu;     // a menu "Station" / "Système de collecte" first
};
const std::array<ReportButton, ReportCount>& reportButtons();

} // namespace quendal::reports
