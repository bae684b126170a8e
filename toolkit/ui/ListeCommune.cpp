/*
 * Builds the commune picker: a grid over one query whose SQL BuildList rebuilds from the "all or
 * one department" radio buttons, with the grid companion DBTools doing sort, filter, search and
 * first-letter lookup from buttons, a context menu and shortcuts. The constructor restores the
 * remembered choice, calls BuildList once and stands on the given commune, and only then connects
 * the radio buttons and the department field, so that restoring the field's text triggers no extra
 * rebuild. Every opening or closing of the query runs afterOpen, which titles and sizes the
 * columns and enables the buttons when rows exist. validate accepts only a non-empty list, and
 * done writes the choice back on OK.
 */
#include "toolkit/ui/ListeCommune.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/GridRules.h"
#include "toolkit/core/SettingsSection.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

namespace {

// Every commune is listed: one whose basin is not known (most communes of
// the starter data) or whose department or region has no row shows those
// columns empty instead of vanishing from the picker.
const QString kCommunes = QStringLiteral(
    "SELECT NUMERO,NOM,D_NOM,R_NOM,NOMMIN,AG_CODE FROM L_COMMUNES A LEFT JOIN L_DEPTM B ON (A.DEP = B.D_ID) "
    "LEFT JOIN L_REGIONS C ON (A.REG = C.R_ID) LEFT JOIN L_AGENCES D ON (A.BASSIN = D.AG_ID) "
    "WHERE (A.NUMERO <> '00000')");

// How one grid column is shown: the query field, its French title, its design width in pixels and
// its cell alignment; afterOpen applies each entry when the query opens.
struct Column {
    const char* field;
    const char16_t* title;
    int width;
    Qt::Alignment alignment;
};

// NOMMIN has no entry here: afterOpen hides it, though it stays in the rows.
const Column kColumns[] = {
    {"NOM", u"Commune", 240, Qt::AlignLeft},
    {"NUMERO", u"Code INSEE", 80, Qt::AlignHCenter},
    {"D_NOM", u"Département", 150, Qt::AlignLeft},
    {"R_NOM", u"Région", 155, Qt::AlignLeft},
    {"AG_CODE", u"Bassin", 70, Qt::AlignHCenter},
};

} // namespace

TFicheListeCommune::TFicheListeCommune(QWidget* parent, db::Connection& connection, SettingsSection& choice,
                                       const QString& commune)
    : QDialog(parent)
    , m_choice(choice)
{
    setWindowTitle(QStringLiteral("Liste des communes"));
    resize(760, 520);

    GroupeAfficher = new QGroupBox(QStringLiteral(" Afficher communes "), this);
    RadioToute = new QRadioButton(QStringLiteral("Toutes"), GroupeAfficher);
    RadioDepartement = new QRadioButton(QStringLiteral("Département"), GroupeAfficher);
    Departement = new TEnhancedEdit(GroupeAfficher);
    Departement->SetEditAllowedChar(AcAlpha);
    // The longest code has three characters; RebuildsOn holds a rebuild back at "97" until that
    // third one is typed.
    Departement->setMaxLength(3);
    Departement->SetEditAlignment(Qt::AlignCenter);
    Departement->setFixedWidth(48);
    // Codes are written in capitals ("2A").
    connect(Departement, &QLineEdit::textEdited, Departement, [this](const QString& text) {
        // setText emits textChanged but not textEdited, so this handler does not run again on its
        // own change; the cursor is put back because setText moves it to the end.
        if (text != text.toUpper()) {
            const int cursor = Departement->cursorPosition();
            Departement->setText(text.toUpper());
            Departement->setCursorPosition(cursor);
        }
    });
    auto* group = new QHBoxLayout(GroupeAfficher);
    group->addWidget(RadioToute);
    group->addWidget(RadioDepartement);
    group->addWidget(Departement);

    BoutonTrier = new QPushButton(QStringLiteral("Trier"), this);
    BoutonFiltrer = new QPushButton(QStringLiteral("Filtrer"), this);
    BoutonRechercher = new QPushButton(QStringLiteral("Rechercher"), this);
    BoutonAnnulation = new QPushButton(QStringLiteral("Supprimer filtres && tris"), this);
    // With none of these buttons auto-default, Enter does not click one of them; the grid's
    // enterPressed is what validates.
    for (QPushButton* b : {BoutonTrier, BoutonFiltrer, BoutonRechercher, BoutonAnnulation})
        b->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(GroupeAfficher);
    top->addStretch();
    top->addWidget(BoutonTrier);
    top->addWidget(BoutonFiltrer);
    top->addWidget(BoutonRechercher);
    top->addWidget(BoutonAnnulation);

    // Created with empty SQL; BuildList gives it its text and opens it.
    LaRequete = new db::Query(connection, QString(), this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->setDataset(LaRequete);
    LaGrille->SetBoldTitles(true);
    // The columns keep their design widths (the names wide, the codes
    // narrow) rather than being fitted to the grid's width.
    LaGrille->SetAdjustColumnsWidth(false);
    LaGrille->setContextMenuPolicy(Qt::CustomContextMenu);

    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonValider->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BoutonValider);
    bottom->addWidget(BoutonAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LaGrille, 1);
    layout->addLayout(bottom);

    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(LaGrille);
    DBTools->SetLocalIndex(QStringLiteral("NUMERO"));
    DBTools->SetRechercherDefaut(QStringLiteral("NOM"));
    DBTools->SetFilterLines(5);
    // The filter dialog reports each field it leaves; departmentLeftInFilter turns a department
    // code typed under D_NOM into that department's name.
    DBTools->OnFilterFieldExit = [this](QObject* sender, const QString& field) {
        departmentLeftInFilter(sender, field);
    };

    MenuContextuel = new QMenu(this);
    // Each action goes both into the context menu and onto the dialog itself, so its shortcut
    // works anywhere in the dialog while the menu is closed.
    auto item = [this](const QString& caption, const QKeySequence& key, auto slot) {
        QAction* a = MenuContextuel->addAction(caption);
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuRechercher = item(QStringLiteral("&Rechercher"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        // The enabled state is set only when the context menu opens, so it reflects the rows at
        // that moment; the check keeps a disabled action from running.
        if (MenuRechercher->isEnabled())
            DBTools->Rechercher();
    });
    MenuTrier = item(QStringLiteral("&Trier"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        if (MenuTrier->isEnabled())
            DBTools->Trier();
    });
    MenuFiltrer = item(QStringLiteral("&Filtrer"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (MenuFiltrer->isEnabled())
            DBTools->Filtrer();
    });
    // Never disabled, so no guard: clearing filters and sorts is the way back from a filter that
    // left no rows.
    MenuDefaut = item(QStringLiteral("S&upprimer filtres && tris"), QKeySequence(Qt::CTRL | Qt::Key_U),
                      [this] { DBTools->SetDefaut(); });

    connect(BoutonTrier, &QPushButton::clicked, DBTools, &TDBToolsUni::Trier);
    connect(BoutonFiltrer, &QPushButton::clicked, DBTools, &TDBToolsUni::Filtrer);
    connect(BoutonRechercher, &QPushButton::clicked, DBTools, &TDBToolsUni::Rechercher);
    connect(BoutonAnnulation, &QPushButton::clicked, DBTools, &TDBToolsUni::SetDefaut);
    connect(BoutonValider, &QPushButton::clicked, this, &TFicheListeCommune::validate);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(LaGrille, &TEnhancedDBGrid::titleClicked, DBTools, &TDBToolsUni::Ordre);
    // As in the list windows: a letter typed in the grid goes to the first
    // commune of the sorted column that begins with it.
    connect(LaGrille, &TEnhancedDBGrid::keyPressed, DBTools, &TDBToolsUni::FindFirst);
    // Double-click and Enter both go through validate, which refuses an empty list.
    connect(LaGrille, &QAbstractItemView::doubleClicked, this, &TFicheListeCommune::validate);
    connect(LaGrille, &TEnhancedDBGrid::enterPressed, this, &TFicheListeCommune::validate);
    connect(LaGrille, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool rows = LaRequete->isOpen() && LaRequete->rowCount() > 0;
        MenuRechercher->setEnabled(rows);
        MenuTrier->setEnabled(rows);
        MenuFiltrer->setEnabled(rows);
        MenuContextuel->popup(LaGrille->viewport()->mapToGlobal(pos));
    });
    // Both signals run afterOpen, so the buttons and the row count in the title follow the query
    // whether it opens or closes.
    connect(LaRequete, &db::Dataset::opened, this, &TFicheListeCommune::afterOpen);
    connect(LaRequete, &db::Dataset::closed, this, &TFicheListeCommune::afterOpen);

    // The choice of the last OK.
    const QString type = m_choice.readString(QStringLiteral("TYPE"), QStringLiteral("TOUTES"));
    // An unknown TYPE leaves both radio buttons unchecked; BuildList then lists all communes,
    // since only RadioDepartement narrows the query.
    const QString dep = m_choice.readString(QStringLiteral("DEP"));
    if (type == QLatin1String("TOUTES")) {
        RadioToute->setChecked(true);
    } else if (type == QLatin1String("DEPARTEMENT")) {
        // A remembered department mode without a code falls back to all communes.
        if (dep.isEmpty()) {
            RadioToute->setChecked(true);
        } else {
            RadioDepartement->setChecked(true);
            Departement->setText(dep);
        }
    }

    // BuildList finds no previous commune on this first call; the commune passed in is located
    // here instead, the first row when it is not listed.
    BuildList();
    if (!commune.isEmpty() && LaRequete->isOpen() && !LaRequete->locate({QStringLiteral("NUMERO")}, {commune}))
        LaRequete->first();

    // Connected only now, so the setText of the remembered code above rebuilt nothing.
    connect(RadioToute, &QRadioButton::clicked, this, &TFicheListeCommune::BuildList);
    connect(RadioDepartement, &QRadioButton::clicked, this, &TFicheListeCommune::BuildList);
    // textChanged also fires on the upper-casing setText and on backspace. Example: "2" waits,
    // "2A" rebuilds, "97" waits, "971" rebuilds; going back from "971" to "97" keeps the 971 list.
    connect(Departement, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (RebuildsOn(text))
            BuildList();
    });
}

TFicheListeCommune::~TFicheListeCommune()
{
    // The query and the grid are destroyed as children after this body; disconnecting first keeps
    // the query's close from running afterOpen then, and the grid is detached from the query.
    disconnect(LaRequete, nullptr, this, nullptr);
    LaGrille->setDataset(nullptr);
}

bool TFicheListeCommune::RebuildsOn(const QString& text)
{
    // Example: "2" gives false (one character), "2A" true, "97" false, "974" true.
    return text.size() >= 2 && text != QLatin1String("97");
}

void TFicheListeCommune::BuildList()
{
    WaitCursor wait;
    QString numero;
    // The current commune is kept before the SQL changes, so that the rebuilt list can stand on it
    // again.
    if (LaRequete->isOpen() && LaRequete->currentRow() >= 0)
        numero = (*LaRequete)["NUMERO"].toString();

    QString sql = kCommunes;
    const bool byDepartment = RadioDepartement->isChecked();
    // The field is editable only in department mode and otherwise takes the button colour to look
    // inactive.
    Departement->setEnabled(byDepartment);
    Departement->SetColor(byDepartment ? Departement->windowColour() : palette().color(QPalette::Button));
    if (byDepartment) {
        Departement->setFocus();
        // The department code is a value like any other: bound.
        sql += QStringLiteral(" AND (A.DEP = :DEP)");
        LaRequete->bind(QStringLiteral("DEP"), Departement->text());
    }
    sql += QStringLiteral(" ORDER BY NOM");

    // The companion's default query follows the list mode, and the new query comes sorted by NOM,
    // so the companion's column sort is cleared.
    DBTools->SetDefaultQuery(sql);
    LaRequete->setSql(sql);
    RefreshUniDataSet(*LaRequete);
    DBTools->ClearFastSort();
    // A commune outside the newly chosen department is not found: the list then stands on its
    // first row.
    if (!numero.isEmpty() && LaRequete->isOpen() && !LaRequete->locate({QStringLiteral("NUMERO")}, {numero}))
        LaRequete->first();
}

void TFicheListeCommune::afterOpen()
{
    const bool rows = LaRequete->isOpen() && LaRequete->rowCount() > 0;
    if (LaRequete->isOpen()) {
        // At least 1, so the division below never divides by zero.
        const int average = std::max(1, LaGrille->fontMetrics().averageCharWidth());
        for (const Column& c : kColumns) {
            LaRequete->setDisplayLabel(QString::fromLatin1(c.field), QString::fromUtf16(c.title));
            // The design width, in characters of the grid's font: the grid
            // lays its columns out from it when it takes the rows (after this
            // handler), and keeps the widths the user gives them afterwards.
            LaRequete->setDisplayWidth(QString::fromLatin1(c.field), (c.width - 6 + average - 1) / average);
            LaGrille->SetColumnAlignment(QString::fromLatin1(c.field), c.alignment | Qt::AlignVCenter);
            LaGrille->SetTitleAlignment(QString::fromLatin1(c.field), Qt::AlignHCenter | Qt::AlignVCenter);
        }
        // NOMMIN is read by the caller after OK but is not shown.
        LaRequete->setVisible(QStringLiteral("NOMMIN"), false);
    }
    // BoutonAnnulation is left enabled, so filters can still be cleared from an empty list.
    for (QPushButton* b : {BoutonTrier, BoutonFiltrer, BoutonRechercher, BoutonValider})
        b->setEnabled(rows);
    // The title is rebuilt from the current one with the row count, 0 while the query is closed.
    setWindowTitle(recordCountCaption(windowTitle(), LaRequete->isOpen() ? LaRequete->rowCount() : 0));
}

void TFicheListeCommune::departmentLeftInFilter(QObject* sender, const QString& field)
{
    auto* edit = qobject_cast<QLineEdit*>(sender);
    // Only a line edit leaving the D_NOM field is handled; any other field or sender is ignored.
    if (!edit || field != QLatin1String("D_NOM"))
        return;
    // The typed text is looked up as a department id; on a match the edit shows the department's
    // name instead, so a filter on D_NOM can be typed as a code.
    db::Query q(LaRequete->connection(), QStringLiteral("SELECT D_NOM FROM L_DEPTM WHERE (D_ID = :D_ID)"));
    q.bind(QStringLiteral("D_ID"), edit->text());
    try {
        q.open();
        if (!q.isEmpty())
            edit->setText(q["D_NOM"].toString());
    } catch (const db::DbError&) {
        // The typed text stays as it is.
    }
}

void TFicheListeCommune::validate()
{
    // Accepting an empty list would leave the caller no current row to read.
    if (LaRequete->isOpen() && LaRequete->rowCount() > 0)
        accept();
}

void TFicheListeCommune::done(int result)
{
    // Every way out passes here (OK, Annuler, Escape, closing); only Accepted writes the choice.
    if (result == QDialog::Accepted) {
        try {
            if (RadioToute->isChecked())
                m_choice.writeString(QStringLiteral("TYPE"), QStringLiteral("TOUTES"));
            else if (RadioDepartement->isChecked())
                m_choice.writeString(QStringLiteral("TYPE"), QStringLiteral("DEPARTEMENT"));
            // DEP is written empty in all-communes mode; when neither radio button is checked,
            // TYPE is left as it was.
            m_choice.writeString(QStringLiteral("DEP"),
                            RadioDepartement->isChecked() ? Departement->text() : QString());
        } catch (const std::exception& e) {
            // The choice is not remembered; the commune chosen still is.
            ui::prompts().message(ui::MessageKind::Warning, QString::fromUtf8(e.what()));
        }
    }
    // Reached in every case, even after a failed write, so the dialog always closes with its
    // result.
    QDialog::done(result);
}

} // namespace quendal
