#pragma once

// The decoders of the SANDRE import: the text of an element of a fct_assain
// file turned into a date, a time of day, a number or a clean text. They
// never fail: what cannot be read gives the decoder's fallback. Numbers and
// times are read the same way on every workstation (the file's "." or ","
// as decimal separator, "hh:mm:ss"), whatever its regional settings.
//
// Element names are compared exactly, case included, on their local name:
// a file may bind the fct_assain namespace to a prefix of its own. An
// element of another namespace is an unknown element.

#include "platform/xml/Document.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace quendal::sandre {

// A date written year first, read by position: year in characters 1 to 4,
// month in 6 and 7, day in 9 and 10; characters 5 and 8 and whatever follows
// the tenth are not looked at ("2023/05/17" and "2023-05-17T08:30:00" read
// as 17 May 2023). Nothing for a short text, a part that is not a number or
// a day that does not exist.
std::optional<QDate> GetDate(const QString& aDate);

// A time of day "hh:mm:ss" (or "hh:mm", seconds may carry a fraction);
// midnight for an empty text or one that is not a time.
QTime GetTime(const QString& aTime);

// A number of a file: the text trimmed, its first "." and then its first
// "," taken as the decimal separator. What the text held: nothing, a
// number, a text that is not a number after that (a thousands separator
// makes one), or a number that is not finite ("NaN", "inf") or that no
// double holds ("1e309", "1e-400").
struct FileNumber {
    enum Kind { Empty, Number, Unreadable, NonFinite };
    Kind kind = Empty;
    double value = 0; // set for a Number only
};
FileNumber readFileNumber(const QString& text);

// The number of readFileNumber(), `Default` for any other text.
double GetFloat(const QString& aFloat, double Default);

// The text with every "|" replaced by "_".
QString GetValue(const QString& aValue);

// The text of an element, empty when it holds elements instead of a text.
QString elementText(const xml::Element& element);
inline QString GetValue(const xml::Element& element)
{
    return GetValue(elementText(element));
}

// The names of one fct_assain element's children: the local name, in the
// namespace of the element given.
class FctNames {
public:
    explicit FctNames(const xml::Element& element) : m_namespace(element.namespaceUri().toUtf8()) {}
    bool is(const xml::Element& element, QByteArrayView localName) const
    {
        return element.hasLocalName(localName) && element.inNamespace(m_namespace);
    }
    // The local name of `element` when it is in the namespace, else an
    // empty view: one look at an element compared with many names.
    QByteArrayView nameOf(const xml::Element& element) const
    {
        return element.inNamespace(m_namespace) ? element.localNameBytes() : QByteArrayView();
    }
    // The value of the child of `parent` named `localName` into `target`
    // (the last one when there are several); `target` is left alone when
    // there is none.
    void readChild(const xml::Element& parent, QByteArrayView localName, QString& target) const
    {
        for (xml::Element c = parent.firstChild(); c; c = c.nextSibling())
            if (is(c, localName))
                target = GetValue(c);
    }

private:
    QByteArray m_namespace;
};

// "DD/MM/YYYY", empty for no date.
QString importDate(const std::optional<QDate>& date);
// A number as the log shows it: decimal comma, its shortest exact form.
QString importNumber(double value);

} // namespace quendal::sandre
