#pragma once

// What the plant's physical point editor (PhysicalPoint) and the collection
// system's physical point card (NetworkPhysicalPoint) share: the point's row
// of T_PT_MESURE on its work (code, label, comment, physical localisation,
// size "B"), the working set of the parameters measured there (its rows of
// J_PMO_PARAM, at most 150) with the ETAT stored for each, the checks of
// "Valider", and the statements of the save. Each point reads its own
// dictionary and orders, and runs its save in one transaction with these
// steps.

#include "entry/core/FormulaPoints.h"
#include "plant/core/ParameterSelection.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quendal::entry {

// A physical localisation of a point (L_TYPE_LOCPT, category "P").
struct Localisation {
    QString code;
    QString label;
};

class PhysicalPointBase {
public:
    static constexpr int MaxParameters = 150;

    // Why "Valider" refuses, in the order of the checks.
    enum class Refusal { None, NoCode, CodeExists, NoLabel, NoParameter, TooMany };
    static QString refusalMessage(Refusal refusal);

    const QString& step() const { return m_step; }
    int codePtm() const { return m_codePtm; }
    bool isNew() const { return m_codePtm == 0; }
    // The localisation stored when the point was read (empty for a new one).
    const QString& oldLocalisation() const { return m_oldLocalisation; }
    const QList<Localisation>& localisations() const { return m_localisations; }

    // As read (the proposed code for a new point).
    QString code;
    QString label;
    QString comment;

    // The parameters not chosen that may be, in the point's order; those
    // chosen, by name.
    QList<plant::ParameterRow> available() const { return m_selection.available(); }
    QList<plant::ParameterRow> chosen() const { return m_selection.chosen(); }
    int addAll() { return m_selection.addAll(); }
    bool paramDeleted() const { return m_paramDeleted; }

    // Another point of the work has the code.
    bool PMOCodeExist(db::Connection& c, const QString& typedCode) const;
    Refusal check(db::Connection& c, const QString& typedCode, const QString& typedLabel) const;

    struct Saved {
        int codePtm = 0;
        bool doCalcul = false;
    };

protected:
    // `codeLookedUpInCapitals`: PMOCodeExist looks the typed code up in
    // capitals, as the save writes it, rather than as typed.
    explicit PhysicalPointBase(bool codeLookedUpInCapitals) : m_codeInCapitals(codeLookedUpInCapitals) {}
    ~PhysicalPointBase() = default;

    // Starts reading the point `codePtm` of plant `step`: forgets the point
    // read before.
    void reset(const QString& step, int codePtm);
    // Once the dictionary is set: the point's parameters (those the
    // dictionary does not know too) with their ETAT, NULL kept; its row on
    // m_work when it is stored; the localisations `localisationSql` lists.
    void readStored(db::Connection& c, const QString& localisationSql);
    // The codes of the chosen list, by name.
    QStringList chosenCodeList() const;
    // Forgets the stored ETAT of the parameters taken off.
    void forgetRemoved();
    // Empties the chosen list before a preset (no removal). `all`: the
    // parameters the dictionary does not know go too.
    void clearForPreset(bool all);

    // The statements of a save, inside the caller's transaction. Updates
    // the stored point and takes its parameters off, or inserts the new one
    // (code in capitals); returns its CODE_PTM. Raises PointCodeTakenError
    // when another point of the work has the code in capitals, and
    // RowGoneError when the stored point is no longer there.
    int writePoint(db::Connection& c, const QString& typedCode, const QString& typedLabel,
                   const QString& typedComment, const QString& localisation);
    // The rows of J_PMO_PARAM of `codes`, each with its stored ETAT or, for
    // a parameter added, `newEtat`.
    void writeParameters(db::Connection& c, int codePtm, const QStringList& codes, const QVariant& newEtat);
    // Deletes the measurements of every date and finality of the parameters
    // no longer on the point; how many.
    static qint64 deleteRemovedMeasurements(db::Connection& c, int codePtm);
    // After the commit: the point as written.
    void keepSaved(int codePtm, const QString& typedCode, const QString& typedLabel, const QString& typedComment,
                   const QString& localisation);

    QString m_step;
    FormulaWork m_work; // the work of the point's row
    int m_codePtm = 0;
    QString m_oldLocalisation;
    QList<Localisation> m_localisations;
    QHash<QString, QVariant> m_etat; // the stored ETAT of the parameters still chosen
    plant::ParameterSelection m_selection;
    bool m_paramDeleted = false;

private:
    bool m_codeInCapitals;
};

} // namespace quendal::entry
