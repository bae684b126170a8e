#include "reports/core/BilanBoues.h"

#include "shell/core/ModuleDonnees.h"

#include <array>

namespace quendal::reports {

namespace {

// The sludge columns summed, and their fields: the only column names a
// sum's text takes.
struct SludgeField {
    const char* column;
    const char* prefix;
};
constexpr std::array<SludgeField, 3> kSludgeFields = {{{"VOLUME", "VB_"}, {"MASSE", "MB_"}, {"MS", "MS_"}}};
constexpr size_t kMs = 2;

// The by-product natures counted, with the prefixes of their monthly
// fields and of their fields per destination.
struct Nature {
    const char* code;
    const char* monthly;
    const char* perDestination;
};
constexpr std::array<Nature, 3> kNatures = {{{"5", "RD_", "RG_"}, {"4", "S_", "S_"}, {"3", "HG_", "HG_"}}};

// The destination types of the balance, in the order of its table: the
// letter that names their fields, whether they have fields of yearly dry
// matter ("MS_b2") and of by-products ("RG_b").
struct Destination {
    char letter;
    const char* type;
    bool yearly;
    bool byProducts;
};
constexpr std::array<Destination, 15> kDestinations = {{
    {'a', "3", false, false},
    {'b', "4", true, true},
    {'c', "C", false, true},
    {'d', "I", true, true},
    {'e', "P", false, true},
    {'f', "S", true, true},
    {'g', "T", false, true},
    {'h', "U", true, false},
    {'i', "2", true, true},
    {'j', "5", false, true},
    {'k', "C1", true, true},
    {'l', "C2", false, true},
    {'m', "MH", false, false},
    {'n', "SH", false, false},
    {'o', "EF", true, false},
}};

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

// The two-digit month of the monthly fields ("01" to "12").
QString GetIndice(int I)
{
    return QStringLiteral("%1").arg(I, 2, 10, QLatin1Char('0'));
}

// A sum of the work's rows; 0 over no row.
double total(const QString& sql, const db::Params& params)
{
    return dataConnection().scalar(sql, params).toDouble();
}

// The sum of a sludge column of one kind of entry ("1" dated, "365"
// yearly) over the span, of every destination or of one.
double sludgeTotal(const SludgeWork& work, const DaySpan& span, const SludgeField& field, const QString& PERIODE,
                   const QString& TYPE_OUVRAGE_AVAL = {})
{
    db::Params params = span.params(work);
    params.insert(QStringLiteral("PERIODE"), PERIODE);
    QString destination;
    if (!TYPE_OUVRAGE_AVAL.isEmpty()) {
        destination = QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = :TYPE_OUVRAGE_AVAL)");
        params.insert(QStringLiteral("TYPE_OUVRAGE_AVAL"), TYPE_OUVRAGE_AVAL);
    }
    return total(QStringLiteral("SELECT SUM(A.%1) AS TOTAL FROM T_DEST_BOUES A,T_CONNEXION B WHERE (A.PERIODE = :PERIODE)"
                                " AND (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (B.NATURE_FLUX = '2') AND ")
                         .arg(latin(field.column))
                     + workAndSpan() + destination,
                 params);
}

// The sum of the by-product quantities (1099) of one nature over the
// span, of every destination or of one.
double byProductTotal(const SludgeWork& work, const DaySpan& span, const Nature& nature, const QString& TYPE_OUVRAGE_AVAL = {})
{
    db::Params params = span.params(work);
    params.insert(QStringLiteral("NATURE_FLUX"), latin(nature.code));
    QString destination;
    if (!TYPE_OUVRAGE_AVAL.isEmpty()) {
        destination = QStringLiteral(" AND (B.TYPE_OUVRAGE_AVAL = :TYPE_OUVRAGE_AVAL)");
        params.insert(QStringLiteral("TYPE_OUVRAGE_AVAL"), TYPE_OUVRAGE_AVAL);
    }
    return total(QStringLiteral("SELECT SUM(A.VAL_CARACT) AS TOTAL FROM T_SOUS_PRODUITS A,T_CONNEXION B"
                                " WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (B.NATURE_FLUX = :NATURE_FLUX)"
                                " AND (A.CODE_PARAM = '1099') AND ")
                     + workAndSpan() + destination,
                 params);
}

void writeNumber(TextDoc& doc, const QString& field, double value)
{
    WriteWordFieldDouble(doc, field, value, true, 2);
}

// A total and its monthly mean (one decimal, whatever the number of
// months with data).
void writeTotalAndMean(TextDoc& doc, const QString& prefix, double value)
{
    writeNumber(doc, prefix + QStringLiteral("tt"), value);
    WriteWordFieldDouble(doc, prefix + QStringLiteral("mm"), value / 12, true, 1);
}

// A share of a total, written only when both are not 0 (the template's
// content stays otherwise).
void writeShare(TextDoc& doc, const QString& field, double value, double whole)
{
    if (whole != 0 && value != 0)
        writeNumber(doc, field, value * 100 / whole);
}

} // namespace

QString bilanBouesNoData(int Annee)
{
    return QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits pour l'année %1 !").arg(Annee);
}

void fillBilanBoues(TextDoc& doc, const SludgeWork& work, int Annee)
{
    const DaySpan year = DaySpan::year(Annee);
    const QString yearText = QString::number(Annee); // a year, without a thousands separator
    const QString dated = QStringLiteral("1");
    const QString yearly = QStringLiteral("365");

    WriteWordFieldString(doc, QStringLiteral("Annee_bilan"), yearText);
    typeSludgeTable(doc, work, year, SludgeNumbers::AsStored);

    // The dated sludge month by month, its totals and means.
    std::array<double, 3> sludge{};
    for (int I = 1; I <= 12; ++I) {
        const DaySpan month = DaySpan::month(Annee, I);
        for (size_t f = 0; f < kSludgeFields.size(); ++f) {
            const double value = sludgeTotal(work, month, kSludgeFields[f], dated);
            sludge[f] += value;
            writeNumber(doc, latin(kSludgeFields[f].prefix) + GetIndice(I), value);
        }
    }
    for (size_t f = 0; f < kSludgeFields.size(); ++f)
        writeTotalAndMean(doc, latin(kSludgeFields[f].prefix), sludge[f]);

    // The year per destination type, with the shares of the dry matter.
    const double TotalMS = sludgeTotal(work, year, kSludgeFields[kMs], dated);
    for (const Destination& d : kDestinations) {
        const QString letter(QLatin1Char(d.letter));
        double MS = 0;
        for (size_t f = 0; f < kSludgeFields.size(); ++f) {
            const double value = sludgeTotal(work, year, kSludgeFields[f], dated, latin(d.type));
            writeNumber(doc, latin(kSludgeFields[f].prefix) + letter, value);
            if (f == kMs)
                MS = value;
        }
        writeShare(doc, QStringLiteral("PC_MS_") + letter, MS, TotalMS);
    }
    const double TotalMS2 = sludgeTotal(work, year, kSludgeFields[kMs], yearly);
    for (const Destination& d : kDestinations) {
        if (!d.yearly)
            continue;
        const QString letter(QLatin1Char(d.letter));
        const double MS = sludgeTotal(work, year, kSludgeFields[kMs], yearly, latin(d.type));
        writeNumber(doc, QStringLiteral("MS_") + letter + QLatin1Char('2'), MS);
        writeShare(doc, QStringLiteral("PC_MS_") + letter + QLatin1Char('2'), MS, TotalMS2);
    }

    WriteWordFieldString(doc, QStringLiteral("ANNEE_2"), yearText);
    typeByProductTable(doc, work, year);

    // The by-products month by month, their totals and means.
    std::array<double, 3> byProducts{};
    for (int I = 1; I <= 12; ++I) {
        const DaySpan month = DaySpan::month(Annee, I);
        for (size_t n = 0; n < kNatures.size(); ++n) {
            const double value = byProductTotal(work, month, kNatures[n]);
            byProducts[n] += value;
            writeNumber(doc, latin(kNatures[n].monthly) + GetIndice(I), value);
        }
    }
    for (size_t n = 0; n < kNatures.size(); ++n)
        writeTotalAndMean(doc, latin(kNatures[n].monthly), byProducts[n]);
    for (const Destination& d : kDestinations) {
        if (!d.byProducts)
            continue;
        for (const Nature& nature : kNatures)
            writeNumber(doc, latin(nature.perDestination) + QLatin1Char(d.letter), byProductTotal(work, year, nature, latin(d.type)));
    }

    writeWorkHeader(doc, work);
    WordGoToDocument(doc);
}

ReportSpec bilanBouesReport(const QString& kind, const QString& step)
{
    SludgeReportParts parts;
    parts.period = PeriodKind::Year;
    parts.templateName = QStringLiteral("Modele_bilan_annuel_boues_3");
    parts.tempFile = QStringLiteral("BBoue");
    parts.version = QStringLiteral("3.0");
    parts.nameFormat = QStringLiteral("Bilan_Annuel_Boue_%1_%2");
    parts.dataCheck = [](const SludgeWork& work, const ReportPeriod& p) -> std::optional<QString> {
        const DaySpan span = DaySpan::year(p.Annee);
        if (countSludge(work, span, false) + countByProducts(work, span) == 0)
            return bilanBouesNoData(p.Annee);
        return std::nullopt;
    };
    parts.fill = [](TextDoc& doc, const SludgeWork& work, const ReportPeriod& p) { fillBilanBoues(doc, work, p.Annee); };
    return sludgeReport(kind, step, parts);
}

void BilanBoues(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanBouesReport(request.kind, request.step));
}

} // namespace quendal::reports
