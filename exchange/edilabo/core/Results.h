#pragma once

// A laboratory's results file (EDILABO scenario LABO_DEST) in memory: its
// request, its samples and their analyses, every value kept as the file's
// text until the checks and the write-back convert it; and the converters
// of those texts, which never fail and never depend on the workstation's
// settings.
//
// The reader walks LABO_DEST / Demande / Prelevement and their children by
// local name (any prefix, any namespace; letter case counts); an element it
// does not know is passed over; a repeated element overrides the earlier one
// only with a text. The document is read safely (platform/xml: no network,
// no entity). It reads no database: organisations are named by their codes
// (with the scheme the file gives) and looked up afterwards.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <optional>

namespace quendal::xml {
class Document;
}

namespace quendal::edilabo {

// What the record holds at most.
inline constexpr int kMaxSamples = 100;
inline constexpr int kMaxAnalyses = 1000;

// An organisation as the file names it: its code and the code's scheme
// (schemeAgencyID, empty when none).
struct FileOrganisation {
    QString code;
    QString scheme;
};

struct Analyse {
    QString RsAna;
    QString RqAna;
    QString LqAna;
    QString LsAna;
    QString LdAna;
    QString CommentairesAna;
    QString CdParametre;
    QString CdFractionAnalysee;
    QString CdMethode;
    QString CdUniteReference;
    QString DateAnalyse;
    QString HeureAnalyse;
    QString AccreAna = QStringLiteral("1");
    QString AgreAna = QStringLiteral("1");
    QString IncertAna;
    FileOrganisation Laboratoire; // the last CdIntervenant of its Laboratoire
    int CdIntervenant = 0;        // its organisation, once looked up (0: none)
};

// The checks of an analysis, in their order, and their messages.
enum Check { Log_Station, Log_Point, Log_Date, Log_Parametre, Log_Remarque, Log_Fraction, Log_Methode, Log_Unite,
             Log_Valeur, CheckCount };
using CheckMessages = std::array<QString, CheckCount>;

struct Prelevement {
    QString CdPrelevement;
    QString CdStationPrelevement;
    QString CdLocalPrelevement;
    QString HeurePrel;
    QString DureePrel = QStringLiteral("00:00:00");
    FileOrganisation Preleveur;
    QString NPreleveur;
    QString ConformitePrel = QStringLiteral("1");
    QString AccrePrel = QStringLiteral("1");
    QString DateReceptionEchantillon;
    QString HeureReceptionEchantillon;
    QString DatePrel;
    QString FinalitePrel = QStringLiteral("1");
    FileOrganisation Laboratoire; // the last CdIntervenant of its Echantillon/Laboratoire
    int LABO_REP = 0;             // its organisation, once looked up (0: none)

    QList<Analyse> analyses;
    // Filled by the checks: one per analysis.
    QList<bool> Prelevement_Valide;
    QList<CheckMessages> logs;
};

struct Reponse_EDILABO {
    QString CdDemandeCommanditaire;
    QList<Prelevement> samples;
    // More than kMaxSamples samples, or more than kMaxAnalyses analyses in a
    // sample: the reading stopped there.
    bool overCapacity = false;
};

// Reads the document. Raises xml::XmlError when an element read for its
// text holds elements. `step(position, maximum)` follows the analyses read.
Reponse_EDILABO readResults(const xml::Document& document,
                            const std::function<void(int position, int maximum)>& step = {});

// "R" and "11" give "11", "AS" gives "1"; any other text nothing (the
// finality stays as it was).
std::optional<QString> finalityOf(const QString& FinalitePrel);

// A number written with "." or "," as its one decimal separator, blanks
// around it allowed, an exponent allowed; 0 for anything else (an empty
// text, letters, two separators as in "1.234,5", a number that is not
// finite).
std::optional<double> readFloat(const QString& aValue);
double XML_To_Float(const QString& aValue);
// A signed decimal integer, blanks around it allowed; 0 otherwise ("1.0"
// included). readInteger tells one that does not read.
std::optional<int> readInteger(const QString& text);
int XML_To_Integer(const QString& aValue);
// "YYYY-MM-DD": the year in characters 1 to 4, the month in 6 and 7, the day
// in 9 and 10 (characters 5 and 8 not looked at); nothing when a part is not
// a number or the date does not exist.
std::optional<QDate> XML_To_Date(const QString& aDate);
// "hh:mm" or "hh:mm:ss" (a fraction of a second allowed); midnight for
// anything else, an empty text included.
QTime XML_To_Time(const QString& aTime);

} // namespace quendal::edilabo
