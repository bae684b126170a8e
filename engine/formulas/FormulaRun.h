#pragma once

// The run core of the regulatory point computations: for a set of works
// (plants, or collection systems), finalities and a period, it deletes the
// computed rows (PAR_CALCUL "O") of the works' regulatory points, evaluates
// every formula for every day on which its cited physical points have data,
// and writes the results back. What differs between plants and collection
// systems (which points, which letters and kinds, the metadata of a written
// row, the fifth pass) is the work policy's.
//
// Each work is rebuilt in one transaction: the deletion, the computed rows
// and the last pass commit together, so that readers never see the period
// deleted and not yet rebuilt. The measurements a work's formulas read are
// read once, before anything is written, and held in memory; each written
// row is known to the run at once, so that whether a key already exists or
// what flow a regulatory point has never depends on where a batch of rows
// ends. Rows go to the database through the batch writer; a row the server
// refuses is set aside and the refused rows are listed in one warning at the
// end of the run.
//
// For each work and finality the order is fixed: deletion, days, flow,
// concentration, other and quantity formulas, then the last pass.

#include "engine/formulas/CompiledFormula.h"
#include "engine/formulas/ComputedMeasures.h"
#include "engine/formulas/ReferenceLists.h"
#include "engine/formulas/SourceRows.h"
#include "engine/results/CodeList.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quendal::db {
class BatchWriter;
}
namespace quendal::ui {
class Progress;
}

namespace quendal::formulas {

struct RunArguments {
    results::CodeList works;   // empty: every work (or the work of the point given)
    QString finalite;          // empty: every finality the data holds
    int ptmRL = 0;             // one regulatory point alone; 0 = all
    int ptmPhy = 0;            // the formulas citing this physical point; 0 = all
    std::optional<QDateTime> debut; // missing (or invalid): the span of the data
    std::optional<QDateTime> fin;
    bool verbose = false;      // warn of each value left out
};

// A point of the work being computed.
struct WorkPoint {
    int ptm = 0;
    QString location;
    bool physical = false;   // its location's category is "P"
    bool regulatory = false; // its location's category is another one
    QString pmoCode;
    QString pmoLibelle;
    QString formulas[4]; // flow, concentration, other, quantity, as stored
};

// The four formula passes, in their order.
enum class Pass { Debit, Concentration, Autre, Quantite };

// The run state shared by the steps of a run.
struct RunState {
    QStringList Liste_Step;              // the works, in order
    int S = 0;                           // the current work
    QList<int> Liste_Ptm_RL;             // the regulatory points that take part
    QStringList Liste_F_Debit, Liste_F_Conc, Liste_F_Aut, Liste_F_Qte; // "[]" for none
    std::set<int> Liste_Ptm_PhyG;        // every point the work's formulas cite
    std::set<int> Liste_Ptm_Phy;         // the points substituted in the current formula
    std::set<int> Liste_Ptm_PhyE;        // the points it cites with its own letter
    QDateTime _MinDate, _MaxDate;        // the period of the current work
    QStringList Liste_Finalite;          // the finalities of the current work
    int F = 0;                           // the current finality
    QList<QDateTime> Liste_Date_D, Liste_Date_C, Liste_Date_A, Liste_Date_Q;
    QStringList Liste_Param;             // parameter keys "code#fraction" of the formula and day
    double _Valeur = 0;
    QString _CodeRem;
};

class FormulaRun;

// What differs between the works of a run.
class WorkPolicy {
public:
    virtual ~WorkPolicy() = default;

    // The works to compute, in order.
    virtual QStringList works(db::Connection& connection, const RunArguments& arguments) = 0;
    // The condition on T_PT_MESURE B that selects the points of the work
    // bound as :WORK.
    virtual QString pointsOfWork() const = 0;
    // How messages name the work ("la station").
    virtual QString workKind() const = 0;
    virtual QString caption(const QString& work, const QString& finalite, int position, int count) const = 0;
    // The letters the other formula cites and the kinds of its parameters.
    virtual QList<QChar> otherLetters() const = 0;
    virtual QStringList otherKinds() const = 0;

    // The points of the work are known.
    virtual void beginWork(FormulaRun& run) = 0;
    // More computed rows renewed with the work's (a condition on T_MESURES_STEP
    // added to the deletion with OR, its parameters in `params`), and the
    // points whose stored rows the run must know.
    virtual QString extraDeletion(FormulaRun& run, db::Params& params) = 0;
    virtual std::vector<int> extraTargets(FormulaRun& run) = 0;
    // Rows of the last pass renewed whatever the finalities computed (after
    // the deletion, before anything is read).
    virtual void renew(FormulaRun& run) { Q_UNUSED(run); }
    // Reads what the last pass needs (after the deletion).
    virtual void load(FormulaRun& run) = 0;

    // The concentration formula of the point is computed only on the days
    // the point has a flow.
    virtual bool needsFlow(FormulaRun& run, const WorkPoint& point) const = 0;
    // The point's keys take every raw-water fraction ("XX").
    virtual bool anyFraction(const WorkPoint& point) const = 0;
    // Where a regulatory point's flow is looked for when its finality has
    // none (finality "1" for a campaign at a plant).
    virtual QString flowFallback(const QString& finalite) const = 0;

    // The row of a value to write, or nothing.
    virtual std::optional<ComputedRow> InsertValues(FormulaRun& run, const InsertRequest& request) = 0;

    // The pass after the four formula passes.
    virtual QString lastPassText() const = 0;
    virtual void lastPass(FormulaRun& run) = 0;
};

class FormulaRun {
public:
    FormulaRun(db::Connection& connection, WorkPolicy& policy, RunArguments arguments);
    ~FormulaRun();
    FormulaRun(const FormulaRun&) = delete;
    FormulaRun& operator=(const FormulaRun&) = delete;

    void run();

    // --- what the policies use ----------------------------------------
    db::Connection& connection() { return m_connection; }
    const RunArguments& arguments() const { return m_arguments; }
    const ReferenceLists& reference() const { return m_reference; }
    RunState& state() { return m_state; }
    const QString& work() const { return m_state.Liste_Step[m_state.S]; }
    const QString& finalite() const { return m_state.Liste_Finalite[m_state.F]; }
    const std::map<int, WorkPoint>& points() const { return m_points; }
    const SourceRows& sources() const { return m_sources; }
    // The finalities read for the work (those computed, and those their
    // flows fall back to).
    const QStringList& finalitesRead() const { return m_finalitesRead; }

    // A row of the key is stored (at a point whose rows the run knows) or
    // was computed in this run.
    bool exists(int ptm, const QDate& day, const QString& finalite, const QString& param,
                const QString& fraction) const;
    // Writes a row and remembers it.
    void write(const ComputedRow& row);
    // "PMO_CODE PMO_LIBELLE" of a point of the work.
    QString pmo(int ptm) const;
    // "Le résultat du calcul pour le paramètre ... en date du ... ".
    QString leftOutHead(const QString& param, int ptm, const QDate& day) const;
    // The warning of a value left out, when the run is verbose; `error`
    // empty for a negative value.
    void warnLeftOut(const QString& param, int ptm, const QDate& day, const QString& error = {});
    // The warning of a value that is no finite number (an overflow, 0/0).
    void warnNotFinite(const QString& param, int ptm, const QDate& day);

    // The flow of a regulatory point on a day (GetDebit): the flow computed in
    // this run, else the one stored, else (campaigns) the self-monitoring one;
    // 0 when none.
    double GetDebit(int ptm, const QDateTime& day, const QString& finalite) const;

private:
    struct RowKey {
        int ptm;
        qint64 day;
        QString finalite;
        QString param;
        QString fraction;
        friend bool operator==(const RowKey&, const RowKey&) = default;
    };
    friend size_t qHash(const RowKey& k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.ptm, k.day, k.finalite, k.param, k.fraction);
    }
    struct FlowKey {
        int ptm;
        qint64 day;
        QString finalite;
        friend bool operator==(const FlowKey&, const FlowKey&) = default;
    };
    friend size_t qHash(const FlowKey& k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.ptm, k.day, k.finalite);
    }
    struct Flow {
        QString param;
        QString fraction;
        double value;
    };

    void runWork(int position);
    void readPoints();
    void choosePoints();
    bool choosePeriod();
    void chooseFinalites();
    void deleteComputed(const QList<int>& regulatory);
    void loadStored(const std::vector<int>& targets);
    void fillDays();
    void formulaPass(Pass pass);
    void showProgress(const QString& text);

    // The steps of one evaluation.
    void Fill_Liste_PhyG(const QString& formula, QChar letter);
    void Fill_Liste_Phy(const QString& formula, QChar letter, bool clear);
    void Fill_Liste_PhyE(const QString& formula, QChar letter);
    void FillListParam(Pass pass, const QDateTime& day, const WorkPoint& point);
    void Evaluate(CompiledFormula& formula, const QString& key, QChar letter, const QDateTime& day,
                  const WorkPoint& point);
    void InsertValues(const WorkPoint& point, const QString& key, const QDateTime& day);
    QStringList kindsOf(Pass pass) const;

    db::Connection& m_connection;
    WorkPolicy& m_policy;
    RunArguments m_arguments;
    ReferenceLists m_reference;
    RunState m_state;

    std::map<int, WorkPoint> m_points;
    std::set<int> m_physical;          // the physical points of the work
    std::vector<int> m_read;           // the points whose measurements are read
    QStringList m_finalitesRead;
    SourceRows m_sources;
    QSet<RowKey> m_stored;             // keys stored at the run's targets
    QHash<FlowKey, QList<Flow>> m_storedFlows;
    QSet<RowKey> m_computed;
    QHash<FlowKey, QList<Flow>> m_computedFlows;

    std::unique_ptr<db::BatchWriter> m_writer;
    QStringList m_rejected;
    std::unique_ptr<ui::Progress> m_progress;
    int m_progressMax = 0;
    int m_progressPosition = 0;
    QString m_progressCaption;
};

} // namespace quendal::formulas
