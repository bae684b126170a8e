/*
 * Builds the dialog row by row at fixed pixel positions and keeps each row's controls in parallel
 * lists indexed by row. The rows are wired so that choosing a field refills its operator list,
 * choosing an operator decides which value controls are shown, and ticking the activity box
 * enables or disables the row and recomputes which "Et"/"Ou" joins are offered. On OK,
 * conditions() gathers every row into FilterCondition values and checkFilter judges them. The
 * readable text is built from those values, and when the dataset carries SQL, buildFilterStatement
 * produces the new statement and its parameters for the owner to read through the getters.
 */
#include "toolkit/ui/FiltrerUni.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/VirtualQuery.h"
#include "platform/ui/Prompts.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace quendal {

namespace {

// Horizontal places of a row's controls; rows are 30 pixels apart.
constexpr int kRowPitch = 30;
constexpr int kLogicX = 4, kLogicW = 44;
constexpr int kOpenX = 52, kCountW = 24;
constexpr int kUpDownW = 16;
constexpr int kLabelOpenX = 94, kLabelW = 24;
constexpr int kFieldX = 120, kFieldW = 150;
constexpr int kOperatorX = 274, kOperatorW = 120;
// The two bounds of "Entre" share the 150-pixel value slot: the left bound sits at 398 and the
// right bound at 398 + 150 - 73 = 475, which leaves a 4-pixel gap after the left one ends at 471.
constexpr int kValueX = 398, kValueW = 150, kBoundW = 73;
constexpr int kLabelCloseX = 552, kLabelCloseW = 20;
constexpr int kCloseX = 574;
constexpr int kValidX = 622;
constexpr int kClientWidth = 652;
constexpr int kControlH = 22;

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A TEnhancedEdit keeps its own background colour, which a palette change would not reach, so it
// goes through SetColor. Other controls get both Base and Button, which covers both the edit-like
// and the button-like parts of combo boxes and check boxes.
void paint(QWidget* w, const QColor& colour)
{
    if (auto* edit = qobject_cast<TEnhancedEdit*>(w)) {
        edit->SetColor(colour);
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
}

} // namespace

TFicheFiltrerUni::TFicheFiltrerUni(QWidget* parent, const QStringList& fields, db::Dataset& dataset,
                                   int filterLines, TFilterFieldExit fieldExit, TFilterFieldKeyDown fieldKeyDown)
    : QDialog(parent)
    , m_dataset(dataset)
    , m_target(qobject_cast<db::Query*>(&dataset) ? FilterTarget::Query : FilterTarget::Other)
    , m_fieldExit(std::move(fieldExit))
    , m_fieldKeyDown(std::move(fieldKeyDown))
{
    // Rows are clamped to 1..30. The height is 30 pixels per row plus 94 for the titles and the
    // buttons: with 3 rows it is 184, and the buttons at 30 * 4 + 14 = 134 end at 160.
    const int lines = std::clamp(filterLines, 1, 30);
    setWindowTitle(QStringLiteral("Filtre"));
    setFixedSize(kClientWidth, kRowPitch * lines + 94);

    const QList<std::pair<QString, int>> titles = {
        {QStringLiteral("Parenthèses"), kOpenX},      {QStringLiteral("Champs"), kFieldX},
        {QStringLiteral("Opérateurs"), kOperatorX},   {QStringLiteral("Valeurs"), kValueX},
        {QStringLiteral("Parenthèses"), kLabelCloseX}, {QStringLiteral("Actifs"), kValidX - 8}};
    for (const auto& [text, x] : titles) {
        QLabel* t = boldLabel(text, this);
        t->move(x, 8);
        Titles << t;
    }

    // The labels of the offered fields, sorted, each with its field name.
    QList<std::pair<QString, QString>> offered;
    for (const QString& name : fields) {
        const int index = dataset.fieldIndex(name);
        // An unknown name stops the constructor with a DbError, so the caller must pass only names
        // the dataset knows.
        if (index < 0)
            throw db::DbError(QStringLiteral("Champ '%1' non trouvé").arg(name));
        offered.append({dataset.fieldInfo(index).displayLabel, dataset.fieldInfo(index).name});
    }
    // stable_sort keeps fields with equal labels in the order they appear in `fields`.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });

    for (int r = 0; r < lines; ++r) {
        // Row r sits at y = 30 * (r + 1), so row 0 is at 30, under the titles at 8.
        const int y = kRowPitch * (r + 1);
        // Tags are the 1-based row numbers, so no row control carries KeepEnterTag.
        const int tag = r + 1;

        auto* valid = new QCheckBox(this);
        valid->setGeometry(kValidX, y, 20, kControlH);
        valid->setFocusPolicy(Qt::ClickFocus); // outside the Tab order
        valid->setChecked(r == 0);
        Valids << valid;

        // Each parenthesis count is a two-character integer edit paired with an up-down that runs
        // from 1 to 20 and starts at 1. countLeft normalises the count when the edit is left.
        auto makeCount = [&](int x) {
            auto* edit = new TEnhancedEdit(this);
            edit->SetEditType(EtInteger);
            edit->setMaxLength(2);
            edit->setGeometry(x, y, kCountW, kControlH);
            auto* upDown = new TUpDown(this);
            upDown->SetThousands(false);
            upDown->SetRange(1, 20);
            upDown->SetAssociate(edit);
            upDown->SetPosition(1);
            upDown->setGeometry(x + kCountW, y, kUpDownW, kControlH);
            connect(edit, &TEnhancedEdit::exited, this, [this, edit, upDown] { countLeft(edit, upDown); });
            return std::pair{edit, upDown};
        };
        const auto [open, upOpen] = makeCount(kOpenX);
        OpenValues << open;
        UpDownOpen << upOpen;
        QLabel* labelOpen = boldLabel(QStringLiteral("x ( "), this);
        labelOpen->setGeometry(kLabelOpenX, y, kLabelW, kControlH);
        LabelOpen << labelOpen;

        auto* fieldList = new QComboBox(this);
        fieldList->setGeometry(kFieldX, y, kFieldW, kControlH);
        // Each item shows the label and carries the field name as its data, which fieldOfRow reads
        // back.
        for (const auto& [label, name] : offered)
            fieldList->addItem(label, name);
        FieldsList << fieldList;

        auto* operators = new QComboBox(this);
        operators->setGeometry(kOperatorX, y, kOperatorW, kControlH);
        operators->setMaxVisibleItems(8);
        OperatorsList << operators;

        auto makeValue = [&](int x, int w) {
            auto* edit = new TEnhancedEdit(this);
            edit->setGeometry(x, y, w, kControlH);
            // r is captured by value, so each edit's handlers keep the row they were built for.
            connect(edit, &TEnhancedEdit::exited, this, [this, r, edit] { valueLeft(r, edit); });
            // The key is passed on by reference, so the owner's handler can swallow it by setting
            // it to 0. The handler receives the field name upper-cased.
            edit->OnKeyDown = [this, r, edit](int& key, Qt::KeyboardModifiers shift) {
                if (m_fieldKeyDown)
                    if (const db::FieldInfo* f = fieldOfRow(r))
                        m_fieldKeyDown(edit, key, shift, f->name.toUpper());
            };
            return edit;
        };
        // Three value edits share the value slot: the full-width one for most operators, and the
        // left and right bounds for "Entre", which start hidden.
        CenterValues << makeValue(kValueX, kValueW);
        LeftValues << makeValue(kValueX, kBoundW);
        RightValues << makeValue(kValueX + kValueW - kBoundW, kBoundW);
        LeftValues.last()->hide();
        RightValues.last()->hide();
        auto* booleans = new QComboBox(this);
        booleans->setGeometry(kValueX, y, kValueW, kControlH);
        booleans->hide();
        BooleanListValues << booleans;

        QLabel* labelClose = boldLabel(QStringLiteral(") x"), this);
        labelClose->setGeometry(kLabelCloseX, y, kLabelCloseW, kControlH);
        LabelClose << labelClose;
        const auto [close, upClose] = makeCount(kCloseX);
        CloseValues << close;
        UpDownClose << upClose;

        // Up-downs, labels and joins get no tag.
        for (QObject* o : std::initializer_list<QObject*>{valid, open, fieldList, operators, CenterValues.last(),
                                                           LeftValues.last(), RightValues.last(), booleans, close})
            SetTag(o, tag);

        // There is one join fewer than there are rows. Join k stands at the left of row k + 1's
        // line and starts disabled, painted in the button colour.
        if (r + 1 < lines) {
            auto* logic = new QComboBox(this);
            logic->addItems({QStringLiteral("Et"), QStringLiteral("Ou")});
            logic->setGeometry(kLogicX, y + kRowPitch, kLogicW, kControlH);
            logic->setEnabled(false);
            paint(logic, palette().color(QPalette::Button));
            Logics << logic;
        }

        connect(fieldList, &QComboBox::currentIndexChanged, this, [this, r] { fieldChanged(r); });
        connect(operators, &QComboBox::currentIndexChanged, this, [this, r] { operatorChanged(r); });
        connect(valid, &QCheckBox::clicked, this, [this, r] { activityChanged(r); });
        setRowEnabled(r, r == 0);
    }

    const int buttonsY = kRowPitch * (lines + 1) + 14;
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    // OK is the default button, so Enter outside another button presses it.
    OkButton->setDefault(true);
    OkButton->setGeometry(kClientWidth - 180, buttonsY, 80, 26);
    CancelButton = new QPushButton(QStringLiteral("&Annuler"), this);
    CancelButton->setGeometry(kClientWidth - 92, buttonsY, 80, 26);
    CheckCasse = new QCheckBox(QStringLiteral("&Différencier majuscule et minuscule"), this);
    CheckCasse->setGeometry(kOpenX, buttonsY, 320, 26);
    connect(OkButton, &QPushButton::clicked, this, &TFicheFiltrerUni::okClicked);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    for (int r = 0; r < lines; ++r)
        fieldChanged(r);
    FieldsList.first()->setFocus();
}

const db::FieldInfo* TFicheFiltrerUni::fieldOfRow(int r) const
{
    // Returns nullptr when fieldIndex reports a negative index for the selected item's name.
    const int index = m_dataset.fieldIndex(FieldsList[r]->currentData().toString());
    return index >= 0 ? &m_dataset.fieldInfo(index) : nullptr;
}

std::optional<FilterOperator> TFicheFiltrerUni::operatorOfRow(int r) const
{
    return filterOperatorFromText(OperatorsList[r]->currentText());
}

void TFicheFiltrerUni::fieldChanged(int r)
{
    QComboBox* operators = OperatorsList[r];
    // The blocker keeps clear() and each addItem from calling operatorChanged; it is called once,
    // after the refill.
    const QSignalBlocker block(operators);
    operators->clear();
    if (const db::FieldInfo* f = fieldOfRow(r))
        for (FilterOperator op : filterOperatorsFor(f->type, m_target))
            operators->addItem(filterOperatorText(op));
    // The index becomes -1 when the field type offers no operator.
    operators->setCurrentIndex(operators->count() > 0 ? 0 : -1);
    operatorChanged(r);
}

void TFicheFiltrerUni::operatorChanged(int r)
{
    const db::FieldInfo* f = fieldOfRow(r);
    const bool boolean = f && f->type == db::FieldType::Boolean;
    const bool between = operatorOfRow(r) == FilterOperator::Entre;
    // A boolean field wins over "Entre": only the list of boolean texts is shown, refilled from
    // the field's display format and reset to its first entry.
    if (boolean) {
        QComboBox* list = BooleanListValues[r];
        list->clear();
        list->addItems(booleanTexts(f->displayFormat));
        list->setCurrentIndex(0);
    }
    BooleanListValues[r]->setVisible(boolean);
    CenterValues[r]->setVisible(!boolean && !between);
    LeftValues[r]->setVisible(!boolean && between);
    RightValues[r]->setVisible(!boolean && between);
    // Hidden edits are emptied so that conditions() carries no stale text from a previous layout.
    // isHidden is true only for an explicitly hidden edit.
    for (TEnhancedEdit* edit : {CenterValues[r], LeftValues[r], RightValues[r]})
        if (edit->isHidden())
            edit->clear();
}

void TFicheFiltrerUni::setRowEnabled(int r, bool on)
{
    // Enabled rows take the Base colour and disabled rows the Button colour, so the state shows on
    // the custom-coloured edits as well.
    const QColor colour = on ? palette().color(QPalette::Base) : palette().color(QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{FieldsList[r], OperatorsList[r], BooleanListValues[r],
                                                      CenterValues[r], LeftValues[r], RightValues[r], OpenValues[r],
                                                      CloseValues[r], UpDownOpen[r], UpDownClose[r]}) {
        w->setEnabled(on);
        // The up-downs keep their own palette.
        if (w != UpDownOpen[r] && w != UpDownClose[r])
            paint(w, colour);
    }
}

void TFicheFiltrerUni::activityChanged(int r)
{
    // Whether join k is offered depends on the whole set of ticks, so every join is re-evaluated,
    // but only row r changes its enabled state.
    QList<bool> active;
    for (QCheckBox* v : Valids)
        active << v->isChecked();
    for (int k = 0; k < Logics.size(); ++k) {
        const bool offered = linkOffered(active, k);
        Logics[k]->setEnabled(offered);
        paint(Logics[k], offered ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    }
    setRowEnabled(r, Valids[r]->isChecked());
}

void TFicheFiltrerUni::countLeft(TEnhancedEdit* edit, TUpDown* upDown)
{
    // A count of "0" leaves the up-down where it was, since its range starts at 1. Otherwise the
    // up-down is moved with its signals blocked, so it emits nothing while the edit's text is set
    // here.
    const QString count = clampParenthesisCount(edit->text());
    if (count != QLatin1String("0")) {
        const QSignalBlocker block(upDown);
        upDown->SetPosition(count.toInt());
    }
    edit->setText(count);
}

void TFicheFiltrerUni::valueLeft(int r, TEnhancedEdit* edit)
{
    // A "Parmi" list is cleaned before the owner's exit handler sees the text.
    if (operatorOfRow(r) == FilterOperator::Parmi)
        edit->setText(cleanParmiList(edit->text()));
    if (m_fieldExit)
        if (const db::FieldInfo* f = fieldOfRow(r))
            m_fieldExit(edit, f->name.toUpper());
}

QList<FilterCondition> TFicheFiltrerUni::conditions() const
{
    QList<FilterCondition> rows;
    // Every row is returned, active or not. A row whose operator text is not recognised reads as
    // Egal. booleanFirst is also true when the boolean list is empty (index -1). Only an enabled
    // join gives a link, and the last row never has one.
    for (int r = 0; r < rowCount(); ++r) {
        FilterCondition c;
        c.active = Valids[r]->isChecked();
        c.open = OpenValues[r]->text();
        c.close = CloseValues[r]->text();
        if (const db::FieldInfo* f = fieldOfRow(r)) {
            c.field = f->name;
            c.label = f->displayLabel;
            c.type = f->type;
        }
        c.op = operatorOfRow(r).value_or(FilterOperator::Egal);
        c.value = CenterValues[r]->text();
        c.lower = LeftValues[r]->text();
        c.upper = RightValues[r]->text();
        c.booleanFirst = BooleanListValues[r]->currentIndex() <= 0;
        c.booleanText = BooleanListValues[r]->currentText();
        if (r < Logics.size() && Logics[r]->isEnabled())
            c.link = Logics[r]->currentText();
        rows << c;
    }
    return rows;
}

void TFicheFiltrerUni::okClicked()
{
    const QList<FilterCondition> rows = conditions();
    const FilterCheck check = checkFilter(rows);
    // Having no active row counts as cancelling the dialog.
    if (check == FilterCheck::NoActiveRow) {
        reject();
        return;
    }
    // Any other failure beeps, warns and leaves the dialog open for corrections.
    if (check != FilterCheck::Ok) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, filterCheckMessage(check));
        return;
    }
    // accept() hides the dialog, and exec only returns once control gets back to its loop, so the
    // results set below are ready when exec returns.
    accept();
    m_realFilter = filterReadableText(rows);

    QString sql;
    QStringList used;
    // The parameter names already used by the statement are passed to buildFilterStatement: for a
    // Query, its declared names plus the keys of its current values; for a VirtualQuery, the names
    // parsed from its SQL.
    if (auto* query = qobject_cast<db::Query*>(&m_dataset)) {
        sql = query->sql();
        used = query->parameterNames() + query->params().keys();
    } else if (auto* virtualQuery = qobject_cast<db::VirtualQuery*>(&m_dataset)) {
        sql = virtualQuery->sql();
        used = db::parseNamedParameters(sql).names;
    }
    if (sql.trimmed().isEmpty())
        return; // rows built by code: nothing to rewrite
    const std::optional<FilterStatement> f =
        buildFilterStatement(rows, sql, used, m_target, CheckCasse->isChecked());
    // When no statement can be built, the results stay as they were, empty unless set earlier.
    if (!f)
        return;
    m_newWhere = f->sql;
    m_newParams = f->params;
    // Only a list that is not a database query gets the conditions on their own.
    if (m_target == FilterTarget::Other)
        m_newFilter = f->condition;
}

} // namespace quendal
