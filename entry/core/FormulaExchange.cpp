/*
 * Both conversions share one scanner that walks the references in order, copies the text between
 * them untouched and asks a lookup for each reference's new point part. The stored direction
 * parses the key as an integer and matches CODE_PTM; the exchange direction matches PMO_CODE.
 */
#include "entry/core/FormulaExchange.h"

#include <QRegularExpression>

#include <functional>
#include <optional>

namespace quendal::entry {

namespace {

// Rewrites the point part of every reference "[x].[letter]"; `point` gives
// the new text of x, or nothing to keep the reference as it is.
QString rewriteReferences(const QString& formula, const std::function<std::optional<QString>(const QString&)>& point)
{
    if (formula.trimmed().isEmpty())
        return QString();
    // The point part is any run without brackets and the letter is one non-bracket character, so
    // "[PP1].[D]" and "[12].[D]" both match but "[a].[Db]" does not.
    static const QRegularExpression reference(QStringLiteral("\\[([^\\[\\]]+)\\]\\.\\[([^\\[\\]])\\]"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(formula); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += formula.mid(at, m.capturedStart() - at);
        const std::optional<QString> replaced = point(m.captured(1));
        out += replaced ? QStringLiteral("[%1].[%2]").arg(*replaced, m.captured(2)) : m.captured(0);
        at = m.capturedEnd();
    }
    // The text after the last reference, or the whole formula when there is none, is appended
    // unchanged.
    out += formula.mid(at);
    return out;
}

} // namespace

QString storedToExchange(const QString& stored, const QList<ExchangePoint>& points)
{
    return rewriteReferences(stored, [&](const QString& key) -> std::optional<QString> {
        bool ok = false;
        // A key that is not an integer, such as "PP12", cannot be a stored key, so the reference
        // is left as it is.
        const int codePtm = key.toInt(&ok);
        if (!ok)
            return std::nullopt;
        for (const ExchangePoint& p : points)
            if (p.codePtm == codePtm)
                return p.pmoCode;
        return std::nullopt;
    });
}

QString exchangeToStored(const QString& exchange, const QList<ExchangePoint>& points)
{
    return rewriteReferences(exchange, [&](const QString& code) -> std::optional<QString> {
        for (const ExchangePoint& p : points)
            if (p.pmoCode.compare(code, Qt::CaseInsensitive) == 0)
                return QString::number(p.codePtm);
        return std::nullopt;
    });
}

} // namespace quendal::entry
