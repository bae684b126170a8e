/*
 * Reads a laboratory's results file into a Reponse_EDILABO. Lenient converters turn the file's
 * texts into numbers, dates, times and a finality code, and each refuses anything beyond its small
 * grammar. readResults walks the LABO_DEST document twice: the first pass counts the Analyse
 * elements so the progress has a maximum, and the second appends each Prelevement with its sample
 * fields and analyses and takes the request code from its Demande. Field texts are kept as read; a
 * non-empty element replaces the previous value, so among repeated elements the last one with a
 * value wins.
 */
#include "exchange/edilabo/core/Results.h"

#include "platform/xml/Document.h"

#include <cmath>
#include <limits>

namespace quendal::edilabo {

// ------------------------------------------------------------ converters

namespace {

// Accepts ASCII digits only, so digits of other scripts never enter a number.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    // Only these four characters count as blanks; other spaces stay part of the text.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The text without the blanks around it.
QStringView unblanked(QStringView text)
{
    // An all-blank text gives an empty view.
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// A run of digits from `at`: its value (saturated past int) and its length.
qsizetype digits(QStringView text, qsizetype at, qint64* value = nullptr)
{
    // Accumulation stops once the value reaches 10^11, so it cannot overflow and stays above any
    // int, while the length still counts every digit.
    qsizetype n = 0;
    qint64 v = 0;
    while (at + n < text.size() && isDigit(text[at + n])) {
        if (v < 100000000000LL)
            v = v * 10 + (text[at + n].unicode() - '0');
        ++n;
    }
    if (value)
        *value = v;
    return n;
}

} // namespace

std::optional<double> readFloat(const QString& aValue)
{
    // Sign, digits, one separator ("." or ","), digits, an exponent.
    const QStringView text = unblanked(aValue);
    // Example: " -1,5e3 " unblanked is "-1,5e3": a sign, one whole digit, a comma and one fraction
    // digit, then an exponent of one digit that reaches the end, so "-1.5e3" gives -1500.
    qsizetype at = 0;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
        ++at;
    const qsizetype whole = digits(text, at);
    at += whole;
    qsizetype fraction = 0;
    if (at < text.size() && (text[at] == QLatin1Char('.') || text[at] == QLatin1Char(','))) {
        ++at;
        fraction = digits(text, at);
        at += fraction;
    }
    // There must be at least one digit before or after the separator: ".5" and "5." pass, while
    // "." and "-" fail.
    if (whole + fraction == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == QLatin1Char('e') || text[at] == QLatin1Char('E'))) {
        qsizetype e = at + 1;
        if (e < text.size() && (text[e] == QLatin1Char('+') || text[e] == QLatin1Char('-')))
            ++e;
        const qsizetype exponent = digits(text, e);
        // An "e" without digits after it fails, as in "1e" or "1e+".
        if (exponent == 0)
            return std::nullopt;
        at = e + exponent;
    }
    if (at != text.size())
        return std::nullopt;
    QByteArray c = text.toLatin1();
    c.replace(',', '.');
    bool ok = false;
    const double value = c.toDouble(&ok);
    // An exponent too large to give a finite double fails.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double XML_To_Float(const QString& aValue)
{
    // An unreadable value reads as 0, the same as a written zero.
    return readFloat(aValue).value_or(0.0);
}

std::optional<int> readInteger(const QString& text)
{
    const QStringView t = unblanked(text);
    // Example: "-42" has a sign and two digits of value 42, and ends there, giving -42; "4 2" and
    // "99999999999" fail.
    const qsizetype sign = !t.isEmpty() && (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ? 1 : 0;
    qint64 value = 0;
    const qsizetype n = digits(t, sign, &value);
    if (n == 0 || sign + n != t.size() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(sign && t[0] == QLatin1Char('-') ? -value : value);
}

int XML_To_Integer(const QString& aValue)
{
    return readInteger(aValue).value_or(0);
}

std::optional<QDate> XML_To_Date(const QString& aDate)
{
    const auto part = [&](qsizetype from, qsizetype length) -> std::optional<int> {
        qint64 value = 0;
        // Each field must be exactly its width of digits, so a sign or a short field fails; blanks
        // are not trimmed here.
        if (aDate.size() < from + length || digits(QStringView(aDate).mid(from, length), 0, &value) != length)
            return std::nullopt;
        return int(value);
    };
    const std::optional<int> year = part(0, 4);
    const std::optional<int> month = part(5, 2);
    const std::optional<int> day = part(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    // A day the calendar lacks, such as month 13 or day 31 of a 30-day month, gives nothing.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QTime XML_To_Time(const QString& aTime)
{
    // h:mm, h:mm:ss or h:mm:ss.fff (hours and minutes of one or two digits).
    const QStringView text = unblanked(aTime);
    qsizetype at = 0;
    int fields[3] = {0, 0, 0};
    int count = 0;
    // Example: "9:05:30.12" gives fields 9, 5 and 30, and the fraction "12" becomes 120 ms. A
    // field of three digits, a fourth field or a missing part gives midnight.
    while (count < 3) {
        qint64 value = 0;
        const qsizetype n = digits(text, at, &value);
        if (n == 0 || n > 2)
            return QTime(0, 0);
        fields[count++] = int(value);
        at += n;
        if (at == text.size() || text[at] != QLatin1Char(':'))
            break;
        ++at;
    }
    int ms = 0;
    if (count == 3 && at < text.size() && (text[at] == QLatin1Char('.') || text[at] == QLatin1Char(','))) {
        const qsizetype n = digits(text, at + 1);
        if (n == 0)
            return QTime(0, 0);
        // Milliseconds take the first three fraction digits, padded on the right: "5" is 500 and
        // "12345" is 123.
        ms = text.mid(at + 1, n).left(3).toString().leftJustified(3, QLatin1Char('0')).toInt();
        at += 1 + n;
    }
    if (count < 2 || at != text.size())
        return QTime(0, 0);
    // Out-of-range values such as hour 25 also give midnight, so an invalid time cannot be told
    // from a written midnight.
    const QTime t(fields[0], fields[1], fields[2], ms);
    return t.isValid() ? t : QTime(0, 0);
}

std::optional<QString> finalityOf(const QString& FinalitePrel)
{
    // Accepts the order file's "R" and "AS" as well as the code "11"; anything else returns
    // nothing, and the sample then keeps its former finality.
    if (FinalitePrel == QLatin1String("R") || FinalitePrel == QLatin1String("11"))
        return QStringLiteral("11");
    if (FinalitePrel == QLatin1String("AS"))
        return QStringLiteral("1");
    return std::nullopt;
}

// ---------------------------------------------------------------- reader

namespace {

// Sets `field` to the element's text when it has one.
void take(const xml::Element& e, QString& field)
{
    const QString text = e.text();
    // An empty element never clears a field that already has a value.
    if (!text.isEmpty())
        field = text;
}

// The code of an organisation element (Laboratoire, Preleveur): its
// CdIntervenant children with a text, the last one winning.
void takeOrganisation(const xml::Element& organisation, FileOrganisation& into, QString* name = nullptr)
{
    for (xml::Element e = organisation.firstChild(); e; e = e.nextSibling()) {
        if (e.hasLocalName("CdIntervenant")) {
            const QString code = e.text();
            if (!code.isEmpty())
                into = {code, e.attribute("schemeAgencyID").value_or(QString())};
        } else if (name && e.hasLocalName("NomIntervenant")) {
            take(e, *name);
        }
    }
}

// The valued child of a block element (Parametre holding CdParametre...).
void takeChild(const xml::Element& block, QByteArrayView childName, QString& field)
{
    for (xml::Element e = block.firstChild(); e; e = e.nextSibling())
        if (e.hasLocalName(childName))
            take(e, field);
}

void readAnalyse(const xml::Element& element, Analyse& a)
{
    for (xml::Element e = element.firstChild(); e; e = e.nextSibling()) {
        if (e.hasLocalName("DateAna"))
            take(e, a.DateAnalyse);
        else if (e.hasLocalName("HeureAna"))
            take(e, a.HeureAnalyse);
        else if (e.hasLocalName("AccreAna"))
            take(e, a.AccreAna);
        else if (e.hasLocalName("IncertAna"))
            take(e, a.IncertAna);
        else if (e.hasLocalName("RsAna"))
            take(e, a.RsAna);
        else if (e.hasLocalName("RqAna"))
            take(e, a.RqAna);
        else if (e.hasLocalName("LQAna"))
            take(e, a.LqAna);
        else if (e.hasLocalName("LSAna"))
            take(e, a.LsAna);
        else if (e.hasLocalName("LDAna"))
            take(e, a.LdAna);
        else if (e.hasLocalName("CommentairesAna"))
            take(e, a.CommentairesAna);
        else if (e.hasLocalName("Laboratoire"))
            takeOrganisation(e, a.Laboratoire);
        else if (e.hasLocalName("Parametre"))
            takeChild(e, "CdParametre", a.CdParametre);
        else if (e.hasLocalName("FractionAnalysee"))
            takeChild(e, "CdFractionAnalysee", a.CdFractionAnalysee);
        else if (e.hasLocalName("Methode"))
            takeChild(e, "CdMethode", a.CdMethode);
        else if (e.hasLocalName("UniteReference"))
            takeChild(e, "CdUniteReference", a.CdUniteReference);
    }
}

class Reader {
public:
    // Keeps references to the record and to the progress callback, so it lives only as long as the
    // locals of readResults.
    Reader(Reponse_EDILABO& r, const std::function<void(int, int)>& step, int maximum)
        : r(r), step(step), maximum(maximum)
    {
    }

    // False once the record is full.
    bool readPrelevement(const xml::Element& element)
    {
        // The capacity is checked before appending, so a refused sample is not added and reading
        // stops there.
        if (r.samples.size() == kMaxSamples)
            return full();
        // The sample is appended before its children are read, so a sample stopped inside its
        // Echantillon stays with the analyses read so far.
        r.samples.append(Prelevement{});
        Prelevement& p = r.samples.last();
        for (xml::Element e = element.firstChild(); e; e = e.nextSibling()) {
            if (e.hasLocalName("CdPrelevement")) {
                take(e, p.CdPrelevement);
            } else if (e.hasLocalName("DatePrel")) {
                take(e, p.DatePrel);
            } else if (e.hasLocalName("HeurePrel")) {
                take(e, p.HeurePrel);
            } else if (e.hasLocalName("DureePrel")) {
                take(e, p.DureePrel);
            } else if (e.hasLocalName("Preleveur")) {
                takeOrganisation(e, p.Preleveur, &p.NPreleveur);
            } else if (e.hasLocalName("FinalitePrel")) {
                if (const std::optional<QString> finality = finalityOf(e.text()))
                    p.FinalitePrel = *finality;
            } else if (e.hasLocalName("StationPrelevement")) {
                takeChild(e, "CdStationPrelevement", p.CdStationPrelevement);
            } else if (e.hasLocalName("LocalPrelevement")) {
                takeChild(e, "CdLocalPrelevement", p.CdLocalPrelevement);
            } else if (e.hasLocalName("Echantillon")) {
                if (!readEchantillon(e, p))
                    return false;
            }
        }
        return true;
    }

private:
    bool full()
    {
        r.overCapacity = true;
        return false;
    }

    bool readEchantillon(const xml::Element& element, Prelevement& p)
    {
        for (xml::Element e = element.firstChild(); e; e = e.nextSibling()) {
            if (e.hasLocalName("DateReceptionEchant")) {
                take(e, p.DateReceptionEchantillon);
            } else if (e.hasLocalName("HeureReceptionEchant")) {
                take(e, p.HeureReceptionEchantillon);
            } else if (e.hasLocalName("Laboratoire")) {
                takeOrganisation(e, p.Laboratoire);
            } else if (e.hasLocalName("Analyse")) {
                // An analysis past the capacity stops the whole reading, not only this sample.
                if (p.analyses.size() == kMaxAnalyses)
                    return full();
                p.analyses.append(Analyse{});
                readAnalyse(e, p.analyses.last());
                // Progress moves by one for each analysis read, up to the maximum counted in the
                // first pass.
                if (step)
                    step(++position, maximum);
            }
        }
        return true;
    }

    Reponse_EDILABO& r;
    const std::function<void(int, int)>& step;
    int maximum;
    int position = 0;
};

// The walk both passes make: each Prelevement of each Demande of the root.
template <typename Visit>
void walk(const xml::Element& root, Visit&& visit, const std::function<void(const xml::Element&)>& demande = {})
{
    // A root other than LABO_DEST yields an empty record.
    if (!root || !root.hasLocalName("LABO_DEST"))
        return;
    for (xml::Element d = root.firstChild(); d; d = d.nextSibling()) {
        if (!d.hasLocalName("Demande"))
            continue;
        for (xml::Element e = d.firstChild(); e; e = e.nextSibling()) {
            if (e.hasLocalName("Prelevement")) {
                // A false visit stops the whole walk, so Demande children after the stopping point
                // are not read.
                if (!visit(e))
                    return;
            } else if (demande) {
                demande(e);
            }
        }
    }
}

} // namespace

Reponse_EDILABO readResults(const xml::Document& document, const std::function<void(int, int)>& step)
{
    // The analyses, counted first for the progress.
    int maximum = 0;
    // Counts the Analyse children of each Echantillon, the same elements readEchantillon reads, so
    // the position reaches the maximum unless reading stops early.
    walk(document.root(), [&](const xml::Element& prelevement) {
        for (xml::Element e = prelevement.firstChild(); e; e = e.nextSibling())
            if (e.hasLocalName("Echantillon"))
                for (xml::Element a = e.firstChild(); a; a = a.nextSibling())
                    maximum += a.hasLocalName("Analyse") ? 1 : 0;
        return true;
    });
    // The callback gets 0 of the maximum before reading, even when the file holds no analysis.
    if (step)
        step(0, maximum);

    Reponse_EDILABO r;
    Reader reader(r, step, maximum);
    walk(
        document.root(), [&](const xml::Element& prelevement) { return reader.readPrelevement(prelevement); },
        [&](const xml::Element& e) {
            // When there are several Demande elements, the last non-empty request code wins.
            if (e.hasLocalName("CdDemandeCommanditaire"))
                take(e, r.CdDemandeCommanditaire);
        });
    return r;
}

} // namespace quendal::edilabo
