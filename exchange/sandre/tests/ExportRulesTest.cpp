// The export's choices and rules without a database: the period, the names
// of the files, the rules of a measurement row, the limits, the rules of a
// characteristic value, the emitter and the organisations.

#include "exchange/sandre/core/ExportChoice.h"
#include "exchange/sandre/core/ExportRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quendal::sandre;

TEST(ExportPeriod, DefaultYearAndPeriods)
{
    // The cut-off is the first of April: from 1 January to 31 March the default is the year before
    // (2025-03-31 gives 2024), and from 1 April it is the current year (2025-04-01 gives 2025).
    EXPECT_EQ(defaultExportYear(QDate(2025, 3, 31)), 2024);
    EXPECT_EQ(defaultExportYear(QDate(2025, 1, 1)), 2024);
    EXPECT_EQ(defaultExportYear(QDate(2025, 4, 1)), 2025);
    EXPECT_EQ(defaultExportYear(QDate(2025, 12, 31)), 2025);

    // Month 0 asks for the whole year; months 1 to 12 ask for that month alone, from its first to
    // its last day.
    struct Case {
        int year, month;
        QDate start, end;
    };
    // The February rows check the leap-year rule: 2024 and 2000 end on the 29th, while 2023 and
    // 1900 end on the 28th, because a century year is a leap year only when it divides by 400.
    const Case cases[] = {
        {2024, 0, QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {2024, 2, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {2023, 2, QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {1900, 2, QDate(1900, 2, 1), QDate(1900, 2, 28)},
        {2000, 2, QDate(2000, 2, 1), QDate(2000, 2, 29)},
        {2023, 4, QDate(2023, 4, 1), QDate(2023, 4, 30)},
        {2023, 12, QDate(2023, 12, 1), QDate(2023, 12, 31)},
    };
    // ExportPeriod is compared as a pair of start and end, so both bounds must match; the year and
    // month are streamed to identify a failing row.
    for (const Case& c : cases)
        EXPECT_EQ(periodOfYearMonth(c.year, c.month), (ExportPeriod{c.start, c.end})) << c.year << "/" << c.month;
    // Dates given in reverse.
    EXPECT_EQ(periodOfDates(QDate(2024, 3, 31), QDate(2024, 3, 1)), (ExportPeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)}));
    // A start equal to the end gives a one-day period and is not treated as reversed or empty.
    EXPECT_EQ(periodOfDates(QDate(2024, 3, 1), QDate(2024, 3, 1)), (ExportPeriod{QDate(2024, 3, 1), QDate(2024, 3, 1)}));
}

TEST(ExportChoices, KindOfDataSuffixAndFinality)
{
    // The first four flags are the user's choices; chosen, plants, suffix and finality are what
    // ExportChoice is expected to derive from them.
    struct Case {
        bool stations, autosurveillance, rsde, networks;
        bool chosen, plants;
        const char* suffix;
        const char* finality;
    };
    // The suffix follows the flags: "AS" when autosurveillance is ticked, "RSDE" for stations
    // without it, "SCL" without stations. The finality filter keeps only finality 11 for RSDE and
    // excludes 11 for AS alone. When AS and RSDE are both ticked, the filter is empty, so all
    // finalities go out.
    const Case cases[] = {
        {true, true, false, false, true, true, "AS", " AND (A.FINALITE <> '11')"},
        {true, false, true, true, true, true, "RSDE", " AND (A.FINALITE = '11')"},
        {true, false, true, false, true, true, "RSDE", " AND (A.FINALITE = '11')"},
        {true, true, true, false, true, true, "AS", ""},
        {false, false, false, true, true, false, "SCL", ""},
        // "Stations" without a finality beside "Systèmes de collecte": the
        // plants' micropollutant campaign.
        {true, false, false, true, true, true, "RSDE", " AND (A.FINALITE = '11')"},
        // Nothing chosen.
        {true, false, false, false, false, true, "RSDE", " AND (A.FINALITE = '11')"},
        {false, false, false, false, false, false, "SCL", ""},
    };
    for (const Case& c : cases) {
        // A fresh ExportChoice for each row, so flags from an earlier row cannot carry over.
        ExportChoice choice;
        choice.stations = c.stations;
        choice.autosurveillance = c.autosurveillance;
        choice.rsde = c.rsde;
        choice.networks = c.networks;
        // The row's index, taken from its distance to the start of the array, names it in failure
        // messages.
        const std::string name = std::to_string(&c - cases);
        EXPECT_EQ(choice.typeChosen(), c.chosen) << name;
        EXPECT_EQ(choice.exportsPlants(), c.plants) << name;
        EXPECT_EQ(choice.typeSuffix(), QString::fromLatin1(c.suffix)) << name;
        // The finality condition only matters when plants are exported, so it is checked only for
        // those rows.
        if (c.plants) {
            EXPECT_EQ(choice.plantFinalityCondition(QStringLiteral("A.FINALITE")), QString::fromLatin1(c.finality))
                << name;
        }
    }
    // The statements' bounds: the whole last day.
    ExportChoice choice;
    // February 2024 has 29 days, so the exclusive upper bound falls on 1 March.
    choice.period = {QDate(2024, 2, 1), QDate(2024, 2, 29)};
    // Both bounds are midnight UTC. until() is the first instant after the period, so a half-open
    // test (at or after from, before until) includes every moment of the last day.
    EXPECT_EQ(choice.from(), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(choice.until(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    // Without a version set, the text is "3"; setting version to 4 changes it.
    EXPECT_EQ(choice.versionText(), QStringLiteral("3"));
    choice.version = 4;
    EXPECT_EQ(choice.versionText(), QStringLiteral("4"));
}

TEST(ExportChoices, FileNames)
{
    // One month's period, used for every file name below.
    const ExportPeriod period{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    // Dates in file names are day, month and year in eight digits, without separators.
    EXPECT_EQ(fileDate(QDate(2024, 3, 1)), QStringLiteral("01032024"));
    // An empty plant code gives the stem for a document covering several plants: emitter SIRET,
    // start and end, joined by hyphens.
    const QString several = documentStem(QStringLiteral("73282932000074"), period, QString());
    // The folder is joined as given, so it carries its own trailing slash; the type suffix and
    // ".xml" follow the stem directly.
    EXPECT_EQ(documentPath(QStringLiteral("/e/"), several, QStringLiteral("AS")),
              QStringLiteral("/e/73282932000074-01032024-31032024AS.xml"));
    // The log shares the stem, prefixed by "Export_", with ".log" and no type suffix.
    EXPECT_EQ(logPath(QStringLiteral("/j/"), several), QStringLiteral("/j/Export_73282932000074-01032024-31032024.log"));
    // With a single plant, its code is appended to the stem after one more hyphen.
    const QString one = documentStem(QStringLiteral("73282932000074"), period, QStringLiteral("033000000001"));
    EXPECT_EQ(documentPath(QStringLiteral("/e/"), one, QStringLiteral("RSDE")),
              QStringLiteral("/e/73282932000074-01032024-31032024-033000000001RSDE.xml"));
    EXPECT_EQ(logPath(QStringLiteral("/j/"), one), QStringLiteral("/j/Export_73282932000074-01032024-31032024-033000000001.log"));
    // A plant code never leads out of the folder.
    EXPECT_EQ(documentStem(QStringLiteral("S"), period, QStringLiteral("../a/b")),
              QStringLiteral("S-01032024-31032024-.._a_b"));
}

TEST(ExportRules, MeasurementRows)
{
    // An empty optional stands for a row with no measured value.
    const auto none = std::optional<double>();
    struct Case {
        const char* name;
        MeasurementFacts row;
        bool has1799;
        RowVerdict verdict;
    };
    // A default RowVerdict is the kept verdict; out() builds a rejection that carries its rule
    // code.
    const auto kept = RowVerdict{};
    const auto out = [](const char* code) { return RowVerdict{false, QString::fromLatin1(code)}; };
    // Unit 162 and in-situ "1" are the defaults, so most rows only give the work type, location,
    // parameter, value, remark and nature.
    const auto row = [](const char* work, const char* location, const char* parameter, std::optional<double> value,
                        const char* remark, const char* nature, const char* unit = "162", const char* inSitu = "1") {
        return MeasurementFacts{QString::fromLatin1(work),   QString::fromLatin1(location), QString::fromLatin1(parameter),
                                value,                       QString::fromLatin1(remark),   QString::fromLatin1(nature),
                                QString::fromLatin1(unit),   QString::fromLatin1(inSitu)};
    };
    // Work "3" rows are at a plant, and work "2" rows at a collection system, where rain at A2 is
    // kept. A missing value is kept only with remark 0 or 5, and a value with remark 0 only when
    // it is 0. Nature is matched without regard to case ("microbiologique", "physique"). At A6,
    // volume and mass are dropped with an empty code, so no log line is written.
    const QList<Case> cases = {
        {"rain at A3", row("3", "A3", "1553", 4, "1", "Physique"), false, kept},
        {"rain elsewhere at a plant", row("3", "A2", "1553", 4, "1", "Physique"), false, out("E4.11")},
        {"rain at a collection system", row("2", "A2", "1553", 4, "1", "Physique"), false, kept},
        {"rain not in situ", row("3", "A3", "1553", 4, "1", "Physique", "19", "0"), false, out("E4.25")},
        {"2521 elsewhere", row("3", "A2", "2521", 4, "1", "Physique"), false, out("E4.12")},
        {"no value, remark 0", row("3", "A2", "1313", none, "0", "Chimique"), false, kept},
        {"no value, remark 5", row("3", "A2", "1313", none, "5", "Chimique"), false, kept},
        {"no value, remark 1", row("3", "A2", "1313", none, "1", "Chimique"), false, out("E4.13")},
        {"no value, no remark", row("3", "A2", "1313", none, "", "Chimique"), false, out("E4.13")},
        {"value with remark 0", row("3", "A2", "1313", 12, "0", "Chimique"), false, out("E4.14")},
        {"0 with remark 0", row("3", "A2", "1313", 0, "0", "Chimique"), false, kept},
        {"value with remark 5", row("3", "A2", "1449", 3, "5", "Microbiologique"), false, out("E4.15")},
        {"micro remark 4, 2 in X", row("3", "A2", "1449", 2, "4", "microbiologique", "X"), false, kept},
        {"micro remark 4, 1 in X", row("3", "A2", "1449", 1, "4", "Microbiologique", "X"), false, kept},
        {"micro remark 4, 3 in X", row("3", "A2", "1449", 3, "4", "Microbiologique", "X"), false, out("E4.16")},
        {"micro remark 4, unit 0", row("3", "A2", "1449", 2, "4", "Microbiologique", "0"), false, out("E4.16")},
        {"chemical remark 4 goes on", row("3", "A2", "1313", 2, "4", "Chimique"), false, kept},
        {"micro remark 5", row("3", "A2", "1449", 0, "5", "Microbiologique"), false, kept},
        {"chemical remark 5", row("3", "A2", "1313", 0, "5", "Chimique"), false, out("E4.17")},
        {"remark 6", row("3", "A2", "1313", 4, "6", "Chimique"), false, out("E4.18")},
        {"remark 8 hydro", row("3", "A2", "5440", 4, "8", "Hydrobiologique"), false, kept},
        {"remark 9 micro", row("3", "A2", "1449", 4, "9", "Microbiologique"), false, kept},
        {"remark 8 chemical", row("3", "A2", "1313", 4, "8", "Chimique"), false, out("E4.20")},
        {"remark 10 chemical", row("3", "A2", "1313", 4, "10", "Chimique"), false, kept},
        {"remark 3 physical", row("3", "A2", "1552", 4, "3", "physique"), false, kept},
        {"remark 10 hydro", row("3", "A2", "5440", 4, "10", "Hydrobiologique"), false, out("E4.21")},
        {"remark 7 micro", row("3", "A2", "1449", 4, "7", "Microbiologique"), false, out("E4.21")},
        {"flow not in situ", row("2", "A1", "1552", 4, "1", "Physique", "120", "0"), false, out("E4.25")},
        {"dry matter not in situ", row("3", "S5", "1799", 4, "1", "Chimique", "8", "2"), false, out("E4.25")},
        {"mass at S5 without 1799", row("3", "S5", "1099", 4, "1", "Physique"), false, out("E4.34")},
        {"mass at S5 with 1799", row("3", "S5", "1099", 4, "1", "Physique"), true, kept},
        {"volume at S17 without 1799", row("3", "S17", "1098", 4, "1", "Physique"), false, out("E4.34")},
        {"mass at S2 without 1799", row("3", "S2", "1099", 4, "1", "Physique"), false, kept},
        {"1305 at S14", row("3", "S14", "1305", 4, "1", "Chimique"), false, out("E4.30")},
        {"1821 at S15", row("3", "S15", "1821", 4, "1", "Physique"), false, kept},
        {"1824 at S14", row("3", "S14", "1824", 4, "1", "Physique"), false, kept},
        {"volume at A6", row("3", "A6", "1098", 4, "1", "Physique"), false, RowVerdict{false, QString()}},
        {"mass at A6", row("3", "A6", "1099", 4, "1", "Physique"), false, RowVerdict{false, QString()}},
        {"1305 at A6", row("3", "A6", "1305", 4, "1", "Chimique"), false, kept},
    };
    for (const Case& c : cases) {
        // Counts calls to the dry-matter callback, to prove the lookup is lazy.
        int asked = 0;
        // The callback is passed instead of a boolean, so the day's dry matter is only queried
        // when a rule reaches that question.
        const RowVerdict v = measurementVerdict(c.row, [&] {
            ++asked;
            return c.has1799;
        });
        // A failing row prints its name and the code it actually got.
        EXPECT_EQ(v, c.verdict) << c.name << ": " << v.code.toStdString();
        // The dry matter is looked for only where the rule needs it.
        const bool needs = QStringList{"S4", "S5", "S6", "S17"}.contains(c.row.location)
                           && (c.row.parameter == QLatin1String("1098") || c.row.parameter == QLatin1String("1099"))
                           && c.row.inSitu == QLatin1String("1");
        // Exactly one call where the rule needs it (1098 or 1099, in situ, at S4, S5, S6 or S17),
        // and none elsewhere. "dry matter not in situ" is parameter 1799, so it asks nothing.
        EXPECT_EQ(asked, needs ? 1 : 0) << c.name;
    }
    // A dry-matter row that makes the quantities of its day usable.
    EXPECT_TRUE(usable1799(2.5, QStringLiteral("1")));
    // Remark 5 makes a zero dry matter usable, while the same 0 with remark 1 is not; a missing
    // value is usable only with remark 0.
    EXPECT_TRUE(usable1799(0.0, QStringLiteral("5")));
    EXPECT_TRUE(usable1799(std::nullopt, QStringLiteral("0")));
    EXPECT_FALSE(usable1799(0.0, QStringLiteral("1")));
    EXPECT_FALSE(usable1799(std::nullopt, QString()));
}

TEST(ExportRules, Limits)
{
    const auto none = std::optional<double>();
    // Each limit may be absent, and an absent limit is never compared.
    struct Case {
        std::optional<double> ld, lq, ls;
        LimitsVerdict verdict; // ld, lq, ls written; rejected
    };
    // A limit of 0 counts as absent, as in the all-zero row. Written limits must rise strictly:
    // equal LD and LQ (1 and 1) reject both, and so do equal LQ and LS (5 and 5). In {1, 2, 0} LS
    // is 0, hence absent, so LD 1 and LQ 2 are both written with no rejection.
    const QList<Case> cases = {
        {none, none, none, {false, false, false, false}},
        {0.0, 0.0, 0.0, {false, false, false, false}},
        {0.5, none, none, {true, false, false, false}},
        {none, 1.0, none, {false, true, false, false}},
        {none, none, 9.0, {false, false, true, false}},
        {1.0, 2.0, 3.0, {true, true, true, false}},
        {2.0, 1.0, 5.0, {false, false, true, true}}, // LD 2, LQ 1: both out, LS as usual
        {1.0, 3.0, 2.0, {true, false, false, true}}, // all rejected but LD
        {3.0, 2.0, 1.0, {false, false, false, true}}, // all three out, one E4.9
        {1.0, 1.0, none, {false, false, false, true}},
        {none, 5.0, 5.0, {false, false, false, true}},
        {1.0, 0.0, 0.5, {true, false, true, false}}, // LQ absent: LD and LS are not compared
        {1.0, 2.0, 0.0, {true, true, false, false}},
    };
    // Absent limits print as -1 in failure messages.
    for (const Case& c : cases)
        EXPECT_EQ(checkLimits(c.ld, c.lq, c.ls), c.verdict)
            << c.ld.value_or(-1) << " " << c.lq.value_or(-1) << " " << c.ls.value_or(-1);
    // A limit that is not a number is never consistent.
    EXPECT_TRUE(checkLimits(std::numeric_limits<double>::quiet_NaN(), 1.0, none).rejected);
}

TEST(ExportRules, CharacteristicValues)
{
    // kNoWorkCode marks a characteristic value with no downstream plant.
    const QString none = kNoWorkCode;
    struct Case {
        const char* periode;
        const char* typeAval;
        QString codeAval;
        QDate date;
        const char* code;
    };
    // Period must be "1" or "365", an empty one included in the refusal (E4.29). Type "4" needs a
    // real downstream code (E4.42). A yearly value must be dated 31 December (E4.41). An empty
    // code means the value passes.
    const QList<Case> cases = {
        {"1", "U", none, QDate(2023, 3, 31), ""},
        {"30", "U", none, QDate(2023, 3, 31), "E4.29"},
        {"", "U", none, QDate(2023, 3, 31), "E4.29"},
        {"1", "4", none, QDate(2023, 3, 31), "E4.42"},
        {"1", "4", QStringLiteral("033000000009"), QDate(2023, 3, 31), ""},
        {"365", "U", none, QDate(2023, 6, 30), "E4.41"},
        {"365", "U", none, QDate(2023, 12, 31), ""},
        {"30", "4", none, QDate(2023, 6, 30), "E4.29"}, // the first rule decides
        {"365", "4", none, QDate(2023, 6, 30), "E4.42"},
    };
    // The last two rows fix the order: E4.29 is checked before E4.42, which is checked before
    // E4.41.
    for (const Case& c : cases)
        EXPECT_EQ(characteristicValueRule(QString::fromLatin1(c.periode), QString::fromLatin1(c.typeAval), c.codeAval,
                                          c.date),
                  QString::fromLatin1(c.code))
            << c.periode << " " << c.typeAval;
}

TEST(ExportRules, EmitterAndOrganisations)
{
    // The refusals of the emitter, the first that applies.
    EXPECT_EQ(emitterRefusal(QString(), QStringLiteral("J")), QStringLiteral("Le code SIRET de l'émetteur doit être renseigné !"));
    // A SIRET of spaces counts as empty, so it gets the same refusal as a null string.
    EXPECT_EQ(emitterRefusal(QStringLiteral("   "), QStringLiteral("J")),
              QStringLiteral("Le code SIRET de l'émetteur doit être renseigné !"));
    // Thirteen digits with an empty contact get the contact refusal, not the Luhn one, so the
    // contact is checked before the SIRET's form.
    EXPECT_EQ(emitterRefusal(QStringLiteral("1234567890123"), QString()),
              QStringLiteral("Le nom du contact de l'émetteur doit être renseigné !"));
    // 13 digits passing the Luhn check, a failed check, a blank, a letter.
    for (const char* siret : {"1234567890128", "12345678901234", "7328293200007 ", "7328293200007A"})
        EXPECT_EQ(emitterRefusal(QString::fromLatin1(siret), QStringLiteral("J")),
                  QStringLiteral("Le code SIRET '%1' est erroné au regard du contrôle de la formule de Luhn")
                      .arg(QString::fromLatin1(siret)))
            << siret;
    // A SIRET that passes every check and has a named contact gives no refusal.
    EXPECT_EQ(emitterRefusal(QStringLiteral("73282932000074"), QStringLiteral("J")), std::nullopt);

    // Named says whether any identifier can be written; scheme and code are the identifier chosen.
    struct Case {
        const char* siret;
        const char* sandre;
        bool named;
        const char* scheme;
        const char* code;
    };
    // A valid SIRET wins over any SANDRE code. Otherwise a non-blank SANDRE code is used, and the
    // scheme falls back to "SANDRE" even when nothing names the organisation, with an empty code.
    // A SANDRE code of one space counts as blank.
    const Case cases[] = {
        {"73282932000074", "", true, "SIRET", "73282932000074"},
        {"73282932000074", "EMT", true, "SIRET", "73282932000074"},
        {"   ", "EXPL0001", true, "SANDRE", "EXPL0001"},
        // An invalid SIRET with a SANDRE code is named by the code.
        {"12345678901234", "LAB33", true, "SANDRE", "LAB33"},
        {"12345678901234", "", false, "SANDRE", ""},
        {"1234567890128", " ", false, "SANDRE", ""},
        {"", "", false, "SANDRE", ""},
    };
    for (const Case& c : cases) {
        const QString siret = QString::fromLatin1(c.siret), sandre = QString::fromLatin1(c.sandre);
        // namedOrganisation and organisationId are checked on the same inputs, so they must agree
        // on which rows have an identifier.
        EXPECT_EQ(namedOrganisation(siret, sandre), c.named) << c.siret << "/" << c.sandre;
        const OrganisationId id = organisationId(siret, sandre);
        EXPECT_EQ(id.scheme, QString::fromLatin1(c.scheme)) << c.siret;
        EXPECT_EQ(id.code, QString::fromLatin1(c.code)) << c.siret;
    }
}

TEST(ExportRules, UnitColumns)
{
    // Families E and R share CODE_UNITE_S.
    EXPECT_EQ(unitColumnOfFamily(QStringLiteral("E")), QStringLiteral("CODE_UNITE_S"));
    EXPECT_EQ(unitColumnOfFamily(QStringLiteral("R")), QStringLiteral("CODE_UNITE_S"));
    EXPECT_EQ(unitColumnOfFamily(QStringLiteral("B")), QStringLiteral("CODE_UNITE_SB"));
    // M, and any other family, an empty one included, read CODE_UNITE_SM.
    EXPECT_EQ(unitColumnOfFamily(QStringLiteral("M")), QStringLiteral("CODE_UNITE_SM"));
    EXPECT_EQ(unitColumnOfFamily(QString()), QStringLiteral("CODE_UNITE_SM"));
    // These parameters keep their stored unit and are not converted to a reference unit.
    for (const char* p : {"1080", "5856", "1013", "1023", "1022"})
        EXPECT_TRUE(keepsStoredUnit(QString::fromLatin1(p))) << p;
    // 1305 is converted: in the golden export its value comes out in unit 162.
    EXPECT_FALSE(keepsStoredUnit(QStringLiteral("1305")));
}
