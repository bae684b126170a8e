/*
 * One dialog class handles logical or regulatory measurement points. With `network` true it also
 * handles the collection-system variant; `TFichePointMesureReglementaireRes` only passes true for
 * that flag. Construction runs `build` (widgets and signals) and then `load` (the point, its
 * fields, the localisation list and, for a network point, the characterisation). The four formulas
 * live in `m_point.formulas`, indexed by `FormulaKind`. They are changed through picker dialogs
 * and shown converted in display-only fields. `load` ends by recording `m_old`, and "Valider"
 * compares that snapshot with the current one to set `m_doCalc`.
 */
#include "entry/ui/PointMesureReglementaire.h"

#include "entry/core/PointCodes.h"
#include "entry/ui/DetailPTM.h"
#include "entry/ui/PointFields.h"
#include "entry/ui/SaisieFormule.h"
#include "entry/ui/SaisieFormuleAutre.h"
#include "entry/ui/SaisieFormuleRes.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace quendal {

using entry::FormulaKind;

namespace {

// Loops over these four kinds fill or clear every formula field; `fieldOf` maps each kind to its
// field.
constexpr FormulaKind kKinds[] = {FormulaKind::Debit, FormulaKind::Concentration, FormulaKind::Autre,
                                  FormulaKind::Quantite};

} // namespace

// Used for a non-network point; the edition flag comes from `IsVantorelEdition`.
TFichePointMesureReglementaire::TFichePointMesureReglementaire(QWidget* aOwner, const QString& aStep, int aCodePTM)
    : TFichePointMesureReglementaire(aOwner, aStep, aCodePTM, false, IsVantorelEdition())
{
}

TFichePointMesureReglementaire::TFichePointMesureReglementaire(QWidget* aOwner, const QString& aStep, int aCodePTM,
                                                               bool network, bool vantorel)
    : QDialog(aOwner)
    , m_network(network)
    , m_vantorel(vantorel)
    , m_admin(GetAdmin())
{
    // `build` must come first, because `load` writes into the widgets that `build` creates.
    build();
    // A failure to read the point reaches the caller: the window is not made.
    load(aStep, aCodePTM);
    new TkEnterAsTab(this);
    new BarDiscarder(this);
}

TFichePointMesureReglementaire::~TFichePointMesureReglementaire() = default;

void TFichePointMesureReglementaire::build()
{
    setWindowTitle(QStringLiteral("Point de mesure logique ou réglementaire"));
    // The network window is taller to make room for the characterisation group and the extra check
    // boxes.
    resize(784, m_network ? 517 : 362);

    Localisation = new LocalisationCombo(this);
    BoutonPTM = dotsButton(this, QStringLiteral("Détail du point de mesure"));
    Identifiant = new TEnhancedEdit(this);
    Identifiant->setMaxLength(10);
    keepInCapitals(Identifiant);
    Libelle = new TEnhancedEdit(this);
    Libelle->setMaxLength(25);
    QGridLayout* fields = pointFieldsLayout(this, Localisation, BoutonPTM, Identifiant, Libelle);
    QGroupBox* comments = commentGroup(this, Commentaire);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(comments, 1);

    GroupeFormule = new QGroupBox(QStringLiteral(" Formules de calcul "), this);
    auto* formulas = new QGridLayout(GroupeFormule);
    // Each call creates one display-only field and its "..." button and stores them through the
    // reference parameters. The calls below place Débit, Concentration, Quantité and Autre on grid
    // rows 0 to 3.
    const auto formulaRow = [&](int row, const QString& caption, TEnhancedEdit*& field, QPushButton*& button,
                                const QString& hint) {
        field = new TEnhancedEdit(GroupeFormule);
        makeDisplayOnly(field);
        button = dotsButton(GroupeFormule, hint);
        formulas->addWidget(new QLabel(caption, GroupeFormule), row, 0);
        formulas->addWidget(field, row, 1);
        formulas->addWidget(button, row, 2);
    };
    formulaRow(0, QStringLiteral("Débit"), DebitA, BoutonDebit,
               QStringLiteral("Mise à jour de la formule de calcul pour le débit"));
    formulaRow(1, QStringLiteral("Concentration"), ConcentrationA, BoutonConcentration,
               QStringLiteral("Mise à jour de la formule de calcul pour la concentration pour les macropolluants"));
    formulaRow(2, QStringLiteral("Quantité"), QuantiteA, BoutonQuantite,
               QStringLiteral("Mise à jour de la formule de calcul pour la quantité"));
    formulaRow(3, QStringLiteral("Autre"), AutreA, BoutonAutre,
               QStringLiteral("Mise à jour de la formule de calcul pour les autres paramètres"));
    formulas->setColumnStretch(1, 1);

    BoutonOk = moveButton(this, QStringLiteral("Valider"));
    BoutonAnnuler = moveButton(this, QStringLiteral("Annuler"));
    QHBoxLayout* buttons = validateRow(BoutonOk, BoutonAnnuler);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The widgets created in this block exist only for a network point. Every later use of them is
    // reached only when `m_network` is true: in `ChangeLocGlobale`, `TypeDOChange`, `snapshot`,
    // `load` and `BoutonOkClick`.
    if (m_network) {
        GroupeCaract = new QGroupBox(QStringLiteral(" Caractérisation "), this);
        TypeDO = new QComboBox(GroupeCaract);
        TypeDO2 = new QComboBox(GroupeCaract);
        // Index 0 means unitary or mixed and index 1 means separative. The code reads index 1 as
        // `separatif` and saves it as "S"; index 0 is saved as "U".
        TypeDO2->addItems({QStringLiteral("Unitaire/Mixe"), QStringLiteral("Séparatif")});
        auto* caract = new QGridLayout(GroupeCaract);
        caract->addWidget(new QLabel(QStringLiteral("Taille du déversoir"), GroupeCaract), 0, 0);
        caract->addWidget(TypeDO, 1, 0);
        caract->addWidget(new QLabel(QStringLiteral("Type de déversoir"), GroupeCaract), 0, 1);
        caract->addWidget(TypeDO2, 1, 1);
        layout->addWidget(GroupeCaract);

        // These check boxes go into the formula group on rows 4 and 5, below the four formula
        // rows.
        PluvioA3 = new QCheckBox(QStringLiteral("Pluviométrie depuis la station si disponible"), GroupeFormule);
        Actif = new QCheckBox(QStringLiteral("Actif"), GroupeFormule);
        DO120 = new QCheckBox(
            QStringLiteral("Prise en compte des D0/TP < 120 kg/j DBO5 pour la conformité collecte temps pluie."),
            GroupeFormule);
        DO120->setToolTip(
            QStringLiteral("Si la case est cochée les calculs ne se feront dans ce cas qu’avec J et J-1"));
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(PluvioA3);
        boxes->addWidget(Actif);
        boxes->addStretch();
        formulas->addLayout(boxes, 4, 1);
        formulas->addWidget(DO120, 5, 1);
        // `activated` fires only on a choice made by the user, so the index changes made by
        // `showCharacterisation` do not call `TypeDOChange` again.
        connect(TypeDO, &QComboBox::activated, this, guardedSlot(this, &TFichePointMesureReglementaire::TypeDOChange));
    }
    layout->addWidget(GroupeFormule, 1);
    layout->addLayout(buttons);

    // Also `activated`, so the `setCurrentIndex` in `load` and in `BoutonPTMClick` does not reach
    // `LocalisationChange`; this is why those paths keep the formulas.
    connect(Localisation, &QComboBox::activated, this,
            guardedSlot(this, &TFichePointMesureReglementaire::LocalisationChange));
    connect(BoutonPTM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesureReglementaire::BoutonPTMClick));
    connect(BoutonDebit, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesureReglementaire::BoutonDebitClick));
    connect(BoutonConcentration, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesureReglementaire::BoutonConcentrationClick));
    connect(BoutonQuantite, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesureReglementaire::BoutonQuantiteClick));
    connect(BoutonAutre, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesureReglementaire::BoutonAutreClick));
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesureReglementaire::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFichePointMesureReglementaire::load(const QString& step, int codePtm)
{
    auto& c = dataConnection();
    m_point.load(c, step, codePtm, m_network, m_vantorel);
    Identifiant->setText(m_point.code);
    Libelle->setText(m_point.label);
    Commentaire->setPlainText(m_point.comment);
    // Each stored formula is shown through `ConvertFormule`, which turns the stored text into its
    // display text.
    for (FormulaKind kind : kKinds)
        ConvertFormule(fieldOf(kind), formula(kind));

    // Entries are added in the order of `m_point.localisations()`, and `selectedLocalisation`
    // reads that list by the combo index.
    for (const entry::RegulatoryLocalisation& l : m_point.localisations())
        Localisation->addItem(l.code + QLatin1Char('|') + l.label);
    // A new point starts on the first localisation, or on -1 when the list is empty. A stored
    // point gets whatever index `localisationIndex` gives for its stored code.
    if (m_point.isNew())
        Localisation->setCurrentIndex(Localisation->count() > 0 ? 0 : -1);
    else
        Localisation->setCurrentIndex(m_point.localisationIndex(m_point.storedLocalisation()));
    // Lets `LocalisationChange` ignore a choice of the entry that is already selected.
    m_lastIndex = Localisation->currentIndex();

    if (m_network) {
        for (const auto& size : m_point.sizes())
            TypeDO->addItem(size.second);
        TypeDO->setCurrentIndex(m_point.sizeIndex(m_point.taille));
        // A stored type of "U" selects index 0; any other value selects index 1 (separative).
        TypeDO2->setCurrentIndex(m_point.typeDo == QLatin1String("U") ? 0 : 1);
        PluvioA3->setChecked(m_point.pluvioA3);
        Actif->setChecked(m_point.actif);
        DO120->setChecked(m_point.do120);
        // `m_char` is seeded from the loaded values so that `ChangeLocGlobale(true)` starts from
        // them.
        m_char.sizeIndex = TypeDO->currentIndex();
        m_char.separatif = TypeDO2->currentIndex() == 1;
        m_char.pluvioChecked = m_point.pluvioA3;
        m_char.do120Checked = m_point.do120;
    }
    ChangeLocGlobale(true);

    if (!m_admin) {
        for (TEnhancedEdit* e : {Identifiant, Libelle})
            makeReadOnly(e);
        Localisation->setEnabled(false);
        BoutonPTM->setEnabled(false);
        BoutonPTM->setVisible(false);
        if (m_network)
            for (QWidget* w : std::initializer_list<QWidget*>{TypeDO, TypeDO2, PluvioA3, Actif})
                w->setEnabled(false);
    }
    setMemoEditable(Commentaire, m_admin);
    // Taken after `ChangeLocGlobale` has possibly adjusted the widgets. This is the baseline that
    // `regulatoryDoCalcul` compares against.
    m_old = snapshot();
}

QString TFichePointMesureReglementaire::selectedLocalisation() const
{
    const int index = Localisation->currentIndex();
    const auto& list = m_point.localisations();
    return index >= 0 && index < list.size() ? list.at(index).code : QString();
}

QString TFichePointMesureReglementaire::effectiveLocalisation() const
{
    const QString selected = selectedLocalisation();
    // Falls back to the stored localisation when nothing in the list is selected, for example a
    // stored point whose localisation is not listed.
    return selected.isEmpty() ? m_point.storedLocalisation() : selected;
}

TEnhancedEdit* TFichePointMesureReglementaire::fieldOf(FormulaKind kind) const
{
    switch (kind) {
    case FormulaKind::Debit: return DebitA;
    case FormulaKind::Concentration: return ConcentrationA;
    case FormulaKind::Quantite: return QuantiteA;
    case FormulaKind::Autre: return AutreA;
    }
    // Reached only for a value outside the four named kinds.
    return AutreA;
}

void TFichePointMesureReglementaire::ConvertFormule(TEnhancedEdit* aField, const QString& aValue)
{
    aField->setText(m_point.ConvertFormule(dataConnection(), aValue));
    // The cursor is put at position 0 so that the start of a long formula is visible; the tooltip
    // shows the whole text.
    aField->setCursorPosition(0);
    aField->setToolTip(aField->text());
}

entry::Characterisation TFichePointMesureReglementaire::readCharacterisation() const
{
    // Starts from `m_char`, so the flags that have no widget (visibility and enabling) carry over;
    // only the values that come from widgets are read again.
    entry::Characterisation s = m_char;
    s.sizeIndex = TypeDO->currentIndex();
    s.separatif = TypeDO2->currentIndex() == 1;
    s.pluvioChecked = PluvioA3->isChecked();
    s.do120Checked = DO120->isChecked();
    return s;
}

void TFichePointMesureReglementaire::showCharacterisation()
{
    GroupeCaract->setVisible(m_char.groupVisible);
    DO120->setVisible(m_char.do120Visible);
    DO120->setEnabled(m_char.do120Enabled);
    DO120->setChecked(m_char.do120Checked);
    // `PluvioA3` also needs administrator mode, whatever `pluvioEnabled` says.
    PluvioA3->setEnabled(m_char.pluvioEnabled && m_admin);
    PluvioA3->setChecked(m_char.pluvioChecked);
    Actif->setVisible(m_char.actifVisible);
    TypeDO->setCurrentIndex(m_char.sizeIndex);
    TypeDO2->setCurrentIndex(m_char.separatif ? 1 : 0);
}

void TFichePointMesureReglementaire::ChangeLocGlobale(bool aInit)
{
    // Only a new point gets a proposed code. When `proposeCode` gives none, `Identifiant` keeps
    // its text.
    if (m_point.isNew()) {
        const std::optional<QString> code =
            m_point.proposeCode(dataConnection(), Identifiant->text(), Localisation->currentIndex());
        if (code)
            Identifiant->setText(*code);
    }
    if (!m_network)
        return;
    m_char = readCharacterisation();
    // The number of sizes is passed as well; `m_char` is changed in place and then shown.
    entry::ChangeLocGlobale(m_char, effectiveLocalisation(), aInit, m_vantorel, int(m_point.sizes().size()));
    showCharacterisation();
}

void TFichePointMesureReglementaire::TypeDOChange()
{
    m_char = readCharacterisation();
    entry::TypeDOChange(m_char);
    showCharacterisation();
}

void TFichePointMesureReglementaire::LocalisationChange()
{
    const int index = Localisation->currentIndex();
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    // A formula never survives a change of localisation made in the list.
    for (FormulaKind kind : kKinds) {
        // The formula is cleared both in `m_point` and in its display field, so what is saved
        // matches what is shown.
        m_point.formulas[size_t(kind)].clear();
        fieldOf(kind)->clear();
    }
    ChangeLocGlobale(false);
}

void TFichePointMesureReglementaire::BoutonPTMClick()
{
    {
        // The block ends the picker's lifetime before `ChangeLocGlobale` runs. A code that is not
        // in the list returns with nothing changed.
        TFicheDetailPTM picker(this, m_point.localisationSql(), m_point.localisationParams());
        if (picker.exec() != QDialog::Accepted)
            return;
        const int index = m_point.localisationIndex(picker.currentCode());
        if (index < 0)
            return;
        Localisation->setCurrentIndex(index);
        // Updated here because `setCurrentIndex` does not trigger `LocalisationChange`.
        m_lastIndex = index;
    }
    // Chosen so, the localisation keeps the formulas.
    ChangeLocGlobale(false);
}

void TFichePointMesureReglementaire::formulaButton(FormulaKind kind)
{
    auto& c = dataConnection();
    const QString localisation = effectiveLocalisation();
    // A formula of a kind needs a physical point with that kind's letter at the effective
    // localisation; without one only a message is shown.
    if (!entry::HasPointPhysique(c, m_point.work(), entry::formulaLetter(kind), localisation)) {
        ui::prompts().message(ui::MessageKind::Information, entry::noPhysicalPointMessage(kind));
        return;
    }
    const QString& work = m_point.work().code;
    // A reference into `m_point.formulas`, so each assignment below changes the point directly.
    QString& stored = m_point.formulas[size_t(kind)];
    if (kind == FormulaKind::Autre) {
        // Outcomes of the picker: accepted with a row stores "[first].[second]", for example
        // "[A].[B]" for the row ("A", "B"); accepted with no row changes nothing; the `Yes` result
        // clears the formula; any other result changes nothing.
        std::unique_ptr<TFicheSaisieFormuleAutre> picker;
        if (m_network)
            picker = std::make_unique<TFicheSaisieFormuleAutreRes>(this, work, localisation);
        else
            picker = std::make_unique<TFicheSaisieFormuleAutre>(this, work, localisation);
        const int result = picker->exec();
        if (result == QDialog::Accepted) {
            const auto row = picker->currentRow();
            if (!row)
                return;
            stored = QStringLiteral("[%1].[%2]").arg(row->first).arg(row->second);
        } else if (result == TFicheSaisieFormuleAutre::Yes) {
            stored.clear();
        } else {
            return;
        }
    } else {
        const QString letter(entry::formulaLetter(kind));
        std::unique_ptr<TFicheSaisieFormule> editor;
        if (m_network)
            editor = std::make_unique<TFicheSaisieFormuleRes>(this, work, stored, letter, localisation);
        else
            editor = std::make_unique<TFicheSaisieFormule>(this, work, stored, letter, localisation);
        // The editor starts from the current formula; when it is not accepted, the formula stays
        // unchanged.
        if (editor->exec() != QDialog::Accepted)
            return;
        stored = editor->GetFormule();
    }
    ConvertFormule(fieldOf(kind), stored);
}

entry::RegulatorySnapshot TFichePointMesureReglementaire::snapshot() const
{
    entry::RegulatorySnapshot s;
    s.formulas = m_point.formulas;
    s.localisation = effectiveLocalisation();
    if (m_network) {
        const int size = TypeDO->currentIndex();
        // When no size is selected, the snapshot keeps the stored size. `typeDo` here is the
        // combo's display text, not the "U"/"S" code that is saved.
        s.taille = size >= 0 && size < m_point.sizes().size() ? m_point.sizes().at(size).first : m_point.storedTaille();
        s.typeDo = TypeDO2->currentText();
        s.actif = Actif->isChecked() ? QStringLiteral("O") : QStringLiteral("N");
    }
    return s;
}

void TFichePointMesureReglementaire::BoutonOkClick()
{
    if (!m_admin) {
        accept();
        return;
    }
    auto& c = dataConnection();
    using Refusal = entry::RegulatoryPoint::Refusal;
    // The check is given the selected localisation, not the effective one, so it can refuse an
    // empty choice with `NoLocalisation`.
    const QString localisation = selectedLocalisation();
    const Refusal refusal = m_point.check(c, Identifiant->text(), Libelle->text(), localisation);
    const QString message = entry::RegulatoryPoint::refusalMessage(refusal);
    // Each refusal shows its message and puts the focus on the field that caused it, then returns
    // without saving.
    switch (refusal) {
    case Refusal::None: break;
    case Refusal::NoCode:
    case Refusal::CodeExists: return ShowErrorAndFocus(message, Identifiant);
    case Refusal::NoLabel: return ShowErrorAndFocus(message, Libelle);
    case Refusal::NoLocalisation: return ShowErrorAndFocus(message, Localisation);
    }
    entry::RegulatoryPoint::Row row;
    row.code = Identifiant->text();
    row.label = Libelle->text();
    row.comment = Commentaire->toPlainText();
    row.localisation = localisation;
    row.formulas = m_point.formulas;
    // Taken before the save so that it can be compared with `m_old`.
    const entry::RegulatorySnapshot now = snapshot();
    if (m_network) {
        const int size = TypeDO->currentIndex();
        // Unlike `snapshot`, a missing size here is saved as an empty string.
        row.taille = size >= 0 && size < m_point.sizes().size() ? m_point.sizes().at(size).first : QString();
        row.typeDo = TypeDO2->currentIndex() == 1 ? QStringLiteral("S") : QStringLiteral("U");
        row.pluvioA3 = PluvioA3->isChecked();
        row.actif = Actif->isChecked();
        row.do120 = DO120->isChecked();
    }
    try {
        m_point.save(c, row);
    } catch (const entry::PointCodeTakenError& e) {
        return ShowErrorAndFocus(e.message(), Identifiant);
    } catch (const db::RowGoneError& e) {
        return ShowErrorAndFocus(e.message());
    } catch (const db::DbError& e) {
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    // Set only after a save that succeeded, by comparing the state at load time with the state at
    // "Valider".
    m_doCalc = entry::regulatoryDoCalcul(m_old, now, m_network);
    accept();
}

// The network variant; the edition flag comes from `IsVantorelEdition`.
TFichePointMesureReglementaireRes::TFichePointMesureReglementaireRes(QWidget* aOwner, const QString& aStep,
                                                                     int aCodePTM)
    : TFichePointMesureReglementaire(aOwner, aStep, aCodePTM, true, IsVantorelEdition())
{
}

// Same as above, but the caller supplies the edition flag.
TFichePointMesureReglementaireRes::TFichePointMesureReglementaireRes(QWidget* aOwner, const QString& aStep,
                                                                     int aCodePTM, bool vantorel)
    : TFichePointMesureReglementaire(aOwner, aStep, aCodePTM, true, vantorel)
{
}

} // namespace quendal
