// The analysis metadata form over PostgreSQL: what it shows at opening,
// its rules, its checks, what it gives back and the limit it remembers.

#include "entry/tests/EntryDbTest.h"

#include "entry/core/MetadataForm.h"

#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::entry;
using quendal::entrytest::EntryDbTest;

namespace {

const QDate kDay(2024, 3, 15);

// The database fixture supplies c(), exec() and rows(). Each test builds a MetadataForm on that
// connection and reads back its fields and its result.
class MetadataFormTest : public EntryDbTest {
protected:
    // The input of a cell of point 1 (file E) for a parameter, its record
    // the defaults of a new cell.
    static MetadataInput cell(const QString& param, const QString& finalite = QStringLiteral("1"),
                              std::optional<double> value = 12.0)
    {
        // The same four organisation codes as the record tests, so 7, 8, 9 and 5 identify the
        // source of each selection.
        PlantOrganisations o;
        o.S_CODE_LABO = 7;
        o.S_CODE_LABO2 = 8;
        o.S_CODE_PRELEV = 9;
        o.S_CODE_EXPL = 5;
        const _T_MESURES_STEP r =
            buildDefaults(kDay, PointDefaults::of(finalite, QStringLiteral("23"), QStringLiteral("3"), o),
                          ColumnDefaults{QStringLiteral("175"), QStringLiteral("2")});
        // A cell of point 1 on kDay for the parameter, holding the default record and the optional
        // value.
        return MetadataInput::ofCell(kDay, param, 1, r, value);
    }
    static QString limitsStored()
    {
        // Each row comes out as "labo|param|limit", joined by spaces in key order; it is empty
        // when no limit is remembered.
        return rows(QStringLiteral("SELECT LABO, CODE_PARAM, LQANA FROM L_J_LQANA_LABO ORDER BY 1, 2")).join(u' ');
    }
};

} // namespace

TEST_F(MetadataFormTest, ACellOfSelfMonitoring)
{
    MetadataInput in = cell(QStringLiteral("1313"));
    in.record.DUREEPRLVT = QStringLiteral("01:30:05");
    in.record.DHRECHANT = std::nullopt;
    // 09:40 two days after the sampling day; the form works in quarter hours.
    in.record.DHANALYSE = db::naiveDateTime(kDay.addDays(2), QTime(9, 40));
    MetadataForm f(c(), in);
    EXPECT_EQ(f.caption, QStringLiteral("Métadonnées de la mesure  : 1313 - DBO5"));
    EXPECT_EQ(f.lqMaxLabel, QStringLiteral("(Max 3)"));
    EXPECT_FALSE(f.rsde);
    EXPECT_EQ(f.codeRem.code(), QStringLiteral("1"));
    EXPECT_EQ(f.codeRem.labels.value(0), QStringLiteral("0 - Analyse non faite"));
    EXPECT_EQ(f.methode.labels, (QStringList{QStringLiteral("Méthode inconnue"), QStringLiteral("NF EN 1899-1")}));
    EXPECT_EQ(f.fraction.codes, (QStringList{QStringLiteral("23"), QStringLiteral("3")}));
    EXPECT_EQ(f.support.label(), QStringLiteral("Eau"));
    EXPECT_EQ(f.laboratoire.code(), QStringLiteral("7"));
    EXPECT_EQ(f.producteur.code(), QStringLiteral("5"));
    EXPECT_EQ(f.preleveur.code(), QStringLiteral("9"));
    EXPECT_EQ(f.accreana.code(), QStringLiteral("1")); // the laboratory's own
    EXPECT_TRUE(f.unitLocked);                          // a frequent parameter at file E
    EXPECT_TRUE(f.fractionLocked);                      // not at location "2"
    EXPECT_TRUE(f.insituLocked);                        // a chemical parameter
    EXPECT_EQ(f.limitLabel(), QStringLiteral("Limite de quantification (mg/L)"));
    EXPECT_TRUE(f.useDhAnalyse);
    // Quarter 38 is 38 × 15 = 570 minutes, so 09:40 shows as 09:30.
    EXPECT_EQ(f.dhAnalyseQuarter, 38); // 09:30
    EXPECT_FALSE(f.useDhRechant);
    // Values show with a comma and three decimals.
    EXPECT_EQ(f.value.text, QStringLiteral("12,000"));
    ASSERT_TRUE(f.accept());

    const MetadataResult r = f.result();
    EXPECT_EQ(r.record.DHPRLVT, db::naiveDateTime(kDay));
    EXPECT_EQ(r.record.DUREEPRLVT, QStringLiteral("01:30:05"));
    EXPECT_FALSE(r.record.DHRECHANT);
    // The result takes the quarter shown, 09:30, not the 09:40 it was given.
    EXPECT_EQ(r.record.DHANALYSE, db::naiveDateTime(kDay.addDays(2), QTime(9, 30)));
    EXPECT_EQ(r.record.LABORATOIRE, 7);
    EXPECT_EQ(r.value, 12.0);
    // No limit was entered, so nothing is remembered.
    EXPECT_EQ(limitsStored(), QString());
}

TEST_F(MetadataFormTest, UntouchedFieldsGiveBackWhatTheyGot)
{
    // The value has more decimals than the display keeps, which shows that an untouched field is
    // returned unrounded.
    MetadataInput in = cell(QStringLiteral("5369"), QStringLiteral("1"), 1234567.891234);
    in.record.LQANA = 0.00012345;
    in.record.LDANA = 0.00001;
    in.record.INCERTANA = 12.345;
    in.record.SUPPORT = QStringLiteral("9");  // not in the list
    in.record.METHODE = QStringLiteral("77"); // nor this one
    in.record.F_ANALYSEE = QStringLiteral("4"); // a frozen fraction
    in.record.DUREEPRLVT = QStringLiteral("5:3:0");
    MetadataForm f(c(), in);
    // The digit groups use a no-break space (U+00A0) and three decimals, so 1234567.891234 reads 1
    // 234 567,891.
    EXPECT_EQ(f.value.text, QStringLiteral("1 234 567,891").replace(u' ', QChar(0x00A0)));
    EXPECT_FALSE(f.support.hasSelection());
    EXPECT_FALSE(f.methode.hasSelection());
    EXPECT_FALSE(f.fraction.hasSelection());
    ASSERT_TRUE(f.accept());
    const MetadataResult r = f.result();
    // The value was not retyped, so the full value returns and not the rounded text.
    EXPECT_EQ(r.value, 1234567.891234);
    EXPECT_EQ(r.record.LQANA, 0.00012345);
    EXPECT_EQ(r.record.LDANA, 0.00001);
    EXPECT_EQ(r.record.INCERTANA, 12.345);
    EXPECT_EQ(r.record.SUPPORT, QStringLiteral("9"));
    EXPECT_EQ(r.record.METHODE, QStringLiteral("77"));
    EXPECT_EQ(r.record.F_ANALYSEE, QStringLiteral("4"));
    // A duration not in the two-digit layout: each part that does not convert is 0.
    EXPECT_EQ(r.record.DUREEPRLVT, QStringLiteral("00:00:00"));
    // The limit was remembered for the laboratory, exactly.
    EXPECT_EQ(db::toDouble(c().scalar(QStringLiteral("SELECT LQANA FROM L_J_LQANA_LABO"))), 0.00012345);
}

TEST_F(MetadataFormTest, OrganisationZeroIsNone)
{
    MetadataInput in = cell(QStringLiteral("5369"));
    // An organisation of 0 means none selected, while nullopt falls back to the plant's
    // organisation.
    in.laboratoire = 0;
    in.producteur = 0;
    in.preleveur = std::nullopt; // not given: the plant's
    MetadataForm f(c(), in);
    EXPECT_FALSE(f.laboratoire.hasSelection());
    EXPECT_FALSE(f.producteur.hasSelection());
    EXPECT_EQ(f.preleveur.code(), QStringLiteral("9"));
    // With no laboratory, the accreditation is "0".
    EXPECT_EQ(f.accreana.code(), QStringLiteral("0")); // no laboratory: "Inconnu"
    const MetadataResult r = f.result();
    EXPECT_EQ(r.record.LABORATOIRE, 0);
    EXPECT_EQ(r.record.PRODUCTEUR, 0);
    EXPECT_EQ(r.record.PRELEVEUR, 9);
}

TEST_F(MetadataFormTest, AMicropollutantCell)
{
    MetadataInput in = cell(QStringLiteral("5369"), QStringLiteral("11"), 0.5);
    // With no analysis time, the form proposes the day after sampling.
    in.record.DHANALYSE = std::nullopt;
    in.record.DHPRLVT = db::naiveDateTime(kDay, QTime(14, 50));
    in.preleveur = 0;
    MetadataForm f(c(), in);
    EXPECT_TRUE(f.rsde);
    EXPECT_TRUE(f.useDhAnalyse && f.useDhRechant && f.useHMesure);
    EXPECT_EQ(f.dhAnalyseDate, kDay.addDays(1));
    // Quarter 59 is 885 minutes, so 14:50 shows as 14:45.
    EXPECT_EQ(f.hMesure, 59); // 14:45
    EXPECT_EQ(f.laboratoire.code(), QStringLiteral("8")); // the micropollutant laboratory
    EXPECT_TRUE(f.unitLocked);
    // Finality "11" requires a sampler and a limit. The two messages come in this order, and
    // accept refuses while any remain.
    EXPECT_EQ(f.okErrors(), (QStringList{QStringLiteral("Le préleveur doit être renseigné pour la finalité RSDE."),
                                         QStringLiteral("La limite de quantification doit être renseignée pour la "
                                                        "finalité RSDE.")}));
    EXPECT_FALSE(f.accept());
    f.preleveur.select(QStringLiteral("9"));
    f.lqana.type(QStringLiteral("0,05"));
    // A reception date before the sampling day is refused under finality "11".
    f.dhRechantDate = kDay.addDays(-1);
    EXPECT_EQ(f.okErrors(), (QStringList{QStringLiteral("La date de réception de l'échantillon doit être supérieure ou "
                                                        "égale à la date du prélèvement pour la finalité RSDE.")}));
    f.dhRechantDate = kDay;
    ASSERT_TRUE(f.accept());
    const MetadataResult r = f.result();
    // The proposed analysis date on the day after is written at 12:00.
    EXPECT_EQ(r.record.DHANALYSE, db::naiveDateTime(kDay.addDays(1), QTime(12, 0)));
    EXPECT_EQ(r.record.DHPRLVT, db::naiveDateTime(kDay, QTime(14, 45)));
    // The reception time is taken as 00:00 on the chosen day.
    EXPECT_EQ(r.record.DHRECHANT, db::naiveDateTime(kDay, QTime(0, 0)));
    EXPECT_EQ(r.record.LQANA, 0.05);
    // Accepting remembers the limit 0.05 for laboratory 8, the one finality "11" selected.
    EXPECT_EQ(limitsStored(), QStringLiteral("8|5369|0.05"));
}

TEST_F(MetadataFormTest, PresenceOrAbsence)
{
    MetadataInput in = cell(QStringLiteral("5369"), QStringLiteral("1"), 2.0);
    // Remark "4" shows the presence choice, forces unit "X" and locks the unit.
    in.record.CODE_REM = QStringLiteral("4");
    MetadataForm f(c(), in);
    EXPECT_TRUE(f.presenceShown);
    EXPECT_EQ(f.presence, 1);
    EXPECT_EQ(f.unit.code(), QStringLiteral("X"));
    EXPECT_TRUE(f.unitLocked);
    EXPECT_EQ(f.result().value, 2.0);
    // Choice 0 turns the value into 1.0 in place of the 2.0 it had.
    f.presenceChanged(0);
    EXPECT_EQ(f.result().value, 1.0);
    // Back to a normal result: the parameter's unit, free again.
    f.remarkChanged(f.codeRem.indexOf(QStringLiteral("1")));
    EXPECT_FALSE(f.presenceShown);
    EXPECT_EQ(f.unit.code(), QStringLiteral("175"));
    EXPECT_FALSE(f.unitLocked);
}

TEST_F(MetadataFormTest, RemarkTenAndTheLimit)
{
    MetadataForm f(c(), cell(QStringLiteral("5369"), QStringLiteral("1"), std::nullopt));
    // Typing 0,5 and then choosing remark "10" copies the value into the limit, shown as "0,500".
    f.value.type(QStringLiteral("0,5"));
    f.remarkChanged(f.codeRem.indexOf(QStringLiteral("10")));
    EXPECT_EQ(f.lqana.text, QStringLiteral("0,500"));
    EXPECT_EQ(f.lqana.number, 0.5);

    MetadataForm g(c(), cell(QStringLiteral("5369"), QStringLiteral("1"), std::nullopt));
    g.remarkChanged(g.codeRem.indexOf(QStringLiteral("10")));
    // Without a value, remark "10" gives three messages in this order: two about the missing
    // result, then one about the missing limit.
    EXPECT_EQ(g.okErrors(),
              (QStringList{QStringLiteral("Le résultat de l'analyse doit être renseigné si le code remarque est "
                                          "différent de 0 ou 5 [Analyse non faite, Incomptable]."),
                           QStringLiteral("Le résultat de l'analyse doit être renseigné si le code remarque est égal "
                                          "à 10 [Résultat < seuil de quantification]."),
                           QStringLiteral("La limite de quantification doit être renseignée si le code remarque est "
                                          "égal à 10 [Résultat < seuil de quantification].")}));
    g.lqana.type(QStringLiteral("0,25"));
    // Leaving the limit copies 0.25 into the empty value, which clears all three messages.
    g.limitExited();
    EXPECT_EQ(g.value.number, 0.25);
    EXPECT_TRUE(g.okErrors().isEmpty());
}

TEST_F(MetadataFormTest, CodedParametersOnLeavingTheValue)
{
    // Parameter "1000" is added as a biology parameter; its allowed values are listed in the first
    // message.
    exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, LIB_COURT, NATURE) VALUES ('1000', 'IBGN', 'Biologie')"));
    MetadataForm f(c(), cell(QStringLiteral("1000")));
    f.value.type(QStringLiteral("21"));
    // 21 is outside the allowed 0 to 20. Leaving the field returns the message and blanks the
    // value.
    EXPECT_EQ(f.valueExited().value(0).text,
              QStringLiteral("Les valeurs autorisées pour le paramètre : Indice Biologique Global Normalisé (I.B.G.N.) "
                             "sont : [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]"));
    EXPECT_TRUE(f.value.isBlank());
    f.value.type(QStringLiteral("12,7"));
    EXPECT_TRUE(f.valueExited().isEmpty());
    // 12,7 is cut to the whole number 12, in both the text and the number.
    EXPECT_EQ(f.value.text, QStringLiteral("12"));
    EXPECT_EQ(f.value.number, 12.0);
    // A parameter of a nature without a list of its own takes the synthesis codes.
    EXPECT_EQ(f.codeRem.codes, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("10"),
                                            QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(MetadataFormTest, InSituAndLaboratory)
{
    // Type 'A' lets the in-situ choice be edited, and a limit of 0.02 is remembered for laboratory
    // 8.
    exec(QStringLiteral("UPDATE L_PARAM_AS SET TYPE_PARAM = 'A' WHERE CODE = '5369';"
                        "INSERT INTO L_J_LQANA_LABO (LABO, CODE_PARAM, LQANA) VALUES (8, '5369', 0.02)"));
    MetadataInput in = cell(QStringLiteral("5369"));
    MetadataForm f(c(), in);
    EXPECT_FALSE(f.insituLocked);
    f.lqana.type(QStringLiteral("0,1"));
    // In-situ "1" clears and locks the laboratory and clears and locks the limit; in-situ "2"
    // brings back laboratory 7 and unlocks both.
    f.insituChanged(f.insitu.indexOf(QStringLiteral("1")));
    EXPECT_FALSE(f.laboratoire.hasSelection());
    EXPECT_TRUE(f.laboLocked && f.limitLocked);
    EXPECT_TRUE(f.lqana.isBlank());
    f.insituChanged(f.insitu.indexOf(QStringLiteral("2")));
    EXPECT_EQ(f.laboratoire.code(), QStringLiteral("7"));
    EXPECT_FALSE(f.laboLocked || f.limitLocked);
    // A laboratory with a limit remembered for the parameter brings it.
    f.laboratoireChanged(f.laboratoire.indexOf(QStringLiteral("8")));
    EXPECT_EQ(f.lqana.text, QStringLiteral("0,020"));
    // Laboratory 8 gives accreditation "2", not the "1" laboratory 7 gave.
    EXPECT_EQ(f.accreana.code(), QStringLiteral("2"));
    // OK with a limit of 0 remembers nothing; another limit replaces the one kept.
    f.lqana.type(QStringLiteral("0"));
    // A limit of 0 leaves the remembered 0.02 in place; 0,03 then replaces it in the same row.
    ASSERT_TRUE(f.accept());
    EXPECT_EQ(limitsStored(), QStringLiteral("8|5369|0.02"));
    f.lqana.type(QStringLiteral("0,03"));
    ASSERT_TRUE(f.accept());
    EXPECT_EQ(limitsStored(), QStringLiteral("8|5369|0.03"));
}
