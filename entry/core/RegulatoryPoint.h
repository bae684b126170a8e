#pragma once

// A logical or regulatory measurement point as its card changes it: its
// localisation (a non-physical one, those used once per work excluded when
// another point has them), its code and label, its comment and its four
// formulas over the work's physical points (a row of T_PT_MESURE). The work
// is the plant (S_ID, "STEP", "3") or its collection system (SY_SANDRE,
// "COLL", "2"); a collection system's point also carries the
// characterisation of overflow points: size class, network type, rainfall
// taken from the plant, active flag, and the flag of the overflows below
// 120 kg/d of BOD5.

#include "entry/core/FormulaPoints.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quendal::entry {

// A localisation of the card's list.
struct RegulatoryLocalisation {
    QString code;
    QString label;
    QString categorie;
};

// The four formulas, in the order the card reads and shows them.
enum class FormulaKind { Debit = 0, Concentration = 1, Autre = 2, Quantite = 3 };
constexpr int FormulaCount = 4;
// "D", "C", "A", "Q".
QChar formulaLetter(FormulaKind kind);
// The information given when the work has no physical point the formula may
// cite ("Il n'y a aucun point physique de type débit." ...).
QString noPhysicalPointMessage(FormulaKind kind);

// The automatic code of a new point, or nothing when the code typed stays:
// a code whose second character is none of "L", "R", "M" stays; otherwise
// "P" + prefix + n with the first n from 1 that no code of `codes` (the
// work's points of the localisation's category) is, the prefix being "M" for
// a localisation whose code begins with "M", else the category.
std::optional<QString> automaticCode(const QString& typed, const QString& localisation, const QString& categorie,
                                     const QStringList& codes);

// The characterisation controls of a collection system's point.
struct Characterisation {
    bool groupVisible = false;  // GroupeCaract
    bool do120Visible = false;  // DO120
    bool do120Enabled = true;
    bool do120Checked = false;
    bool pluvioEnabled = false; // PluvioA3
    bool pluvioChecked = false;
    bool actifVisible = false;  // Actif
    int sizeIndex = -1;         // TypeDO's selection
    bool separatif = false;     // TypeDO2: "Séparatif" (else "Unitaire/Mixe")
};
// ChangeLocGlobale's rules for the localisation L: the group for "A1" and
// "R1"; DO120 and the rainfall for "A1"; "Actif" for "A1" in the sibling
// edition only; out of the opening (`aInit` false) DO120 is checked exactly
// when shown; a hidden group selects the second size and "Unitaire/Mixe";
// a disabled rainfall is unchecked; then TypeDOChange. `sizeCount`: the
// entries of the size list.
void ChangeLocGlobale(Characterisation& s, const QString& localisation, bool aInit, bool vantorel, int sizeCount);
// A size other than the first entry checks DO120 and locks it; the first
// unlocks it (checked or not).
void TypeDOChange(Characterisation& s);

// What decides the card's DoCalcul: a formula (stored form), the
// localisation, and for a collection system the size code, the network type
// and the active flag. The code, label, comment, rainfall and DO120 do not.
struct RegulatorySnapshot {
    std::array<QString, FormulaCount> formulas;
    QString localisation;
    QString taille;
    QString typeDo;
    QString actif;
};
bool regulatoryDoCalcul(const RegulatorySnapshot& before, const RegulatorySnapshot& after, bool network);

class RegulatoryPoint {
public:
    enum class Refusal { None, NoCode, CodeExists, NoLabel, NoLocalisation };
    static QString refusalMessage(Refusal refusal);

    // Reads the point `codePtm` (0: a new one) of plant `step` or, with
    // `network`, of its collection system, the localisations the card offers
    // and, for a collection system, the sizes. A new point of a collection
    // system starts of size "B", unitary, not taking the plant's rainfall,
    // outside the DO120 count, and active in the main edition (`vantorel`),
    // where the card does not show the box.
    void load(db::Connection& c, const QString& step, int codePtm, bool network, bool vantorel);

    const FormulaWork& work() const { return m_work; }
    bool network() const { return m_work.isNetwork(); }
    int codePtm() const { return m_codePtm; }
    bool isNew() const { return m_codePtm == 0; }
    // The localisation stored (empty for a new point).
    const QString& storedLocalisation() const { return m_storedLocalisation; }
    const QString& storedTaille() const { return m_storedTaille; }
    const QList<RegulatoryLocalisation>& localisations() const { return m_localisations; }
    int localisationIndex(const QString& code) const;
    // L_TYPE_DO by code: code, label.
    const QList<QPair<QString, QString>>& sizes() const { return m_sizes; }
    int sizeIndex(const QString& code) const;

    // The list of localisations and its parameters (the picker's too).
    QString localisationSql() const;
    db::Params localisationParams() const;

    // As read.
    QString code;
    QString label;
    QString comment;
    std::array<QString, FormulaCount> formulas;
    QString taille = QStringLiteral("B");
    QString typeDo = QStringLiteral("U");
    bool pluvioA3 = false;
    bool actif = false;
    bool do120 = false;

    // The automatic code for the localisation of the list at `index` (nothing
    // for a stored point or when the typed code stays).
    std::optional<QString> proposeCode(db::Connection& c, const QString& typed, int index) const;

    // Another point of the work, physical or not, has the code.
    bool PMOCodeExist(db::Connection& c, const QString& typedCode) const;
    // `localisation`: the code selected, empty when none is (a stored point
    // then keeps its own).
    Refusal check(db::Connection& c, const QString& typedCode, const QString& typedLabel,
                  const QString& localisation) const;

    // What the card writes.
    struct Row {
        QString code;
        QString label;
        QString comment;
        QString localisation; // empty: the stored one
        std::array<QString, FormulaCount> formulas;
        QString taille;       // empty: the stored one
        QString typeDo;
        bool pluvioA3 = false;
        bool actif = false;
        bool do120 = false;
    };
    // Writes the point (code in capitals, empty formulas as NULL; the
    // characterisation for a collection system only, size "B" for a plant)
    // and returns its key; raises on failure, nothing written.
    int save(db::Connection& c, const Row& row);

    // The display form of a stored formula over the work's physical points
    // (ConvertFormule).
    QString ConvertFormule(db::Connection& c, const QString& stored) const;

private:
    FormulaWork m_work;
    int m_codePtm = 0;
    QString m_storedLocalisation;
    QString m_storedTaille;
    QList<RegulatoryLocalisation> m_localisations;
    QList<QPair<QString, QString>> m_sizes;
};

} // namespace quendal::entry
