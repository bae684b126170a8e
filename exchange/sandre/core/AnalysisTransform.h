#pragma once

// What the SANDRE import makes of one analysis of a fct_assain file before it
// stages it: the conversion of the nitrogen and phosphorus forms measured at
// the inlet and on the network into the element (N, P), the scaling of the
// micropollutant campaign's results to µg/L, the rounding to three
// significant digits of converted values, and the date-times of the sample,
// of its reception and of the analysis.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace quendal::sandre {

// An analysis as read. A limit of -1 was not given.
struct AnalysisIn {
    QString CODE_PARAM;
    QString FINALITE;
    QString CODE_U;
    // FILE of the point's location: "E" inlet, "R" network, "I" unknown...
    QString FILE_TYPE;
    // Whether the parameter's SUBSTANCES is filled (a micropollutant).
    bool substances = false;
    // The rules of the micropollutant campaign (finality "11"): results
    // scaled to µg/L, the quantification limit standing for a result
    // without one. A plant's analyses follow them, a collection system's do
    // not (its limits are converted like its results).
    bool campaignRules = true;
    double VALEUR = 0;
    double LDANA = -1;
    double LQANA = -1;
    double LSANA = -1;
};

// The analysis as staged. A limit of -1 stays -1 (none).
struct AnalysisOut {
    // A negative result is refused: nothing else is set.
    bool negative = false;
    double VALEUR = 0;
    double LDANA = -1;
    double LQANA = -1;
    double LSANA = -1;
    QString CODE_U;
};

// The divisor of a parameter at a location's kind: 4.427 ("1340"), 3.285
// ("1339"), 3.066 ("1433") and 1.288 ("1335") at "E" and "R", else 1.
double conversionCoefficient(const QString& param, const QString& fileType);

// X rounded to three significant digits.
double threeDigits(double x);

AnalysisOut transformAnalysis(const AnalysisIn& in);

// The date with its time of day, or nothing when there is no date or when it
// falls before 1 January 1950: in local time, and as the naive timestamp
// that is staged (the wall-clock fields as written, Qt::UTC spec, as the
// data layer reads and writes timestamps: no time zone moves them).
std::optional<QDateTime> stagedDateTime(const std::optional<QDate>& date, const QTime& time);
std::optional<QDateTime> stagedTimestamp(const std::optional<QDate>& date, const QTime& time);

} // namespace quendal::sandre
