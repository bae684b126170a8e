#pragma once

// The analysis metadata of one value of the monthly grid, as its dialog
// shows and edits them: the lists of codes it offers, what each shows at
// opening, which fields are locked, the rules of its changes (remark code,
// in situ, laboratory, value and limit), the checks of OK and the limit of
// quantification remembered per laboratory and parameter.
//
// The value and the limits travel as numbers: a field the user does not
// touch gives back exactly what it was given; a coded list left without a
// selection gives back the code it was given; an organisation of 0 is
// none, and only an organisation not given brings the plant's default.

#include "entry/core/CellRules.h"
#include "entry/core/EntrySession.h"
#include "entry/core/MeasureRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::entry {

// A drop-down list of codes: its items, the code of each, the selection.
struct CodeChoice {
    QStringList codes;
    QStringList labels;
    int index = -1;

    void add(const QString& code, const QString& label)
    {
        codes.append(code);
        labels.append(label);
    }
    int indexOf(const QString& code) const { return int(codes.indexOf(code)); }
    void select(const QString& code) { index = indexOf(code); }
    bool hasSelection() const { return index >= 0 && index < codes.size(); }
    // The selected code; `fallback` without a selection.
    QString code(const QString& fallback = {}) const { return hasSelection() ? codes[index] : fallback; }
    QString label() const { return hasSelection() ? labels[index] : QString(); }
};

// A number field: its text as shown and its number. The number changes only
// when the user types (the text is read) or a rule sets it; an empty text
// is no number.
struct NumberField {
    QString text;
    std::optional<double> number;

    bool isBlank() const { return text.trimmed().isEmpty(); }
    // Shown with `decimals` decimals.
    void set(const std::optional<double>& value, int decimals);
    // Typed by the user: the text read (comma or point, blanks as thousands
    // separators); unreadable text counts as 0.
    void type(const QString& typed);
};

// What the dialog is opened with.
struct MetadataInput {
    QDate day;          // the sampling day (the cell's day)
    QString codeParam;  // the column's parameter
    int codePtm = 0;    // the point
    _T_MESURES_STEP record;
    std::optional<double> value;
    // The organisations given; nothing: not given (the plant's default).
    std::optional<qint32> laboratoire;
    std::optional<qint32> producteur;
    std::optional<qint32> preleveur;

    // The dialog of a grid cell: its record's organisations are given.
    static MetadataInput ofCell(const QDate& day, const QString& codeParam, int codePtm,
                                const _T_MESURES_STEP& record, const std::optional<double>& value);
};

// The 96 quarter hours "00:00 h" ... "23:45 h".
QStringList quarterHours();
// The quarter of a time (hour x 4 + minute / 15).
int quarterOf(const QTime& time);

class MetadataForm {
public:
    // Reads the lists and defaults for the cell (point, plant, parameter).
    MetadataForm(db::Connection& connection, const MetadataInput& input);

    const MetadataInput& input() const { return m_input; }

    QString caption;
    bool rsde = false; // finality "11": the sampling, reception and approval panels
    QDate samplingDate;

    // Sampling.
    bool useHMesure = false;
    int hMesure = 48;
    int dureeH = 0;
    int dureeM = 0;
    int dureeS = 0;
    CodeChoice preleveur;
    CodeChoice conformPrlvt;
    CodeChoice accrePrlvt;
    CodeChoice support;
    // Reception and analysis date-times (a day and a quarter).
    bool useDhRechant = false;
    QDate dhRechantDate;
    int dhRechantQuarter = 48;
    bool useDhAnalyse = false;
    QDate dhAnalyseDate;
    int dhAnalyseQuarter = 48;

    // Analysis.
    CodeChoice codeRem;
    CodeChoice insitu;
    CodeChoice fraction;
    CodeChoice methode;
    CodeChoice unit;
    CodeChoice laboratoire;
    CodeChoice producteur;
    CodeChoice finalite;
    CodeChoice accreana;
    CodeChoice agreana;
    CodeChoice statut;
    CodeChoice qualif;
    CodeChoice param;
    bool insituLocked = false;
    bool fractionLocked = false;
    bool unitLocked = false;
    bool laboLocked = false;
    bool limitLocked = false;

    NumberField lqana;
    NumberField ldana;
    NumberField lsana;
    NumberField value;
    NumberField incertana;
    // Remark "4": the presence (0) / absence (1) list takes the value's place.
    bool presenceShown = false;
    int presence = -1;
    QString comana;
    // "(Max ...)" of the parameter, empty when it has none.
    QString lqMaxLabel;

    // "Limite de quantification (<unit>)".
    QString limitLabel() const;

    // The user's changes.
    void remarkChanged(int index);
    void insituChanged(int index);
    void laboratoireChanged(int index);
    void presenceChanged(int index);
    // Leaving the value field: the checks of the coded parameters and the
    // remark "10" limit; the boxes to show.
    QList<Notice> valueExited();
    // Leaving the limit field: under remark "10" the value is the limit.
    void limitExited();

    // The checks of OK, one message each, in order.
    QStringList okErrors() const;
    // OK: true when the checks pass; the limit is then remembered for the
    // laboratory and the parameter (a failure there is not the user's).
    bool accept();

    // What the grid takes back after OK.
    MetadataResult result() const;

private:
    bool unitLockRule() const;
    void lockUnit(bool locked);
    void recallLimit();
    void selectOrganisation(CodeChoice& choice, const std::optional<qint32>& given, qint32 plantDefault);
    qint32 plantLaboratory() const;

    db::Connection& m_connection;
    MetadataInput m_input;
    QString m_location;
    QString m_file;
    QString m_codeUnite;
    QString m_frequent;
    QString m_frequentB;
    QString m_typeParam;
    qint32 m_sCodeLabo = -1;
    qint32 m_sCodeLabo2 = -1;
    qint32 m_sCodeExpl = -1;
    qint32 m_sCodePrelev = -1;
    bool m_presenceTouched = false;
};

} // namespace quendal::entry
