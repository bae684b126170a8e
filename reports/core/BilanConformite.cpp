/*
 * Fills the plant's annual conformity workbook (template "Modele_conformite_1") across seven
 * tables. Compliance::fill writes the heading, the reference flows and the nominal load, then
 * calls FillT1, FillT2 and FillT3. After those it fills tables 4 to 7 from lists of blocks. Each
 * value is read from the first row of an obligation or result source, and those rows are cached
 * per table, order and parameter. The value is written at a named anchor cell, shifted by offsets
 * read once per table from C_CONFORMITE_T<n>. FillT3 sets the special-period flag, so it must run
 * before the later tables, whose special fields depend on it. complianceParams picks at most three
 * further parameters per method, and the sheets of those parameters hide when nothing fills them.
 */
#include "reports/core/BilanConformite.h"

#include "engine/results/ReferenceInflow.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "reports/core/Bilans.h"
#include "reports/core/Impressions.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"

#include <QHash>

#include <algorithm>

#include <optional>

namespace quendal::reports {

namespace {

// Where a field is read: the table, its plant, parameter and year columns,
// and the order that picks its first row. Every identifier of the
// statements comes from these constants and the field lists below.
struct Source {
    const char* table;
    const char* step;
    const char* param;
    const char* year;
    const char* order;
};
constexpr Source kNational = {"T_OBLIG_E", "CODE_STEP", "CODE_PARAM", "ANNEE_VALIDITE", "CODE_PARAM"};
constexpr Source kLocal = {"T_OBLIG_L", "CODE_STEP", "CODE_PARAM", "ANNEE_VALIDITE", "CODE_PARAM"};
// The directive's tables read the all-finality row ("N") before the
// self-monitoring one ("O"); the local tables the self-monitoring one first.
constexpr Source kResultsNational = {"T_RESULT_A", "CODE_OUVR", "CODE_PARAM", "ANNEE", "FINALITE1"};
// This has the same table as kResultsNational and a different order. The cache key in firstRow
// includes the order, so the national and local result rows of one parameter are kept apart.
constexpr Source kResultsLocal = {"T_RESULT_A", "CODE_OUVR", "CODE_PARAM", "ANNEE", "FINALITE1 DESC"};

// How a field is written: a number (0 and empty write nothing), the label
// of a conformity code, a text (empty clears the cell).
enum class Kind { Number, Label, Text };

// champ is used twice: lower-cased, it is the column read from the source row, and as written, it
// is the key of the field's offsets in the table layout.
struct Field {
    const char* champ;
    Kind kind;
    bool special = false; // written only when the plant has special periods
};

// Directive obligations of table 1, placed for parameters 1314 and 1313.
constexpr Field kT1National[] = {{"C_MAX_S", Kind::Number}, {"C_REDHIB_S", Kind::Number}, {"R_ELIM_MIN", Kind::Number},
                                 {"NB_MES_AN", Kind::Number}};
constexpr Field kT1Results[] = {{"CONF_EU", Kind::Label},      {"NB_MES_D_EU", Kind::Number}, {"NB_MES_R_EU", Kind::Number},
                                {"NB_MES_RH_EU", Kind::Number}, {"NB_MES_RT", Kind::Number},   {"NB_TOL_EU", Kind::Number}};
constexpr Field kT2National[] = {{"C_MAX_S", Kind::Number}, {"R_ELIM_MIN", Kind::Number}, {"NB_MES_AN", Kind::Number}};
constexpr Field kT2Results[] = {{"CONF_EU", Kind::Label},     {"MOY_C_CN", Kind::Number},  {"MOY_R_CN", Kind::Number},
                                {"NB_MES_R_EU", Kind::Number}, {"NB_MES_RT", Kind::Number}};

// The sample-by-sample local obligations. The _EX1 and _EX2 fields belong to the two special
// periods and are placed only when FillT3 found such periods.
constexpr Field kSampleObligations[] = {
    {"C_MAX_S", Kind::Number},           {"C_REDHIB_S", Kind::Number},        {"F_MAX_S", Kind::Number},
    {"R_ELIM_MIN", Kind::Number},        {"NB_MES_AN", Kind::Number},         {"ETOU", Kind::Text},
    {"ETOU_F", Kind::Text},              {"C_MAX_S_EX1", Kind::Number, true}, {"C_MAX_S_EX2", Kind::Number, true},
    {"C_REDHIB_S_EX1", Kind::Number, true}, {"C_REDHIB_S_EX2", Kind::Number, true}, {"F_MAX_S_EX1", Kind::Number, true},
    {"F_MAX_S_EX2", Kind::Number, true}, {"R_ELIM_MIN_EX1", Kind::Number, true}, {"R_ELIM_MIN_EX2", Kind::Number, true}};
constexpr Field kSampleResults[] = {{"CONF", Kind::Label},      {"MAX_C", Kind::Number},     {"MAX_F", Kind::Number},
                                    {"MIN_R", Kind::Number},    {"NB_MES_D", Kind::Number},  {"NB_MES_HCN", Kind::Number},
                                    {"NB_MES_R", Kind::Number}, {"NB_MES_RH", Kind::Number}, {"NB_MES_RT", Kind::Number},
                                    {"NB_TOL", Kind::Number}};
constexpr Field kMeanObligations[] = {
    {"C_MAX_S", Kind::Number},           {"F_MAX_S", Kind::Number},           {"R_ELIM_MIN", Kind::Number},
    {"NB_MES_AN", Kind::Number},         {"ETOU", Kind::Text},                {"ETOU_F", Kind::Text},
    {"C_MAX_S_EX1", Kind::Number, true}, {"C_MAX_S_EX2", Kind::Number, true}, {"F_MAX_S_EX1", Kind::Number, true},
    {"F_MAX_S_EX2", Kind::Number, true}, {"R_ELIM_MIN_EX1", Kind::Number, true}, {"R_ELIM_MIN_EX2", Kind::Number, true}};
constexpr Field kMeanResults[] = {
    {"CONF", Kind::Label},            {"MAX_C", Kind::Number},          {"MAX_F", Kind::Number},
    {"MIN_R", Kind::Number},          {"MOY_C_CG", Kind::Number},       {"MOY_F_CG", Kind::Number},
    {"MOY_R_CG", Kind::Number},       {"NB_MES_HCN", Kind::Number},     {"NB_MES_R", Kind::Number},
    {"NB_MES_RT", Kind::Number},      {"MOY_C_EX1", Kind::Number, true}, {"MOY_C_EX2", Kind::Number, true},
    {"MOY_F_EX1", Kind::Number, true}, {"MOY_F_EX2", Kind::Number, true}, {"MOY_R_EX1", Kind::Number, true},
    {"MOY_R_EX2", Kind::Number, true}};

// Quoted codes, joined into the NOT IN list of complianceParams. Six of them are the fixed
// parameters of tables 3, 5 and 7, and 1335 is added separately there, so none of them can take a
// further-parameter slot.
const QStringList kSevenParams = {QStringLiteral("'1305'"), QStringLiteral("'1314'"), QStringLiteral("'1313'"),
                                  QStringLiteral("'1551'"), QStringLiteral("'1335'"), QStringLiteral("'1319'"),
                                  QStringLiteral("'1350'")};

// One instance serves one fill of one plant and year. The plant and year are fixed, so the caches
// of layouts and rows need no plant or year in their keys.
class Compliance {
public:
    // The document is held by reference and must outlive the object.
    Compliance(SpreadsheetDoc& doc, QString step, int Annee) : m_doc(doc), m_step(std::move(step)), m_annee(Annee) {}

    void fill();

private:
    // The DX and DY of a field in the layout of table `table` (1 to 7); 0
    // and 0 without a row.
    std::pair<int, int> offsets(int table, const QString& champ)
    {
        // Each table's layout is read only on the first request for it. Later fields of the same
        // table reuse the hash.
        if (!m_layouts.contains(table)) {
            QHash<QString, std::pair<int, int>> layout;
            db::Query q(dataConnection(), QStringLiteral("SELECT CHAMP,DX,DY FROM C_CONFORMITE_T%1").arg(table));
            q.open();
            for (q.first(); !q.eof(); q.next())
                layout.insert(q[QStringLiteral("CHAMP")].toString(),
                              {q[QStringLiteral("DX")].toInt(), q[QStringLiteral("DY")].toInt()});
            m_layouts.insert(table, layout);
        }
        // A field missing from the layout gets (0, 0), so its value lands on the anchor cell
        // itself.
        return m_layouts[table].value(champ, {0, 0});
    }

    // The first row of a source for a parameter (its columns by lower-case
    // name), nothing without a row.
    const std::optional<QHash<QString, QVariant>>& firstRow(const Source& s, const QString& param)
    {
        // The key is table, order and parameter. kNational and kLocal differ by table, and the two
        // result sources differ by order.
        const QString key = QStringLiteral("%1|%2|%3").arg(QString::fromLatin1(s.table), QString::fromLatin1(s.order), param);
        auto found = m_rows.find(key);
        if (found != m_rows.end())
            return *found;
        // Only the identifiers from the Source constants are spliced into the text. The plant,
        // parameter and year are bound.
        db::Query q(dataConnection(), QStringLiteral("SELECT * FROM %1 WHERE (%2 = :STEP) AND (%3 = :PARAM) AND (%4 = :ANNEE) ORDER BY %5")
                                          .arg(QString::fromLatin1(s.table), QString::fromLatin1(s.step),
                                               QString::fromLatin1(s.param), QString::fromLatin1(s.year),
                                               QString::fromLatin1(s.order)));
        q.bind(QStringLiteral("STEP"), m_step);
        q.bind(QStringLiteral("PARAM"), param);
        q.bind(QStringLiteral("ANNEE"), m_annee);
        q.open();
        // An empty optional is cached too, so a parameter with no row is not queried again.
        std::optional<QHash<QString, QVariant>> row;
        if (!q.isEmpty()) {
            q.first();
            row.emplace();
            for (int i = 0; i < q.fieldCount(); ++i)
                row->insert(q.fieldInfo(i).name.toLower(), q.field(i).value());
        }
        // The returned reference points into m_rows and holds only until the next insertion there.
        // place uses it before any further firstRow call.
        return *m_rows.insert(key, row);
    }

    // The label of a conformity code; "Inconnu" for a code the list does
    // not have (an empty code is looked up like any other).
    QString GetConfName(const QString& aValue)
    {
        // Runs one query per call, with no cache. Every Label field and every verdict cell costs a
        // lookup.
        db::Query q(dataConnection(), QStringLiteral("SELECT LIB_LIBELLE FROM L_LIB_SPE WHERE (LIB_ID = :LIB_ID)"));
        q.bind(QStringLiteral("LIB_ID"), aValue);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("Inconnu");
        q.first();
        return q[QStringLiteral("LIB_LIBELLE")].toString();
    }

    // One field of one parameter at its anchor moved by its offsets
    // (FillCell, FillCellConf, FillCellText); nothing without a source row.
    void place(int table, const Source& s, const Field& f, const QString& param, SheetCells& sheet, const QString& anchor)
    {
        const auto& row = firstRow(s, param);
        if (!row)
            return;
        const QString champ = QString::fromLatin1(f.champ);
        const QVariant value = row->value(champ.toLower());
        const auto [dx, dy] = offsets(table, champ);
        switch (f.kind) {
        case Kind::Number:
            // Every SheetCells call in this class passes the row offset DY before the column
            // offset DX.
            sheet.number(anchor, dy, dx, db::toDouble(value), false);
            break;
        case Kind::Label:
            sheet.text(anchor, dy, dx, GetConfName(db::toText(value)));
            break;
        case Kind::Text:
            sheet.text(anchor, dy, dx, db::toText(value));
            break;
        }
    }

    template <size_t N>
    void placeAll(int table, const Source& s, const Field (&fields)[N], const QString& param, SheetCells& sheet,
                  const QString& anchor)
    {
        // Special fields are skipped while m_casPart is false. m_casPart stays false until FillT3
        // has run, and table 1 and table 2 have no special fields.
        for (const Field& f : fields)
            if (!f.special || m_casPart)
                place(table, s, f, param, sheet, anchor);
    }

    bool count(const QString& sql, const db::Params& params)
    {
        // True for any non-zero first value. Callers pass COUNT(*) statements.
        return dataConnection().scalar(sql, params).toLongLong() != 0;
    }

    // The local obligation of a parameter for the plant and year, of any
    // method or of one ("M" on means, "E" sample by sample).
    bool HasObligation(const QString& aParam, const QString& algo = QString())
    {
        // An empty algo leaves out the TYPE_ALGO condition, so an obligation of either method
        // counts.
        db::Params p = {{QStringLiteral("CODE_PARAM"), aParam},
                        {QStringLiteral("CODE_STEP"), m_step},
                        {QStringLiteral("ANNEE_VALIDITE"), m_annee}};
        QString sql = QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L WHERE (CODE_PARAM = :CODE_PARAM) AND (CODE_STEP = :CODE_STEP)"
                                     " AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)");
        if (!algo.isEmpty()) {
            sql += QStringLiteral(" AND (TYPE_ALGO = :TYPE_ALGO)");
            p.insert(QStringLiteral("TYPE_ALGO"), algo);
        }
        return count(sql, p);
    }

    // The plant's conformity row of the year, nothing without one.
    std::optional<QHash<QString, QVariant>> conformity()
    {
        // Not cached: FillT1 and FillT3 each read the row again.
        db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_CONFORM_A WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"));
        q.bind(QStringLiteral("CODE_OUVR"), m_step);
        q.bind(QStringLiteral("ANNEE"), m_annee);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        q.first();
        QHash<QString, QVariant> row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.fieldInfo(i).name.toLower(), q.field(i).value());
        return row;
    }

    void FillT1();
    void FillT2();
    void FillT3();
    // Tables T3 to T7: the blocks (anchor, parameter) filled with the
    // sample or the mean fields; a table of further parameters writes each
    // one's name and microbiological marker. True when a block was filled.
    struct Block {
        QString anchor;
        QString param;
        bool filled;
    };
    bool fillFamily(int table, SheetCells& sheet, const QList<Block>& blocks, bool mean, bool further);

    SpreadsheetDoc& m_doc;
    QString m_step;
    int m_annee;
    // Set by FillT3 from T_OBLIG_L_CP. It then governs the special fields of tables 3 to 7.
    bool m_casPart = false;
    QHash<int, QHash<QString, std::pair<int, int>>> m_layouts;
    QHash<QString, std::optional<QHash<QString, QVariant>>> m_rows;
    // Index 0 is unused, so each table's sheet is found directly by its number 1 to 7.
    QString m_pages[8]; // Page_T1 .. Page_T7
};

void Compliance::FillT1()
{
    SheetCells sheet(m_doc, m_pages[1]);
    // For each parameter, the directive obligations come first, then the results with the
    // all-finality row preferred. Both go to the anchor "T1_" plus the code.
    for (const QString& param : {QStringLiteral("1314"), QStringLiteral("1313")}) {
        const QString anchor = QStringLiteral("T1_") + param;
        placeAll(1, kNational, kT1National, param, sheet, anchor);
        placeAll(1, kResultsNational, kT1Results, param, sheet, anchor);
    }
    // The directive verdicts are read from the lower-cased keys of the conformity row. Nothing is
    // written when the year has no row.
    if (const auto row = conformity()) {
        sheet.text(QStringLiteral("CONF_CEE"), 0, 0, GetConfName(db::toText(row->value(QStringLiteral("conform_eu")))));
        sheet.text(QStringLiteral("CONF_CEE_ADM"), 0, 0, GetConfName(db::toText(row->value(QStringLiteral("conform_adm_eu")))));
    }
}

void Compliance::FillT2()
{
    SheetCells sheet(m_doc, m_pages[2]);
    const db::Params year = {{QStringLiteral("CODE_STEP"), m_step}, {QStringLiteral("ANNEE_VALIDITE"), m_annee}};
    const auto requis = [](bool required) { return required ? QStringLiteral("Requis") : QStringLiteral("Non requis"); };
    QStringList required;
    // For 1551 and 1350, the cell shows "Requis" when a directive obligation exists for the year.
    // Only the required ones get their obligation and result fields below.
    for (const QString& param : {QStringLiteral("1551"), QStringLiteral("1350")}) {
        db::Params p = year;
        p.insert(QStringLiteral("CODE_PARAM"), param);
        const bool r = count(QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_E WHERE (CODE_STEP = :CODE_STEP)"
                                            " AND (CODE_PARAM = :CODE_PARAM) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                             p);
        sheet.text(QStringLiteral("T2_") + param, 0, 0, requis(r));
        if (r)
            required.append(param);
    }
    const bool microbes = db::toText(dataConnection().scalar(QStringLiteral("SELECT TRAIT_M_OBLIG FROM T_OBLIG_E_M WHERE"
                                                                            " (CODE_STEP = :CODE_STEP) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                                                             year))
        == QLatin1String("O");
    sheet.text(QStringLiteral("T2_MICROB"), 0, 0, requis(microbes));
    for (const QString& param : required) {
        const QString anchor = QStringLiteral("T2_") + param;
        placeAll(2, kNational, kT2National, param, sheet, anchor);
        placeAll(2, kResultsNational, kT2Results, param, sheet, anchor);
    }
    if (microbes) {
        // The microbiological verdict of the year, of any parameter, where
        // the conformity of the other columns goes.
        const QVariant code = dataConnection().scalar(QStringLiteral("SELECT CONF_MB FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR)"
                                                                     " AND (ANNEE = :ANNEE) ORDER BY FINALITE1"),
                                                      {{QStringLiteral("CODE_OUVR"), m_step}, {QStringLiteral("ANNEE"), m_annee}});
        // The CONF_EU offsets are reused so that the microbiological verdict lines up with the
        // conformity column of the other rows.
        const auto [dx, dy] = offsets(2, QStringLiteral("CONF_EU"));
        sheet.text(QStringLiteral("T2_MICROB"), dy, dx, GetConfName(db::toText(code)));
    }
}

void Compliance::FillT3()
{
    SheetCells sheet(m_doc, m_pages[3]);
    // The months of at most two special periods of the year. A row here switches on every special
    // field.
    db::Query cp(dataConnection(), QStringLiteral("SELECT MOIS_DEBUT_EX1,MOIS_FIN_EX1,MOIS_DEBUT_EX2,MOIS_FIN_EX2 FROM T_OBLIG_L_CP"
                                                  " WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    cp.bind(QStringLiteral("S_ID"), m_step);
    cp.bind(QStringLiteral("ANNEE_VALIDITE"), m_annee);
    cp.open();
    m_casPart = !cp.isEmpty();
    if (m_casPart) {
        cp.first();
        const auto period = [&](const char* debut, const char* fin) {
            return QStringLiteral("De début %1 à fin %2")
                .arg(monthName(cp[QString::fromLatin1(debut)].toLongLong()), monthName(cp[QString::fromLatin1(fin)].toLongLong()));
        };
        sheet.text(QStringLiteral("CAS_PART_1"), 0, 0, period("MOIS_DEBUT_EX1", "MOIS_FIN_EX1"));
        // The second period is written only when its start month is not 0. The first is written
        // whenever the row exists.
        if (cp[QStringLiteral("MOIS_DEBUT_EX2")].toLongLong() != 0)
            sheet.text(QStringLiteral("CAS_PART_2"), 0, 0, period("MOIS_DEBUT_EX2", "MOIS_FIN_EX2"));
    }
    QList<Block> blocks;
    // A T3 block is filled when the parameter has a local obligation of either method.
    for (const QString& param : {QStringLiteral("1305"), QStringLiteral("1314"), QStringLiteral("1313")})
        blocks.append({QStringLiteral("T3_") + param, param, HasObligation(param)});
    fillFamily(3, sheet, blocks, false, false);
    if (const auto row = conformity()) {
        sheet.text(QStringLiteral("CONF_LOCALE"), 0, 0, GetConfName(db::toText(row->value(QStringLiteral("conform")))));
        sheet.text(QStringLiteral("CONF_LOCALE_ADM"), 0, 0, GetConfName(db::toText(row->value(QStringLiteral("conform_adm")))));
        // PERCENT_DEBITS is written as an integer. The verdicts beside it are written as labels.
        sheet.integer(QStringLiteral("PERCENT_DEBITS"), 0, 0, db::toInteger(row->value(QStringLiteral("percent_debit"))), false);
    }
}

// Each filled block is written in a fixed order: for a further parameter, its short name first,
// then the local obligations, then the microbiological marker of a further parameter, then the
// local results. mean selects the mean field lists rather than the sample ones.
bool Compliance::fillFamily(int table, SheetCells& sheet, const QList<Block>& blocks, bool mean, bool further)
{
    std::pair<int, int> nom;
    std::pair<int, int> microbio;
    // The NOM and MICROBIO offsets are needed only for further-parameter tables. Otherwise the
    // pairs stay default and are never read.
    if (further) {
        nom = offsets(table, QStringLiteral("NOM"));
        microbio = offsets(table, QStringLiteral("MICROBIO"));
    }
    bool any = false;
    for (const Block& b : blocks) {
        if (!b.filled)
            continue;
        any = true;
        if (further) {
            db::Query q(dataConnection(), QStringLiteral("SELECT LIB_COURT FROM L_PARAM_AS WHERE (CODE = :CODE)"));
            q.bind(QStringLiteral("CODE"), b.param);
            q.open();
            // A parameter missing from L_PARAM_AS leaves its name cell as the template has it.
            if (!q.isEmpty()) {
                q.first();
                sheet.text(b.anchor, nom.second, nom.first, q[QStringLiteral("LIB_COURT")].toString());
            }
        }
        if (mean)
            placeAll(table, kLocal, kMeanObligations, b.param, sheet, b.anchor);
        else
            placeAll(table, kLocal, kSampleObligations, b.param, sheet, b.anchor);
        if (further && IsMicroBio(b.param))
            sheet.text(b.anchor, microbio.second, microbio.first, QStringLiteral("OUI"));
        if (mean)
            placeAll(table, kResultsLocal, kMeanResults, b.param, sheet, b.anchor);
        else
            placeAll(table, kResultsLocal, kSampleResults, b.param, sheet, b.anchor);
    }
    // True as soon as one block was flagged, even if none of its sources had a row. Only a table
    // with no flagged block gets hidden.
    return any;
}

void Compliance::fill()
{
    db::Connection& c = dataConnection();
    const PlantIdentity plant = readPlant(m_step);
    ExcelSetHeader(m_doc, departmentText(plant), stationText(plant));
    // The seventh table is on the sixth sheet, the sixth on the seventh.
    for (int t = 1; t <= 7; ++t)
        m_pages[t] = GetSheetName(m_doc, t == 6 ? 7 : t == 7 ? 6 : t);

    SheetCells t1(m_doc, m_pages[1]);
    SheetCells t3(m_doc, m_pages[3]);
    t1.integer(QStringLiteral("Annee"), 0, 0, m_annee, false);
    // The local reference flow ("L") goes to table 3 and the directive one ("E") to table 1.
    t3.number(QStringLiteral("DREF"), 0, 0, results::GetValeurReference(c, m_step, m_annee, QStringLiteral("L")), false);
    t1.number(QStringLiteral("DREF_CEE"), 0, 0, results::GetValeurReference(c, m_step, m_annee, QStringLiteral("E")), false);
    // GetCharge: the nominal load of the year in French figures, empty
    // without the year's settings.
    db::Query charge(c, QStringLiteral("SELECT S_CAP_KG FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    charge.bind(QStringLiteral("S_ID"), m_step);
    charge.bind(QStringLiteral("ANNEE_VALIDITE"), m_annee);
    charge.open();
    charge.first();
    // Without a T_HIST_STEP row for the year, the cell is cleared with empty text.
    t1.text(QStringLiteral("CNOMINALE"), 0, 0, charge.isEmpty() ? QString() : formatCoefficient(charge[QStringLiteral("S_CAP_KG")].toDouble()));

    const ComplianceParams params = complianceParams(m_step, m_annee);
    const auto empty = [](const std::array<QString, 3>& list) {
        return std::all_of(list.begin(), list.end(), [](const QString& p) { return p.isEmpty(); });
    };
    // The sheets of further parameters are hidden up front when their list is empty. Later they
    // are also hidden when no block is filled.
    if (empty(params.EParam))
        ExcelHideSheet(m_doc, m_pages[4]);
    if (empty(params.MParam))
        ExcelHideSheet(m_doc, m_pages[6]);

    // This order is required: FillT3 sets m_casPart before tables 4 to 7 place their special
    // fields.
    FillT1();
    FillT2();
    FillT3();
    // The anchors are the prefix plus slot numbers 1 to 3. For example, a list with a code only in
    // its first slot fills "T4_PARAM1" and skips "T4_PARAM2" and "T4_PARAM3".
    const auto further = [](const QString& prefix, const std::array<QString, 3>& list) {
        QList<Block> blocks;
        for (size_t n = 0; n < list.size(); ++n)
            blocks.append({QStringLiteral("%1%2").arg(prefix).arg(n + 1), list[n], !list[n].isEmpty()});
        return blocks;
    };
    // The fixed blocks of tables 5 and 7 are 1551, 1319 and 1350. Each block is filled only when
    // the parameter has a local obligation of the given method: "M" for means in table 5, "E" for
    // samples in table 7.
    const auto fixed = [&](const QString& prefix, const QString& algo) {
        QList<Block> blocks;
        for (const QString& param : {QStringLiteral("1551"), QStringLiteral("1319"), QStringLiteral("1350")})
            blocks.append({prefix + param, param, HasObligation(param, algo)});
        return blocks;
    };
    if (!empty(params.EParam)) {
        SheetCells t4(m_doc, m_pages[4]);
        if (!fillFamily(4, t4, further(QStringLiteral("T4_PARAM"), params.EParam), false, true))
            ExcelHideSheet(m_doc, m_pages[4]);
    }
    SheetCells t5(m_doc, m_pages[5]);
    if (!fillFamily(5, t5, fixed(QStringLiteral("T5_"), QStringLiteral("M")), true, false))
        ExcelHideSheet(m_doc, m_pages[5]);
    if (!empty(params.MParam)) {
        SheetCells t6(m_doc, m_pages[6]);
        if (!fillFamily(6, t6, further(QStringLiteral("T6_PARAM"), params.MParam), true, true))
            ExcelHideSheet(m_doc, m_pages[6]);
    }
    SheetCells t7(m_doc, m_pages[7]);
    if (!fillFamily(7, t7, fixed(QStringLiteral("T7_"), QStringLiteral("E")), false, false))
        ExcelHideSheet(m_doc, m_pages[7]);
}

} // namespace

// Builds the further parameters of the local obligations, split by method: "M" goes to MParam and
// any other TYPE_ALGO to EParam, with up to three each. Parameters come in code order, so when a
// list is full, the lowest codes are kept and later ones are dropped.
ComplianceParams complianceParams(const QString& step, int Annee)
{
    ComplianceParams out;
    // Puts the code in the first empty slot. If no slot is empty, it replaces the third slot only
    // when replaceLast is set. For example, with MParam holding three codes and ammonium of method
    // "M", the third code is replaced by "1335".
    const auto put = [](std::array<QString, 3>& list, const QString& code, bool replaceLast) {
        for (QString& slot : list) {
            if (slot.isEmpty()) {
                slot = code;
                return;
            }
        }
        if (replaceLast)
            list[2] = code;
    };
    const db::Params year = {{QStringLiteral("CODE_STEP"), step}, {QStringLiteral("ANNEE_VALIDITE"), Annee}};
    // DISTINCT is taken over the code and method pair, so a parameter with obligations of both
    // methods takes a slot in each list.
    db::Query q(dataConnection(),
                QStringLiteral("SELECT DISTINCT A.CODE_PARAM,A.TYPE_ALGO FROM T_OBLIG_L A,L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE)"
                               " AND (B.CODE NOT IN (%1)) AND (A.CODE_STEP = :CODE_STEP) AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE)"
                               " AND (B.TYPE_PARAM = 'C') ORDER BY A.CODE_PARAM,A.TYPE_ALGO")
                    .arg(kSevenParams.join(QLatin1Char(','))));
    q.bind(year);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const bool means = q[QStringLiteral("TYPE_ALGO")].toString() == QLatin1String("M");
        put(means ? out.MParam : out.EParam, q[QStringLiteral("CODE_PARAM")].toString(), false);
    }
    // Ammonium, of any kind of parameter: the next free slot of its list, or
    // the third in place of the parameter there.
    db::Query nh4(dataConnection(), QStringLiteral("SELECT CODE_PARAM,TYPE_ALGO FROM T_OBLIG_L WHERE (CODE_PARAM = '1335')"
                                                   " AND (CODE_STEP = :CODE_STEP) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    nh4.bind(year);
    nh4.open();
    // Only the first ammonium row is read. Its method alone chooses the list.
    if (!nh4.isEmpty()) {
        nh4.first();
        const bool means = nh4[QStringLiteral("TYPE_ALGO")].toString() == QLatin1String("M");
        put(means ? out.MParam : out.EParam, QStringLiteral("1335"), true);
    }
    return out;
}

// A temporary Compliance is made here, so its caches last for this one fill only.
void fillBilanConformite(SpreadsheetDoc& doc, const QString& step, int Annee)
{
    Compliance(doc, step, Annee).fill();
}

ReportSpec bilanConformiteReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.period = PeriodKind::Year;
    // The lambda captures the plant by value. The report is refused with the message when
    // T_CONFORM_A has no row for the plant and year.
    spec.dataCheck = [step](const ReportPeriod& p) {
        return warnWhenNone(QStringLiteral("SELECT COUNT(*) AS NB FROM T_CONFORM_A WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"),
                            {{QStringLiteral("CODE_OUVR"), step}, {QStringLiteral("ANNEE"), p.Annee}},
                            QStringLiteral("Il n'existe pas de mesure pour l'année %1 !").arg(p.Annee));
    };
    spec.templateName = QStringLiteral("Modele_conformite_1");
    spec.tempFile = QStringLiteral("Conformite");
    spec.version = QStringLiteral("1.2");
    spec.outputName = namedByYear(QStringLiteral("Bilan_Conformite_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir le bilan conformité ?");
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod& p) { fillBilanConformite(doc, step, p.Annee); };
    return spec;
}

// The builder of the button for this workbook. It runs the spec for the request's plant.
void BilanConformite(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanConformiteReport(request.step));
}

} // namespace quendal::reports
