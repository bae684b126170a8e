#include "exchange/edilabo/core/Results.h"

#include "platform/xml/Document.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace quendal::edilabo {

// ------------------------------------------------------------ converters

std::optional<double> readFloat(const QString& aValue)
{
    QString text = aValue.trimmed();
    // The first "." and then the first "," are the decimal separator; a
    // separator left over means a second one.
    if (const qsizetype dot = text.indexOf(QLatin1Char('.')); dot >= 0)
        text[dot] = QChar(0x1);
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text[comma] = QChar(0x1);
    if (text.count(QChar(0x1)) > 1 || text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(',')))
        return std::nullopt;
    text.replace(QChar(0x1), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double XML_To_Float(const QString& aValue)
{
    return readFloat(aValue).value_or(0.0);
}

int XML_To_Integer(const QString& aValue)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!integer.match(aValue).hasMatch())
        return 0;
    bool ok = false;
    const int value = aValue.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<QDate> XML_To_Date(const QString& aDate)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const auto part = [&](int from, int length) -> std::optional<int> {
        const QString text = aDate.mid(from, length);
        if (text.size() != length || !digits.match(text).hasMatch())
            return std::nullopt;
        return text.toInt();
    };
    const std::optional<int> year = part(0, 4);
    const std::optional<int> month = part(5, 2);
    const std::optional<int> day = part(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QTime XML_To_Time(const QString& aTime)
{
    static const QRegularExpression time(
        QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:[.,]([0-9]{1,3})[0-9]*)?)?\\s*$"));
    const QRegularExpressionMatch m = time.match(aTime);
    if (!m.hasMatch())
        return QTime(0, 0);
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms);
    return t.isValid() ? t : QTime(0, 0);
}

std::optional<QString> finalityOf(const QString& FinalitePrel)
{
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
    Reader(Reponse_EDILABO& r, const std::function<void(int, int)>& step, int maximum)
        : r(r), step(step), maximum(maximum)
    {
    }

    // False once the record is full.
    bool readPrelevement(const xml::Element& element)
    {
        if (r.samples.size() == kMaxSamples)
            return full();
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
                if (p.analyses.size() == kMaxAnalyses)
                    return full();
                p.analyses.append(Analyse{});
                readAnalyse(e, p.analyses.last());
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
    if (!root || !root.hasLocalName("LABO_DEST"))
        return;
    for (xml::Element d = root.firstChild(); d; d = d.nextSibling()) {
        if (!d.hasLocalName("Demande"))
            continue;
        for (xml::Element e = d.firstChild(); e; e = e.nextSibling()) {
            if (e.hasLocalName("Prelevement")) {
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
    walk(document.root(), [&](const xml::Element& prelevement) {
        for (xml::Element e = prelevement.firstChild(); e; e = e.nextSibling())
            if (e.hasLocalName("Echantillon"))
                for (xml::Element a = e.firstChild(); a; a = a.nextSibling())
                    maximum += a.hasLocalName("Analyse") ? 1 : 0;
        return true;
    });
    if (step)
        step(0, maximum);

    Reponse_EDILABO r;
    Reader reader(r, step, maximum);
    walk(
        document.root(), [&](const xml::Element& prelevement) { return reader.readPrelevement(prelevement); },
        [&](const xml::Element& e) {
            if (e.hasLocalName("CdDemandeCommanditaire"))
                take(e, r.CdDemandeCommanditaire);
        });
    return r;
}

} // namespace quendal::edilabo
