/*
 * Builds the analysis-details dialog over an entry::MetadataForm that owns every value shown.
 * build() creates and lays out the widgets and fills the combos. sync() copies the form into the
 * widgets under signal blockers, so refreshing never feeds back into a handler. connectHandlers()
 * routes each user change into the form and, for most of them, calls sync() again so dependent
 * fields follow. A typed number is read back only when its text differs from the form's text,
 * ignoring thousands separators. OK reads the pending numbers, then either shows the form's errors
 * or commits the form and accepts.
 */
#include "entry/ui/DetailsSaisieAS.h"

#include "plant/ui/FormHelpers.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

namespace {

using entry::CodeChoice;
using entry::NumberField;

QComboBox* combo(QWidget* parent, int dropDownWidth = 0)
{
    auto* c = new QComboBox(parent);
    // A drop-down wider than the closed combo lets long labels be read in the list.
    if (dropDownWidth > 0)
        c->view()->setMinimumWidth(dropDownWidth);
    return c;
}

QDateEdit* datePicker(QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setLocale(frenchLocale());
    return d;
}

TEnhancedEdit* numberEdit(QWidget* parent, int precision, qint64 maximum, int length)
{
    auto* e = new TEnhancedEdit(parent);
    e->SetEditType(EtFloat);
    e->SetEditPrecision(precision);
    e->SetEditMaxValue(maximum);
    e->SetEditAllowNull(true);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaxLength(length);
    return e;
}

void fillCombo(QComboBox* c, const CodeChoice& choice)
{
    // Blocked so that clearing and refilling does not fire currentIndexChanged, which would
    // otherwise write a transient index back into the form.
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(choice.labels);
    c->setCurrentIndex(choice.index);
}

void showChoice(QComboBox* c, const CodeChoice& choice)
{
    const QSignalBlocker block(c);
    // An index of -1 shows a blank combo when the choice has no selection, rather than keeping the
    // previous row.
    c->setCurrentIndex(choice.hasSelection() ? choice.index : -1);
}

// A locked field: disabled, the button face colour, out of the tab order.
void lock(QWidget* w, bool locked)
{
    // Taking the field out of the focus chain keeps Tab from landing on a disabled field.
    w->setEnabled(!locked);
    w->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
}

void showNumber(TEnhancedEdit* e, const NumberField& field)
{
    // Leaves the edit alone when it already shows the same number, so the edit's own formatting is
    // not overwritten. For example, "1 000" and "1000" compare equal here.
    if (removeThousandsSeparators(e->text()) == removeThousandsSeparators(field.text))
        return;
    const QSignalBlocker block(e);
    // QLineEdit cuts text to maxLength on setText, so the limit is widened first to fit the form's
    // longer text.
    e->setMaxLength(std::max(e->maxLength(), int(field.text.size())));
    e->setText(field.text);
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

} // namespace

TFicheDetailsSaisieAS::TFicheDetailsSaisieAS(QWidget* aOwner, const entry::MetadataInput& input)
    : QDialog(aOwner)
{
    // The form must exist before build() and sync() read it. Handlers are connected last, so
    // filling the widgets at construction cannot call them.
    m_form = std::make_unique<entry::MetadataForm>(dataConnection(), input);
    setWindowTitle(m_form->caption);
    build();
    sync();
    connectHandlers();
}

TFicheDetailsSaisieAS::~TFicheDetailsSaisieAS() = default;

void TFicheDetailsSaisieAS::build()
{
    entry::MetadataForm& f = *m_form;
    const QStringList quarters = entry::quarterHours();

    // Display only: the sampling date comes from the form and cannot be edited here.
    DATE_MESURE = datePicker(this);
    DATE_MESURE->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    DATE_MESURE->setEnabled(false);
    DATE_MESURE->setDate(f.samplingDate);

    // Sampling (micropollutants).
    PanneauRSDE1 = new QWidget(this);
    USEHMESURE = new QCheckBox(PanneauRSDE1);
    HMESURE = combo(PanneauRSDE1);
    HMESURE->addItems(quarters);
    DUREEPRVLT1 = combo(PanneauRSDE1);
    DUREEPRVLT2 = combo(PanneauRSDE1);
    DUREEPRVLT3 = combo(PanneauRSDE1);
    // Each item's text equals its index, so f.dureeH, f.dureeM and f.dureeS are used directly as
    // combo indexes. Hours run 0–99; minutes and seconds run 0–59.
    for (int i = 0; i <= 99; ++i)
        DUREEPRVLT1->addItem(QString::number(i));
    for (int i = 0; i <= 59; ++i) {
        DUREEPRVLT2->addItem(QString::number(i));
        DUREEPRVLT3->addItem(QString::number(i));
    }
    PRELEVEUR = combo(PanneauRSDE1, 416);
    CONFORMPRLVT = combo(PanneauRSDE1);
    ACCREPRLVT = combo(PanneauRSDE1);
    {
        auto* g = new QGridLayout(PanneauRSDE1);
        g->setContentsMargins(0, 0, 0, 0);
        auto* time = new QHBoxLayout;
        time->addWidget(USEHMESURE);
        time->addWidget(HMESURE);
        time->addStretch();
        g->addWidget(label(PanneauRSDE1, QStringLiteral("Heure du prélèvement")), 0, 0);
        g->addLayout(time, 0, 1);
        auto* duration = new QHBoxLayout;
        duration->addWidget(DUREEPRVLT1);
        duration->addWidget(label(PanneauRSDE1, QStringLiteral("h")));
        duration->addWidget(DUREEPRVLT2);
        duration->addWidget(label(PanneauRSDE1, QStringLiteral("m")));
        duration->addWidget(DUREEPRVLT3);
        duration->addWidget(label(PanneauRSDE1, QStringLiteral("s")));
        duration->addStretch();
        g->addWidget(label(PanneauRSDE1, QStringLiteral("Durée du prélèvement")), 1, 0);
        g->addLayout(duration, 1, 1);
        g->addWidget(label(PanneauRSDE1, QStringLiteral("Préleveur")), 2, 0);
        g->addWidget(PRELEVEUR, 2, 1);
        g->addWidget(label(PanneauRSDE1, QStringLiteral("Conformité du prélèvement")), 3, 0);
        g->addWidget(CONFORMPRLVT, 3, 1);
        g->addWidget(label(PanneauRSDE1, QStringLiteral("Accréditation du prélèvement")), 4, 0);
        g->addWidget(ACCREPRLVT, 4, 1);
        g->setColumnMinimumWidth(0, 190);
        g->setColumnStretch(1, 1);
    }
    SUPPORT = combo(this);
    SUPPORT->setEnabled(false);

    // Reception (micropollutants).
    PanneauRSDE2 = new QWidget(this);
    USEDHRECHANT = new QCheckBox(PanneauRSDE2);
    DHRECHANT1 = datePicker(PanneauRSDE2);
    DHRECHANT2 = combo(PanneauRSDE2);
    DHRECHANT2->addItems(quarters);
    {
        auto* g = new QGridLayout(PanneauRSDE2);
        g->setContentsMargins(0, 0, 0, 0);
        auto* date = new QHBoxLayout;
        date->addWidget(USEDHRECHANT);
        date->addWidget(DHRECHANT1);
        date->addStretch();
        g->addWidget(label(PanneauRSDE2, QStringLiteral("Date de réception de l'échantillon")), 0, 0);
        g->addLayout(date, 0, 1);
        g->addWidget(label(PanneauRSDE2, QStringLiteral("Heure de réception de l'échantillon")), 1, 0);
        g->addWidget(DHRECHANT2, 1, 1, Qt::AlignLeft);
        g->setColumnMinimumWidth(0, 190);
        g->setColumnStretch(1, 1);
    }

    // The analysis.
    Panneau = new QWidget(this);
    USEDHANALYSE = new QCheckBox(Panneau);
    DHANALYSE1 = datePicker(Panneau);
    DHANALYSE2 = combo(Panneau);
    DHANALYSE2->addItems(quarters);
    CODE_REM = combo(Panneau, 376);
    INSITUANALYSE = combo(Panneau);
    F_ANALYSEE = combo(Panneau, 272);
    METHODE = combo(Panneau);
    CODE_U = combo(Panneau);
    LABORATOIRE = combo(Panneau, 416);
    PRODUCTEUR = combo(Panneau, 416);
    FINALITE = combo(Panneau);
    FINALITE->setEnabled(false);
    // Three decimals, values up to 1000000, at most 9 characters typed. showNumber may later widen
    // the length to fit the form's text.
    LQANA = numberEdit(Panneau, 3, 1000000, 9);
    LabelLQANA = label(Panneau, QString());
    LabelLQ_ATT = label(Panneau, f.lqMaxLabel);
    LabelLQ_ATT->setVisible(!f.lqMaxLabel.isEmpty());
    ACCREANA = combo(Panneau);
    ACCREANA->setEnabled(false);
    RSANALYSE = numberEdit(Panneau, 3, 1000000, 9);
    RSANALYSE4 = combo(Panneau);
    RSANALYSE4->addItems({QStringLiteral("1 : Présence"), QStringLiteral("2 : Absence")});
    STATUT = combo(Panneau);
    QUALIF = combo(Panneau);
    CODE_PARAM = combo(Panneau);
    LDANA = numberEdit(Panneau, 5, 1000000, 9);
    LSANA = numberEdit(Panneau, 5, 1000000, 9);
    // These widgets stay hidden but are still filled and refreshed, so the form's values for them
    // pass through sync() untouched.
    for (QWidget* hidden : std::initializer_list<QWidget*>{STATUT, QUALIF, CODE_PARAM, LDANA, LSANA})
        hidden->hide();
    {
        auto* g = new QGridLayout(Panneau);
        g->setContentsMargins(0, 0, 0, 0);
        auto* date = new QHBoxLayout;
        date->addWidget(USEDHANALYSE);
        date->addWidget(DHANALYSE1);
        date->addWidget(label(Panneau, QStringLiteral("Heure de l'analyse")));
        date->addWidget(DHANALYSE2);
        date->addStretch();
        int row = 0;
        g->addWidget(label(Panneau, QStringLiteral("Date de l'analyse")), row, 0);
        g->addLayout(date, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Code remarque de l'analyse")), row, 0);
        g->addWidget(CODE_REM, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Analyse in situ / en laboratoire")), row, 0);
        g->addWidget(INSITUANALYSE, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Fraction analysée du support")), row, 0);
        g->addWidget(F_ANALYSEE, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Méthode d'analyse utilisée")), row, 0);
        g->addWidget(METHODE, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Unité de mesure")), row, 0);
        g->addWidget(CODE_U, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Laboratoire")), row, 0);
        g->addWidget(LABORATOIRE, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Producteur de l'analyse")), row, 0);
        g->addWidget(PRODUCTEUR, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Finalité de l'analyse")), row, 0);
        g->addWidget(FINALITE, row++, 1);
        auto* limit = new QHBoxLayout;
        limit->addWidget(LQANA);
        limit->addWidget(LabelLQ_ATT);
        limit->addStretch();
        g->addWidget(LabelLQANA, row, 0);
        g->addLayout(limit, row++, 1);
        g->addWidget(label(Panneau, QStringLiteral("Accréditation de l'analyse")), row, 0);
        g->addWidget(ACCREANA, row++, 1);
        auto* value = new QHBoxLayout;
        value->addWidget(RSANALYSE);
        value->addWidget(RSANALYSE4);
        value->addStretch();
        g->addWidget(label(Panneau, QStringLiteral("Valeur du paramètre")), row, 0);
        g->addLayout(value, row++, 1);
        g->setColumnMinimumWidth(0, 190);
        g->setColumnStretch(1, 1);
    }
    LQANA->setFixedWidth(110);
    RSANALYSE->setFixedWidth(110);

    // Approval and uncertainty (micropollutants).
    PanneauRSDE3 = new QWidget(this);
    AGREANA = combo(PanneauRSDE3);
    // Uncertainty is a percentage: two decimals, at most 100, and unlike the other numbers it
    // cannot be left empty.
    INCERTANA = numberEdit(PanneauRSDE3, 2, 100, 6);
    INCERTANA->SetEditAllowNull(false);
    INCERTANA->setFixedWidth(70);
    {
        auto* g = new QGridLayout(PanneauRSDE3);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(label(PanneauRSDE3, QStringLiteral("Agrément de l'analyse")), 0, 0);
        g->addWidget(AGREANA, 0, 1);
        auto* uncertainty = new QHBoxLayout;
        uncertainty->addWidget(INCERTANA);
        uncertainty->addWidget(label(PanneauRSDE3, QStringLiteral("%")));
        uncertainty->addStretch();
        g->addWidget(label(PanneauRSDE3, QStringLiteral("Incertitude analytique")), 1, 0);
        g->addLayout(uncertainty, 1, 1);
        g->setColumnMinimumWidth(0, 190);
        g->setColumnStretch(1, 1);
    }

    GroupeCommentaire = new QGroupBox(QStringLiteral(" Commentaires sur l'analyse "), this);
    COMANA = new QPlainTextEdit(GroupeCommentaire);
    COMANA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(GroupeCommentaire))->addWidget(COMANA);
    GroupeCommentaire->setFixedWidth(250);

    BoutonOk = new QPushButton(QStringLiteral("Ok"), this);
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonAnnuler->setAutoDefault(false);

    auto* sampling = new QGridLayout;
    sampling->addWidget(label(this, QStringLiteral("Date du prélèvement")), 0, 0);
    sampling->addWidget(DATE_MESURE, 0, 1);
    sampling->setColumnMinimumWidth(0, 190);
    sampling->setColumnStretch(1, 1);
    auto* supportRow = new QGridLayout;
    supportRow->addWidget(label(this, QStringLiteral("Support prélevé")), 0, 0);
    supportRow->addWidget(SUPPORT, 0, 1);
    supportRow->setColumnMinimumWidth(0, 190);
    supportRow->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(sampling);
    left->addWidget(PanneauRSDE1);
    left->addLayout(supportRow);
    left->addWidget(PanneauRSDE2);
    left->addWidget(Panneau);
    left->addWidget(PanneauRSDE3);
    left->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(GroupeCommentaire);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    fillCombo(PRELEVEUR, f.preleveur);
    fillCombo(CONFORMPRLVT, f.conformPrlvt);
    fillCombo(ACCREPRLVT, f.accrePrlvt);
    fillCombo(SUPPORT, f.support);
    fillCombo(CODE_REM, f.codeRem);
    fillCombo(INSITUANALYSE, f.insitu);
    fillCombo(F_ANALYSEE, f.fraction);
    fillCombo(METHODE, f.methode);
    fillCombo(CODE_U, f.unit);
    fillCombo(LABORATOIRE, f.laboratoire);
    fillCombo(PRODUCTEUR, f.producteur);
    fillCombo(FINALITE, f.finalite);
    fillCombo(ACCREANA, f.accreana);
    fillCombo(AGREANA, f.agreana);
    fillCombo(STATUT, f.statut);
    fillCombo(QUALIF, f.qualif);
    fillCombo(CODE_PARAM, f.param);
    {
        const QSignalBlocker block(COMANA);
        COMANA->setPlainText(f.comana);
    }
    // The dialog filters these three combos' keys so that Delete can clear them; see eventFilter.
    for (QComboBox* organisations : {LABORATOIRE, PRODUCTEUR, PRELEVEUR})
        organisations->installEventFilter(this);

    // The micropollutant panels are shown for finality "11" only; their check
    // boxes then stay ticked and hidden.
    for (QWidget* panel : {PanneauRSDE1, PanneauRSDE2, PanneauRSDE3})
        panel->setVisible(f.rsde);
    // Without the micropollutant panels, the three tick boxes decide whether the optional time and
    // dates are used.
    USEHMESURE->setVisible(!f.rsde);
    USEDHRECHANT->setVisible(!f.rsde);
    USEDHANALYSE->setVisible(!f.rsde);
    // The dialog is fixed at two heights, 640 with the micropollutant panels and 440 without, both
    // 794 wide.
    setFixedSize(f.rsde ? QSize(794, 640) : QSize(794, 440));
}

void TFicheDetailsSaisieAS::sync()
{
    entry::MetadataForm& f = *m_form;
    // Each setter blocks its widget's signals so sync() writes values without calling the handlers
    // connected later.
    const auto check = [](QCheckBox* c, bool on) {
        const QSignalBlocker block(c);
        c->setChecked(on);
    };
    const auto date = [](QDateEdit* d, const QDate& value) {
        const QSignalBlocker block(d);
        d->setDate(value);
    };
    const auto index = [](QComboBox* c, int i) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(i);
    };
    check(USEHMESURE, f.useHMesure);
    index(HMESURE, f.hMesure);
    // The hour is shown when its box is ticked, or always with the micropollutant panels, whose
    // tick box is hidden.
    HMESURE->setVisible(f.useHMesure || f.rsde);
    index(DUREEPRVLT1, f.dureeH);
    index(DUREEPRVLT2, f.dureeM);
    index(DUREEPRVLT3, f.dureeS);
    check(USEDHRECHANT, f.useDhRechant);
    date(DHRECHANT1, f.dhRechantDate);
    index(DHRECHANT2, f.dhRechantQuarter);
    DHRECHANT1->setVisible(f.useDhRechant);
    DHRECHANT2->setVisible(f.useDhRechant);
    check(USEDHANALYSE, f.useDhAnalyse);
    date(DHANALYSE1, f.dhAnalyseDate);
    index(DHANALYSE2, f.dhAnalyseQuarter);
    DHANALYSE1->setVisible(f.useDhAnalyse);
    DHANALYSE2->setVisible(f.useDhAnalyse);

    showChoice(PRELEVEUR, f.preleveur);
    showChoice(CONFORMPRLVT, f.conformPrlvt);
    showChoice(ACCREPRLVT, f.accrePrlvt);
    showChoice(SUPPORT, f.support);
    showChoice(CODE_REM, f.codeRem);
    showChoice(INSITUANALYSE, f.insitu);
    showChoice(F_ANALYSEE, f.fraction);
    showChoice(METHODE, f.methode);
    showChoice(CODE_U, f.unit);
    showChoice(LABORATOIRE, f.laboratoire);
    showChoice(PRODUCTEUR, f.producteur);
    showChoice(FINALITE, f.finalite);
    showChoice(ACCREANA, f.accreana);
    showChoice(AGREANA, f.agreana);
    // Locks are re-applied on every sync, since a remark, in-situ or laboratory change can lock or
    // unlock these fields.
    lock(INSITUANALYSE, f.insituLocked);
    lock(F_ANALYSEE, f.fractionLocked);
    lock(CODE_U, f.unitLocked);
    lock(LABORATOIRE, f.laboLocked);
    lock(LQANA, f.limitLocked);
    // A locked limit also loses its entry colour and takes the button face colour, so it reads as
    // fixed.
    LQANA->SetEditUseColorEnter(!f.limitLocked);
    LQANA->SetColor(f.limitLocked ? palette().color(QPalette::Button) : QColor());
    // The limit's label text is computed by the form and can change with the form's state, so it
    // is set on every sync.
    LabelLQANA->setText(f.limitLabel());

    showNumber(LQANA, f.lqana);
    showNumber(LDANA, f.ldana);
    showNumber(LSANA, f.lsana);
    showNumber(RSANALYSE, f.value);
    showNumber(INCERTANA, f.incertana);
    // Exactly one of the two value widgets is visible: the numeric edit, or the presence/absence
    // combo when the form asks for it.
    RSANALYSE->setVisible(!f.presenceShown);
    RSANALYSE4->setVisible(f.presenceShown);
    index(RSANALYSE4, f.presence);
}

void TFicheDetailsSaisieAS::takeNumber(TEnhancedEdit* edit, entry::NumberField& field)
{
    // Entering and leaving a field changes nothing: a number is read again
    // only when its text is no longer the one shown.
    if (removeThousandsSeparators(edit->text()) != removeThousandsSeparators(field.text))
        field.type(edit->text());
}

void TFicheDetailsSaisieAS::connectHandlers()
{
    entry::MetadataForm& f = *m_form;
    // Each combo change first updates the form, then re-syncs the whole dialog, so fields that
    // depend on the changed choice are redrawn at once.
    const auto onIndex = [this](QComboBox* c, std::function<void(int)> action) {
        connect(c, &QComboBox::currentIndexChanged, this, guardedSlot(this, [this, action](int i) {
                    action(i);
                    sync();
                }));
    };
    onIndex(CODE_REM, [&f](int i) { f.remarkChanged(i); });
    onIndex(INSITUANALYSE, [&f](int i) { f.insituChanged(i); });
    onIndex(LABORATOIRE, [&f](int i) { f.laboratoireChanged(i); });
    onIndex(RSANALYSE4, [&f](int i) { f.presenceChanged(i); });
    onIndex(CODE_U, [&f](int i) { f.unit.index = i; });
    onIndex(F_ANALYSEE, [&f](int i) { f.fraction.index = i; });
    onIndex(METHODE, [&f](int i) { f.methode.index = i; });
    onIndex(PRODUCTEUR, [&f](int i) { f.producteur.index = i; });
    onIndex(PRELEVEUR, [&f](int i) { f.preleveur.index = i; });
    onIndex(CONFORMPRLVT, [&f](int i) { f.conformPrlvt.index = i; });
    onIndex(ACCREPRLVT, [&f](int i) { f.accrePrlvt.index = i; });
    onIndex(AGREANA, [&f](int i) { f.agreana.index = i; });
    onIndex(HMESURE, [&f](int i) { f.hMesure = i; });
    onIndex(DHRECHANT2, [&f](int i) { f.dhRechantQuarter = i; });
    onIndex(DHANALYSE2, [&f](int i) { f.dhAnalyseQuarter = i; });
    onIndex(DUREEPRVLT1, [&f](int i) { f.dureeH = i; });
    onIndex(DUREEPRVLT2, [&f](int i) { f.dureeM = i; });
    onIndex(DUREEPRVLT3, [&f](int i) { f.dureeS = i; });
    // The lambda holds a reference into the form's flag, so the form owned by m_form must outlive
    // these connections.
    const auto onCheck = [this](QCheckBox* c, bool& flag) {
        connect(c, &QCheckBox::toggled, this, [this, &flag](bool on) {
            flag = on;
            sync();
        });
    };
    onCheck(USEHMESURE, f.useHMesure);
    onCheck(USEDHRECHANT, f.useDhRechant);
    onCheck(USEDHANALYSE, f.useDhAnalyse);
    // Dates are stored without a sync, as no other field is drawn from them.
    connect(DHRECHANT1, &QDateEdit::dateChanged, this, [&f](const QDate& d) { f.dhRechantDate = d; });
    connect(DHANALYSE1, &QDateEdit::dateChanged, this, [&f](const QDate& d) { f.dhAnalyseDate = d; });
    connect(COMANA, &QPlainTextEdit::textChanged, this, [this, &f] { f.comana = COMANA->toPlainText(); });
    // textEdited fires on user typing only, not on setText in sync(), so the form follows
    // keystrokes without a loop.
    connect(RSANALYSE, &QLineEdit::textEdited, this, [&f](const QString& t) { f.value.type(t); });
    connect(LQANA, &QLineEdit::textEdited, this, [&f](const QString& t) { f.lqana.type(t); });
    connect(INCERTANA, &QLineEdit::textEdited, this, [&f](const QString& t) { f.incertana.type(t); });
    // On leaving the value field, any text not yet read is taken and the form is asked for
    // notices. The dialog is synced before the notices are shown, so each beep and message appears
    // over up-to-date fields.
    connect(RSANALYSE, &TEnhancedEdit::exited, this, guardedSlot(this, [this, &f] {
                takeNumber(RSANALYSE, f.value);
                const QList<entry::Notice> notices = f.valueExited();
                sync();
                for (const entry::Notice& n : notices) {
                    ui::prompts().beep();
                    ui::prompts().message(n.kind, n.text);
                }
            }));
    connect(LQANA, &TEnhancedEdit::exited, this, guardedSlot(this, [this, &f] {
                takeNumber(LQANA, f.lqana);
                f.limitExited();
                sync();
            }));
    // Leaving the uncertainty field only stores the number; no other field depends on it, so there
    // is no sync.
    connect(INCERTANA, &TEnhancedEdit::exited, this, [this, &f] { takeNumber(INCERTANA, f.incertana); });
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheDetailsSaisieAS::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFicheDetailsSaisieAS::eventFilter(QObject* watched, QEvent* event)
{
    // Delete clears an organisation.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        entry::MetadataForm& f = *m_form;
        if (watched == LABORATOIRE)
            f.laboratoire.index = -1;
        else if (watched == PRODUCTEUR)
            f.producteur.index = -1;
        else if (watched == PRELEVEUR)
            f.preleveur.index = -1;
        else
            return QDialog::eventFilter(watched, event);
        sync();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFicheDetailsSaisieAS::BoutonOkClick()
{
    // The fields being edited are taken as they stand.
    takeNumber(RSANALYSE, m_form->value);
    takeNumber(LQANA, m_form->lqana);
    takeNumber(INCERTANA, m_form->incertana);
    // All errors are shown together, one per line, and the dialog stays open on the field the
    // helper focuses.
    const QStringList errors = m_form->okErrors();
    if (!errors.isEmpty()) {
        ShowErrorAndFocus(errors.join(QLatin1Char('\n')));
        return;
    }
    // The form commits first; the dialog is accepted only after that.
    m_form->accept();
    accept();
}

} // namespace quendal
