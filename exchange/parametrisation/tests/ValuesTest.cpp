// The forms of a parametrisation file's numbers and dates, read the same way
// whatever the process's locale.

#include "exchange/parametrisation/core/Values.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <stdlib.h>

using namespace quendal::parametrisation;

namespace {

struct Case {
    ValueKind kind;
    const char* text;
    bool key;
    QVariant expected; // an invalid QVariant for malformed, a typed null for NULL
};

QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

const ValueKind I = ValueKind::Integer;
const ValueKind Dec = ValueKind::Decimal;
const ValueKind Dat = ValueKind::Date;
const ValueKind Txt = ValueKind::Text;

std::vector<Case> cases()
{
    return {
        // Decimals: sign, digits, comma and digits, exponent; blanks around.
        {Dec, "12", false, 12.0},
        {Dec, "-0,25", false, -0.25},
        {Dec, "+3", false, 3.0},
        {Dec, "1250,5", false, 1250.5},
        {Dec, "1,5E-7", false, 1.5e-7},
        {Dec, "2e3", false, 2000.0},
        {Dec, "  7,5\t", false, 7.5},
        {Dec, "", false, nullValue()},
        {Dec, "   ", false, nullValue()},
        {Dec, "12.5", false, {}},
        {Dec, "1 250", false, {}},
        {Dec, "1250.5", false, {}},
        {Dec, ",5", false, {}},
        {Dec, "5,", false, {}},
        {Dec, "1,5E", false, {}},
        {Dec, "1E400", false, {}}, // not finite
        {Dec, "nan", false, {}},
        {Dec, "inf", false, {}},
        {Dec, "0x10", false, {}},
        {Dec, "1,2,3", false, {}},
        // Integers: sign and digits, 32 bits.
        {I, "2024", true, 2024},
        {I, "-12", false, -12},
        {I, "+7", false, 7},
        {I, " 1500 ", false, 1500},
        {I, "2147483647", false, 2147483647},
        {I, "-2147483648", false, int(-2147483647 - 1)},
        {I, "2147483648", false, {}},
        {I, "1500,5", false, {}},
        {I, "12000.0", false, {}},
        {I, "1e3", false, {}},
        {I, "1 500", false, {}},
        {I, "", false, nullValue()},
        {I, "", true, {}}, // an empty key is malformed
        {I, "  ", true, {}},
        // Dates: day/month/year, a real day, no time.
        {Dat, "1/3/2001", false, midnight(2001, 3, 1)},
        {Dat, "01/03/2001", false, midnight(2001, 3, 1)},
        {Dat, "29/02/2024", false, midnight(2024, 2, 29)},
        {Dat, " 31/12/1999 ", false, midnight(1999, 12, 31)},
        {Dat, "", false, nullValue()},
        {Dat, "31/02/2024", false, {}},
        {Dat, "29/02/2023", false, {}},
        {Dat, "2001-03-01", false, {}},
        {Dat, "01/03/01", false, {}},
        {Dat, "01/03/2001 12:00", false, {}},
        {Dat, "01/03/2001 00:00:00", false, {}},
        {Dat, "1.3.2001", false, {}},
        {Dat, "001/03/2001", false, {}},
        // Texts are never trimmed, never NULL.
        {Txt, " a ", false, QStringLiteral(" a ")},
        {Txt, "", true, QStringLiteral("")},
    };
}

void checkAll(const char* locale)
{
    for (const Case& c : cases()) {
        const std::optional<QVariant> got = readValue(c.kind, QString::fromUtf8(c.text), c.key);
        const std::string what = std::string(locale) + " « " + c.text + " »";
        if (!c.expected.isValid()) {
            EXPECT_FALSE(got.has_value()) << what << " read as " << got->toString().toStdString();
        } else if (c.expected.metaType() == QMetaType::fromType<std::nullptr_t>()) {
            ASSERT_TRUE(got.has_value()) << what;
            EXPECT_TRUE(got->isNull()) << what;
        } else {
            ASSERT_TRUE(got.has_value()) << what;
            EXPECT_EQ(*got, c.expected) << what << " read as " << got->toString().toStdString();
            EXPECT_EQ(got->metaType(), c.expected.metaType()) << what;
        }
    }
}

// Makes the locales available: those the system lacks are built into a
// folder of their own (LOCPATH) from the system's definitions, all before the
// C library is pointed at that folder (it remembers a locale it did not find
// there).
void provideLocales(const QStringList& names, const QString& folder)
{
    QStringList missing;
    for (const QString& name : names)
        if (!std::setlocale(LC_ALL, name.toLatin1().constData()))
            missing.append(name);
    std::setlocale(LC_ALL, "C");
    if (missing.isEmpty())
        return;
    for (const QString& name : missing)
        // "-c": the definitions of some locales carry warnings.
        QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"),
                                                        name.section(QLatin1Char('.'), 0, 0), QStringLiteral("-f"),
                                                        QStringLiteral("UTF-8"), folder + QLatin1Char('/') + name});
    ::setenv("LOCPATH", folder.toLocal8Bit().constData(), 1);
}

// Sets the C library's and Qt's locale.
bool useLocale(const char* name)
{
    QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    return std::setlocale(LC_ALL, name) != nullptr;
}

} // namespace

TEST(ValuesTest, SameFormsInEveryLocale)
{
    QTemporaryDir folder;
    provideLocales({QStringLiteral("en_US.UTF-8"), QStringLiteral("de_DE.UTF-8")}, folder.path());
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        ASSERT_TRUE(useLocale(locale)) << "the locale " << locale << " cannot be set";
        checkAll(locale);
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(ValuesTest, NamesOfTheKinds)
{
    EXPECT_EQ(kindName(ValueKind::Integer), QStringLiteral("un nombre entier"));
    EXPECT_EQ(kindName(ValueKind::Decimal), QStringLiteral("un nombre décimal"));
    EXPECT_EQ(kindName(ValueKind::Date), QStringLiteral("une date"));
}
