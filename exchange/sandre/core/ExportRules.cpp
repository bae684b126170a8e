/*
 * Applies the export's rules to its rows. Each check returns either acceptance or the rule code
 * ("E4.xx") that leaves the row out, for the log to record. measurementVerdict tests rules in a
 * fixed order, and the first one that fails decides. checkLimits checks that the three analysis
 * limits rise strictly. Other helpers screen characteristic values, map by-product parameters and
 * choose how an organisation is identified. Codes compare as exact Latin-1 text; natures compare
 * case-insensitively.
 */
#include "exchange/sandre/core/ExportRules.h"

#include "shell/core/Services.h"

namespace quendal::sandre {

namespace {

bool isNature(const QString& nature, const char* name)
{
    return nature.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Only the first character is tested, against each character of firsts: with "05", remarks "0" and
// "5" match, and "10" does not.
bool startsWithOneOf(const QString& text, const char* firsts)
{
    if (text.isEmpty())
        return false;
    for (const char* c = firsts; *c; ++c)
        if (text.at(0) == QLatin1Char(*c))
            return true;
    return false;
}

bool oneOf(const QString& text, std::initializer_list<const char*> values)
{
    for (const char* v : values)
        if (text == QLatin1String(v))
            return true;
    return false;
}

RowVerdict out(const char* code)
{
    return {false, QString::fromLatin1(code)};
}

} // namespace

RowVerdict measurementVerdict(const MeasurementFacts& r, const std::function<bool()>& has1799)
{
    const bool plant = r.workLocation == QLatin1String("3");
    // Rules E4.11 and E4.12 apply only to a plant's points (work location "3").
    if (plant && r.parameter == QLatin1String("1553") && r.location != QLatin1String("A3"))
        return out("E4.11");
    if (plant && r.parameter == QLatin1String("2521") && r.location != QLatin1String("A3"))
        return out("E4.12");
    // A missing value passes only with a remark beginning with 0 or 5.
    if (!r.value)
        return startsWithOneOf(r.remark, "05") ? RowVerdict{} : out("E4.13");
    const double v = *r.value;
    // A nonzero value with remark "0" or "5" is refused before any nature is checked; a zero value
    // goes on.
    if (v != 0 && r.remark == QLatin1String("0"))
        return out("E4.14");
    if (v != 0 && r.remark == QLatin1String("5"))
        return out("E4.15");
    const bool micro = isNature(r.nature, "Microbiologique");
    // Remark "4" on a microbiological row needs a value of exactly 1 or 2 and unit "X". On other
    // natures, remark "4" falls through to the parameter and location rules.
    if (r.remark == QLatin1String("4") && micro)
        return (v == 1 || v == 2) && r.unit == QLatin1String("X") ? RowVerdict{} : out("E4.16");
    // A remark "5" that reaches this line has a zero value.
    if (r.remark == QLatin1String("5"))
        return micro ? RowVerdict{} : out("E4.17");
    if (r.remark == QLatin1String("6"))
        return out("E4.18");
    // Any remark beginning with 8 or 9 is covered here.
    if (startsWithOneOf(r.remark, "89"))
        return micro || isNature(r.nature, "Hydrobiologique") ? RowVerdict{} : out("E4.20");
    if (oneOf(r.remark, {"2", "3", "7", "10"}))
        return isNature(r.nature, "Chimique") || isNature(r.nature, "Physique") ? RowVerdict{} : out("E4.21");
    const bool sludgeQuantity = oneOf(r.parameter, {"1098", "1099"});
    // These six parameters must be marked in situ "1", checked before the location rules.
    if (oneOf(r.parameter, {"1552", "1553", "2521", "1098", "1099", "1799"}) && r.inSitu != QLatin1String("1"))
        return out("E4.25");
    // Short-circuit evaluation means has1799 is called only when the location and parameter both
    // match.
    if (oneOf(r.location, {"S4", "S5", "S6", "S17"}) && sludgeQuantity && !has1799())
        return out("E4.34");
    if (oneOf(r.location, {"S14", "S15"}))
        return oneOf(r.parameter, {"1821", "1822", "1823", "1824"}) ? RowVerdict{} : out("E4.30");
    // A sludge quantity at A6 is refused with no rule code.
    if (r.location == QLatin1String("A6") && sludgeQuantity)
        return {false, QString()};
    return {};
}

bool usable1799(const std::optional<double>& value, const QString& remark)
{
    // A value of 1799 is usable when it is nonzero, or when its remark begins with 0 or 5.
    if (value && *value != 0)
        return true;
    return startsWithOneOf(remark, "05");
}

LimitsVerdict checkLimits(std::optional<double> ld, std::optional<double> lq, std::optional<double> ls)
{
    // A zero limit counts as absent, just like a missing one.
    const auto present = [](const std::optional<double>& v) { return v && *v != 0; };
    const bool hasLd = present(ld), hasLq = present(lq), hasLs = present(ls);
    LimitsVerdict v;
    if (hasLd) {
        // Each given limit is compared only with the given neighbours, strictly: ld 0.5 with lq
        // 0.2 fails both ld and lq and rejects the row.
        v.ld = !hasLq || *ld < *lq;
        v.rejected |= !v.ld;
    }
    if (hasLq) {
        if (hasLd && hasLs)
            v.lq = *ld < *lq && *lq < *ls;
        else if (hasLd)
            v.lq = *ld < *lq;
        else if (hasLs)
            v.lq = *lq < *ls;
        else
            v.lq = true;
        v.rejected |= !v.lq;
    }
    if (hasLs) {
        v.ls = !hasLq || *lq < *ls;
        v.rejected |= !v.ls;
    }
    return v;
}

QString characteristicValueRule(const QString& periode, const QString& typeAval, const QString& codeAval,
                                const QDate& dateDebut)
{
    // Only periods "1" and "365" pass; the rules are tried in the order E4.29, E4.42, E4.41.
    if (periode != QLatin1String("1") && periode != QLatin1String("365"))
        return QStringLiteral("E4.29");
    if (typeAval == QLatin1String("4") && codeAval == kNoWorkCode)
        return QStringLiteral("E4.42");
    // A period of 365 must start on 31 December, whatever the year.
    if (periode == QLatin1String("365") && !(dateDebut.month() == 12 && dateDebut.day() == 31))
        return QStringLiteral("E4.41");
    return QString();
}

QString byProductParameter(const QString& CODE_PARAM)
{
    const QString code = CODE_PARAM.trimmed();
    // The code is trimmed; any other code, empty included, maps to "1099".
    return oneOf(code, {"1799", "1099", "1098"}) ? code : QStringLiteral("1099");
}

bool validSiret(const QString& siret)
{
    const QString s = siret.trimmed();
    // The code needs 14 characters after trimming, then must pass Luhn_Verif.
    return s.size() == 14 && Luhn_Verif(s);
}

OrganisationId organisationId(const QString& siret, const QString& sandre)
{
    // The SANDRE code is used even when it is empty; namedOrganisation tells whether either
    // identifier exists.
    if (validSiret(siret))
        return {QStringLiteral("SIRET"), siret.trimmed()};
    return {QStringLiteral("SANDRE"), sandre.trimmed()};
}

bool namedOrganisation(const QString& siret, const QString& sandre)
{
    return validSiret(siret) || !sandre.trimmed().isEmpty();
}

std::optional<QString> emitterRefusal(const QString& siret, const QString& contact)
{
    if (siret.trimmed().isEmpty())
        return QStringLiteral("Le code SIRET de l'émetteur doit être renseigné !");
    if (contact.isEmpty())
        return QStringLiteral("Le nom du contact de l'émetteur doit être renseigné !");
    // The length and Luhn test here use siret as given, not trimmed.
    if (siret.size() != 14 || !Luhn_Verif(siret))
        return QStringLiteral("Le code SIRET '%1' est erroné au regard du contrôle de la formule de Luhn").arg(siret);
    return std::nullopt;
}

QString unitColumnOfFamily(const QString& family)
{
    // "E" and "R" share the column; any other family than "B", empty included, gets CODE_UNITE_SM.
    if (family == QLatin1String("E") || family == QLatin1String("R"))
        return QStringLiteral("CODE_UNITE_S");
    if (family == QLatin1String("B"))
        return QStringLiteral("CODE_UNITE_SB");
    return QStringLiteral("CODE_UNITE_SM");
}

bool keepsStoredUnit(const QString& parameter)
{
    return oneOf(parameter, {"1080", "5856", "1013", "1023", "1022"});
}

} // namespace quendal::sandre
