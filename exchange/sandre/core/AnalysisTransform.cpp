/*
 * Turns one analysis as read into its staged form, and builds the staged date-times.
 * transformAnalysis refuses a negative result and divides by the coefficient from
 * conversionCoefficient. It then does one of two things: it scales a campaign micropollutant given
 * in a listed mass-concentration unit by 1000 into unit "133", or it relabels the unit of a
 * converted parameter. Converted results and limits are rounded with threeDigits. stagedDateTime
 * is built on stagedTimestamp, so both drop the same dates.
 */
#include "exchange/sandre/core/AnalysisTransform.h"

#include "platform/db/Value.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <array>

namespace quendal::sandre {

namespace {

// Units of mass concentration that the micropollutant campaign's results
// may come in, scaled to µg/L ("133").
bool isMassConcentration(const QString& unit)
{
    // A unit that is not among these eleven codes leaves the campaign scaling off.
    static const std::array<const char*, 11> units = {"162", "302", "412", "281", "472", "431",
                                                      "436", "435", "440", "305", "432"};
    for (const char* u : units)
        if (unit == QLatin1String(u))
            return true;
    return false;
}

} // namespace

double conversionCoefficient(const QString& param, const QString& fileType)
{
    // Only the kinds "E" and "R" convert; any other kind, empty included, gets 1, so
    // transformAnalysis treats the analysis as unconverted.
    if (fileType != QLatin1String("E") && fileType != QLatin1String("R"))
        return 1;
    if (param == QLatin1String("1340"))
        return 4.427;
    if (param == QLatin1String("1339"))
        return 3.285;
    if (param == QLatin1String("1433"))
        return 3.066;
    if (param == QLatin1String("1335"))
        return 1.288;
    return 1;
}

double threeDigits(double x)
{
    return Arrondi(x, GetNbDecim(x, 3));
}

AnalysisOut transformAnalysis(const AnalysisIn& in)
{
    AnalysisOut out;
    // A negative result returns at once with only negative set; a zero result goes on.
    if (in.VALEUR < 0) {
        out.negative = true;
        return out;
    }
    const double coef = conversionCoefficient(in.CODE_PARAM, in.FILE_TYPE);
    // A coefficient other than 1 marks the analysis as converted, which decides both the rounding
    // and the unit relabel below.
    const bool converted = coef != 1;
    double val = in.VALEUR / coef;
    double ld = in.LDANA;
    double lq = in.LQANA;
    double ls = in.LSANA;
    out.CODE_U = in.CODE_U;
    const bool campaign = in.campaignRules && in.FINALITE == QLatin1String("11");
    // The campaign scaling takes precedence over the relabel. A converted parameter that meets it
    // keeps unit "133", with its value divided by coef and then multiplied by 1000; for example 2
    // with coef 1 gives 2000.
    if (campaign && isMassConcentration(in.CODE_U) && in.substances) {
        val *= 1000;
        out.CODE_U = QStringLiteral("133");
        // A limit of -1 (not given) stays -1; the others are scaled along with the value.
        for (double* limit : {&ld, &lq, &ls})
            if (*limit != -1)
                *limit *= 1000;
    } else if (converted) {
        if (in.CODE_PARAM == QLatin1String("1433"))
            out.CODE_U = QStringLiteral("177");
        else
            out.CODE_U = QStringLiteral("168");
    }
    out.VALEUR = converted ? threeDigits(val) : val;
    // Limits are divided by the same coef as the value, so both end in one unit; -1 passes through
    // unchanged.
    const auto limit = [&](double value) { return converted && value != -1 ? threeDigits(value / coef) : value; };
    out.LDANA = limit(ld);
    out.LSANA = limit(ls);
    if (!campaign) {
        out.LQANA = limit(lq);
    } else {
        const double q = converted ? threeDigits(lq / coef) : lq;
        // Under campaign rules, a missing or zero limit takes the staged result: VALEUR 0.5
        // without LQANA stages LQANA 0.5.
        out.LQANA = lq == -1 || q == 0 ? out.VALEUR : q;
    }
    return out;
}

std::optional<QDateTime> stagedTimestamp(const std::optional<QDate>& date, const QTime& time)
{
    // A missing date, or one before 1 January 1950, gives nothing; an invalid time becomes
    // midnight.
    if (!date || *date < QDate(1950, 1, 1))
        return std::nullopt;
    return db::naiveDateTime(*date, time.isValid() ? time : QTime(0, 0));
}

std::optional<QDateTime> stagedDateTime(const std::optional<QDate>& date, const QTime& time)
{
    const std::optional<QDateTime> staged = stagedTimestamp(date, time);
    if (!staged)
        return std::nullopt;
    // Rebuilt from the date and time fields, so it keeps the same wall-clock values under
    // QDateTime's default spec.
    return QDateTime(staged->date(), staged->time());
}

} // namespace quendal::sandre
