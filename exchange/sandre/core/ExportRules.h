#pragma once

// The rules by which the export leaves out what the national format would
// refuse, each known by its code ("E4.11"...), and the small decisions of
// the writers: how an organisation is identified, which unit column a point
// uses, which parameters keep their stored unit.

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace quendal::sandre {

// What the rules look at in one measurement row.
struct MeasurementFacts {
    QString workLocation; // "3" a plant's point, "2" a collection system's
    QString location;     // location code of the point
    QString parameter;
    std::optional<double> value;
    QString remark;       // CODE_REM
    QString nature;       // nature of the parameter
    QString unit;         // CODE_U
    QString inSitu;       // INSITUANALYSE
};

struct RowVerdict {
    bool keep = true;
    QString code; // the rule's code when the row is left out (empty for the silent rule)
    bool operator==(const RowVerdict&) const = default;
};

// The rules of a measurement row, tried in order, the first that decides
// ending the test. `has1799` tells whether the point has a usable dry-matter
// measurement on the row's date and finality; it is asked only when a rule
// needs it.
RowVerdict measurementVerdict(const MeasurementFacts& row, const std::function<bool()>& has1799);

// A dry-matter row makes the sludge measurements of its day usable: a value
// other than 0, or a remark code starting with "0" or "5".
bool usable1799(const std::optional<double>& value, const QString& remark);

// The detection, quantification and saturation limits of an analysis that
// are written; a limit that is null or 0 is absent. `rejected` when a
// present limit is not below the next higher one present ("E4.9").
struct LimitsVerdict {
    bool ld = false;
    bool lq = false;
    bool ls = false;
    bool rejected = false;
    bool operator==(const LimitsVerdict&) const = default;
};
LimitsVerdict checkLimits(std::optional<double> ld, std::optional<double> lq, std::optional<double> ls);

// The rule that leaves out a characteristic value row (sludge or
// by-products): "E4.29", "E4.42", "E4.41", or empty when it is exported.
QString characteristicValueRule(const QString& periode, const QString& typeAval, const QString& codeAval,
                                const QDate& dateDebut);

// The parameter a stored by-product value is exported under: its own when
// it is one of the characteristic values' (dry matter "1799", mass "1099",
// volume "1098"), each then in the unit of that parameter; any other code,
// or none, as a mass ("1099"), as such rows have always been exported.
QString byProductParameter(const QString& CODE_PARAM);

// A receiving work without code.
inline const QString kNoWorkCode = QStringLiteral("000000000000");

// A SIRET number the format accepts: 14 characters once trimmed, all
// digits, passing the Luhn check.
bool validSiret(const QString& siret);

// How an organisation is named in a document: by its SIRET number when it
// is valid, else by its SANDRE code.
struct OrganisationId {
    QString scheme; // "SIRET" or "SANDRE"
    QString code;
};
OrganisationId organisationId(const QString& siret, const QString& sandre);
// The organisation can be named: a valid SIRET or a SANDRE code.
bool namedOrganisation(const QString& siret, const QString& sandre);

// The refusal of the emitter (the installation's own organisation) and the
// author, or nothing when the export may go on.
std::optional<QString> emitterRefusal(const QString& siret, const QString& contact);

// The unit column of L_J_PARAM_UNITE chosen by a location's family.
QString unitColumnOfFamily(const QString& family);
// Parameters whose result, limits and unit stay as stored, the result
// written with a decimal comma.
bool keepsStoredUnit(const QString& parameter);

} // namespace quendal::sandre
