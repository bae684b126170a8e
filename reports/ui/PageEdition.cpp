/*
 * Builds a tab with three extra-parameter slots, a grid of report buttons and a reference-document
 * chooser, plus a button that opens the plant's report folder. Each slot shows a code and a label
 * in read-only edits; "..." picks a new value and "-" clears it. extraParams reads the slots back
 * from those edits, and SaveAutreParams stores them for m_step before reports flagged to need them
 * and on closing. A report button runs its registered builder with m_step. The two sludge buttons
 * first pop a menu that chooses station ("S") or collection system ("C"). The picker, the report
 * context and the menu display go through pickParameter, makeContext and showMenu, which can be
 * replaced by assigning those members.
 */
#include "reports/ui/PageEdition.h"

#include "plant/ui/ListeParametre.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "reports/ui/DocumentGlyph.h"
#include "reports/ui/WidgetReportContext.h"
#include "shell/core/Globals.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using reports::Report;

namespace {

// Display-only edit: read-only, never takes focus and is painted in the button colour.
TEnhancedEdit* greyEdit(QWidget* parent)
{
    auto* e = new TEnhancedEdit(parent);
    e->setReadOnly(true);
    e->SetEditUseColorEnter(false);
    e->SetColor(parent->palette().color(QPalette::Button));
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The parameter picker over the query of a slot.
std::optional<reports::ExtraParam> pickInList(QWidget* owner, const reports::PickerQuery& query, const QString& current)
{
    TFicheListeParametre picker(owner, current, true, query.sql, query.params);
    // Yields nothing when cancelled or when the query has no current row, so CODE and LIB_LONG are
    // read only from an existing row.
    if (picker.exec() != QDialog::Accepted || !picker.LaRequete->isOpen() || picker.LaRequete->eof())
        return std::nullopt;
    return reports::ExtraParam{(*picker.LaRequete)[QStringLiteral("CODE")].toString(),
                               (*picker.LaRequete)[QStringLiteral("LIB_LONG")].toString()};
}

} // namespace

TPageEdition::TPageEdition(QWidget* parent, const QString& step, const QString& sySandre, bool rights)
    : QWidget(parent), m_step(step), m_sySandre(sySandre), m_rights(rights)
{
    setObjectName(QStringLiteral("PageEdition"));
    pickParameter = [this](const reports::PickerQuery& query, const QString& current) {
        return pickInList(this, query, current);
    };
    makeContext = [this](QWidget* sender) { return widgetReportContext(this, sender); };
    // exec returns the chosen action, or null when the menu is dismissed.
    showMenu = [](QMenu* menu) { return menu->exec(QCursor::pos()); };

    // Extra parameters.
    auto* parameters = new QGroupBox(QStringLiteral(" Autres paramètres pour les bilans "), this);
    auto* parametersGrid = new QGridLayout(parameters);
    // Slots are indexed 0 to 2 here, while their object names are numbered 1 to 3.
    for (int i = 0; i < 3; ++i) {
        CodeParametre[size_t(i)] = greyEdit(parameters);
        CodeParametre[size_t(i)]->setObjectName(QStringLiteral("CodeParametre%1").arg(i + 1));
        CodeParametre[size_t(i)]->SetEditAlignment(Qt::AlignCenter);
        // Wide enough for six digits plus a 16-pixel margin.
        CodeParametre[size_t(i)]->setFixedWidth(CodeParametre[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        Parametre[size_t(i)] = greyEdit(parameters);
        Parametre[size_t(i)]->setObjectName(QStringLiteral("Parametre%1").arg(i + 1));
        Parametre[size_t(i)]->setMinimumWidth(360);
        BoutonParametre[size_t(i)] = new QPushButton(QStringLiteral("..."), parameters);
        BoutonParametre[size_t(i)]->setObjectName(QStringLiteral("BoutonParametre%1").arg(i + 1));
        BoutonParametre[size_t(i)]->setToolTip(QStringLiteral("Mise à jour du paramètre"));
        BoutonSupprimer[size_t(i)] = new QPushButton(QStringLiteral("-"), parameters);
        BoutonSupprimer[size_t(i)]->setObjectName(QStringLiteral("BoutonSupprimer%1").arg(i + 1));
        BoutonSupprimer[size_t(i)]->setToolTip(QStringLiteral("Supprimer le paramètre"));
        for (QPushButton* b : {BoutonParametre[size_t(i)], BoutonSupprimer[size_t(i)]}) {
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
            b->setAutoDefault(false);
            // Without rights neither button works, and the edits are read-only, so the slots
            // cannot change.
            b->setEnabled(m_rights);
        }
        parametersGrid->addWidget(CodeParametre[size_t(i)], i, 0);
        parametersGrid->addWidget(Parametre[size_t(i)], i, 1);
        parametersGrid->addWidget(BoutonParametre[size_t(i)], i, 2);
        parametersGrid->addWidget(BoutonSupprimer[size_t(i)], i, 3);
        // i is captured by value so each button acts on its own slot.
        connect(BoutonParametre[size_t(i)], &QPushButton::clicked, this, guardedSlot(this, [this, i] { BoutonParametreClick(i); }));
        connect(BoutonSupprimer[size_t(i)], &QPushButton::clicked, this, guardedSlot(this, [this, i] { BoutonSupprimerClick(i); }));
    }
    parametersGrid->setColumnStretch(1, 1);

    // Reports.
    const bool libreOffice = globals().DoOpenOffice;
    auto* reportsBox = new QGroupBox(QStringLiteral(" Etats "), this);
    auto* reportsGrid = new QGridLayout(reportsBox);
    reportsGrid->setHorizontalSpacing(12);
    const auto& table = reports::reportButtons();
    // BoutonsEtat[i] holds the button for reportButtons()[i].
    for (size_t i = 0; i < table.size(); ++i) {
        const reports::ReportButton& r = table[i];
        auto* b = new QPushButton(documentGlyph(r.kind, libreOffice), r.caption, reportsBox);
        b->setObjectName(QString::fromLatin1(r.name));
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(36);
        b->setMinimumWidth(280);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
        // A report whose builder the program does not have yet is not
        // offered.
        b->setEnabled(reports::reportBuilders().has(r.report));
        BoutonsEtat[i] = b;
        // Two columns: entry i goes to row i / 2, column i % 2; entry 5, for example, lands at row
        // 2, column 1.
        reportsGrid->addWidget(b, int(i) / 2, int(i) % 2);
    }
    // Both sludge menus offer Station and Système de collecte; their aboutToShow hooks disable the
    // second whenever m_sySandre is empty.
    MenuEditionBoue = new QMenu(this);
    MenuEditionBoueS = MenuEditionBoue->addAction(QStringLiteral("Station"));
    MenuEditionBoueC = MenuEditionBoue->addAction(QStringLiteral("Système de collecte"));
    MenuBilanBoue = new QMenu(this);
    MenuBilanBoueS = MenuBilanBoue->addAction(QStringLiteral("Station"));
    MenuBilanBoueC = MenuBilanBoue->addAction(QStringLiteral("Système de collecte"));
    connect(MenuEditionBoue, &QMenu::aboutToShow, this, &TPageEdition::MenuEditionBouePopup);
    connect(MenuBilanBoue, &QMenu::aboutToShow, this, &TPageEdition::MenuBilanBouePopup);
    // Sludge buttons open their menu instead of running a builder directly; other buttons capture
    // their table entry by copy.
    for (size_t i = 0; i < table.size(); ++i) {
        const reports::ReportButton& r = table[i];
        QPushButton* b = BoutonsEtat[i];
        if (r.report == Report::EditionBoues)
            connect(b, &QPushButton::clicked, this, guardedSlot(this, [this, b] { sludgeButtonClicked(b, MenuEditionBoue); }));
        else if (r.report == Report::BilanBoues)
            connect(b, &QPushButton::clicked, this, guardedSlot(this, [this, b] { sludgeButtonClicked(b, MenuBilanBoue); }));
        else
            connect(b, &QPushButton::clicked, this, guardedSlot(this, [this, r] { reportClicked(r.report); }));
    }

    // Reference documents and the plant's reports folder.
    auto* documents = new QGroupBox(QStringLiteral(" Documents "), this);
    auto* documentsRow = new QHBoxLayout(documents);
    ListeDocument = new QComboBox(documents);
    ListeDocument->setObjectName(QStringLiteral("ListeDocument"));
    ListeDocument->setMinimumWidth(420);
    BoutonVoir = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Voir"), documents);
    BoutonVoir->setObjectName(QStringLiteral("BoutonVoir"));
    BoutonVoir->setToolTip(QStringLiteral("Voir le document sélectionné"));
    BoutonVoir->setAutoDefault(false);
    documentsRow->addWidget(ListeDocument, 1);
    documentsRow->addWidget(BoutonVoir);
    BoutonVoirEtat = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Voir états"), this);
    BoutonVoirEtat->setObjectName(QStringLiteral("BoutonVoirEtat"));
    BoutonVoirEtat->setToolTip(QStringLiteral("Ouvre le répertoire où se trouvent les états sur la station"));
    BoutonVoirEtat->setAutoDefault(false);
    BoutonVoirEtat->setMinimumHeight(36);
    connect(BoutonVoir, &QPushButton::clicked, this, guardedSlot(this, &TPageEdition::BoutonVoirClick));
    connect(BoutonVoirEtat, &QPushButton::clicked, this, guardedSlot(this, &TPageEdition::BoutonVoirEtatClick));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(documents, 1);
    bottom->addWidget(BoutonVoirEtat, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parameters);
    layout->addWidget(reportsBox);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // What the tab shows from its creation.
    guarded(this, [this] {
        // ListeDocument_Code is filled in step with the combo's items, so a combo index is also an
        // index into the codes.
        const reports::ExtraParams extra = reports::readExtraParams(m_step);
        for (int i = 0; i < 3; ++i)
            showSlot(i, extra[size_t(i)]);
        for (const reports::ReferenceDocument& d : reports::referenceDocuments()) {
            ListeDocument->addItem(d.label);
            ListeDocument_Code.append(d.code);
        }
        if (ListeDocument->count() > 0)
            ListeDocument->setCurrentIndex(0);
    });
}

void TPageEdition::showSlot(int slot, const reports::ExtraParam& p)
{
    CodeParametre[size_t(slot)]->setText(p.code);
    Parametre[size_t(slot)]->setText(p.label);
    // Keeps the start of a long label in view.
    Parametre[size_t(slot)]->setCursorPosition(0);
}

reports::ExtraParams TPageEdition::extraParams() const
{
    reports::ExtraParams extra;
    for (size_t i = 0; i < 3; ++i)
        extra[i] = {CodeParametre[i]->text(), Parametre[i]->text()};
    return extra;
}

void TPageEdition::BoutonParametreClick(int slot)
{
    // The query is built from all three current slots and the slot index; the current code is
    // passed on to the picker.
    const reports::PickerQuery query = reports::extraParamPickerQuery(extraParams(), slot);
    if (const auto chosen = pickParameter(query, CodeParametre[size_t(slot)]->text()))
        showSlot(slot, *chosen);
}

void TPageEdition::BoutonSupprimerClick(int slot)
{
    // An empty parameter clears both the code and the label.
    showSlot(slot, {});
}

bool TPageEdition::SaveAutreParams()
{
    // Returns the result of the save; reportClicked stops when this is false.
    return reports::SaveAutreParams(m_step, extraParams(), m_rights);
}

void TPageEdition::BoutonVoirClick()
{
    const int i = ListeDocument->currentIndex();
    // Covers an empty combo (index -1) and any index without a code.
    if (i < 0 || i >= ListeDocument_Code.size())
        return;
    const std::optional<QString> path = reports::referenceDocumentPath(ListeDocument_Code[i]);
    // When no path is found for the code, nothing happens and no message is shown.
    if (!path)
        return;
    QString error;
    if (!documentLauncher().open(*path, &error))
        ui::warning(QStringLiteral("Impossible d'ouvrir le fichier %1 (%2) !").arg(*path, error));
}

void TPageEdition::BoutonVoirEtatClick()
{
    const std::optional<QString> folder = reports::plantReportsFolder(m_step);
    // No folder is returned when m_step cannot name one; the user is warned instead.
    if (!folder) {
        ui::warning(QStringLiteral("Le code de station « %1 » ne peut pas nommer un dossier d'états !").arg(m_step));
        return;
    }
    QString error;
    if (!documentLauncher().open(*folder, &error))
        ui::warning(folderNotOpenedMessage(*folder, error));
}

void TPageEdition::reportClicked(Report report)
{
    const reports::ReportBuilder& builder = reports::reportBuilders()[report];
    // A report without a builder does nothing; its button is already disabled in the constructor.
    if (!builder)
        return;
    // Indexed by the Report value, so reportButtons() is expected to list its entries in Report
    // order.
    const reports::ReportButton& r = reports::reportButtons()[size_t(report)];
    // The slots are saved first so the builder sees them; a failed save stops the report.
    if (r.savesParams && !SaveAutreParams())
        return;
    // The clicked button is passed to the context; an empty kind marks a report that is not a
    // sludge report.
    reports::ReportContext ctx = makeContext(button(report));
    builder(ctx, {m_step, QString()});
}

void TPageEdition::MenuEditionBouePopup()
{
    MenuEditionBoueC->setEnabled(!m_sySandre.isEmpty());
}

void TPageEdition::MenuBilanBouePopup()
{
    MenuBilanBoueC->setEnabled(!m_sySandre.isEmpty());
}

void TPageEdition::sludgeButtonClicked(QPushButton* button, QMenu* menu)
{
    // The button stays disabled while the menu is up. The hook is called directly so the "C"
    // action's enabled state is current even when showMenu never shows the menu and aboutToShow
    // does not fire.
    button->setEnabled(false);
    if (menu == MenuEditionBoue)
        MenuEditionBouePopup();
    else
        MenuBilanBouePopup();
    // Null when the menu is dismissed, which matches neither branch below.
    QAction* chosen = showMenu(menu);
    button->setEnabled(true);
    const Report report = menu == MenuEditionBoue ? Report::EditionBoues : Report::BilanBoues;
    // Station always runs; the collection system runs only if its action is enabled, that is when
    // m_sySandre is not empty.
    if (chosen == MenuEditionBoueS || chosen == MenuBilanBoueS)
        sludgeReport(report, QStringLiteral("S"));
    else if ((chosen == MenuEditionBoueC || chosen == MenuBilanBoueC) && chosen->isEnabled())
        sludgeReport(report, QStringLiteral("C"));
}

void TPageEdition::sludgeReport(Report report, const QString& kind)
{
    const reports::ReportBuilder& builder = reports::reportBuilders()[report];
    if (!builder)
        return;
    // Sludge reports get a context with no sender button.
    reports::ReportContext ctx = makeContext(nullptr);
    builder(ctx, {m_step, kind});
}

void TPageEdition::closing()
{
    // The result is ignored; closing goes ahead even when the save fails.
    SaveAutreParams();
}

} // namespace quendal
