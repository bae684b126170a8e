/*
 * Fills the contacts sheet T1 of a plant. One query on T_STEP, with its commune by LEFT JOIN,
 * gives the plant's identity and the codes of five organisations. GetIntervenant then reads each
 * organisation from L_INTERVENANT, and its seven lines go to column 2 of sheet 1 at the rows
 * kRoles lists. contactsReport wraps that fill with the template, the temp file, the output name
 * and the closing question, and Contacts hands the resulting spec to runReport.
 */
#include "reports/core/Contacts.h"

#include "platform/db/Query.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"

#include <array>

namespace quendal::reports {

namespace {

// The seven texts of an organisation; all empty for a code the list does
// not have.
struct Intervenant {
    QString Nom, Fonction, Adresse, Telephone, Fax, Email, Contact;
};

// Only the first matching row is read; a code without a row returns all seven texts empty.
Intervenant GetIntervenant(qint64 aIntervenant)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE_INTERVENANT)"));
    q.bind(QStringLiteral("CODE_INTERVENANT"), aIntervenant);
    q.open();
    Intervenant i;
    if (q.isEmpty())
        return i;
    q.first();
    i.Nom = q[QStringLiteral("NOM")].toString();
    i.Fonction = q[QStringLiteral("FONCTION_CONTACT")].toString();
    i.Adresse = q[QStringLiteral("RUE")].toString();
    i.Telephone = q[QStringLiteral("TEL")].toString();
    i.Fax = q[QStringLiteral("FAX")].toString();
    i.Email = q[QStringLiteral("EMAIL")].toString();
    i.Contact = q[QStringLiteral("CONTACT")].toString();
    return i;
}

// The rows of each role's seven lines: name, contact, function, address,
// telephone, fax, e-mail.
struct Role {
    const char* column;
    std::array<int, 7> rows;
};
// Row numbers are of column 2 on sheet 1; the operator's seven skip row 21, which the fill leaves
// as the template has it.
constexpr std::array<Role, 5> kRoles = {{
    {"S_CODE_INTERVENANT_MO", {10, 11, 12, 13, 14, 15, 16}},
    {"S_CODE_INTERVENANT_EX", {19, 20, 22, 23, 24, 25, 26}},
    {"S_CODE_INSTRUCT", {28, 29, 30, 31, 32, 33, 34}},
    {"S_CODE_AGENCE", {36, 37, 38, 39, 40, 41, 42}},
    {"S_CODE_SATESE", {44, 45, 46, 47, 48, 49, 50}},
}};

} // namespace

void fillContacts(SpreadsheetDoc& doc, const QString& step)
{
    db::Query q(dataConnection(),
                QStringLiteral("SELECT A.S_NOM_AGGLO,A.S_NOM,B.NOMMIN,A.S_C_INSEE,A.S_CODE_INTERVENANT_MO,"
                               "A.S_CODE_INTERVENANT_EX,A.S_CODE_INSTRUCT,A.S_CODE_AGENCE,A.S_CODE_SATESE"
                               " FROM T_STEP A LEFT JOIN L_COMMUNES B ON (A.S_C_INSEE = B.NUMERO) WHERE (A.S_ID = :S_ID)"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    q.first();
    // A plant that is not found still fills the sheet: every text comes out empty and every
    // organisation code as 0.
    const bool found = !q.isEmpty();
    const auto text = [&](const char* column) { return found ? q[QString::fromLatin1(column)].toString() : QString(); };
    const auto code = [&](const char* column) { return found ? q[QString::fromLatin1(column)].toLongLong() : 0; };

    ExcelWriteLineString(doc, 1, 4, 2, text("S_NOM_AGGLO"));
    // Name and commune share one cell: S_NOM "Lagune" with no matching commune (the LEFT JOIN
    // gives NULL) writes "Lagune ()".
    ExcelWriteLineString(doc, 1, 5, 2, text("S_NOM") + QStringLiteral(" (") + text("NOMMIN") + QLatin1Char(')'));
    ExcelWriteLineString(doc, 1, 6, 2, step);
    // Row 7 gets GetDep's text for the INSEE code, an empty code when the plant is missing.
    ExcelWriteLineString(doc, 1, 7, 2, GetDep(text("S_C_INSEE")));
    for (const Role& role : kRoles) {
        const Intervenant i = GetIntervenant(code(role.column));
        // Put in the sheet's order, not the struct's: the contact comes second, before the
        // function, matching the row order of kRoles.
        const std::array<QString, 7> lines = {i.Nom, i.Contact, i.Fonction, i.Adresse, i.Telephone, i.Fax, i.Email};
        for (size_t k = 0; k < lines.size(); ++k)
            ExcelWriteLineString(doc, 1, role.rows[k], 2, lines[k]);
    }
}

ReportSpec contactsReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.templateName = QStringLiteral("Modele_tableauT1_1");
    spec.tempFile = QStringLiteral("T1");
    spec.version = QStringLiteral("1.0");
    spec.outputName = namedByDay(QStringLiteral("Tableau_T1_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir le tableau T1 ?");
    // The plant code is captured by value, so the fill does not depend on the caller's string
    // staying alive after the spec is returned.
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod&) { fillContacts(doc, step); };
    return spec;
}

void Contacts(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, contactsReport(request.step));
}

} // namespace quendal::reports
