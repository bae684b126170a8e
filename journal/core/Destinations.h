#pragma once

// The destination kinds that the sludge and by-product windows offer, in
// their screen order (which is also the order in which a validation writes
// them), and the shares those windows compute while the user types.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace quendal::journal {

// The code of "no receiving works named" (twelve zeros).
inline constexpr char kNoReceivingWorks[] = "000000000000";

// Natures of the flows leaving a work (T_CONNEXION.NATURE_FLUX).
namespace flux {
inline constexpr char Sludge[] = "2";
inline constexpr char OilAndGrease[] = "3";
inline constexpr char Sand[] = "4";
inline constexpr char Screenings[] = "5";
inline constexpr char Cleaning[] = "6"; // the collection system's only
} // namespace flux

// A destination kind of an entry line: its code (TYPE_OUVRAGE_AVAL), the
// caption of its line, the suffix that names the line's fields and the
// name of its receiving-code field (empty: the kind has none).
struct DestinationKind {
    const char* code;
    const char* caption;
    const char* suffix;
    const char* codeField;
};

// The twelve kinds of the dated sludge windows.
inline constexpr std::array<DestinationKind, 12> kDatedSludgeKinds{{
    {"5", "Unité de traitement de sous-produit (hors STEP)", "UniteTraitementSousProduit",
     "CodeUniteTraitementSousProduit"},
    {"4", "Station d'assainissement", "StationAssainissement", "CodeStationAssainissement"},
    {"C1", "Compostage \"produit\"", "CentreCompostageProduit", "CodeCompostageProduit"},
    {"C2", "Compostage \"Déchet\"", "CentreCompostageDechet", "CodeCompostageDechet"},
    {"I", "Usine d'incinération", "UsineIncineration", "CodeUsineIncineration"},
    {"S", "Décharge", "Decharge", "CodeDecharge"},
    {"T", "Transit", "Transit", "CodeTransit"},
    {"U", "Epandage agricole", "EpandageBoue", ""},
    {"2", "Valorisation industrielle", "ValorisationIndustrielle", "CodeValorisationIndustrielle"},
    {"SH", "Centre de séchage (hors STEP)", "CentreSechageHorsStep", "CodeCentreSechageHorsStep"},
    {"MH", "Unité de méthanisation", "UniteMethanisation", "CodeUniteMethanisation"},
    {"EF", "Epandage forestier, esp. verts, terrains sportifs", "Forestier", "CodeForestier"},
}};

// The seven kinds of the yearly sludge windows.
inline constexpr std::array<DestinationKind, 7> kYearlySludgeKinds{{
    {"4", "Station d'assainissement", "StationAssainissement", "CodeStationAssainissement"},
    {"C1", "Compostage \"produit\"", "CentreCompostageProduit", "CodeCompostageProduit"},
    {"I", "Usine d'incinération", "UsineIncineration", "CodeUsineIncineration"},
    {"S", "Décharge", "Decharge", "CodeDecharge"},
    {"U", "Epandage agricole", "EpandageBoue", ""},
    {"2", "Valorisation industrielle", "ValorisationIndustrielle", "CodeValorisationIndustrielle"},
    {"EF", "Epandage forestier, esp. verts, terrains sportifs", "Forestier", "CodeForestier"},
}};

// The eight kinds of the by-product windows; only the receiving plant
// ("4") has a code.
inline constexpr std::array<DestinationKind, 8> kByProductKinds{{
    {"5", "Unité de traitement de sous-produit (hors STEP)", "UniteTraitementSousProduit", ""},
    {"4", "Station d'assainissement", "StationAssainissement", "CodeStationAssainissement"},
    {"C1", "Compostage \"produit\"", "CentreCompostageProduit", ""},
    {"C2", "Compostage \"Déchet\"", "CentreCompostageDechet", ""},
    {"I", "Usine d'incinération", "UsineIncineration", ""},
    {"S", "Décharge", "Decharge", ""},
    {"T", "Transit", "Transit", ""},
    {"2", "Valorisation industrielle", "ValorisationIndustrielle", ""},
}};

// The place of the kind `code` in `kinds`; -1 when it is not there.
int indexOfKind(std::span<const DestinationKind> kinds, const QString& code);

// The codes of a table of kinds, as an SQL list of bound values is built
// from them.
template <std::size_t N>
QStringList kindCodes(const std::array<DestinationKind, N>& kinds)
{
    QStringList codes;
    for (const DestinationKind& k : kinds)
        codes.append(QString::fromUtf8(k.code));
    return codes;
}

// The code a validation writes for a kind, from the text of its code field.
struct ReceivingCode {
    QString code;
    // True when the code becomes the kind's default for the next entries.
    bool isDefault = false;
};

// Normalises the receiving code of `kind` typed as `text`: the text without
// its leading and trailing blanks, which then becomes the kind's default;
// "000000000000" when that is empty (the default stays). Kind "U" always
// names no works and has no default. `verbatim`: the text is used as the
// field holds it (the collection system's sludge windows, kind "4").
ReceivingCode normaliseReceivingCode(const QString& kind, const QString& text, bool verbatim = false);

// One line of the dated sludge windows: solid (mass in t, dryness in %, its
// share in %), liquid (volume in m3, concentration in g/l, its share) and
// dry matter (t, its share).
struct DatedLine {
    QString code;
    double masse = 0;
    double siccite = 0;
    double proportionSolide = 0;
    double volume = 0;
    double concentration = 0;
    double proportionLiquide = 0;
    double matiereSeche = 0;
    double proportionMatiereSeche = 0;
};
using DatedLines = std::array<DatedLine, kDatedSludgeKinds.size()>;

// The computed fields of the dated lines, as the window shows them when the
// user leaves an entered field: each dry matter, Arrondi(volume ×
// concentration / 1000 + mass × dryness / 100, 2); the solid and liquid
// shares of D = the masses + 1.5 × the volumes, Arrondi(mass × 100 / D, 2)
// and Arrondi(volume × 150 / D, 2), left as they were when D is 0; each dry
// matter's share of their total, left as it was when the total is 0.
void computeDatedShares(DatedLines& lines);

// Each value's share of their total, Arrondi(value × 100 / total, 2), one by
// one (they need not add up to 100); nothing when the total is 0 (the
// shares shown stay as they were). The yearly sludge and by-product shares.
std::optional<std::vector<double>> sharesOf(const std::vector<double>& values);

} // namespace quendal::journal
